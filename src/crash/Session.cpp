/*
 * Keeps the state of one session and builds the payloads that report it. The owner counts errors
 * and sets the end status, then calls update() for each item it sends. snapshot() and
 * from_snapshot() carry the same state through JSON, including whether the first item has gone
 * out, so another process can continue the session under the same id.
 */
#include "crash/Session.h"

#include "crash/Identifiers.h"

namespace tessivar::crash {

Session Session::start(std::string release, std::string environment) {
    Session session;
    session.m_id = random_uuid();
    session.m_release = std::move(release);
    session.m_environment = std::move(environment);
    session.m_started = std::chrono::system_clock::now();
    return session;
}

// These words go into both the payload and the snapshot, and from_snapshot() compares against
// "ok", so changing one affects both. The last return covers values outside the enum.
const char* Session::status_name(Status status) {
    switch (status) {
    case Status::Ok:
        return "ok";
    case Status::Exited:
        return "exited";
    case Status::Crashed:
        return "crashed";
    case Status::Abnormal:
        return "abnormal";
    }
    return "ok";
}

Json Session::snapshot() const {
    // Whole milliseconds: a start at 1234.567 ms is stored as 1234, so a restored session loses
    // the finer part.
    auto started = std::chrono::duration_cast<std::chrono::milliseconds>(m_started.time_since_epoch());
    return Json{{"sid", m_id},
                {"release", m_release},
                {"environment", m_environment},
                {"started_ms", started.count()},
                {"errors", m_errors},
                {"init_sent", m_init_sent},
                {"status", status_name(m_status)}};
}

std::optional<Session> Session::from_snapshot(const Json& snapshot) {
    if (!snapshot.is_object())
        return std::nullopt;
    // A field of the wrong type is treated like a missing one and gives an empty string.
    auto text = [&](const char* key) {
        auto it = snapshot.find(key);
        return it != snapshot.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    Session session;
    session.m_id = text("sid");
    session.m_release = text("release");
    session.m_environment = text("environment");
    // The id and the release are required, while an empty environment is accepted.
    if (session.m_id.empty() || session.m_release.empty())
        return std::nullopt;
    // Absent fields take defaults instead of rejecting the snapshot: the clock's epoch, no errors,
    // and a first item still to send.
    auto started = snapshot.value("started_ms", std::int64_t{0});
    session.m_started = std::chrono::system_clock::time_point(std::chrono::milliseconds(started));
    session.m_errors = snapshot.value("errors", 0);
    session.m_init_sent = snapshot.value("init_sent", false);
    // Any status but "ok", a missing one included, restores as Abnormal, so ended() is then true.
    if (text("status") != "ok")
        session.m_status = Status::Abnormal;
    return session;
}

Json Session::update(std::chrono::system_clock::time_point now) {
    // The wall clock can be set back during a session, so a negative duration is reported as 0. A
    // start at 10:00:00 and a call at 10:02:30.5 give 150.5.
    auto duration = std::chrono::duration<double>(now - m_started).count();
    Json payload{{"sid", m_id},
                 {"init", !m_init_sent},
                 {"started", timestamp_text(m_started)},
                 {"timestamp", timestamp_text(now)},
                 {"status", status_name(m_status)},
                 {"errors", m_errors},
                 {"duration", duration < 0 ? 0.0 : duration},
                 {"attrs", {{"release", m_release}, {"environment", m_environment}}}};
    // Set after the payload is built, so the first call says init true and later ones false. Each
    // call counts as sent, so call it only for an item that really goes out.
    m_init_sent = true;
    return payload;
}

} // namespace tessivar::crash
