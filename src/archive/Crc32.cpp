#include "archive/Crc32.h"

#include <libdeflate.h>
#include <zlib.h>

namespace tessivar::archive {

// libdeflate's CRC uses carry-less multiplication where the CPU has it, several
// times faster than the table version in Debian's zlib.
std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> data) {
    return libdeflate_crc32(crc, data.data(), data.size());
}

std::uint32_t crc32_combine(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t length_b) {
    return static_cast<std::uint32_t>(crc32_combine64(crc_a, crc_b, static_cast<z_off64_t>(length_b)));
}

} // namespace tessivar::archive
