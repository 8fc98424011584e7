/*
 * Turns 16 random bytes into hexadecimal ids and a clock time into UTC text; the functions share
 * no state.
 */
#include "crash/Identifiers.h"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>

namespace tessivar::crash {

// When getrandom fails or returns too few bytes, random_device fills the whole array again, and
// both paths then get the same fixed bits.
static std::array<std::uint8_t, 16> random_bytes() {
    std::array<std::uint8_t, 16> bytes{};
    if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
        // Without the kernel's source an id only has to be unlikely to repeat.
        std::random_device device;
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(device());
    }
    // The high half of byte 6 holds version 4 and the top two bits of byte 8 hold the variant:
    // 0xe7 becomes 0x47 and 0xc5 becomes 0x85.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
    return bytes;
}

static std::string hex(const std::array<std::uint8_t, 16>& bytes, bool dashes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes go before bytes 4, 6, 8 and 10, which gives groups of 8-4-4-4-12 digits.
        if (dashes && (i == 4 || i == 6 || i == 8 || i == 10))
            text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    return text;
}

std::string random_uuid() {
    return hex(random_bytes(), true);
}

std::string random_event_id() {
    return hex(random_bytes(), false);
}

std::string timestamp_text(std::chrono::system_clock::time_point time) {
    auto since = time.time_since_epoch();
    // Rounding down keeps the milliseconds in 0 to 999 even before 1970: -1 ms splits into second
    // -1 and 999 ms.
    auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since - seconds).count();
    std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm parts{};
    gmtime_r(&whole, &parts);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  static_cast<int>(millis));
    return text;
}

} // namespace tessivar::crash
