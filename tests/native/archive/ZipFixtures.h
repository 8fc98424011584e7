#pragma once

// Helpers for tests that build their own archives and folder trees.

#include "archive/ZipFormat.h"
#include "archive/ZipWriter.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivar::testing {

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string operator/(std::string_view name) const { return m_path + "/" + std::string(name); }

private:
    std::string m_path;
};

// A file system of `bytes` mounted at `path` (created) for the test's life, to
// fill up on purpose. Mounting needs root; `mounted()` is false where it was
// refused, and `refusal()` says why.
class SmallDisk {
public:
    SmallDisk(const std::string& path, std::size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& refusal() const { return m_refusal; }

private:
    std::string m_path;
    bool m_mounted{false};
    std::string m_refusal;
};

std::string read_file(const std::string& path);
// Creates missing parent folders.
void write_file(const std::string& path, std::string_view content);
bool exists(const std::string& path);

// Reproducible content: random bytes (incompressible) or repetitive text.
std::string random_bytes(std::size_t size, std::uint32_t seed);
std::string text_bytes(std::size_t size, std::uint32_t seed);

struct FixtureEntry {
    std::string name; // raw bytes as stored
    std::string data;
    archive::ZipMethod method{archive::ZipMethod::Deflate};
    bool directory{false};
};

// Writes the entries with our writer; `base` supplies the options every entry shares.
void write_zip(const std::string& path, const std::vector<FixtureEntry>& entries,
               archive::ZipEntryOptions base = {});

// Every entry read back through our reader: name -> content ("/"-ending names hold "").
std::map<std::string, std::string> read_zip(const std::string& path);

// One entry's content through our reader.
std::string read_entry(const std::string& path, std::string_view name);

// Sets general-purpose flag bits in both the local and the central header of the entry.
void add_entry_flags(const std::string& path, std::string_view raw_name, std::uint16_t flags);
// Offset of the entry's data in the archive.
std::uint64_t entry_data_offset(const std::string& path, std::string_view raw_name);

// A program run to its end, with what it printed.
struct ToolRun {
    int status{-1}; // exit status, -1 when it could not start or was killed
    std::string out;
    std::string err;
};
ToolRun run_tool(const std::vector<std::string>& argv);
bool have_tool(const std::string& name);

// Stored entries written byte by byte as a Zip64 writer streaming to a pipe
// would: every size and offset saturated in both headers, the real values in
// Zip64 extra fields, and the Zip64 end records.
// `declared`, when given, is the size the central directory claims for each file.
std::string zip64_archive(const std::vector<std::pair<std::string, std::string>>& files,
                          std::optional<std::uint64_t> declared = std::nullopt);

// A few kilobytes that would unpack to `copies` times `size` bytes: `copies`
// central records that all point at one deflated entry.
std::string overlapping_archive(std::size_t copies, std::size_t size);

// The temporary test home: HOME, XDG_DATA_HOME and XDG_STATE_HOME point into it.
void use_test_home();

} // namespace tessivar::testing
