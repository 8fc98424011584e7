/*
 * Hands out one entry's data in pieces and checks it against the entry's size and CRC-32. A read()
 * either copies stored bytes directly from the source or refills an input block and runs the
 * decoder over it, then adds the result to the running count and checksum. The final checks run in
 * the read after the last data, so the caller has to go on until read() returns 0 or fails.
 */
#include "archive/ZipEntryReader.h"

#include "archive/Crc32.h"
#include "archive/ZipFormat.h"

#include <algorithm>

namespace tessivar::archive {

static constexpr std::size_t input_block = 256 * 1024;

// Only the addresses of source and entry are kept, so both must outlive the reader.
ZipEntryReader::ZipEntryReader(const ZipSource& source, const ZipEntry& entry, std::uint64_t data_offset,
                               std::unique_ptr<Decompressor> decoder)
    : m_source(&source), m_entry(&entry), m_decoder(std::move(decoder)), m_next_offset(data_offset),
      m_compressed_left(entry.compressed_size) {
    // Some writers give an empty file a method but no compressed bytes at all.
    if (entry.uncompressed_size == 0 && entry.compressed_size == 0)
        m_stream_ended = true;
}

ErrorOr<void> ZipEntryReader::verify() {
    m_done = true;
    if (m_produced != m_entry->uncompressed_size)
        return Error("entry size does not match its header");
    if (m_crc != m_entry->crc32)
        return Error("CRC-32 mismatch");
    return {};
}

ErrorOr<std::size_t> ZipEntryReader::read_stored(std::span<std::uint8_t> buffer) {
    auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), m_compressed_left));
    auto got = TRY(m_source->read_at(m_next_offset, buffer.first(wanted)));
    if (got != wanted)
        return Error("unexpected end of archive");
    m_next_offset += got;
    m_compressed_left -= got;
    if (m_compressed_left == 0)
        m_stream_ended = true;
    return got;
}

ErrorOr<std::size_t> ZipEntryReader::read(std::span<std::uint8_t> buffer) {
    if (m_done)
        return std::size_t{0};
    // Zero is the end signal, so an empty buffer cannot be answered with it.
    if (buffer.empty())
        return Error("empty read buffer");
    const bool stored = m_entry->method == static_cast<std::uint16_t>(ZipMethod::Stored);
    for (;;) {
        if (m_stream_ended) {
            TRY(verify());
            return std::size_t{0};
        }
        std::size_t produced = 0;
        if (stored) {
            produced = TRY(read_stored(buffer));
        } else {
            // Refills only when the block is used up; the decoder may leave input behind when the
            // output buffer is full.
            if (m_input_start == m_input_end && m_compressed_left > 0) {
                auto wanted =
                    static_cast<std::size_t>(std::min<std::uint64_t>(input_block, m_compressed_left));
                m_input.resize(std::max(m_input.size(), wanted));
                auto got = TRY(m_source->read_at(m_next_offset, std::span(m_input).first(wanted)));
                if (got != wanted)
                    return Error("unexpected end of archive");
                m_next_offset += got;
                m_compressed_left -= got;
                m_input_start = 0;
                m_input_end = got;
            }
            // True from the moment the last block is loaded, even while parts of it are still to
            // be decoded.
            const bool input_ends = m_compressed_left == 0;
            std::span<const std::uint8_t> input(m_input.data() + m_input_start, m_input_end - m_input_start);
            auto progress = TRY(m_decoder->decode(input, buffer, input_ends));
            m_input_start += progress.consumed;
            produced = progress.produced;
            // Bytes after the end of the compressed stream are ignored, like other readers do.
            if (progress.finished)
                m_stream_ended = true;
            // Without progress, used-up input at the end means truncation and leftover input means
            // damage; otherwise the loop fetches another block.
            if (produced == 0 && progress.consumed == 0 && !progress.finished) {
                if (m_input_start == m_input_end && input_ends)
                    return Error("unexpected end of compressed data");
                if (m_input_start != m_input_end)
                    return Error("damaged compressed data");
            }
        }
        // Input can be consumed without output, for example while an LZMA header is gathered;
        // returning 0 then would look like the end of the entry.
        if (produced == 0)
            continue;
        m_produced += produced;
        if (m_produced > m_entry->uncompressed_size)
            return Error("entry is larger than its header says");
        m_crc = crc32_update(m_crc, buffer.first(produced));
        return produced;
    }
}

} // namespace tessivar::archive
