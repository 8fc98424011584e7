#pragma once

#include "core/Error.h"
#include "core/FileDescriptor.h"
#include "log/LogLine.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tessivar::log {

// One start's log file, opened for appending. A file of the start's name that is
// over the size limit is moved aside first; no file is ever deleted or overwritten.
class LogFile {
public:
    static constexpr std::uintmax_t size_limit = 10'000'000;

    // `start` names the file and, when it is moved aside, the old one's new name.
    // Creates the folder when missing. Fails when the folder or the file cannot
    // be created or opened, or an over-size file cannot be moved aside.
    static ErrorOr<std::unique_ptr<LogFile>> open(const std::filesystem::path& folder, TimePoint start);

    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    LogFile(LogFile&&) = delete;
    LogFile& operator=(LogFile&&) = delete;

    // Writes the bytes with one append; the caller serialises writers.
    ErrorOr<void> append(std::string_view bytes);

    const std::filesystem::path& path() const { return m_path; }

    // "tessivar-%Y-%m-%d_%H-%M-%S.log" in local time.
    static std::string file_name(TimePoint start);
    // The name an over-size file is moved to: its base name, "_", the local time
    // as "%Y-%m-%d_%H-%M-%S", ".log".
    static std::string rotated_name(std::string_view file_name, TimePoint now);

private:
    LogFile(std::filesystem::path path, FileDescriptor file)
        : m_path(std::move(path)), m_file(std::move(file)) {}

    std::filesystem::path m_path;
    FileDescriptor m_file;
};

} // namespace tessivar::log
