/*
 * Completes, packs and queues crash reports: prepare_event fills a caller's JSON event,
 * new_envelope wraps it, and the transport, which exists only when the DSN parsed, sends it.
 * Envelopes relayed from the page skip that filling and are filtered item by item. One mutex
 * guards the breadcrumbs, session, scope listener and closed flag; the options, DSN and transport
 * pointer are fixed by the constructor. The listener runs with that mutex held, so it must not
 * call back into methods that lock it.
 */
#include "crash/Client.h"

#include "config/ApplicationContext.h"
#include "crash/Contexts.h"
#include "crash/Identifiers.h"
#include "crash/LoadedImages.h"
#include "crash/Transport.h"

#include <cstdio>
#include <random>

namespace tessivar::crash {

static std::string sdk_name() {
    return std::string("tessivar.native/") + config::product_version;
}

static Json sdk_info() {
    return Json{{"name", "tessivar.native"}, {"version", config::product_version}};
}

static std::mutex& current_mutex() {
    static std::mutex mutex;
    return mutex;
}

static std::shared_ptr<Client>& current_slot() {
    static std::shared_ptr<Client> client;
    return client;
}

std::shared_ptr<Client> Client::current() {
    std::lock_guard lock(current_mutex());
    return current_slot();
}

void Client::set_current(std::shared_ptr<Client> client) {
    std::lock_guard lock(current_mutex());
    current_slot() = std::move(client);
}

std::shared_ptr<Client> Client::create(ClientOptions options) {
    return std::shared_ptr<Client>(new Client(std::move(options)));
}

// Each early return leaves m_transport null, which is what enabled() tests, and starts no session.
// No lock is taken because no other thread can hold the object yet.
Client::Client(ClientOptions options) : m_options(std::move(options)) {
    if (m_options.dsn.empty())
        return;
    auto dsn = Dsn::parse(m_options.dsn);
    if (dsn.is_error()) {
        std::fprintf(stderr, "%s\n", dsn.error().message().c_str());
        return;
    }
    m_dsn = dsn.release_value();

    Transport::Options transport{*m_dsn, sdk_name(), nullptr};
    if (!m_options.spool_folder.empty())
        transport.spool = std::make_shared<Spool>(m_options.spool_folder);
    m_transport = std::make_unique<Transport>(std::move(transport));
    if (m_options.send_spooled)
        m_transport->send_spooled();

    if (m_options.auto_session_tracking) {
        m_session = Session::start(m_options.release, m_options.environment);
        Envelope envelope = new_envelope("");
        envelope.add_json_item("session", m_session->update(std::chrono::system_clock::now()));
        m_transport->send(std::move(envelope));
    }
}

Client::~Client() {
    close();
}

// Reads only members fixed at construction and takes no lock, which lets close() call it while
// holding m_mutex.
Envelope Client::new_envelope(const std::string& event_id) const {
    Json header{{"sent_at", timestamp_now()}, {"sdk", sdk_info()}};
    if (m_dsn)
        header["dsn"] = m_dsn->text();
    if (!event_id.empty())
        header["event_id"] = event_id;
    return Envelope(std::move(header));
}

// Must be called without m_mutex, because breadcrumbs() locks it. Defaults go in only where a key
// is absent, so values the caller supplies are kept.
std::optional<Json> Client::prepare_event(Json event) {
    if (!event.is_object())
        return std::nullopt;
    // The draw lies in [0, 1): at a rate of 0.25, a draw of 0.1 keeps the event and one of 0.25 or
    // more drops it. The generator is per thread, so it needs no lock.
    if (m_options.sample_rate < 1.0) {
        thread_local std::mt19937 generator{std::random_device{}()};
        if (std::uniform_real_distribution<double>(0.0, 1.0)(generator) >= m_options.sample_rate)
            return std::nullopt;
    }
    if (!event.contains("event_id"))
        event["event_id"] = random_event_id();
    if (!event.contains("timestamp"))
        event["timestamp"] = timestamp_now();
    if (!event.contains("platform"))
        event["platform"] = "native";
    if (!event.contains("level"))
        event["level"] = "error";
    if (!event.contains("release"))
        event["release"] = m_options.release;
    if (!event.contains("environment"))
        event["environment"] = m_options.environment;
    if (!event.contains("sdk"))
        event["sdk"] = sdk_info();
    // The subscript inserts null for a missing key, so this one check replaces both an absent and
    // a malformed value before the lookups below.
    auto& contexts = event["contexts"];
    if (!contexts.is_object())
        contexts = Json::object();
    if (!contexts.contains("os"))
        contexts["os"] = os_context();
    if (!contexts.contains("device"))
        contexts["device"] = device_context();
    if (!event.contains("breadcrumbs"))
        event["breadcrumbs"] = Json{{"values", breadcrumbs()}};
    if (!event.contains("debug_meta"))
        event["debug_meta"] = Json{{"images", debug_images(loaded_images_of_self())}};
    if (m_options.before_send)
        return m_options.before_send(std::move(event));
    return event;
}

std::string Client::capture_event(Json event) {
    if (!enabled())
        return {};
    auto prepared = prepare_event(std::move(event));
    if (!prepared)
        return {};
    auto id = prepared->value("event_id", std::string());
    Envelope envelope = new_envelope(id);
    envelope.add_json_item("event", *prepared);
    {
        std::lock_guard lock(m_mutex);
        auto level = prepared->value("level", std::string());
        // The level is the one the hook left: an event it lowers to "warning" is still sent but
        // does not count as a session error.
        if (m_session && !m_session->ended() && (level == "error" || level == "fatal")) {
            m_session->record_error();
            envelope.add_json_item("session", m_session->update(std::chrono::system_clock::now()));
            notify_session_locked();
        }
    }
    m_transport->send(std::move(envelope));
    return id;
}

std::string Client::capture_fatal(Json event) {
    if (!enabled())
        return {};
    if (event.is_object())
        event["level"] = "fatal";
    auto prepared = prepare_event(std::move(event));
    std::string id;
    // An event dropped by sampling or the hook does not end the work here: an open session is
    // still marked crashed and sent, in this envelope without an event id.
    Envelope envelope = new_envelope("");
    if (prepared) {
        id = prepared->value("event_id", std::string());
        envelope = new_envelope(id);
        envelope.add_json_item("event", *prepared);
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_session && !m_session->ended()) {
            m_session->record_error();
            // Once the session has ended, later events leave it alone and close() does not turn
            // the crash into a normal exit.
            m_session->end(Session::Status::Crashed);
            envelope.add_json_item("session", m_session->update(std::chrono::system_clock::now()));
            notify_session_locked();
        }
    }
    if (!envelope.items().empty())
        m_transport->send(std::move(envelope));
    m_transport->flush_or_spool(m_options.shutdown_timeout);
    return id;
}

