/*
 * Converts Unix seconds to an MS-DOS date and time in UTC, with the default value for years that
 * do not fit.
 */
#include "archive/DosTime.h"

namespace tessivar::archive {

DosTime DosTime::from_unix_utc(std::time_t seconds) {
    std::tm parts{};
    if (!gmtime_r(&seconds, &parts))
        return {};
    int year = parts.tm_year + 1900;
    if (year < 1980 || year > 2107)
        return {};
    DosTime result;
    // 13:45:31 packs to 26624 + 1440 + 15 = 28079; odd seconds round down.
    result.time =
        static_cast<std::uint16_t>((parts.tm_hour << 11) | (parts.tm_min << 5) | (parts.tm_sec / 2));
    result.date =
        static_cast<std::uint16_t>(((year - 1980) << 9) | ((parts.tm_mon + 1) << 5) | parts.tm_mday);
    return result;
}

DosTime DosTime::now_utc() {
    return from_unix_utc(std::time(nullptr));
}

} // namespace tessivar::archive
