/*
 * Writes a ZIP archive front to back through a memory buffer, keeping one record per entry for the
 * central directory that finish() emits. Opening an entry writes a local header with blank CRC and
 * sizes; data then passes through a compressor, or arrives already compressed for raw entries,
 * while the record adds up the totals. Closing the entry either patches the header or appends a
 * data descriptor, depending on the output and the options. Starting another entry closes a
 * compressed one by itself, but a raw one must be finished explicitly. Nothing can be added after
 * finish().
 */
#include "archive/ZipWriter.h"

#include "archive/Crc32.h"
#include "core/FileDescriptor.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace tessivar::archive {

static constexpr std::size_t flush_threshold = 1024 * 1024;
// Host Unix, APPNOTE 6.3.
static constexpr std::uint16_t version_made_by = (host_unix << 8) | 63;
// Four bytes of tag and length plus two 64-bit sizes.
static constexpr std::uint16_t zip64_local_extra_size = 20;

static std::uint16_t version_needed_for(ZipMethod method, bool directory, bool large_file) {
    std::uint16_t version = directory ? 20 : 10;
    switch (method) {
    case ZipMethod::Stored:
        break;
    case ZipMethod::Deflate:
        version = 20;
        break;
    case ZipMethod::Bzip2:
        version = 46;
        break;
    case ZipMethod::Lzma:
    case ZipMethod::Xz:
    case ZipMethod::Zstd:
    case ZipMethod::ZstdLegacy:
    case ZipMethod::Aes:
        version = 63;
        break;
    }
    // Raises the version but never lowers it: a large deflate entry goes from 20 to 45, while a
    // large bzip2 entry stays at 46.
    if (large_file)
        version = std::max<std::uint16_t>(version, 45);
    return version;
}

static bool is_ascii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

ErrorOr<std::unique_ptr<ZipWriter>> ZipWriter::create(int fd) {
    // A seek by zero moves nothing and only asks for the current position. ESPIPE marks a pipe or
    // socket, which is accepted as an output that cannot be patched; other errors are reported. On
    // a seekable file the position becomes the base, so recorded offsets count from the start of
    // the file even when bytes precede the archive.
    off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0 && errno != ESPIPE)
        return Error::from_errno("seek", errno);
    bool seekable = position >= 0;
    return std::unique_ptr<ZipWriter>(
        new ZipWriter(fd, seekable ? static_cast<std::uint64_t>(position) : 0, seekable));
}

ZipWriter::ZipWriter(int fd, std::uint64_t base, bool seekable)
    : m_fd(fd), m_seekable(seekable), m_flushed(base) {
    // The room above the threshold lets the buffer overshoot a little before it is flushed without
    // being reallocated.
    m_buffer.reserve(flush_threshold + 64 * 1024);
}

ErrorOr<void> ZipWriter::flush() {
    TRY(write_fully(m_fd, m_buffer));
    // m_flushed is the output offset of the buffer's first byte, so it must advance by exactly
    // what was written, together with the clearing of the buffer. patch() relies on this to tell
    // file bytes from buffered ones.
    m_flushed += m_buffer.size();
    m_buffer.clear();
    return {};
}

ErrorOr<void> ZipWriter::append(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= flush_threshold) {
        // Large blocks skip the copy into the buffer.
        TRY(flush());
        TRY(write_fully(m_fd, bytes));
        m_flushed += bytes.size();
        return {};
    }
    m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
    if (m_buffer.size() >= flush_threshold)
        TRY(flush());
    return {};
}

// Overwrites bytes that were appended earlier; the range must lie wholly within what has been
// appended, as the buffer is not grown here. With m_flushed at 1000, four bytes at offset 998 are
// split: two go to the file and two to the start of the buffer.
ErrorOr<void> ZipWriter::patch(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    // The part still in the buffer is changed there, the rest in the file.
    while (!bytes.empty() && offset < m_flushed) {
        auto length = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), m_flushed - offset));
        // A positional write leaves the descriptor's own position at the end, where the next flush
        // continues.
        TRY(pwrite_fully(m_fd, bytes.first(length), offset));
        offset += length;
        bytes = bytes.subspan(length);
    }
    if (!bytes.empty())
        std::copy(bytes.begin(), bytes.end(),
                  m_buffer.begin() + static_cast<std::ptrdiff_t>(offset - m_flushed));
    return {};
}