void Client::add_breadcrumb(Json breadcrumb) {
    if (!breadcrumb.is_object())
        return;
    if (!breadcrumb.contains("timestamp"))
        breadcrumb["timestamp"] = timestamp_now();
    std::lock_guard lock(m_mutex);
    if (m_options.max_breadcrumbs == 0)
        return;
    // Makes room before the push: with a limit of 100 and 100 held, the oldest goes and the new
    // one restores 100. A zero limit must return above, or this loop would pop from an empty
    // deque.
    while (m_breadcrumbs.size() >= m_options.max_breadcrumbs)
        m_breadcrumbs.pop_front();
    if (m_listener)
        m_listener(Json{{"kind", "breadcrumb"}, {"breadcrumb", breadcrumb}});
    m_breadcrumbs.push_back(std::move(breadcrumb));
}

Json Client::breadcrumbs() const {
    std::lock_guard lock(m_mutex);
    Json list = Json::array();
    for (const auto& crumb : m_breadcrumbs)
        list.push_back(crumb);
    return list;
}

// Parsing precedes the enabled check, so malformed bytes are an error even on a disabled client.
// Sending comes last, so one bad event item holds back the whole envelope. Relayed events are
// neither sampled nor given defaults.
ErrorOr<void> Client::relay_envelope(std::span<const std::uint8_t> bytes) {
    auto envelope = TRY(Envelope::parse(bytes));
    if (!enabled())
        return {};
    auto& items = envelope.items();
    for (auto it = items.begin(); it != items.end();) {
        auto type = it->type();
        // The process has one release-health session, the native one.
        if (type == "session" || type == "sessions") {
            it = items.erase(it);
            continue;
        }
        if (type != "event" && type != "transaction") {
            ++it;
            continue;
        }
        Json event = Json::parse(it->payload.begin(), it->payload.end(), nullptr, false);
        if (event.is_discarded() || !event.is_object())
            return Error("crash.relay: an event item is not a JSON object");
        auto kept = m_options.before_send ? m_options.before_send(std::move(event)) : std::optional(event);
        if (!kept) {
            it = items.erase(it);
            continue;
        }
        // Invalid UTF-8 is replaced, where dump would by default throw.
        auto text = kept->dump(-1, ' ', false, Json::error_handler_t::replace);
        it->payload.assign(text.begin(), text.end());
        ++it;
    }
    if (items.empty())
        return {};
    // Whatever the page wrote there, the report goes to our own server.
    auto& header = envelope.header();
    header["dsn"] = m_dsn->text();
    header["sent_at"] = timestamp_now();
    m_transport->send(std::move(envelope));
    return {};
}

void Client::send_envelope(Envelope envelope) {
    if (enabled())
        m_transport->send(std::move(envelope));
}

std::optional<Json> Client::session_snapshot() const {
    std::lock_guard lock(m_mutex);
    if (!m_session)
        return std::nullopt;
    return m_session->snapshot();
}

// The caller already holds m_mutex, which is not recursive; hence the direct use of m_session, as
// session_snapshot() would deadlock.
void Client::notify_session_locked() {
    if (m_listener && m_session)
        m_listener(Json{{"kind", "session"}, {"session", m_session->snapshot()}});
}

// Earlier changes are not replayed: the session started in the constructor has to be read through
// session_snapshot().
void Client::set_scope_listener(ScopeListener listener) {
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

bool Client::flush(std::chrono::milliseconds timeout) {
    return !enabled() || m_transport->flush(timeout);
}

void Client::close() {
    {
        std::lock_guard lock(m_mutex);
        // Tested and set under the lock, so when the destructor follows an explicit close(), only
        // the first call ends the session and shuts the transport down.
        if (m_closed)
            return;
        m_closed = true;
        if (m_transport && m_session && !m_session->ended()) {
            m_session->end(Session::Status::Exited);
            Envelope envelope = new_envelope("");
            envelope.add_json_item("session", m_session->update(std::chrono::system_clock::now()));
            m_transport->send(std::move(envelope));
        }
        m_listener = nullptr;
    }
    // Done after releasing m_mutex, so that other threads needing it are not held up while the
    // shutdown waits.
    if (m_transport)
        m_transport->shutdown(m_options.shutdown_timeout);
}

} // namespace tessivar::crash
