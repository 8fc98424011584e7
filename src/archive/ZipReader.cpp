#include "archive/ZipReader.h"

#include "archive/Crc32.h"
#include "archive/ZipFormat.h"
#include "archive/ZipNames.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace tessivar::archive {

static Error not_a_zip() {
    return Error("not a ZIP archive");
}
static Error damaged_directory() {
    return Error("damaged central directory");
}

ErrorOr<std::unique_ptr<ZipReader>> ZipReader::open(std::unique_ptr<ZipSource> source) {
    std::unique_ptr<ZipReader> reader(new ZipReader(std::move(source)));
    TRY(reader->read_central_directory());
    return reader;
}

ErrorOr<std::unique_ptr<ZipReader>> ZipReader::open_file(const std::string& path) {
    auto source = TRY(ZipSource::open_file(path));
    return open(std::move(source));
}

struct EndRecord {
    std::uint64_t position{0}; // where the record that ends the central directory starts
    std::uint64_t entries{0};
    std::uint64_t directory_size{0};
    std::uint64_t directory_offset{0};
};

static ErrorOr<std::uint64_t> find_end_of_central_directory(const ZipSource& source, std::string& comment,
                                                            EndRecord& end) {
    const std::uint64_t size = source.size();
    if (size < end_of_central_directory_size)
        return not_a_zip();
    // The record is the last thing in the file, followed only by a comment of at most 65,535 bytes.
    auto tail_size =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, end_of_central_directory_size + 0xffff));
    std::vector<std::uint8_t> tail(tail_size);
    TRY(source.read_exact(size - tail_size, tail));
    for (std::size_t at = tail_size - end_of_central_directory_size + 1; at-- > 0;) {
        const std::uint8_t* record = tail.data() + at;
        if (load_u32(record) != end_of_central_directory_signature)
            continue;
        std::uint16_t comment_size = load_u16(record + 20);
        if (at + end_of_central_directory_size + comment_size > tail_size)
            continue;
        comment.assign(reinterpret_cast<const char*>(record + 22), comment_size);
        end.entries = load_u16(record + 10);
        end.directory_size = load_u32(record + 12);
        end.directory_offset = load_u32(record + 16);
        end.position = size - tail_size + at;
        return end.position;
    }
    return not_a_zip();
}

// The Zip64 record, when a locator stands right before the classic end record.
static ErrorOr<void> read_zip64_end(const ZipSource& source, EndRecord& end) {
    if (end.position < zip64_locator_size)
        return {};
    std::array<std::uint8_t, zip64_locator_size> locator{};
    TRY(source.read_exact(end.position - zip64_locator_size, locator));
    if (load_u32(locator.data()) != zip64_locator_signature)
        return {};
    std::uint64_t record_offset = load_u64(locator.data() + 8);
    // With bytes prepended the stored offset is short by their count; the record
    // normally sits right before the locator.
    std::uint64_t expected = end.position - zip64_locator_size;
    std::array<std::uint8_t, zip64_end_of_central_directory_size> record{};
    bool found = false;
    for (std::uint64_t candidate : {record_offset, expected - std::min(expected, std::uint64_t{56})}) {
        if (candidate + record.size() > expected)
            continue;
        TRY(source.read_exact(candidate, record));
        if (load_u32(record.data()) == zip64_end_of_central_directory_signature) {
            end.position = candidate;
            found = true;
            break;
        }
    }
    if (!found)
        return damaged_directory();
    end.entries = load_u64(record.data() + 32);
    end.directory_size = load_u64(record.data() + 40);
    end.directory_offset = load_u64(record.data() + 48);
    return {};
}

// The bodies of the extra fields with one tag, in order; a field whose length runs
// past the end stops the walk.
static std::vector<std::span<const std::uint8_t>> extra_fields(std::span<const std::uint8_t> extra,
                                                               std::uint16_t wanted) {
    std::vector<std::span<const std::uint8_t>> fields;
    while (extra.size() >= 4) {
        std::uint16_t tag = load_u16(extra.data());
        std::uint16_t length = load_u16(extra.data() + 2);
        if (4u + length > extra.size())
            break;
        if (tag == wanted)
            fields.push_back(extra.subspan(4, length));
        extra = extra.subspan(4u + length);
    }
    return fields;
}

// Applies the Zip64 extra field: each 32-bit field that is saturated has its 64-bit value there, in order.
static ErrorOr<void> apply_zip64_extra(std::span<const std::uint8_t> extra, ZipEntry& entry,
                                       bool offset_saturated) {
    bool need_size = entry.uncompressed_size == max_u32;
    bool need_compressed = entry.compressed_size == max_u32;
    if (!need_size && !need_compressed && !offset_saturated)
        return {};
    for (auto data : extra_fields(extra, zip64_extra_tag)) {
        auto take = [&data](std::uint64_t& field) -> bool {
            if (data.size() < 8)
                return false;
            field = load_u64(data.data());
            data = data.subspan(8);
            return true;
        };
        if ((need_size && !take(entry.uncompressed_size)) ||
            (need_compressed && !take(entry.compressed_size)) ||
            (offset_saturated && !take(entry.local_header_offset)))
            return Error("damaged Zip64 extra field");
        return {};
    }
    return {};
}

// Info-ZIP's Unicode path field: a UTF-8 name for a header name stored in a legacy code page.
static void apply_unicode_path(std::span<const std::uint8_t> extra, ZipEntry& entry) {
    for (auto data : extra_fields(extra, unicode_path_extra_tag)) {
        if (data.size() < 5 || data[0] != 1)
            continue;
        auto raw =
            std::span(reinterpret_cast<const std::uint8_t*>(entry.raw_name.data()), entry.raw_name.size());
        if (load_u32(data.data() + 1) != crc32_update(0, raw))
            return; // the header name changed since the field was written
        std::string_view name(reinterpret_cast<const char*>(data.data() + 5), data.size() - 5);
        if (is_valid_utf8(name))
            entry.name = std::string(name);
        return;
    }
}

