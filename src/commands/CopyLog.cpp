/*
 * Delivers the folder copy's records to an installed sink, or to the native log while none is set,
 * under one mutex.
 */
#include "commands/CopyLog.h"

#include "log/Log.h"

#include <mutex>

namespace tessivar::commands {

static std::mutex& sink_mutex() {
    static std::mutex mutex;
    return mutex;
}

static CopyLogSink& sink() {
    static CopyLogSink current;
    return current;
}

static void emit(CopyLogLevel level, const std::string& message) {
    // Held while the sink runs, so records arrive one at a time; a sink must not log through these
    // functions or replace itself, as the mutex is not recursive.
    std::lock_guard lock(sink_mutex());
    if (sink()) {
        sink()(level, message);
        return;
    }
    if (level == CopyLogLevel::Warn)
        log::warn("copy_utils", message);
    else
        log::error("copy_utils", message);
}

void copy_log_warn(const std::string& message) {
    emit(CopyLogLevel::Warn, message);
}
void copy_log_error(const std::string& message) {
    emit(CopyLogLevel::Error, message);
}

void set_copy_log_sink(CopyLogSink new_sink) {
    std::lock_guard lock(sink_mutex());
    sink() = std::move(new_sink);
}

} // namespace tessivar::commands
