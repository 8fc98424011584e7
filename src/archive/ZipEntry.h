#pragma once

#include "archive/DosTime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tessivar::archive {

// One entry as the central directory describes it, Zip64 values already applied.
struct ZipEntry {
    std::string name;     // decoded to UTF-8
    std::string raw_name; // as stored
    std::uint16_t version_made_by{0};
    std::uint16_t version_needed{0};
    std::uint16_t flags{0};
    std::uint16_t method{0};
    DosTime modified;
    std::uint32_t crc32{0};
    std::uint64_t compressed_size{0};
    std::uint64_t uncompressed_size{0};
    std::uint64_t local_header_offset{0};
    std::uint32_t external_attributes{0};

    // A folder entry's stored name ends with "/" or, from some Windows tools, "\".
    bool is_directory() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
    bool is_encrypted() const;
    // The Unix mode (type and permission bits) when a Unix host wrote the entry.
    std::optional<std::uint32_t> unix_mode() const;
};

} // namespace tessivar::archive
