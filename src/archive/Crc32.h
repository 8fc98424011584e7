#pragma once

#include <cstdint>
#include <span>

namespace tessivar::archive {

// CRC-32 as ZIP uses it (the IEEE polynomial); start from 0.
std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> data);
// The CRC-32 of A followed by B, from the CRCs of A and B and B's length.
std::uint32_t crc32_combine(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t length_b);

} // namespace tessivar::archive
