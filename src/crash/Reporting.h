#pragma once

#include "core/Json.h"
#include "crash/Client.h"
#include "crash/CrashHandler.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tessivar::crash {

// The release tag of every report: "app@1.1.0", computed once per process.
const std::string& crash_report_release();

// The before-send hook: the event without its server name (the machine's host
// name), every other field unchanged. It never drops an event.
std::optional<Json> strip_server_name(Json event);

struct ReportingOptions {
    std::string dsn; // the build setting in the program; a test build passes its own
    std::filesystem::path spool_folder;
};

// Crash reporting for the whole process: the client with its session, the
// fatal-error hooks and the native crash handler, released in that reverse order.
class Reporting {
public:
    // Once per process. With an empty DSN nothing is sent and nothing fails; a
    // crash handler that cannot start leaves the program running without it.
    static Reporting& start(ReportingOptions options);

    std::shared_ptr<Client> client() const;
    bool has_crash_handler() const;

    // A fatal stop (exit code 101 follows): the message as a fatal event, sent at
    // once, then everything released.
    void fatal_stop(const std::string& message);
    // The crash handler first, then the client, which ends the session and
    // flushes within the shutdown time-out. Later calls do nothing.
    void release();

private:
    Reporting() = default;

    mutable std::mutex m_mutex;
    std::shared_ptr<Client> m_client;
    std::unique_ptr<CrashHandler> m_handler;
    bool m_started{false};
};

} // namespace tessivar::crash
