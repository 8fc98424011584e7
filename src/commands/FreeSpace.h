#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tessivar::commands {

// Free bytes on the file system that holds `path` (or its deepest existing
// folder), as an unprivileged writer may use them; nullopt when unknown.
std::optional<std::uint64_t> free_space_at(std::filesystem::path path);

// A small disk for the tests: while it lives, free_space_at answers `bytes`
// wherever it is asked.
class FreeSpaceStandIn {
public:
    explicit FreeSpaceStandIn(std::uint64_t bytes);
    ~FreeSpaceStandIn();
    FreeSpaceStandIn(const FreeSpaceStandIn&) = delete;
    FreeSpaceStandIn& operator=(const FreeSpaceStandIn&) = delete;
};

} // namespace tessivar::commands
