#include "plugins/process/ProcessPlugin.h"

#include "log/Log.h"
#include "platform/Executable.h"
#include "shell/Application.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace tessivar::plugins {

static std::atomic<bool> restart_flag{false};

bool ProcessPlugin::restart_requested() {
    return restart_flag.load();
}

void ProcessPlugin::relaunch_if_requested(char** argv) {
    if (!restart_flag.load())
        return;
    log::info("process", "process.restart: starting a new run");
    // The path resolved at start, not /proc/self/exe: after an installed update that
    // names the replaced file, and the new run must start the new one.
    execv(platform::executable_path().c_str(), argv);
    log::error("process", std::string("process.restart: cannot start a new run: ") + std::strerror(errno));
}

ProcessPlugin::ProcessPlugin(shell::Application& application) : Plugin("process") {
    // Resolved before anything can replace the file.
    platform::executable_path();
    add_command("exit", ipc::RunOn::MainThread, [&application](ipc::Call& call) {
        int code = 0;
        if (auto it = call.args.find("code"); it != call.args.end() && !it->is_null()) {
            if (!it->is_number_integer() || it->get<long long>() < INT_MIN || it->get<long long>() > INT_MAX)
                throw std::invalid_argument("process.exit: invalid argument `code`: expected an integer");
            code = static_cast<int>(it->get<long long>());
        }
        call.responder.resolve(nullptr);
        application.exit(code);
    });
    add_command("restart", ipc::RunOn::MainThread, [&application](ipc::Call& call) {
        restart_flag.store(true);
        call.responder.resolve(nullptr);
        application.exit(0);
    });
}

} // namespace tessivar::plugins
