#pragma once

#include "core/Error.h"
#include "crash/Client.h"

#include <sys/types.h>

#include <memory>

namespace tessivar::crash {

// The native crash handler of the program: a second process of the same
// executable, started here and reached through an inherited socket pair, writes
// the minidump when a fatal signal arrives. Async-signal-safe on the crashing
// side: everything the signal handler touches is allocated at install time.
class CrashHandler {
public:
    // The private command-line flag that turns the executable into the handler.
    static constexpr const char* process_flag = "--crash-handler";

    // Errors: reporting is off, the platform is not supported, the socket pair
    // or the process could not be created, or the process did not start.
    static ErrorOr<std::unique_ptr<CrashHandler>> install(const std::shared_ptr<Client>& client);
    // Signal handlers restored, the channel closed (the process then ends).
    ~CrashHandler();

    CrashHandler(const CrashHandler&) = delete;
    CrashHandler& operator=(const CrashHandler&) = delete;
    CrashHandler(CrashHandler&&) = delete;
    CrashHandler& operator=(CrashHandler&&) = delete;

    pid_t process_id() const { return m_pid; }

    // A fatal error was already reported as an event: the abort that follows it
    // is not reported a second time.
    static void note_fatal_reported();
    // Gives the calling thread an alternate signal stack, so that a stack
    // overflow on it still reaches the handler. The thread keeps it until it ends.
    static void ensure_alternate_stack();

private:
    CrashHandler(std::shared_ptr<Client> client, pid_t pid, int fd);

    std::shared_ptr<Client> m_client;
    pid_t m_pid;
    int m_fd;
};

} // namespace tessivar::crash
