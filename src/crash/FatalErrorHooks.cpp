/*
 * Turns an uncaught C++ exception or a fatal GLib message into a fatal event, and GLib warnings
 * and criticals into breadcrumbs. Both hooks fetch the client through hooked_client(), report if
 * it is there and enabled, and then pass control to the handler that was set before them. After a
 * fatal event they call CrashHandler::note_fatal_reported(), so that the abort or trap that
 * follows is not reported again. The shared state sits behind one mutex, which is not recursive
 * and is released before any client or earlier handler is called.
 */
#include "crash/FatalErrorHooks.h"

#include "crash/CrashHandler.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <glib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <typeinfo>

namespace tessivar::crash {

namespace {
// The client is held weakly, so the hooks do not keep it alive; once it is destroyed, they only
// forward to the earlier handlers.
struct Hooks {
    std::mutex mutex;
    std::weak_ptr<Client> client;
    std::terminate_handler previous_terminate{nullptr};
    GLogFunc previous_glib{nullptr};
    gpointer previous_glib_data{nullptr};
    bool installed{false};
};
} // namespace

// A local static is built on first use, so the state exists whichever code asks for it first.
static Hooks& hooks() {
    static Hooks instance;
    return instance;
}

static std::shared_ptr<Client> hooked_client() {
    std::lock_guard lock(hooks().mutex);
    return hooks().client.lock();
}

// Frames outermost first, as the event format wants them.
static Json current_stacktrace() {
    void* addresses[64];
    int count = backtrace(addresses, 64);
    Json frames = Json::array();
    // Room for "0x", 16 hexadecimal digits and the terminating zero, 19 characters in all.
    char text[24];
    for (int i = count - 1; i >= 0; --i) {
        std::snprintf(text, sizeof text, "0x%llx",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(addresses[i])));
        frames.push_back(Json{{"instruction_addr", text}});
    }
    return Json{{"frames", frames}};
}

// Falls back to the mangled name when demangling fails. The readable name is allocated with
// malloc(), hence the free(), which accepts null.
static std::string demangle(const char* name) {
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable ? readable : name;
    std::free(readable);
    return result;
}

Json FatalErrorHooks::message_event(const std::string& type, const std::string& message,
                                    const std::string& mechanism) {
    Json exception{{"type", type},
                   {"value", message},
                   {"mechanism", {{"type", mechanism}, {"handled", false}}},
                   {"stacktrace", current_stacktrace()}};
    return Json{{"level", "fatal"}, {"exception", {{"values", Json::array({exception})}}}};
}

// Lets only the first call report. A second terminate, from another thread or from the reporting
// itself, goes straight to the previous handler.
static std::atomic<bool> g_terminating{false};

static void on_terminate() {
    if (!g_terminating.exchange(true)) {
        std::string type = "std::terminate";
        std::string value = "terminate called without an active exception";
        if (auto* thrown = abi::__cxa_current_exception_type()) {
            type = demangle(thrown->name());
            value = "uncaught exception";
            // Throwing the current exception again is the way to reach its what(). This happens
            // only when there is one, because a bare throw without an exception would call
            // terminate again. Anything not derived from std::exception keeps the general text.
            try {
                throw;
            } catch (const std::exception& error) {
                value = error.what();
            } catch (...) {
            }
        }
        if (auto client = hooked_client(); client && client->enabled()) {
            client->capture_fatal(FatalErrorHooks::message_event(type, value, "terminate"));
            CrashHandler::note_fatal_reported();
        }
    }
    std::terminate_handler previous;
    {
        // Copied out so that the lock is free when the previous handler runs, which may never
        // return.
        std::lock_guard lock(hooks().mutex);
        previous = hooks().previous_terminate;
    }
    if (previous)
        previous();
    // A terminate handler must not return, so this ends the program if the previous one does.
    std::abort();
}

static void on_glib_message(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    if (auto client = hooked_client(); client && client->enabled()) {
        std::string text = message ? message : "";
        // The level is a set of bits: the fatal flag can accompany any level and is tested first,
        // so a fatal warning becomes an event and not a breadcrumb.
        if (level & G_LOG_FLAG_FATAL) {
            FatalErrorHooks::report_glib_fatal(domain, text);
        } else if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) {
            client->add_breadcrumb(Json{{"type", "default"},
                                        {"category", domain ? domain : "glib"},
                                        {"level", level & G_LOG_LEVEL_CRITICAL ? "error" : "warning"},
                                        {"message", text}});
        }
    }
    GLogFunc previous;
    gpointer data;
    {
        std::lock_guard lock(hooks().mutex);
        previous = hooks().previous_glib;
        data = hooks().previous_glib_data;
    }
    if (previous)
        previous(domain, level, message, data);
    else
        g_log_default_handler(domain, level, message, nullptr);
}

void FatalErrorHooks::report_glib_fatal(const char* domain, const std::string& message) {
    auto client = hooked_client();
    if (!client || !client->enabled())
        return;
    std::string type = std::string(domain ? domain : "GLib") + " fatal error";
    client->capture_fatal(message_event(type, message, "glib"));
    CrashHandler::note_fatal_reported();
}

void FatalErrorHooks::install(std::shared_ptr<Client> client) {
    std::lock_guard lock(hooks().mutex);
    // A later call still swaps the client, but the hooks are set only once. Setting them again
    // would record on_terminate() as its own predecessor, and it would then call itself without
    // end.
    hooks().client = client;
    if (hooks().installed)
        return;
    hooks().installed = true;
    hooks().previous_terminate = std::set_terminate(on_terminate);
    // The default handler chains to whatever was there; GLib allows only one
    // structured-log writer, which stays the log's to set. A fatal structured
    // message still ends in a trap or an abort, which the crash handler reports.
    hooks().previous_glib = g_log_set_default_handler(on_glib_message, nullptr);
    hooks().previous_glib_data = nullptr;
}

// Drops only the client. The hooks stay in place and forward to the earlier handlers, and a later
// install() gives them a client again.
void FatalErrorHooks::uninstall() {
    std::lock_guard lock(hooks().mutex);
    hooks().client.reset();
}

} // namespace tessivar::crash
