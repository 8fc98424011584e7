/*
 * Turns the raw bytes of a stored entry name into UTF-8 text and tests whether a name stays below
 * the folder it is joined to. Decoding first tries the bytes as strict UTF-8 and otherwise maps
 * each byte through a code page table, so it yields a string for any input. The containment test
 * is separate and decoding does not call it.
 */
#include "archive/ZipNames.h"

#include <array>
#include <cstdint>

namespace tessivar::archive {

bool is_valid_utf8(std::string_view text) {
    auto bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        unsigned char c = bytes[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        std::uint32_t code;
        if ((c & 0xe0) == 0xc0) {
            length = 2;
            code = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            length = 3;
            code = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // Checked before any continuation byte is read, so a sequence cut off at the end of the
        // text fails without reading past it.
        if (i + length > n)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (bytes[i + k] & 0x3f);
        }
        // Indexed by sequence length, the smallest code that needs that length; slots 0 and 1 are
        // only padding. The bytes c0 80 decode to 0 with length 2, which is below 0x80, so this
        // overlong form is refused.
        static constexpr std::array<std::uint32_t, 5> minimum{0, 0, 0x80, 0x800, 0x10000};
        if (code < minimum[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

// Code points for bytes 0x80 to 0xff, indexed by byte minus 0x80; lower bytes stand for
// themselves. The order is the mapping, so entries must not be moved.
static constexpr std::array<std::uint16_t, 128> cp437_high{
    0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7, 0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee,
    0x00ec, 0x00c4, 0x00c5, 0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9, 0x00ff, 0x00d6,
    0x00dc, 0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192, 0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa,
    0x00ba, 0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255d, 0x255c, 0x255b, 0x2510, 0x2514,
    0x2534, 0x252c, 0x251c, 0x2500, 0x253c, 0x255e, 0x255f, 0x255a, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256c, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256b, 0x256a, 0x2518, 0x250c,
    0x2588, 0x2584, 0x258c, 0x2590, 0x2580, 0x03b1, 0x00df, 0x0393, 0x03c0, 0x03a3, 0x03c3, 0x00b5, 0x03c4,
    0x03a6, 0x0398, 0x03a9, 0x03b4, 0x221e, 0x03c6, 0x03b5, 0x2229, 0x2261, 0x00b1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00f7, 0x2248, 0x00b0, 0x2219, 0x00b7, 0x221a, 0x207f, 0x00b2, 0x25a0, 0x00a0,
};

// Three bytes are the longest form needed, since table values have 16 bits. Byte 0x81 maps to
// 0x00fc and becomes c3 bc; byte 0xfe maps to 0x25a0 and becomes e2 96 a0.
static void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

std::string cp437_to_utf8(std::string_view raw) {
    std::string out;
    out.reserve(raw.size() * 2);
    for (char c : raw) {
        auto byte = static_cast<unsigned char>(c);
        append_utf8(out, byte < 0x80 ? byte : cp437_high[byte - 0x80]);
    }
    return out;
}

std::string decode_entry_name(std::string_view raw) {
    if (is_valid_utf8(raw))
        return std::string(raw);
    return cp437_to_utf8(raw);
}

bool is_contained_entry_name(std::string_view name) {
    if (name.empty())
        return true;
    if (name.front() == '/' || name.front() == '\\')
        return false;
    if (name.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // The bound includes name.size() so that the empty component after a trailing separator is
    // handled as well; the step past the last component then ends the loop. Only a component that
    // is exactly ".." fails: "a/../b" is refused, "a/..b" is accepted.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos)
            end = name.size();
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace tessivar::archive
