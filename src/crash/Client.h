#pragma once

#include "core/Error.h"
#include "core/Json.h"
#include "crash/Dsn.h"
#include "crash/Envelope.h"
#include "crash/Session.h"

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace tessivar::crash {

class Transport;

struct ClientOptions {
    std::string dsn; // empty: nothing is sent and nothing fails
    std::string release;
    std::string environment{"production"};
    double sample_rate{1.0};
    std::size_t max_breadcrumbs{100};
    std::chrono::milliseconds shutdown_timeout{2000};
    // One release-health session for the life of the client.
    bool auto_session_tracking{true};
    // Runs on every event, native and relayed; an empty answer drops the event.
    std::function<std::optional<Json>(Json)> before_send;
    // Where unsent envelopes wait for the next start; empty: no spool.
    std::filesystem::path spool_folder;
    // Send what earlier runs left in the spool.
    bool send_spooled{true};
};

// A Sentry-protocol client: events, breadcrumbs, the release-health session and
// envelopes relayed from the page, all sent by one transport thread. Safe to use
// from any thread.
class Client {
public:
    // Called with every change the crash-handler process must know about.
    using ScopeListener = std::function<void(const Json& message)>;

    // A DSN that does not parse leaves the client disabled, like an empty one.
    static std::shared_ptr<Client> create(ClientOptions options);
    ~Client();

    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool enabled() const { return m_transport != nullptr; }
    const ClientOptions& options() const { return m_options; }
    const std::optional<Dsn>& dsn() const { return m_dsn; }

    // Fills the release, contexts, breadcrumbs and loaded images; returns the
    // event id, or "" when nothing was queued.
    std::string capture_event(Json event);
    // A fatal event: the session is marked crashed and both are sent at once;
    // whatever is not through within the shutdown time-out goes to the spool.
    std::string capture_fatal(Json event);
    void add_breadcrumb(Json breadcrumb);

    // An envelope from the page: it goes to our DSN whatever its header names,
    // its events pass the before-send hook, and session items are left out (the
    // native session is the process's only one).
    ErrorOr<void> relay_envelope(std::span<const std::uint8_t> bytes);
    // An envelope built elsewhere (the crash-handler process), sent as it is.
    void send_envelope(Envelope envelope);

    Json breadcrumbs() const;
    std::optional<Json> session_snapshot() const;
    void set_scope_listener(ScopeListener listener);

    bool flush(std::chrono::milliseconds timeout);
    // Ends the session ("exited" unless it already ended) and flushes within the
    // shutdown time-out; the rest is spooled. Later calls do nothing.
    void close();

    // The process-wide client (null before crash reporting starts).
    static std::shared_ptr<Client> current();
    static void set_current(std::shared_ptr<Client> client);

    // The parts of capture_event, for the crash-handler process, which sends an
    // event together with its minidump: the event filled and passed through the
    // before-send hook (empty when dropped), and an envelope addressed to our DSN.
    std::optional<Json> prepare_event(Json event);
    Envelope new_envelope(const std::string& event_id) const;

private:
    explicit Client(ClientOptions options);

    void notify_session_locked();

    ClientOptions m_options;
    std::optional<Dsn> m_dsn;
    std::unique_ptr<Transport> m_transport;

    mutable std::mutex m_mutex;
    std::deque<Json> m_breadcrumbs;
    std::optional<Session> m_session;
    ScopeListener m_listener;
    bool m_closed{false};
};

} // namespace tessivar::crash
