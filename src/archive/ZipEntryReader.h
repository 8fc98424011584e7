#pragma once

#include "archive/Decompressor.h"
#include "archive/ZipEntry.h"
#include "archive/ZipSource.h"
#include "core/Error.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tessivar::archive {

// Streams one entry's uncompressed bytes. The size and the CRC-32 are checked
// when the data ends: read() answers 0 only for an entry that checked out.
// Borrows the reader's source and entry, so it must not outlive the ZipReader.
class ZipEntryReader {
public:
    ZipEntryReader(const ZipSource& source, const ZipEntry& entry, std::uint64_t data_offset,
                   std::unique_ptr<Decompressor> decoder);

    ZipEntryReader(ZipEntryReader&&) = default;

    // Up to `buffer.size()` bytes (at least one while data remains); 0 at the end.
    ErrorOr<std::size_t> read(std::span<std::uint8_t> buffer);

    const ZipEntry& entry() const { return *m_entry; }

private:
    ErrorOr<std::size_t> read_stored(std::span<std::uint8_t> buffer);
    ErrorOr<void> verify();

    const ZipSource* m_source;
    const ZipEntry* m_entry;
    std::unique_ptr<Decompressor> m_decoder;
    std::uint64_t m_next_offset;
    std::uint64_t m_compressed_left;
    std::vector<std::uint8_t> m_input;
    std::size_t m_input_start{0};
    std::size_t m_input_end{0};
    std::uint64_t m_produced{0};
    std::uint32_t m_crc{0};
    bool m_stream_ended{false};
    bool m_done{false};
};

} // namespace tessivar::archive
