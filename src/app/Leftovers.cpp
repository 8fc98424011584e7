#include "app/Leftovers.h"

#include "core/TemporaryName.h"
#include "core/WriteJournal.h"
#include "crash/Spool.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <string_view>
#include <utility>

namespace tessivar::app {

InstanceLock InstanceLock::take(const std::filesystem::path& app_data) {
    FileDescriptor folder(::open(app_data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.is_open())
        return InstanceLock(std::move(folder), false);
    // The kernel lets go of the lock when a process ends, killed or not.
    bool alone = ::flock(folder.fd(), LOCK_EX | LOCK_NB) == 0;
    // Shared from now on, so that a later start sees this instance running.
    ::flock(folder.fd(), LOCK_SH | (alone ? 0 : LOCK_NB));
    return InstanceLock(std::move(folder), alone);
}

namespace {

struct Sweep {
    struct timespec started;
    std::size_t removed{0};
};

struct ClosedDirectory {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

} // namespace

static bool older(const struct timespec& time, const struct timespec& than) {
    return time.tv_sec < than.tv_sec || (time.tv_sec == than.tv_sec && time.tv_nsec < than.tv_nsec);
}

// Deeper than any project's staging folder; a deeper chain is not walked.
static constexpr int max_depth = 64;

// Walks `folder`, removing leftovers; sub-folders too when `deep`.
static void sweep_folder(FileDescriptor folder, bool deep, int depth, Sweep& sweep) {
    std::unique_ptr<DIR, ClosedDirectory> directory(::fdopendir(folder.fd()));
    if (!directory)
        return;
    // The listing owns the descriptor from here on.
    folder.release();
    while (dirent* item = ::readdir(directory.get())) {
        std::string_view name = item->d_name;
        if (name == "." || name == "..")
            continue;
        const int dir = ::dirfd(directory.get());
        struct stat st {};
        if (::fstatat(dir, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (!deep || depth >= max_depth)
                continue;
            FileDescriptor child(
                ::openat(dir, item->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child.is_open())
                sweep_folder(std::move(child), true, depth + 1, sweep);
            continue;
        }
        if (S_ISREG(st.st_mode) && is_temporary_name(name) && older(st.st_mtim, sweep.started) &&
            ::unlinkat(dir, item->d_name, 0) == 0)
            ++sweep.removed;
    }
}

struct timespec file_clock_now() {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

std::size_t remove_leftovers(const std::filesystem::path& app_data, const struct timespec& started) {
    Sweep sweep{started};
    FileDescriptor root(::open(app_data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.is_open())
        return 0;
    // The program's own folders only: what the browser engine keeps is not ours to judge.
    for (const char* own : {"Projects", "Sessions", "updates"}) {
        FileDescriptor folder(::openat(root.fd(), own, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.is_open())
            sweep_folder(std::move(folder), true, 0, sweep);
    }
    sweep_folder(std::move(root), false, 0, sweep);
    crash::Spool spool(app_data / crash::spool_folder_name);
    return sweep.removed + spool.remove_leftovers(started) +
           write_journal::sweep(app_data / write_journal_folder, started);
}

} // namespace tessivar::app
