#pragma once

#include "core/Json.h"
#include "crash/Client.h"

#include <memory>
#include <string>

namespace tessivar::crash {

// Reports fatal program errors as fatal events, flushed at once: an uncaught C++
// exception (std::terminate) and a fatal GLib message. The previous terminate
// handler and GLib default handler still run afterwards.
class FatalErrorHooks {
public:
    static void install(std::shared_ptr<Client> client);
    static void uninstall();

    // A fatal GLib message: a structured-log writer calls this for records with
    // G_LOG_FLAG_FATAL (the default handler installed here covers g_log()).
    static void report_glib_fatal(const char* domain, const std::string& message);

    // The event of a fatal message (a fatal stop, a fatal GLib message), with
    // the current stack.
    static Json message_event(const std::string& type, const std::string& message,
                              const std::string& mechanism);
};

} // namespace tessivar::crash
