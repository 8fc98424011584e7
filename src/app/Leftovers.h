#pragma once

#include "core/FileDescriptor.h"

#include <cstddef>
#include <ctime>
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
    InstanceLock(FileDescriptor folder, bool alone) : m_folder(std::move(folder)), m_alone(alone) {}
    FileDescriptor m_folder;
    bool m_alone{false};
};

// The time as the kernel stamps files (its coarse clock): a file written after
// this call never carries an earlier modification time, however soon after.
struct timespec file_clock_now();

// The folder of the application data folder that holds the write journal
// (core/WriteJournal.h).
inline constexpr const char* write_journal_folder = "pending-writes";

// Removes the program's own temporary files (core/TemporaryName.h) that a run
// killed mid-write left: in the application data folder itself and anywhere
// below Projects/, Sessions/ and updates/ (links not followed), and wherever
// else the write journal recorded one (a package being written into the
// creator's folder on a file system without unnamed files), and the crash
// spool's half-stored reports (crash/Spool.h). Only files last
// changed before `started` (from file_clock_now()) go, so the writes this run
// has begun meanwhile stay; run it only when the instance lock was taken alone.
// Answers how many files were removed.
std::size_t remove_leftovers(const std::filesystem::path& app_data, const struct timespec& started);

} // namespace tessivar::app
