#pragma once

#include "ipc/Plugin.h"

namespace tessivar::shell {
class Application;
}

namespace tessivar::plugins {

// "process": ending and restarting the program.
//   exit     {code?: integer} ends the event loop with that exit code (default 0)
//   restart  ends the event loop; the process then runs itself again with the
//            same arguments (see relaunch_if_requested)
class ProcessPlugin final : public ipc::Plugin {
public:
    explicit ProcessPlugin(shell::Application& application);

    static bool restart_requested();
    // Called once the event loop has ended: when a restart was asked for,
    // replaces the process with a new run of the same executable and arguments.
    // Returns only when there is nothing to do or the new run cannot start.
    static void relaunch_if_requested(char** argv);
};

} // namespace tessivar::plugins
