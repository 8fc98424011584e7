#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>

namespace tessivar::write_journal {

// The journal of the program's named temporary files. A temporary that has a
// name while it is written (core/TemporaryFile.h: where the file system has no
// unnamed files, and for the moment between linking a finished file in and
// renaming it over its target) is recorded here before it is created, because
// it may sit in any folder the creator chose: a run killed meanwhile leaves it
// there, and only this record tells the next start where it is and that it is
// the program's own. One small file per temporary, in a folder of the
// application data folder, removed again once the temporary is gone.

// Where the entries are kept; set once at start, before any write. Until it is
// set nothing is recorded (the writes go on all the same).
void keep_in(const std::filesystem::path& folder);

// The record of one temporary file; removed when this object goes.
class Entry {
public:
    Entry() = default;
    Entry(Entry&& other) noexcept;
    Entry& operator=(Entry&& other) noexcept;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry();

    // The file exists now, open as `fd`: the next start removes that file and
    // no other that may later stand at its path, even under its inode number.
    void made(int fd);

private:
    friend Entry record(const std::filesystem::path& file);
    explicit Entry(std::filesystem::path entry) : m_entry(std::move(entry)) {}
    void remove();

    std::filesystem::path m_entry;
};

// Records `file` (an absolute path) before it is created. An entry that cannot
// be written (a full disk) is no reason to refuse the write: the answer then
// records nothing.
Entry record(const std::filesystem::path& file);

// Removes what the entries in `folder` recorded by runs that ended before
// `started` (from app::file_clock_now()), each file only while it is still the
// one recorded: a regular file with the program's temporary name and the
// identity the entry holds (device, inode and birth time; or, when the run ended
// before it could record one, an empty file). On a file system that numbers its
// files anew at each mount (FAT, exFAT, FUSE, SMB; by statfs) the identity cannot
// hold across a remount: there the regular file at the recorded path, which
// carries the random name the run chose, is the one recorded. An entry goes once its file is gone; one whose
// folder cannot be reached now (a drive not mounted) stays for a later start. Answers how many files were
// removed. Run it only when the instance lock was taken alone.
std::size_t sweep(const std::filesystem::path& folder, const struct timespec& started);

// Tests only: `probe(folder descriptor)` answers whether the folder's file
// system keeps its inode numbers, in place of statfs; null restores statfs.
void probe_inode_numbers_for_tests(bool (*probe)(int folder));

} // namespace tessivar::write_journal
