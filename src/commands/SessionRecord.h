#pragma once

#include "core/Error.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tessivar::commands {

// The record of one start of the program.
struct Session {
    std::string uuid;
    std::string date; // local date, "%Y-%m-%d"
    bool changed{false};
    std::string app_data_path;

    // The file text: four keys in order, two-space indentation, no final line break.
    std::string to_file_text() const;
};

// Makes the start's record and writes Sessions/<uuid>/session.json under the folder.
// The record is stored before the file is written, and the lock is held meanwhile.
ErrorOr<void> initialize_global(const std::filesystem::path& app_data);

// The stored record's uuid, or "" before the session task stored it.
std::string get_session_uuid();

// A new random version-4 UUID in lowercase hyphenated form.
std::string new_uuid_v4();

// The local date of a moment, "%Y-%m-%d".
std::string local_date(std::time_t moment);

} // namespace tessivar::commands
