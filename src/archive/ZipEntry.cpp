/*
 * Derives encryption state and Unix mode from an entry's raw header fields.
 */
#include "archive/ZipEntry.h"

#include "archive/ZipFormat.h"

namespace tessivar::archive {

bool ZipEntry::is_encrypted() const {
    return (flags & (flag_encrypted | flag_strong_encryption)) != 0 ||
           method == static_cast<std::uint16_t>(ZipMethod::Aes);
}

std::optional<std::uint32_t> ZipEntry::unix_mode() const {
    if ((version_made_by >> 8) != host_unix)
        return std::nullopt;
    // The mode is the upper half: 0x81A40000 gives 0x81A4, octal 100644.
    return external_attributes >> 16;
}

} // namespace tessivar::archive
