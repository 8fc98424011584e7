#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tessivar::log {

// Record levels; the numbers are the ones the page's log command sends.
enum class Level {
    Trace = 1,
    Debug = 2,
    Info = 3,
    Warn = 4,
    Error = 5,
};

using TimePoint = std::chrono::system_clock::time_point;

std::string_view level_name(Level level);
// The ANSI colour code of a level's name (92 is bright green).
int level_colour(Level level);

// Info and above are written; Debug and Trace never are.
bool level_enabled(Level level);

// The mDNS discovery library family is noisy; its records are dropped by target.
inline constexpr std::string_view filtered_target_prefix = "mdns_sd";

// True (keep) unless the target begins with the filtered prefix.
bool log_target_filter(std::string_view target);

// "[%Y-%m-%d][%H:%M:%S.mmm]" in local time.
std::string format_timestamp(TimePoint moment);

// One record's line without its final line feed: the time stamp, the coloured
// level, the tag and the message with its control characters escaped.
std::string format_log_line(TimePoint moment, Level level, std::string_view message);

// Escapes every control character but tab (C0, DEL and the UTF-8 encoded C1
// range; a line feed becomes "\n"), so that no record can carry terminal
// sequences or forge a record of its own.
std::string escape_control_characters(std::string_view text);

} // namespace tessivar::log
