#pragma once

#include "core/Error.h"
#include "core/Json.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

namespace tessivar::crash {

// The spool's folder in the application data folder.
inline constexpr const char* spool_folder_name = "crash-spool";

// Envelopes that could not be sent, kept for the next start: one file each in a
// private folder, oldest dropped first once the count or the size is over its bound.
class Spool {
public:
    struct Limits {
        std::size_t max_files{20};
        std::uintmax_t max_bytes{32 * 1024 * 1024};
    };

    explicit Spool(std::filesystem::path folder, Limits limits);
    explicit Spool(std::filesystem::path folder) : Spool(std::move(folder), Limits{}) {}

    const std::filesystem::path& folder() const { return m_folder; }

    // Written under a temporary name and renamed, so a reader never sees half a file.
    ErrorOr<std::filesystem::path> store(const Bytes& envelope);
    // Oldest first.
    std::vector<std::filesystem::path> pending() const;
    std::optional<Bytes> read(const std::filesystem::path& file) const;
    void remove(const std::filesystem::path& file);
    // Removes the temporary files of stores that a killed run left, those last
    // changed before `started`: they are no report, and no bound counts them.
    // Answers how many went. Run it only where no other instance may be storing.
    std::size_t remove_leftovers(const struct timespec& started);

private:
    void prune();

    std::filesystem::path m_folder;
    Limits m_limits;
    mutable std::mutex m_mutex;
};

} // namespace tessivar::crash
