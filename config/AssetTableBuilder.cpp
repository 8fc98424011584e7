/*
 * Compresses files and computes the hash tables that AssetTable::lookup reads at run time. Both
 * sides call the functions in PerfectHash.h, with seed 0 for the bucket and the stored
 * displacement for the slot, so a key placed here is found there with one probe.
 */
#include "config/AssetTableBuilder.h"

#include "config/PerfectHash.h"

#include <brotli/encode.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace tessivar::config {

std::vector<std::uint8_t> brotli_compress(const std::vector<std::uint8_t>& data) {
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
    if (size == 0)
        size = data.size() + 1024;
    std::vector<std::uint8_t> out(size);
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                               data.data(), &size, out.data()))
        throw std::runtime_error("brotli compression failed");
    out.resize(size);
    return out;
}

BuiltHash build_perfect_hash(const std::vector<BuiltAsset>& assets) {
    // Hash and displace: buckets of about four keys, slots a quarter more than keys.
    std::size_t n = assets.size();
    // Ten keys give 3 buckets and 13 slots. No keys give one of each, so the modulo in the hash
    // functions never divides by zero.
    std::size_t buckets = std::max<std::size_t>(1, (n + 3) / 4);
    std::size_t slot_count = std::max<std::size_t>(1, n + n / 4 + 1);
    std::vector<std::vector<std::size_t>> members(buckets);
    for (std::size_t i = 0; i < n; ++i)
        members[perfect_hash_bucket(assets[i].key, buckets)].push_back(i);
    std::vector<std::size_t> order(buckets);
    std::iota(order.begin(), order.end(), 0);
    // The fullest buckets are the hardest to place, so they go first, while the most slots are
    // free. The stable sort keeps the result the same for the same input.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return members[a].size() > members[b].size(); });

    BuiltHash hash{std::vector<std::uint32_t>(buckets, 0), std::vector<std::int32_t>(slot_count, -1)};
    for (auto bucket : order) {
        if (members[bucket].empty())
            continue;
        // Zero is left to empty buckets. Two equal keys would share a slot under every seed and
        // end in the throw below.
        for (std::uint32_t d = 1;; ++d) {
            if (d > 10'000'000)
                throw std::runtime_error("no perfect-hash displacement found");
            // Slots are noted here and written only once the whole bucket fits, so a failed try
            // leaves nothing to undo.
            std::vector<std::size_t> taken;
            bool fits = true;
            for (auto index : members[bucket]) {
                auto slot = perfect_hash_slot(assets[index].key, d, slot_count);
                if (hash.slots[slot] >= 0 || std::find(taken.begin(), taken.end(), slot) != taken.end()) {
                    fits = false;
                    break;
                }
                taken.push_back(slot);
            }
            if (!fits)
                continue;
            for (std::size_t k = 0; k < taken.size(); ++k)
                hash.slots[taken[k]] = static_cast<std::int32_t>(members[bucket][k]);
            hash.displacements[bucket] = d;
            break;
        }
    }
    return hash;
}

} // namespace tessivar::config