// Closes the previous entry, writes the local header and adds the record. It leaves m_open at
// None; the callers for files set the state afterwards, so a directory is never open and
// end_entry() has nothing to complete for it.
ErrorOr<void> ZipWriter::begin_entry(std::string_view name, const ZipEntryOptions& options, bool directory,
                                     std::uint16_t extra_flags) {
    if (m_finished)
        return Error("the archive is already finished");
    // A raw entry cannot be closed on the caller's behalf, because its CRC and uncompressed size
    // are known only to the caller.
    if (m_open == Open::Raw)
        return Error("a raw entry was left open");
    TRY(end_entry());
    // The header stores the name length in 16 bits.
    if (name.size() > max_u16)
        return Error("entry name is too long");

    Record record;
    record.name = std::string(name);
    record.method = static_cast<std::uint16_t>(directory ? ZipMethod::Stored : options.method);
    record.large_file = options.large_file;
    record.version_needed =
        version_needed_for(static_cast<ZipMethod>(record.method), directory, options.large_file);
    record.modified = options.modified;
    // Must be read after end_entry(), which may append data, and before the header is appended, so
    // that it points at the header's first byte.
    record.header_offset = position();
    std::uint32_t permissions = options.unix_permissions.value_or(directory ? 0755 : 0644) & 07777;
    // The Unix mode goes in the upper 16 bits. A file with 0644 gives 0x81a40000; a directory with
    // 0755 gives 0x41ed0000, and 0x41ed0010 with the folder bit.
    record.external_attributes = ((directory ? S_IFDIR : S_IFREG) | permissions) << 16;
    if (directory)
        record.external_attributes |= 0x10; // the MS-DOS folder bit
    // Output that cannot seek must carry its CRC and sizes after the data. Directories have no
    // data, so the zero CRC in their header is already final.
    const bool descriptor = !directory && (options.data_descriptor || !m_seekable);
    record.flags = extra_flags;
    if (descriptor)
        record.flags |= flag_data_descriptor;
    // ASCII names have the same bytes in either encoding, so they go unflagged.
    if (options.mark_utf8 && !is_ascii(name))
        record.flags |= flag_utf8;

    RecordBuilder header;
    header.u32(local_header_signature);
    header.u16(record.version_needed);
    header.u16(record.flags);
    header.u16(record.method);
    header.u16(record.modified.time);
    header.u16(record.modified.date);
    header.u32(0); // CRC-32, completed at the end of the entry
    // With the Zip64 field present the 32-bit sizes must say "see the extra field".
    header.u32(options.large_file ? max_u32 : 0);
    header.u32(options.large_file ? max_u32 : 0);
    header.u16(static_cast<std::uint16_t>(name.size()));
    header.u16(options.large_file ? zip64_local_extra_size : 0);
    header.bytes(name);
    if (options.large_file) {
        header.u16(zip64_extra_tag);
        header.u16(16);
        // Room for the uncompressed and then the compressed size. end_entry() fills both in by
        // patching; when a descriptor is used they stay zero.
        header.u64(0);
        header.u64(0);
    }
    TRY(append(header.data()));
    // Added only once the header has been accepted, so a failed append leaves no entry in the
    // directory.
    m_records.push_back(std::move(record));
    m_open_descriptor = descriptor;
    return {};
}

ErrorOr<void> ZipWriter::add_directory(std::string_view name, const ZipEntryOptions& options) {
    std::string full(name);
    // The trailing slash is what marks an entry as a folder, so an empty name becomes "/".
    if (full.empty() || (full.back() != '/' && full.back() != '\\'))
        full += '/';
    TRY(begin_entry(full, options, true, 0));
    return {};
}

ErrorOr<void> ZipWriter::start_file(std::string_view name, const ZipEntryOptions& options) {
    // Created before the header is written because its flags belong in that header. If creation
    // fails, nothing has been written and an earlier entry is still open.
    auto compressor = TRY(Compressor::create(options.method, options.level));
    TRY(begin_entry(name, options, false, compressor->flags()));
    m_compressor = std::move(compressor);
    m_open = Open::Compressed;
    return {};
}

