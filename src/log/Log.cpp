/*
 * Keeps the one logger behind the free functions. Records go to the started logger once start()
 * has published its pointer, and before that to a console-only logger built on first use. The
 * mutex only orders calls of start(); writers just load the atomic pointer.
 */
#include "log/Log.h"

#include "log/Logger.h"

#include <atomic>
#include <mutex>

namespace tessivar::log {

// The started logger is never destroyed: threads may still log while the process exits.
static std::atomic<Logger*> started_logger{nullptr};
static std::mutex start_mutex;

static Logger& console_logger() {
    static Logger* logger = Logger::console_only({}).release();
    return *logger;
}

ErrorOr<void> start(const std::filesystem::path& folder) {
    std::lock_guard lock(start_mutex);
    if (started_logger.load())
        return Error("log: the native log has already started");
    // A failure returns before the store, so the pointer stays null and start() can be tried
    // again.
    auto logger = TRY(Logger::start(folder, {}));
    started_logger.store(logger.release());
    return {};
}

void write(Level level, std::string_view target, std::string_view message) {
    if (!level_enabled(level))
        return;
    Logger* logger = started_logger.load();
    (logger ? *logger : console_logger()).write(level, target, message);
}

std::optional<std::filesystem::path> current_file() {
    Logger* logger = started_logger.load();
    if (!logger || !logger->file())
        return std::nullopt;
    return logger->file()->path();
}

} // namespace tessivar::log
