/*
 * Turns a request path into the decompressed bytes of an embedded file. resolve_page decodes the
 * path and tries several keys in turn; lookup hashes a key to one slot, confirms the key and
 * unpacks the brotli stream stored for it. The table must have been built with the same hash
 * functions, so a change to them means generating it again. AssetTable holds views only, so the
 * data behind them must outlive it.
 */
#include "config/AssetTable.h"

#include "config/PerfectHash.h"

#include <brotli/decode.h>

#include <array>

namespace tessivar::config {

AssetTable::AssetTable(std::span<const AssetEntry> entries, std::span<const std::uint32_t> displacements,
                       std::span<const std::int32_t> slots, const std::uint8_t* blob)
    : m_entries(entries), m_displacements(displacements), m_slots(slots), m_blob(blob) {}

// expected is just a first guess at the output size: the buffer grows when it is too small and is
// cut to the real length at the end. A guess of zero starts from the compressed size.
static std::optional<Bytes> decompress(const std::uint8_t* data, std::size_t size, std::size_t expected) {
    Bytes out(expected ? expected : size);
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state)
        return std::nullopt;
    std::size_t available_in = size;
    const std::uint8_t* next_in = data;
    std::size_t produced = 0;
    BrotliDecoderResult result;
    for (;;) {
        std::size_t available_out = out.size() - produced;
        // Worked out anew in each round, because the resize below may move the buffer.
        std::uint8_t* next_out = out.data() + produced;
        result =
            BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
        produced = out.size() - available_out;
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT)
            break;
        // The added 1024 lets even an empty buffer grow: 0 becomes 1024, and 100 becomes 1224.
        out.resize(out.size() * 2 + 1024);
    }
    BrotliDecoderDestroyInstance(state);
    // A stream that stops early, or has bytes left over after its end, counts as damaged.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0)
        return std::nullopt;
    out.resize(produced);
    return out;
}

std::optional<Bytes> AssetTable::lookup(std::string_view key) const {
    if (m_entries.empty() || m_displacements.empty() || m_slots.empty())
        return std::nullopt;
    // Declared at this level because key becomes a view into it and is used until the end of the
    // function.
    std::string with_slash;
    if (!key.starts_with('/')) {
        with_slash = "/";
        with_slash += key;
        key = with_slash;
    }
    auto bucket = perfect_hash_bucket(key, m_displacements.size());
    auto slot = perfect_hash_slot(key, m_displacements[bucket], m_slots.size());
    auto index = m_slots[slot];
    if (index < 0)
        return std::nullopt;
    const auto& entry = m_entries[static_cast<std::size_t>(index)];
    // A key that is not in the table still hashes to some slot, which may be occupied, so this
    // comparison is what tells a hit from a miss.
    if (entry.key != key)
        return std::nullopt;
    return decompress(m_blob + entry.offset, entry.stored_size, entry.original_size);
}

// U+FFFD, for example, takes the three-byte branch and gives EF BF BD.
static void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Replaces every ill-formed UTF-8 sequence with U+FFFD.
static std::string sanitize_utf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        auto c = static_cast<unsigned char>(in[i]);
        std::size_t length = c < 0x80           ? 1
                             : (c >> 5) == 0x6  ? 2
                             : (c >> 4) == 0xE  ? 3
                             : (c >> 3) == 0x1E ? 4
                                                : 0;
        bool valid = length > 0 && i + length <= in.size();
        char32_t cp = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; valid && k < length; ++k) {
            auto next = static_cast<unsigned char>(in[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (valid) {
            // Rejects overlong forms, surrogates and values past U+10FFFF. C0 80 decodes to 0,
            // below the two-byte minimum of 0x80.
            static constexpr std::array<char32_t, 5> minimum{0, 0, 0x80, 0x800, 0x10000};
            valid = cp >= minimum[length] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (!valid) {
            append_utf8(out, 0xFFFD);
            // Moves on by one byte only, so a good character right after a bad lead byte survives.
            // A cut-off E2 82 gives two U+FFFD.
            ++i;
            continue;
        }
        out.append(in.substr(i, length));
        i += length;
    }
    return out;
}

std::string percent_decode_path(std::string_view path) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string raw;
    raw.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        // A broken escape such as %zz or a final %4 is kept as typed. There is one pass: %41 gives
        // 4 * 16 + 1 = 65, the letter A, and %2541 gives %41.
        if (path[i] == '%' && i + 2 < path.size()) {
            int high = hex(path[i + 1]);
            int low = hex(path[i + 2]);
            if (high >= 0 && low >= 0) {
                raw += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        raw += path[i];
    }
    // Done after decoding, since one character may span several escapes, as in %C3%A9.
    return sanitize_utf8(raw);
}

std::optional<ServedPage> resolve_page(const AssetTable& table, std::string_view request_path) {
    if (request_path.ends_with('/'))
        request_path.remove_suffix(1);
    std::string path = percent_decode_path(request_path);
    if (path.starts_with('/'))
        path.erase(0, 1);

    auto attempt = [&](std::string key) -> std::optional<ServedPage> {
        if (auto bytes = table.lookup(key))
            return ServedPage{"/" + key, std::move(*bytes)};
        return std::nullopt;
    };
    if (path.empty())
        return attempt("index.html");
    // For /docs/ this tries docs, docs.html, docs/index.html and index.html. An unknown path thus
    // ends at the home page, and the result is absent only when that cannot be read either.
    for (auto candidate : {path, path + ".html", path + "/index.html", std::string("index.html")}) {
        if (auto page = attempt(std::move(candidate)))
            return page;
    }
    return std::nullopt;
}

std::string_view mime_type_for(std::string_view file_name) {
    struct Kind {
        std::string_view extension;
        std::string_view mime;
    };
    static constexpr std::array<Kind, 22> kinds{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".txt", "text/plain"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".wasm", "application/wasm"},
        {".xml", "application/xml"},
        {".webmanifest", "application/manifest+json"},
        {".psd", "image/vnd.adobe.photoshop"},
    }};
    // Case matters: app.js.map is application/json, but LOGO.PNG gets the default. Each extension
    // has its only dot at the front, so at most one row can match and the row order is free.
    for (const auto& kind : kinds) {
        if (file_name.size() >= kind.extension.size() &&
            file_name.substr(file_name.size() - kind.extension.size()) == kind.extension)
            return kind.mime;
    }
    return "application/octet-stream";
}

} // namespace tessivar::config
