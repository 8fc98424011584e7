#pragma once

#include "archive/Compressor.h"
#include "archive/DosTime.h"
#include "archive/ZipFormat.h"
#include "core/Error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessivar::archive {

struct ZipEntryOptions {
    ZipMethod method{ZipMethod::Deflate};
    std::optional<int> level; // the method's default when absent
    DosTime modified;
    // Permission bits only; files get 0644 and folders 0755 when absent.
    std::optional<std::uint32_t> unix_permissions;
    // Every local header carries a Zip64 field with both sizes, so any entry may pass 4 GiB.
    bool large_file{false};
    // Sizes and CRC-32 follow the data instead of being patched into the local header.
    bool data_descriptor{false};
    // Flag non-ASCII names as UTF-8. Off only to reproduce legacy archives.
    bool mark_utf8{true};
};

// Writes a ZIP archive to a file descriptor from its current position. Local
// headers are completed in place once an entry's sizes are known; on a
// descriptor that cannot seek, every entry uses a data descriptor instead.
// The central directory, and the Zip64 end records when the archive needs
// them, are written by finish().
class ZipWriter {
public:
    // The descriptor is borrowed and must stay open until finish().
    static ErrorOr<std::unique_ptr<ZipWriter>> create(int fd);

    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Stored, empty; "/" is appended unless the name ends with "/" or "\".
    ErrorOr<void> add_directory(std::string_view name, const ZipEntryOptions& options);

    // An entry compressed here with the options' method.
    ErrorOr<void> start_file(std::string_view name, const ZipEntryOptions& options);
    ErrorOr<void> write(std::span<const std::uint8_t> data);

    // An entry whose data the caller has already compressed with the options' method.
    ErrorOr<void> start_raw_file(std::string_view name, const ZipEntryOptions& options);
    ErrorOr<void> write_raw(std::span<const std::uint8_t> compressed);
    ErrorOr<void> finish_raw_file(std::uint32_t crc, std::uint64_t uncompressed_size);

    // Ends the open entry and writes the central directory. Nothing may be added afterwards.
    ErrorOr<void> finish();

    std::uint64_t position() const { return m_flushed + m_buffer.size(); }

private:
    struct Record {
        std::string name;
        std::uint16_t version_needed{0};
        std::uint16_t flags{0};
        std::uint16_t method{0};
        DosTime modified;
        std::uint32_t crc{0};
        std::uint64_t compressed_size{0};
        std::uint64_t uncompressed_size{0};
        std::uint64_t header_offset{0};
        std::uint32_t external_attributes{0};
        bool large_file{false};
    };
    enum class Open { None, Compressed, Raw };

    ZipWriter(int fd, std::uint64_t base, bool seekable);

    ErrorOr<void> begin_entry(std::string_view name, const ZipEntryOptions& options, bool directory,
                              std::uint16_t extra_flags);
    ErrorOr<void> end_entry();
    ErrorOr<void> append(std::span<const std::uint8_t> bytes);
    ErrorOr<void> patch(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    ErrorOr<void> flush();
    void write_central_record(RecordBuilder& out, const Record& record) const;

    int m_fd;
    bool m_seekable;
    bool m_finished{false};
    std::uint64_t m_flushed; // absolute file position of m_buffer's first byte
    std::vector<std::uint8_t> m_buffer;
    std::vector<Record> m_records;

    Open m_open{Open::None};
    bool m_open_descriptor{false};
    std::unique_ptr<Compressor> m_compressor;
    std::vector<std::uint8_t> m_scratch;
};

} // namespace tessivar::archive