ErrorOr<void> ZipReader::read_central_directory() {
    const ZipSource& source = *m_source;
    EndRecord end;
    TRY(find_end_of_central_directory(source, m_comment, end));
    TRY(read_zip64_end(source, end));

    if (end.directory_size > end.position)
        return damaged_directory();
    std::uint64_t offset = end.directory_offset;
    std::uint64_t shift = 0;
    const std::uint64_t actual = end.position - end.directory_size;
    if (end.directory_size != 0 && end.directory_size < central_header_size)
        return damaged_directory();
    std::vector<std::uint8_t> directory(static_cast<std::size_t>(end.directory_size));
    if (offset == max_u32 && offset > actual) {
        // A saturated offset without a Zip64 record (Info-ZIP's zip -fz writing to a
        // pipe): the directory can only be the bytes right before its end record.
        offset = actual;
    } else if (offset > actual) {
        return damaged_directory();
    } else if (offset != actual && !directory.empty()) {
        // Either bytes were prepended to the archive (every stored offset is short by
        // their count) or something sits between the directory and its end record.
        TRY(source.read_exact(offset, std::span(directory).first(4)));
        if (load_u32(directory.data()) != central_header_signature) {
            shift = actual - offset;
            offset = actual;
        }
    }
    TRY(source.read_exact(offset, directory));
    m_data_end = offset;

    m_entries.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(end.entries, directory.size() / central_header_size)));
    std::size_t at = 0;
    while (at < directory.size()) {
        if (directory.size() - at < central_header_size)
            return damaged_directory();
        const std::uint8_t* header = directory.data() + at;
        if (load_u32(header) != central_header_signature)
            return damaged_directory();
        std::size_t name_size = load_u16(header + 28);
        std::size_t extra_size = load_u16(header + 30);
        std::size_t comment_size = load_u16(header + 32);
        std::size_t record_size = central_header_size + name_size + extra_size + comment_size;
        if (directory.size() - at < record_size)
            return damaged_directory();

        ZipEntry entry;
        entry.version_made_by = load_u16(header + 4);
        entry.version_needed = load_u16(header + 6);
        entry.flags = load_u16(header + 8);
        entry.method = load_u16(header + 10);
        entry.modified.time = load_u16(header + 12);
        entry.modified.date = load_u16(header + 14);
        entry.crc32 = load_u32(header + 16);
        entry.compressed_size = load_u32(header + 20);
        entry.uncompressed_size = load_u32(header + 24);
        entry.external_attributes = load_u32(header + 38);
        entry.local_header_offset = load_u32(header + 42);
        entry.raw_name.assign(reinterpret_cast<const char*>(header + central_header_size), name_size);
        entry.name = decode_entry_name(entry.raw_name);
        std::span<const std::uint8_t> extra(header + central_header_size + name_size, extra_size);
        TRY(apply_zip64_extra(extra, entry, entry.local_header_offset == max_u32));
        if (!(entry.flags & flag_utf8))
            apply_unicode_path(extra, entry);
        if (entry.local_header_offset > UINT64_MAX - shift)
            return damaged_directory();
        entry.local_header_offset += shift;
        m_entries.push_back(std::move(entry));
        at += record_size;
    }
    // Old writers let the 16-bit count wrap past 65,535 entries; a count short of
    // what the directory holds is accepted for that reason, a larger one is not.
    if (m_entries.size() < end.entries)
        return damaged_directory();
    return refuse_overlapping_entries();
}

ErrorOr<void> ZipReader::refuse_overlapping_entries() const {
    // An entry's local header and data take at least this much room; entries
    // that share bytes (one entry's data holding the next one's header) are how
    // a few kilobytes unpack into gigabytes, and no writer makes them.
    struct Span {
        std::uint64_t start;
        std::uint64_t end;
    };
    std::vector<Span> spans;
    spans.reserve(m_entries.size());
    for (const auto& entry : m_entries) {
        std::uint64_t least = local_header_size + entry.raw_name.size();
        std::uint64_t end = entry.local_header_offset + least;
        end = entry.compressed_size > UINT64_MAX - end ? UINT64_MAX : end + entry.compressed_size;
        spans.push_back({entry.local_header_offset, end});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].start < spans[i - 1].end)
            return Error("overlapping entries (a possible ZIP bomb)");
    }
    return {};
}

ErrorOr<ZipEntryReader> ZipReader::open_entry(std::size_t index) const {
    if (index >= m_entries.size())
        return Error("no such entry");
    const ZipEntry& entry = m_entries[index];
    std::array<std::uint8_t, local_header_size> header{};
    if (entry.local_header_offset > m_data_end || m_data_end - entry.local_header_offset < header.size())
        return Error("damaged local header");
    TRY(m_source->read_exact(entry.local_header_offset, header));
    if (load_u32(header.data()) != local_header_signature)
        return Error("damaged local header");
    if (entry.is_encrypted() || (load_u16(header.data() + 6) & (flag_encrypted | flag_strong_encryption)))
        return Error("encrypted entry");
    std::uint64_t data_offset = entry.local_header_offset + local_header_size + load_u16(header.data() + 26) +
                                load_u16(header.data() + 28);
    if (data_offset > m_data_end || m_data_end - data_offset < entry.compressed_size)
        return Error("entry data lies outside the archive");
    auto decoder = TRY(Decompressor::create(entry.method, entry.uncompressed_size));
    return ZipEntryReader(*m_source, entry, data_offset, std::move(decoder));
}

} // namespace tessivar::archive
