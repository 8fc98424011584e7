#pragma once

#include "core/Json.h"

#include <chrono>
#include <optional>
#include <string>

namespace tessivar::crash {

// One release-health session: opened when crash reporting starts, ended once,
// "exited" on a normal end and "crashed" on a fatal error or a native crash.
class Session {
public:
    enum class Status { Ok, Exited, Crashed, Abnormal };

    static Session start(std::string release, std::string environment);
    // The state the crash-handler process needs to end the session for us.
    static std::optional<Session> from_snapshot(const Json& snapshot);
    Json snapshot() const;

    const std::string& id() const { return m_id; }
    Status status() const { return m_status; }
    int errors() const { return m_errors; }
    bool ended() const { return m_status != Status::Ok; }

    void record_error() { ++m_errors; }
    void end(Status status) { m_status = status; }

    // The payload of the next "session" item; the first one carries "init".
    Json update(std::chrono::system_clock::time_point now);

    static const char* status_name(Status status);

private:
    std::string m_id;
    std::string m_release;
    std::string m_environment;
    std::chrono::system_clock::time_point m_started;
    Status m_status{Status::Ok};
    int m_errors{0};
    bool m_init_sent{false};
};

} // namespace tessivar::crash
