#pragma once

#include "core/Error.h"
#include "log/LogFile.h"
#include "log/LogLine.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

namespace tessivar::log {

using Clock = std::function<TimePoint()>;

// Writes records that pass the level and the target filter to the console and
// to one file. Each line is formatted by the calling thread and written whole.
class Logger {
public:
    struct Options {
        Clock clock = [] { return std::chrono::system_clock::now(); };
        std::FILE* console = stdout; // null: no console output
    };

    // A logger with a file in the folder, named after the clock's time now.
    static ErrorOr<std::unique_ptr<Logger>> start(const std::filesystem::path& folder, Options options);
    // A logger that writes to the console only (before the file exists).
    static std::unique_ptr<Logger> console_only(Options options);

    void write(Level level, std::string_view target, std::string_view message);

    // The file being written, or null for a console-only logger.
    const LogFile* file() const { return m_file.get(); }

private:
    explicit Logger(Options options) : m_options(std::move(options)) {}

    Options m_options;
    std::unique_ptr<LogFile> m_file;
    std::mutex m_mutex;
};

} // namespace tessivar::log