ErrorOr<void> ZipWriter::write(std::span<const std::uint8_t> data) {
    if (m_open != Open::Compressed)
        return Error("no file entry is open");
    Record& record = m_records.back();
    // The CRC covers the uncompressed bytes, so it is taken from the input and not from the
    // compressor's output.
    record.crc = crc32_update(record.crc, data);
    record.uncompressed_size += data.size();
    m_scratch.clear();
    TRY(m_compressor->compress(data, m_scratch));
    // The compressor may hold data back, so this can add zero for a call; end_entry() collects the
    // remainder.
    record.compressed_size += m_scratch.size();
    TRY(append(m_scratch));
    return {};
}

ErrorOr<void> ZipWriter::start_raw_file(std::string_view name, const ZipEntryOptions& options) {
    // There is no compressor to ask for its flags here, so an LZMA stream is always declared to
    // have an end marker and the caller has to supply one.
    std::uint16_t flags = options.method == ZipMethod::Lzma ? flag_lzma_end_marker : 0;
    TRY(begin_entry(name, options, false, flags));
    m_open = Open::Raw;
    return {};
}

ErrorOr<void> ZipWriter::write_raw(std::span<const std::uint8_t> compressed) {
    if (m_open != Open::Raw)
        return Error("no raw entry is open");
    m_records.back().compressed_size += compressed.size();
    return append(compressed);
}

ErrorOr<void> ZipWriter::finish_raw_file(std::uint32_t crc, std::uint64_t uncompressed_size) {
    if (m_open != Open::Raw)
        return Error("no raw entry is open");
    m_records.back().crc = crc;
    m_records.back().uncompressed_size = uncompressed_size;
    return end_entry();
}

ErrorOr<void> ZipWriter::end_entry() {
    if (m_records.empty() || m_open == Open::None) {
        m_open = Open::None;
        return {};
    }
    Open was = m_open;
    // Cleared before the steps that can fail, so a later call does not try to finish the same
    // entry twice.
    m_open = Open::None;
    Record& record = m_records.back();
    if (was == Open::Compressed) {
        m_scratch.clear();
        TRY(m_compressor->finish(m_scratch));
        m_compressor.reset();
        record.compressed_size += m_scratch.size();
        TRY(append(m_scratch));
    }
    // The maximum itself counts as too large, because readers take it as a pointer to the Zip64
    // field. This can only be checked after the data is written: the header's layout was fixed at
    // the start, and a Zip64 field cannot be inserted later.
    const bool sizes_overflow = record.compressed_size >= max_u32 || record.uncompressed_size >= max_u32;
    if (sizes_overflow && !record.large_file)
        return Error("entry " + record.name + " passes 4 GiB without large-file mode");

    if (m_open_descriptor) {
        RecordBuilder descriptor;
        descriptor.u32(data_descriptor_signature);
        descriptor.u32(record.crc);
        // The sizes are 64-bit exactly when the local header has a Zip64 field, giving 24 bytes
        // instead of 16. The compressed size comes first here, the reverse of the order in the
        // Zip64 field.
        if (record.large_file) {
            descriptor.u64(record.compressed_size);
            descriptor.u64(record.uncompressed_size);
        } else {
            descriptor.u32(static_cast<std::uint32_t>(record.compressed_size));
            descriptor.u32(static_cast<std::uint32_t>(record.uncompressed_size));
        }
        return append(descriptor.data());
    }

    std::uint8_t crc[4];
    store_u32(crc, record.crc);
    // The CRC follows the signature and five 16-bit fields: 4 + 5 * 2 = 14.
    TRY(patch(record.header_offset + 14, crc));
    if (record.large_file) {
        std::uint8_t sizes[16];
        store_u64(sizes, record.uncompressed_size);
        store_u64(sizes + 8, record.compressed_size);
        // Skips the fixed header, the name and the extra field's tag and length. For "a.txt" that
        // is 30 + 5 + 4 = 39 bytes past the header's start. The 32-bit sizes keep their maximum.
        TRY(patch(record.header_offset + local_header_size + record.name.size() + 4, sizes));
    } else {
        std::uint8_t sizes[8];
        store_u32(sizes, static_cast<std::uint32_t>(record.compressed_size));
        store_u32(sizes + 4, static_cast<std::uint32_t>(record.uncompressed_size));
        // The sizes directly follow the 4-byte CRC at 14.
        TRY(patch(record.header_offset + 18, sizes));
    }
    return {};
}

