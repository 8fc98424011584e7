/*
 * Filters a record, formats it and writes it to the console and, when there is one, to the log
 * file. Both factories build the same object; only start() gives it a file, so a null file means
 * console only.
 */
#include "log/Logger.h"

namespace tessivar::log {

ErrorOr<std::unique_ptr<Logger>> Logger::start(const std::filesystem::path& folder, Options options) {
    // The clock is read before the options are moved into the logger.
    auto file = TRY(LogFile::open(folder, options.clock()));
    std::unique_ptr<Logger> logger(new Logger(std::move(options)));
    logger->m_file = std::move(file);
    return logger;
}

std::unique_ptr<Logger> Logger::console_only(Options options) {
    return std::unique_ptr<Logger>(new Logger(std::move(options)));
}

void Logger::write(Level level, std::string_view target, std::string_view message) {
    if (!level_enabled(level) || !log_target_filter(target))
        return;
    std::string line = format_log_line(m_options.clock(), level, message);
    line.push_back('\n');

    // The lock covers both outputs, so they receive the records in the same order.
    std::lock_guard lock(m_mutex);
    if (m_options.console) {
        std::fwrite(line.data(), 1, line.size(), m_options.console);
        std::fflush(m_options.console);
    }
    if (m_file) {
        // Nowhere better to report a failing log file than the console it mirrors.
        if (auto result = m_file->append(line); result.is_error() && m_options.console) {
            std::fprintf(m_options.console, "%s\n", result.error().message().c_str());
            std::fflush(m_options.console);
        }
    }
}

} // namespace tessivar::log
