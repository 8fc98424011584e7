#pragma once

#include <cstdint>
#include <ctime>

namespace tessivar::archive {

// A modification time in MS-DOS form, as ZIP headers store it (two-second steps).
struct DosTime {
    std::uint16_t time{0};
    std::uint16_t date{(1 << 5) | 1}; // 1980-01-01

    // 1980-01-01 00:00:00 when the time lies outside 1980..2107.
    static DosTime from_unix_utc(std::time_t seconds);
    static DosTime now_utc();
};

} // namespace tessivar::archive
