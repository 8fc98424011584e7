#pragma once

#include "archive/FileHandle.h"

#include <chrono>
#include <cstddef>
#include <filesystem>

namespace tessivar::app {

// Every running instance holds a lock on the application data folder, shared
// for as long as it runs; an instance that could take it alone at start knows
// that no other one is writing there.
class InstanceLock {
public:
    static InstanceLock take(const std::filesystem::path& app_data);

    // No other instance held the folder when this one took it.
    bool alone() const { return m_alone; }

private:
    InstanceLock(archive::FileHandle folder, bool alone) : m_folder(std::move(folder)), m_alone(alone) {}
    archive::FileHandle m_folder;
    bool m_alone{false};
};

// Removes the program's own temporary files (core/TemporaryName.h) that a run
// killed mid-write left in the application data folder: in the folder itself
// and anywhere below Projects/, Sessions/ and updates/ (links not followed).
// Only files last changed before `started` go, so the writes this run has
// begun meanwhile stay; run it only when the instance lock was taken alone.
// Answers how many files were removed.
std::size_t remove_leftovers(const std::filesystem::path& app_data,
                             std::chrono::system_clock::time_point started);

} // namespace tessivar::app
