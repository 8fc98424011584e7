/*
 * Routes GLib's log records into the program's own log: the writer picks out domain and message,
 * maps the level and writes one line, then reports a fatal record to the crash hooks.
 */
#include "log/GLibLogWriter.h"

#include "crash/FatalErrorHooks.h"
#include "log/Log.h"

#include <glib.h>

#include <cstring>
#include <mutex>
#include <string>

namespace tessivar::log {

static std::string_view field_text(const GLogField& field) {
    if (!field.value)
        return {};
    const char* text = static_cast<const char*>(field.value);
    // GLib marks a null-terminated field with a negative length; otherwise the length is a byte
    // count and no terminator is needed.
    return field.length < 0 ? std::string_view(text)
                            : std::string_view(text, static_cast<std::size_t>(field.length));
}

static Level level_of(GLogLevelFlags flags) {
    // The flags are a bit mask that may also hold the fatal flag, so levels are tested bit by bit,
    // the gravest first.
    if (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL))
        return Level::Error;
    if (flags & G_LOG_LEVEL_WARNING)
        return Level::Warn;
    if (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO))
        return Level::Info;
    return Level::Debug;
}

static GLogWriterOutput write_glib_message(GLogLevelFlags flags, const GLogField* fields, gsize count,
                                           gpointer) {
    std::string_view domain = "GLib";
    std::string_view message;
    bool from_g_log = false;
    for (gsize i = 0; i < count; ++i) {
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0)
            domain = field_text(fields[i]);
        else if (std::strcmp(fields[i].key, "MESSAGE") == 0)
            message = field_text(fields[i]);
        else if (std::strcmp(fields[i].key, "GLIB_OLD_LOG_API") == 0)
            from_g_log = true;
    }
    std::string text(domain);
    text += ": ";
    text += message;
    write(level_of(flags), domain, text);
    // g_log() records were reported by the crash hooks' default handler already.
    if ((flags & G_LOG_FLAG_FATAL) && !from_g_log)
        crash::FatalErrorHooks::report_glib_fatal(std::string(domain).c_str(), std::string(message));
    // GLib aborts the process once the writer returns from a fatal record, so the report has to
    // come before this.
    return G_LOG_WRITER_HANDLED;
}

void route_glib_messages() {
    static std::once_flag once;
    // GLib accepts a writer function only once per process.
    std::call_once(once, [] { g_log_set_writer_func(write_glib_message, nullptr, nullptr); });
}

} // namespace tessivar::log
