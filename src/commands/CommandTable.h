#pragma once

#include "core/WorkerPool.h"
#include "ipc/Arguments.h"
#include "ipc/Call.h"
#include "ipc/Reply.h"

#include "shell/Application.h"

#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace tessivar::plugins {
class PickedPaths;
}

namespace tessivar::commands {

// Where a command body runs. The archive and folder commands are answered in
// call order, one at a time, on their own thread, so the window stays live
// while a large world unpacks.
enum class Kind {
    Asynchronous, // the pool of the command's kind of work, several at once
    Serial,       // one after another, in call order
    MainThread,   // window work
};

class CommandScope;

// What a body may use besides its arguments: the application, and the scope
// every path argument is checked against.
struct CommandContext {
    shell::Application& application;
    const CommandScope& scope;
};

using Body = std::function<ipc::Reply(const CommandContext&, const ipc::Arguments&)>;

struct CommandSpec {
    std::string_view name;
    Kind kind;
    std::span<const ipc::ArgSpec> args;
    Body body;
    Work work = Work::Other; // the pool of an asynchronous command
};

// The program's nine named commands.
std::span<const CommandSpec> command_table();

// The command hook: true when the call names one of the nine, an archive
// reading command or a packaging command (it is then answered, also on a
// decoding error or a path outside `scope`); false for every other name.
bool dispatch_command(shell::Application& application, const CommandScope& scope, ipc::Call& call);

// dispatch_command for the builder, its scope built on the application's
// folders and the paths picked in dialogs.
shell::Builder::CommandHook command_hook(std::shared_ptr<const plugins::PickedPaths> picked);

} // namespace tessivar::commands
