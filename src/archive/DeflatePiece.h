#pragma once

#include "core/Error.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tessivar::archive {

// The window a deflate piece may be primed with.
inline constexpr std::size_t deflate_window = 32 * 1024;

// Compresses one piece of a raw deflate stream so that pieces compressed apart,
// on different threads, and joined in order form one valid stream: every piece
// but the last ends with a sync flush on a byte boundary, and a piece primed
// with the (up to 32 KiB of) data before it still finds matches across the seam.
// A piece that is a whole stream (no dictionary, last) is compressed by a faster
// whole-buffer encoder. Appends to `output`.
ErrorOr<void> deflate_piece(std::span<const std::uint8_t> dictionary, std::span<const std::uint8_t> input,
                            bool last, int level, std::vector<std::uint8_t>& output);

} // namespace tessivar::archive
