#pragma once

#include "archive/ZipFormat.h"
#include "core/Error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tessivar::archive {

// Streaming encoder for one entry's data, in the form ZIP stores for its method.
class Compressor {
public:
    virtual ~Compressor() = default;

    // Compresses `input` and appends what is ready to `output`.
    virtual ErrorOr<void> compress(std::span<const std::uint8_t> input,
                                   std::vector<std::uint8_t>& output) = 0;
    // Ends the stream, appending the rest.
    virtual ErrorOr<void> finish(std::vector<std::uint8_t>& output) = 0;
    // General-purpose flag bits the entry needs for this stream.
    virtual std::uint16_t flags() const { return 0; }

    // `level` is the method's own scale (deflate, bzip2, LZMA and XZ 0-9, Zstandard 1-22);
    // without it each method takes its usual default.
    static ErrorOr<std::unique_ptr<Compressor>> create(ZipMethod method, std::optional<int> level);
};

} // namespace tessivar::archive
