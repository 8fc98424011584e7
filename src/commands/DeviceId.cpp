/*
 * Produces a text identifier for the computer by trying three sources in order and stopping at the
 * first that answers: the machine id, then a joined list of system facts, then a random UUID. The
 * machine id goes through a keyed hash and comes out in UUID shape, while the facts go through
 * SipHash and come out as plain hex. The hash inputs, their order and their separators shape the
 * result, so changing one of them gives a known computer a new identifier.
 */
#include "commands/DeviceId.h"

#include "commands/SessionRecord.h"

#include <glib.h>
#include <sodium.h>

#include <array>
#include <cstdio>
#include <mutex>
#include <vector>

namespace tessivar::commands {

// The application key of the "hw-" form. It is no secret: it only makes this
// program's value differ from every other program's value of the same machine id.
// Changing it changes every identifier already handed out.
static constexpr std::string_view hardware_id_key = "TessivarByOrlenmoor device identifier v1";

static void print_line(std::string_view line) {
    // One write per line, so lines of concurrent calls never interleave.
    static std::mutex mutex;
    std::string text(line);
    text += '\n';
    std::lock_guard lock(mutex);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushed at once, because standard output into a pipe is buffered in blocks and a reader
    // would see the lines late.
    std::fflush(stdout);
}

std::string get_device_unique_id() {
    return get_device_unique_id(platform::DeviceFacts(), print_line);
}

std::string get_device_unique_id(const platform::DeviceFacts& facts, const ProgressLine& progress) {
    progress("[Analytics] Starting device ID generation process");

    auto machine_id = facts.machine_id();
    if (!machine_id.is_error()) {
        auto id = hardware_id(machine_id.value());
        progress("[Analytics] Successfully generated hardware ID: " + id);
        return id;
    }
    progress("[Analytics] Error getting machine-uid: " + machine_id.error().message() +
             ", trying alternative methods");

    progress("[Analytics] Trying system info strategy");
    // Facts are gathered in a fixed order and a missing one is left out without a placeholder. A
    // fact that can be read on one run and not on the next therefore changes the joined text, and
    // with it the "sys-" identifier.
    std::vector<std::string> facts_found;
    if (auto brand = facts.cpu_brand()) {
        facts_found.push_back("cpu-" + *brand);
        progress("[Analytics] Adding CPU info: " + facts_found.back());
    }
    if (auto version = facts.os_version()) {
        facts_found.push_back(*version);
        progress("[Analytics] Adding OS info: " + facts_found.back());
    }
    if (auto disk = facts.root_disk_name()) {
        // The disk name enters the hash in quoted form, so sda contributes five characters
        // including its quotes, and the escapes of quoted_name are part of the identifier too.
        facts_found.push_back(quoted_name(*disk));
        progress("[Analytics] Adding disk info: " + facts_found.back());
    }
    // The serial and hardware UUID keep the labels of the first platform's fact texts.
    if (auto serial = facts.product_serial())
        facts_found.push_back("mac-serial-" + *serial);
    if (auto uuid = facts.product_uuid())
        facts_found.push_back("mac-uuid-" + *uuid);

    if (!facts_found.empty()) {
        std::string joined;
        for (const auto& fact : facts_found) {
            if (!joined.empty())
                joined += '|';
            joined += fact;
        }
        progress("[Analytics] Combined system info: " + joined);
        auto id = system_id(joined);
        progress("[Analytics] Generated system-based device ID: " + id);
        return id;
    }

    progress("[Analytics] All strategies failed, generating random UUID as last resort");
    // Nothing ties this value to the computer: a second call gives a different one, so it lasts
    // only if the caller stores it.
    auto id = "gen-" + new_uuid_v4();
    progress("[Analytics] Generated fallback device ID: " + id);
    return id;
}

std::string hardware_id(std::string_view machine_id) {
    // Safe to repeat and to call from several threads; it only picks implementations.
    [[maybe_unused]] static const int sodium_ready = sodium_init();
    std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
    crypto_auth_hmacsha256_state state;
    // The multi-part calls accept a key of any length, while the one-shot crypto_auth_hmacsha256
    // reads exactly 32 key bytes and this key is longer.
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(hardware_id_key.data()),
                                hardware_id_key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(machine_id.data()),
                                  machine_id.size());
    crypto_auth_hmacsha256_final(&state, mac.data());
    sodium_memzero(&state, sizeof state);

    // The first 128 bits, marked as a version-4 UUID so the form stays a UUID.
    mac[6] = static_cast<unsigned char>((mac[6] & 0x0f) | 0x40);
    // The top two bits become 10, the UUID variant, so the fourth group starts with 8, 9, a or b,
    // just as the line before makes the third group start with 4.
    mac[8] = static_cast<unsigned char>((mac[8] & 0x3f) | 0x80);
    static constexpr char digits[] = "0123456789abcdef";
    std::string id = "hw-";
    for (std::size_t i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits; the last 16
        // bytes of the 32-byte MAC are not used.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id += '-';
        id += digits[mac[i] >> 4];
        id += digits[mac[i] & 0x0f];
    }
    return id;
}

