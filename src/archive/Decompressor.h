#pragma once

#include "core/Error.h"

#include <cstdint>
#include <memory>
#include <span>

namespace tessivar::archive {

// Streaming decoder of one entry's compressed data.
class Decompressor {
public:
    struct Progress {
        std::size_t consumed{0};
        std::size_t produced{0};
        bool finished{false}; // the compressed stream ended here
    };

    virtual ~Decompressor() = default;

    // Decodes from `input` into `output`; `input_ends` says nothing follows `input`.
    virtual ErrorOr<Progress> decode(std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                                     bool input_ends) = 0;

    // Fails for a method this reader does not know. `uncompressed_size` bounds the
    // decoder's memory, so a forged header cannot make it reserve gigabytes.
    static ErrorOr<std::unique_ptr<Decompressor>> create(std::uint16_t method,
                                                         std::uint64_t uncompressed_size);
};

} // namespace tessivar::archive
