#pragma once

#include "core/Error.h"
#include "log/LogLine.h"

#include <filesystem>
#include <optional>
#include <string_view>

// The process-wide native log. Every component writes through these functions,
// from any thread; until start() has run, records go to standard output only.
namespace tessivar::log {

// Opens this start's file in the folder. Called once, early in start-up; a
// second call fails.
ErrorOr<void> start(const std::filesystem::path& folder);

void write(Level level, std::string_view target, std::string_view message);

inline void error(std::string_view target, std::string_view message) {
    write(Level::Error, target, message);
}
inline void warn(std::string_view target, std::string_view message) {
    write(Level::Warn, target, message);
}
inline void info(std::string_view target, std::string_view message) {
    write(Level::Info, target, message);
}
inline void debug(std::string_view target, std::string_view message) {
    write(Level::Debug, target, message);
}
inline void trace(std::string_view target, std::string_view message) {
    write(Level::Trace, target, message);
}

// The file being written, once start() has succeeded.
std::optional<std::filesystem::path> current_file();

} // namespace tessivar::log