// Needs bits from 1 to 63: with 0 or 64 one of the shifts would span the full width, which is
// undefined.
static std::uint64_t rotate_left(std::uint64_t x, int bits) {
    return (x << bits) | (x >> (64 - bits));
}

std::uint64_t sip_hash(std::string_view bytes, std::uint64_t k0, std::uint64_t k1, int c_rounds,
                       int d_rounds) {
    std::uint64_t v0 = k0 ^ 0x736f6d6570736575ULL;
    std::uint64_t v1 = k1 ^ 0x646f72616e646f6dULL;
    std::uint64_t v2 = k0 ^ 0x6c7967656e657261ULL;
    std::uint64_t v3 = k1 ^ 0x7465646279746573ULL;
    auto round = [&] {
        v0 += v1;
        v1 = rotate_left(v1, 13);
        v1 ^= v0;
        v0 = rotate_left(v0, 32);
        v2 += v3;
        v3 = rotate_left(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotate_left(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotate_left(v1, 17);
        v1 ^= v2;
        v2 = rotate_left(v2, 32);
    };
    // Each word enters v3 before the rounds and v0 after them, as SipHash requires; swapping the
    // two gives other hashes.
    auto compress = [&](std::uint64_t word) {
        v3 ^= word;
        for (int i = 0; i < c_rounds; ++i)
            round();
        v0 ^= word;
    };
    // char may be signed, so without the cast a byte such as 0xff could widen to a word with all
    // upper bits set and spoil its neighbours.
    auto byte_at = [&](std::size_t i) {
        return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i]));
    };

    std::size_t whole = bytes.size() - bytes.size() % 8;
    for (std::size_t at = 0; at < whole; at += 8) {
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < 8; ++i)
            word |= byte_at(at + i) << (8 * i);
        compress(word);
    }
    // The last word is compressed even when no bytes are left over. Its top byte holds the length
    // modulo 256 and the remaining bytes, at most seven, fill it from the bottom: 13 bytes give
    // one whole word, then a word with 13 on top and bytes 8 to 12 below.
    std::uint64_t last = static_cast<std::uint64_t>(bytes.size() & 0xff) << 56;
    for (std::size_t i = whole; i < bytes.size(); ++i)
        last |= byte_at(i) << (8 * (i - whole));
    compress(last);

    v2 ^= 0xff;
    for (int i = 0; i < d_rounds; ++i)
        round();
    return v0 ^ v1 ^ v2 ^ v3;
}

std::string system_id(std::string_view joined_facts) {
    std::string bytes(joined_facts);
    bytes += '\xff';
    char hex[17];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(sip_hash(bytes, 0, 0, 1, 3)));
    return "sys-" + std::string(hex);
}

// Characters written as \u{..}: combining marks (they would join the quote before
// them) and whatever does not print: controls, format characters, unassigned and
// private-use code points, and every separator but the plain space.
static bool needs_unicode_escape(gunichar c) {
    // The plain space is a space separator as well, so without this early answer the switch below
    // would escape it.
    if (c == ' ')
        return false;
    if (g_unichar_ismark(c) || !g_unichar_isprint(c))
        return true;
    // g_unichar_isprint accepts these kinds, so they need a test of their own.
    switch (g_unichar_type(c)) {
    case G_UNICODE_PRIVATE_USE:
    case G_UNICODE_SPACE_SEPARATOR:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
        return true;
    default:
        return false;
    }
}

std::string quoted_name(std::string_view bytes) {
    std::string out = "\"";
    std::size_t at = 0;
    while (at < bytes.size()) {
        char byte = bytes[at];
        switch (byte) {
        case '"':
            out += "\\\"";
            ++at;
            continue;
        case '\\':
            out += "\\\\";
            ++at;
            continue;
        case '\t':
            out += "\\t";
            ++at;
            continue;
        case '\r':
            out += "\\r";
            ++at;
            continue;
        case '\n':
            out += "\\n";
            ++at;
            continue;
        case '\0':
            out += "\\0";
            ++at;
            continue;
        default:
            break;
        }
        const char* start = bytes.data() + at;
        gunichar c = g_utf8_get_char_validated(start, static_cast<gssize>(bytes.size() - at));
        // The decoder answers -1 for an invalid sequence and -2 for one cut off by the end. One
        // byte is escaped and decoding starts again at the next, so the bytes C3 41 become \xC3A.
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X",
                          static_cast<unsigned>(static_cast<unsigned char>(byte)));
            out += escaped;
            ++at;
            continue;
        }
        std::size_t length = static_cast<std::size_t>(g_utf8_next_char(start) - start);
        if (needs_unicode_escape(c)) {
            char escaped[16];
            std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out.append(start, length);
        }
        at += length;
    }
    out += '"';
    return out;
}

} // namespace tessivar::commands
