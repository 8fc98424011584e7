#pragma once

#include "core/Error.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tessivar::archive {

// Random access to the bytes of an archive. Reads are positional and may come
// from several threads at once.
class ZipSource {
public:
    virtual ~ZipSource() = default;
    virtual std::uint64_t size() const = 0;
    // Fills as much of `buffer` as the source holds from `offset`.
    virtual ErrorOr<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const = 0;

    // Exactly `buffer.size()` bytes or an error.
    ErrorOr<void> read_exact(std::uint64_t offset, std::span<std::uint8_t> buffer) const;

    static ErrorOr<std::unique_ptr<ZipSource>> open_file(const std::string& path);
    // The bytes must outlive the source.
    static std::unique_ptr<ZipSource> from_memory(std::span<const std::uint8_t> bytes);
};

} // namespace tessivar::archive
