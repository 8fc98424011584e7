#pragma once

#include "archive/ZipEntry.h"
#include "archive/ZipEntryReader.h"
#include "archive/ZipSource.h"
#include "core/Error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tessivar::archive {

// Reads a ZIP archive through its central directory: stored, deflate, bzip2,
// LZMA, XZ and Zstandard entries, Zip64 archives and entries, entries written
// with data descriptors, and archives with bytes prepended (self-extractors).
class ZipReader {
public:
    // Fails when the source holds no readable central directory, or entries that
    // share their bytes.
    static ErrorOr<std::unique_ptr<ZipReader>> open(std::unique_ptr<ZipSource> source);
    static ErrorOr<std::unique_ptr<ZipReader>> open_file(const std::string& path);

    std::size_t entry_count() const { return m_entries.size(); }
    const ZipEntry& entry(std::size_t index) const { return m_entries.at(index); }
    const std::string& comment() const { return m_comment; }

    // Fails for a damaged local header, an encrypted entry or an unknown method.
    ErrorOr<ZipEntryReader> open_entry(std::size_t index) const;

private:
    explicit ZipReader(std::unique_ptr<ZipSource> source) : m_source(std::move(source)) {}

    ErrorOr<void> read_central_directory();
    ErrorOr<void> refuse_overlapping_entries() const;

    std::unique_ptr<ZipSource> m_source;
    std::vector<ZipEntry> m_entries;
    std::string m_comment;
    std::uint64_t m_data_end{0}; // where the central directory begins
};

} // namespace tessivar::archive