void ZipWriter::write_central_record(RecordBuilder& out, const Record& record) const {
    // The central Zip64 field holds exactly the values that do not fit in 32 bits, in this order.
    RecordBuilder zip64;
    if (record.uncompressed_size >= max_u32)
        zip64.u64(record.uncompressed_size);
    if (record.compressed_size >= max_u32)
        zip64.u64(record.compressed_size);
    if (record.header_offset >= max_u32)
        zip64.u64(record.header_offset);
    // The entry's offset alone can require Zip64, which was not known when the local header was
    // written, so the version may be higher here than there.
    std::uint16_t version_needed = record.version_needed;
    if (zip64.size())
        version_needed = std::max<std::uint16_t>(version_needed, 45);

    out.u32(central_header_signature);
    out.u16(version_made_by);
    out.u16(version_needed);
    out.u16(record.flags);
    out.u16(record.method);
    out.u16(record.modified.time);
    out.u16(record.modified.date);
    out.u32(record.crc);
    // Clamping gives the maximum in just those cases where the tests above put the value into the
    // Zip64 field, so the two must use the same limit.
    out.u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(record.compressed_size, max_u32)));
    out.u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(record.uncompressed_size, max_u32)));
    out.u16(static_cast<std::uint16_t>(record.name.size()));
    // Counts the tag and length as well. A small entry starting 5 GiB into the output needs only
    // its offset there: 8 bytes of values, 12 in total, while the field's own length below says 8.
    out.u16(static_cast<std::uint16_t>(zip64.size() ? zip64.size() + 4 : 0));
    out.u16(0); // comment
    out.u16(0); // disk
    out.u16(0); // internal attributes
    out.u32(record.external_attributes);
    out.u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(record.header_offset, max_u32)));
    out.bytes(record.name);
    if (zip64.size()) {
        out.u16(zip64_extra_tag);
        out.u16(static_cast<std::uint16_t>(zip64.size()));
        out.bytes(zip64.data());
    }
}

ErrorOr<void> ZipWriter::finish() {
    if (m_finished)
        return Error("the archive is already finished");
    if (m_open == Open::Raw)
        return Error("a raw entry was left open");
    TRY(end_entry());
    // Set before the directory is written, so a failure from here on cannot be followed by a
    // second attempt that appends another directory.
    m_finished = true;

    // Read after end_entry(), whose last bytes or descriptor still belong in front of the
    // directory.
    const std::uint64_t directory_offset = position();
    RecordBuilder directory;
    for (const Record& record : m_records) {
        write_central_record(directory, record);
        // Hands the directory over in pieces to bound memory with many entries. Its size is taken
        // from the positions before and after, so the splitting does not affect it.
        if (directory.size() >= flush_threshold) {
            TRY(append(directory.data()));
            directory.data().clear();
        }
    }
    TRY(append(directory.data()));
    const std::uint64_t directory_size = position() - directory_offset;
    const std::uint64_t count = m_records.size();

    RecordBuilder end;
    // One value at its limit is enough. An archive of exactly 65,535 entries already takes this
    // path, since that count in the classic record means "see Zip64".
    if (count >= max_u16 || directory_size >= max_u32 || directory_offset >= max_u32) {
        // `end` is still empty and is appended in one go, so the Zip64 record will start at this
        // position; the locator below points back to it.
        const std::uint64_t record_offset = position();
        end.u32(zip64_end_of_central_directory_signature);
        // The stored size leaves out the signature and the size field itself: 56 - 12 = 44.
        end.u64(zip64_end_of_central_directory_size - 12);
        end.u16(version_made_by);
        end.u16(45);
        end.u32(0); // this disk
        end.u32(0); // disk of the central directory
        end.u64(count);
        end.u64(count);
        end.u64(directory_size);
        end.u64(directory_offset);
        end.u32(zip64_locator_signature);
        end.u32(0);
        end.u64(record_offset);
        end.u32(1); // disks in total
    }
    end.u32(end_of_central_directory_signature);
    end.u16(0);
    end.u16(0);
    // The classic record is written in both cases, with values that do not fit clamped to their
    // maximum.
    end.u16(static_cast<std::uint16_t>(std::min<std::uint64_t>(count, max_u16)));
    end.u16(static_cast<std::uint16_t>(std::min<std::uint64_t>(count, max_u16)));
    end.u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(directory_size, max_u32)));
    end.u32(static_cast<std::uint32_t>(std::min<std::uint64_t>(directory_offset, max_u32)));
    end.u16(0); // comment
    TRY(append(end.data()));
    // Without this the end records could stay in the buffer, as append() writes out only from the
    // threshold on.
    return flush();
}

} // namespace tessivar::archive
