#pragma once

#include <chrono>
#include <string>

namespace tessivar::crash {

// A random (version 4) UUID, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
std::string random_uuid();
// An event id: a random UUID as 32 lowercase hexadecimal digits.
std::string random_event_id();
// RFC 3339 in UTC with milliseconds: "2026-03-01T09:15:02.123Z".
std::string timestamp_text(std::chrono::system_clock::time_point time);
inline std::string timestamp_now() {
    return timestamp_text(std::chrono::system_clock::now());
}

} // namespace tessivar::crash
