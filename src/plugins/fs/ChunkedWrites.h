#pragma once

#include "core/Error.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace tessivar::plugins {

// Large files come from the page in parts sent side by side: the webview moves a
// few requests of some megabytes each far faster than one huge request body.
// The parts of one write gather in a temporary file beside the target, which
// replaces the target in one rename once every byte has arrived, so a reader
// never sees half a file and a failed write leaves the old one.
class ChunkedWrites {
public:
    struct Part {
        std::string id;       // chosen by the page, the same for every part of one write
        std::uint64_t offset; // where the part's bytes go
        std::uint64_t total;  // the size of the whole file
    };

    ChunkedWrites() = default;
    ChunkedWrites(const ChunkedWrites&) = delete;
    ChunkedWrites& operator=(const ChunkedWrites&) = delete;
    // Unfinished writes are dropped with their temporary files.
    ~ChunkedWrites();

    // Writes one part at its offset; true when it was the last missing one and the
    // target now holds the whole file. Errors: a bad id, a part outside the file
    // or over another part, a part for another target or size than its first
    // part, the system's reason; any failed part abandons the whole write.
    ErrorOr<bool> write(const std::filesystem::path& target, const Part& part,
                        std::span<const std::uint8_t> data);

    // A write whose parts stopped coming (the page was reloaded) is dropped this
    // long after its last part.
    static constexpr std::chrono::seconds abandon_after{120};

private:
    struct Upload;

    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<Upload>> m_uploads;
};

} // namespace tessivar::plugins
