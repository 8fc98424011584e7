/*
 * Asks the file system how many bytes may still be written at a path, unless a live
 * FreeSpaceStandIn has set a fixed answer for the whole process.
 */
#include "commands/FreeSpace.h"

#include <sys/statvfs.h>

#include <atomic>
#include <cerrno>

namespace tessivar::commands {

static constexpr std::uint64_t no_stand_in = UINT64_MAX;
static std::atomic<std::uint64_t> stand_in{no_stand_in};

std::optional<std::uint64_t> free_space_at(std::filesystem::path path) {
    if (auto bytes = stand_in.load(); bytes != no_stand_in)
        return bytes;
    for (;;) {
        struct statvfs disk {};
        if (::statvfs(path.c_str(), &disk) == 0)
            return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
        // A path that does not exist yet climbs: /data/new/x, then /data/new, then /data. Other
        // errors, or nothing left to climb, give nullopt.
        if (errno != ENOENT || !path.has_relative_path())
            return std::nullopt;
        path = path.parent_path();
    }
}

FreeSpaceStandIn::FreeSpaceStandIn(std::uint64_t bytes) {
    stand_in = bytes;
}

FreeSpaceStandIn::~FreeSpaceStandIn() {
    stand_in = no_stand_in;
}

} // namespace tessivar::commands
