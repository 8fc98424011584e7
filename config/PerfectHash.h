#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessivar::config {

// Seeded FNV-1a with a final mix, shared by the asset-table generator and the
// run-time lookup: both must compute the same slot for a key.
constexpr std::uint64_t perfect_hash(std::string_view key, std::uint64_t seed) {
    std::uint64_t hash = 0xcbf29ce484222325ull ^ (seed * 0x9e3779b97f4a7c15ull);
    for (char c : key) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return hash;
}

// The hash-and-displace scheme: a key's bucket is found with seed 0, and the
// bucket's displacement is the seed that places the key in its own slot.
inline std::size_t perfect_hash_bucket(std::string_view key, std::size_t buckets) {
    return static_cast<std::size_t>(perfect_hash(key, 0) % buckets);
}

inline std::size_t perfect_hash_slot(std::string_view key, std::uint32_t displacement, std::size_t slots) {
    return static_cast<std::size_t>(perfect_hash(key, displacement) % slots);
}

} // namespace tessivar::config
