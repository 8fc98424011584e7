#pragma once

#include "core/Json.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessivar::config {

// One embedded file: its key ("/index.html") and its brotli stream.
struct AssetEntry {
    std::string_view key;
    std::uint32_t offset;
    std::uint32_t stored_size;
    std::uint32_t original_size;
};

// The embedded user interface: constant data, looked up with one hash and one comparison.
class AssetTable {
public:
    AssetTable(std::span<const AssetEntry> entries, std::span<const std::uint32_t> displacements,
               std::span<const std::int32_t> slots, const std::uint8_t* blob);

    // The table built into this executable.
    static const AssetTable& embedded();

    // The file's decompressed bytes; a missing key or a damaged stream is not found.
    std::optional<Bytes> lookup(std::string_view key) const;

    std::size_t size() const { return m_entries.size(); }
    std::span<const AssetEntry> entries() const { return m_entries; }

private:
    std::span<const AssetEntry> m_entries;
    std::span<const std::uint32_t> m_displacements;
    std::span<const std::int32_t> m_slots;
    const std::uint8_t* m_blob;
};

struct ServedPage {
    std::string key;
    Bytes bytes;
};

// The page server's resolution of a request path: the path, the path with
// ".html", the path with "/index.html", and finally the home page.
std::optional<ServedPage> resolve_page(const AssetTable& table, std::string_view request_path);

// Percent-decodes a URL path; invalid UTF-8 in the result becomes U+FFFD.
std::string percent_decode_path(std::string_view path);

// The media type the page server sends for a file name.
std::string_view mime_type_for(std::string_view file_name);

} // namespace tessivar::config
