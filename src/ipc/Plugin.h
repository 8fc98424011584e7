#pragma once

#include "ipc/Call.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tessivar::ipc {

// Where a command body runs.
enum class RunOn {
    MainThread, // GTK and WebKit work: windows, dialogs, the clipboard
    Files,      // file-system work
    Launcher,   // starting and waiting for other programs
    Network,    // anything that talks to a server
    Worker,     // other short blocking work
};

// A shell plugin: a namespace of commands ("plugin:<name>|<command>"). The base
// owns the command table and turns an exception in a body into a rejection.
class Plugin {
public:
    using Handler = std::function<void(Call&)>;

    explicit Plugin(std::string name) : m_name(std::move(name)) {}
    virtual ~Plugin() = default;

    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    const std::string& name() const { return m_name; }

    // False when the plugin has no such command.
    bool handle(std::string_view command, Call call);

protected:
    // A body answers through call.responder; returning without answering rejects.
    void add_command(std::string command, RunOn where, Handler handler);

private:
    struct Entry {
        RunOn where;
        Handler handler;
    };
    std::string m_name;
    std::map<std::string, Entry, std::less<>> m_commands;
};

// Runs a body and turns what it throws into a rejection of the call.
void run_guarded(const Plugin::Handler& handler, Call& call);

} // namespace tessivar::ipc
