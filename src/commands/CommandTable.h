#pragma once

#include "ipc/Arguments.h"
#include "ipc/Call.h"
#include "ipc/Reply.h"

#include <functional>
#include <span>
#include <string_view>

namespace tessivar::shell {
class Application;
}

namespace tessivar::commands {

// Where a command body runs. The archive and folder commands are answered in
// call order, one at a time, on their own thread, so the window stays live
// while a large world unpacks.
enum class Kind {
    Asynchronous, // the shared worker pool, any number at once
    Serial,       // one after another, in call order
    MainThread,   // window work
};

using Body = std::function<ipc::Reply(shell::Application&, const ipc::Arguments&)>;

struct CommandSpec {
    std::string_view name;
    Kind kind;
    std::span<const ipc::ArgSpec> args;
    Body body;
};

// The program's nine named commands.
std::span<const CommandSpec> command_table();

// The command hook: true when the call names one of the nine or an archive
// reading command (it is then answered, also on a decoding error); false for
// every other name.
bool dispatch_command(shell::Application& application, ipc::Call& call);

} // namespace tessivar::commands
