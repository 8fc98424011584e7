/*
 * Builds and tears down one process-wide reporting object. start() creates the client, makes it
 * current, and gives the same client to the hooks and the crash handler. release() undoes this
 * from the explicit call, from fatal_stop() or from the exit handler. The mutex guards the
 * members, but the shutdown itself runs outside it.
 */
#include "crash/Reporting.h"

#include "config/ApplicationContext.h"
#include "crash/FatalErrorHooks.h"

#include <cstdlib>

namespace tessivar::crash {

const std::string& crash_report_release() {
    static const std::string release = std::string("app@") + config::product_version;
    return release;
}

std::optional<Json> strip_server_name(Json event) {
    // Erasing by key is meant for objects, so any other JSON value passes through as it is.
    if (event.is_object())
        event.erase("server_name");
    return event;
}

// Null until start() has finished its setup. A plain pointer has no destructor, so the exit
// handler can still read it.
static Reporting*& instance() {
    static Reporting* reporting = nullptr;
    return reporting;
}

Reporting& Reporting::start(ReportingOptions options) {
    static Reporting reporting;
    // Held for the whole setup, so a second caller waits and then gets the finished object; its
    // own options are ignored.
    std::lock_guard lock(reporting.m_mutex);
    if (reporting.m_started)
        return reporting;
    reporting.m_started = true;

    ClientOptions client_options;
    client_options.dsn = std::move(options.dsn);
    client_options.release = crash_report_release();
    client_options.before_send = strip_server_name;
    client_options.spool_folder = std::move(options.spool_folder);
    reporting.m_client = Client::create(std::move(client_options));
    Client::set_current(reporting.m_client);
    FatalErrorHooks::install(reporting.m_client);

    if (reporting.m_client->enabled()) {
        auto handler = CrashHandler::install(reporting.m_client);
        if (!handler.is_error())
            reporting.m_handler = handler.release_value();
    }
    instance() = &reporting;
    // A normal end that leaves through exit() rather than main's return still
    // ends the session and flushes.
    std::atexit([] {
        // Registered after `reporting` was constructed, so it runs before that object's
        // destructor.
        if (instance())
            instance()->release();
    });
    return reporting;
}

std::shared_ptr<Client> Reporting::client() const {
    std::lock_guard lock(m_mutex);
    return m_client;
}

bool Reporting::has_crash_handler() const {
    std::lock_guard lock(m_mutex);
    return m_handler != nullptr;
}

// The event has to be captured before release(), which closes the client. client() gives up the
// lock before release() takes it, as this mutex cannot be locked twice by one thread.
void Reporting::fatal_stop(const std::string& message) {
    if (auto client = this->client(); client && client->enabled()) {
        client->capture_fatal(FatalErrorHooks::message_event("FatalStop", message, "fatal_stop"));
        CrashHandler::note_fatal_reported();
    }
    release();
}

void Reporting::release() {
    std::unique_ptr<CrashHandler> handler;
    std::shared_ptr<Client> client;
    {
        // Moving the handler out leaves a null member, so a later call has no handler to stop.
        // `m_client` stays set, and client() keeps returning it.
        std::lock_guard lock(m_mutex);
        handler = std::move(m_handler);
        client = m_client;
    }
    // The sources of events go before the client they were given, so that they do not outlive its
    // closing.
    handler.reset();
    FatalErrorHooks::uninstall();
    if (client)
        client->close();
}

} // namespace tessivar::crash
