/*
 * Keeps envelopes as files whose names sort by age, so that order and limits need no index.
 * store() writes a hidden temporary file, renames it and then prunes from the front of the sorted
 * list; pending() returns that same list for the caller to read() and remove(). The mutex
 * serialises store(), pending(), remove() and remove_leftovers() within one object, while read()
 * relies on files appearing complete.
 */
#include "crash/Spool.h"

#include "core/FileDescriptor.h"
#include "crash/Identifiers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace tessivar::crash {

namespace fs = std::filesystem;

static constexpr std::string_view suffix = ".envelope";
// store()'s temporary name: "." + the envelope's name + this.
static constexpr std::string_view temporary_suffix = ".tmp";

Spool::Spool(fs::path folder, Limits limits) : m_folder(std::move(folder)), m_limits(limits) {}

// The dot test leaves out hidden names, and the length test leaves out a file called just
// ".envelope".
static bool is_spool_file(const fs::directory_entry& entry) {
    std::error_code error;
    auto name = entry.path().filename().string();
    return entry.is_regular_file(error) && name.size() > suffix.size() && name.ends_with(suffix) &&
           name.front() != '.';
}

// Names begin with a zero-padded time, so sorting the paths gives oldest first. A missing folder
// gives an empty list, and an error midway ends the listing with what was found.
static std::vector<fs::path> list(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (is_spool_file(*it))
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

ErrorOr<fs::path> Spool::store(const Bytes& envelope) {
    // Refused up front, because pruning older files could not make room for it.
    if (envelope.size() > m_limits.max_bytes)
        return Error("crash.spool: the envelope is larger than the spool");
    std::lock_guard lock(m_mutex);
    std::error_code error;
    // An existing folder is no error here, and the chmod that follows narrows old and new folders
    // alike to the owner.
    fs::create_directories(m_folder, error);
    if (error)
        return Error("crash.spool: " + error.message());
    ::chmod(m_folder.c_str(), 0700);

    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    // Several envelopes can land in one millisecond; the sequence keeps their names in store order.
    static std::atomic<unsigned long long> sequence{0};
    char stamp[48];
    // Fixed widths make text order match number order; without the padding, 10 would sort before
    // 9. The modulo keeps the sequence within its ten digits.
    std::snprintf(stamp, sizeof stamp, "%016lld-%010llu", static_cast<long long>(millis),
                  sequence.fetch_add(1) % 10000000000ULL);
    auto name = std::string(stamp) + "-" + random_event_id();
    // The leading dot and the other suffix hide the file from list(). Being in the same folder
    // keeps the rename within one file system, where it is atomic.
    auto temporary = m_folder / ("." + name + std::string(temporary_suffix));
    auto final_path = m_folder / (name + std::string(suffix));

    // O_EXCL makes an existing name an error instead of overwriting it.
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.is_open())
        return Error(std::string("crash.spool: ") + std::strerror(errno));
    if (auto written = file.write_fully(envelope); written.is_error()) {
        file = {};
        ::unlink(temporary.c_str());
        return Error(std::string("crash.spool: ") + std::strerror(written.error().code()));
    }
    ::fsync(file.fd());
    // The data was synced before this close and the rename, so the final name is not given to
    // contents still waiting to be written.
    file = {};
    if (::rename(temporary.c_str(), final_path.c_str()) != 0) {
        // Saved first, because unlink may change errno.
        int code = errno;
        ::unlink(temporary.c_str());
        return Error(std::string("crash.spool: ") + std::strerror(code));
    }
    prune();
    return final_path;
}

// Called with m_mutex held, so it must not lock it again. Both limits are checked before each
// removal: with 32 MiB allowed, files of 10, 15 and 12 MiB total 37, so the first goes and 27
// remain.
void Spool::prune() {
    auto files = list(m_folder);
    std::uintmax_t total = 0;
    std::vector<std::uintmax_t> sizes;
    for (const auto& file : files) {
        std::error_code error;
        auto size = fs::file_size(file, error);
        // An unreadable size counts as 0, which still keeps `sizes` in step with `files`.
        sizes.push_back(error ? 0 : size);
        total += sizes.back();
    }
    std::size_t count = files.size();
    for (std::size_t i = 0; i < files.size() && (count > m_limits.max_files || total > m_limits.max_bytes);
         ++i) {
        std::error_code error;
        fs::remove(files[i], error);
        --count;
        total -= sizes[i];
    }
}

std::vector<fs::path> Spool::pending() const {
    std::lock_guard lock(m_mutex);
    return list(m_folder);
}

std::optional<Bytes> Spool::read(const fs::path& file) const {
    // The checks use the opened descriptor, so they apply to the very file that is read, even if
    // the path changes meanwhile. The size limit comes before the allocation.
    FileDescriptor opened(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    if (!opened.is_open() || ::fstat(opened.fd(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) > m_limits.max_bytes)
        return std::nullopt;
    Bytes bytes(static_cast<std::size_t>(info.st_size));
    auto done = opened.read_fully(bytes);
    // A file that shrank after fstat gives a short read and is refused.
    if (done.is_error() || done.value() != bytes.size())
        return std::nullopt;
    return bytes;
}

std::size_t Spool::remove_leftovers(const struct timespec& started) {
    std::lock_guard lock(m_mutex);
    FileDescriptor folder(::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.is_open())
        return 0;
    // closedir() closes the descriptor it was given, so it gets a duplicate; `folder` stays open
    // for the calls relative to it.
    DIR* directory = ::fdopendir(::dup(folder.fd()));
    if (!directory)
        return 0;
    std::size_t removed = 0;
    while (dirent* item = ::readdir(directory)) {
        std::string_view name = item->d_name;
        // At least one character must stand between the dot and the suffix, so ".tmp" itself is
        // left alone.
        if (name.size() <= 1 + temporary_suffix.size() || name.front() != '.' ||
            !name.ends_with(temporary_suffix))
            continue;
        struct stat st {};
        if (::fstatat(folder.fd(), item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        // Seconds first, then nanoseconds. With `started` at 100.5, a file from 100.4 goes and one
        // from exactly 100.5 stays.
        const bool earlier = st.st_mtim.tv_sec < started.tv_sec ||
                             (st.st_mtim.tv_sec == started.tv_sec && st.st_mtim.tv_nsec < started.tv_nsec);
        if (earlier && ::unlinkat(folder.fd(), item->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(directory);
    return removed;
}

void Spool::remove(const fs::path& file) {
    std::lock_guard lock(m_mutex);
    std::error_code error;
    // A file that is already gone is no error, and other failures are ignored.
    fs::remove(file, error);
}

} // namespace tessivar::crash
