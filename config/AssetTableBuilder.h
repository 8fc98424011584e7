#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessivar::config {

// One file ready for the table: its key and its brotli stream.
struct BuiltAsset {
    std::string key;
    std::vector<std::uint8_t> stored;
    std::size_t original_size;
};

// The perfect hash over a set of keys: a displacement per bucket and the entry
// index of every slot (-1 for an empty slot).
struct BuiltHash {
    std::vector<std::uint32_t> displacements;
    std::vector<std::int32_t> slots;
};

std::vector<std::uint8_t> brotli_compress(const std::vector<std::uint8_t>& data);

// Keys must be distinct. Throws std::runtime_error when no displacement fits.
BuiltHash build_perfect_hash(const std::vector<BuiltAsset>& assets);

} // namespace tessivar::config
