#include "commands/CopyUtils.h"

#include "archive/ZipNames.h"
#include "commands/CopyLog.h"
#include "commands/PackFolderMapping.h"
#include "commands/SkipRules.h"
#include "commands/TargetFolder.h"
#include "core/FileDescriptor.h"
#include "core/WorkerPool.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tessivar::commands {

namespace fs = std::filesystem;

static constexpr std::array<std::string_view, 4> skipped_patterns{"*.ts", "*.d.ts", "*.zip", "*.rar"};

static bool matches_pattern(std::string_view name, std::string_view pattern) {
    if (pattern.starts_with("*."))
        return name.ends_with(pattern.substr(1));
    return name.find(pattern) != std::string_view::npos;
}

// The skip rules that look at the name alone, whatever the kind of entry.
static bool is_skipped_name(std::string_view name) {
    if (is_skipped_entry_name(name))
        return true;
    if (name.find(".DS_Store") != std::string_view::npos || name.starts_with("."))
        return true;
    for (auto pattern : skipped_patterns) {
        if (matches_pattern(name, pattern))
            return true;
    }
    return false;
}

static std::string join(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return path;
}

using FolderId = std::pair<dev_t, ino_t>;

static std::optional<FolderId> folder_id(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FolderId{st.st_dev, st.st_ino};
}

struct ClosedDirectory {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// Copies the bytes of `in` (`size` of them as it was opened) into `out`.
static ErrorOr<void> copy_file_content(int in, int out, std::uint64_t size) {
    // The kernel copies (or shares extents) without the data passing through here.
    // A file that claims no size may still have content (some special file systems).
    std::uint64_t copied = 0;
    while (size == 0 || copied < size) {
        ssize_t n =
            retry_interrupted([&] { return ::copy_file_range(in, nullptr, out, nullptr, 1u << 30, 0); });
        if (n == 0)
            return {};
        if (n > 0) {
            copied += static_cast<std::uint64_t>(n);
            continue;
        }
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM)
            break; // not on this file system: copy through a buffer
        return Error::from_errno("copy", errno);
    }
    if (copied >= size && size != 0)
        return {};
    thread_local std::vector<std::uint8_t> buffer(1024 * 1024);
    for (;;) {
        auto n = TRY(read_some(in, buffer));
        if (n == 0)
            return {};
        TRY(write_fully(out, std::span(buffer).first(n)));
    }
}

namespace {

// One file to copy: what the walk decided, for a copying thread to carry out.
struct FileJob {
    std::string source;
    std::shared_ptr<const FileDescriptor> folder; // the destination's folder, already checked
    std::string name;                             // the destination's name in it
    std::string shown;                            // the destination's path, for errors
};

ErrorOr<void> copy_file(const FileJob& job) {
    // Non-blocking, so a named pipe cannot stall the copy; only regular files are
    // copied, and never through a link (a link is resolved and checked first).
    FileDescriptor in(::open(job.source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW));
    if (!in.is_open())
        return Error::from_errno(job.source, errno);
    struct stat st {};
    if (::fstat(in.fd(), &st) != 0)
        return Error::from_errno(job.source, errno);
    if (!S_ISREG(st.st_mode))
        return Error(job.source + ": not a regular file");

    auto out = TRY(TargetFolder::create_file_in(job.folder->fd(), job.name, job.shown));
    auto copied = copy_file_content(in.fd(), out.fd(), static_cast<std::uint64_t>(st.st_size));
    if (!copied.is_error())
        copied = out.close();
    if (copied.is_error()) {
        // A file cut off half-way is not left behind as if it had been copied.
        ::unlinkat(job.folder->fd(), job.name.c_str(), 0);
        return Error(job.shown + ": " + copied.error().message());
    }
    return {};
}

// Copies files on a few threads while the walk goes on. The walk alone decides
// what is copied and where, in listing order; the threads only move bytes. The
// first failure stops the rest: nothing queued after it starts.
class FileCopiers {
public:
    FileCopiers() : m_thread_count(std::clamp<std::size_t>(usable_cores(), 1, max_threads)) {}
    ~FileCopiers() { static_cast<void>(finish()); }
    FileCopiers(const FileCopiers&) = delete;
    FileCopiers& operator=(const FileCopiers&) = delete;

    // Queues a copy, waiting while the queue is full; false once a copy has failed.
    bool add(FileJob job) {
        std::unique_lock lock(m_mutex);
        if (m_threads.size() < m_thread_count)
            m_threads.emplace_back([this] { run(); });
        m_room.wait(lock, [&] { return m_jobs.size() < max_queued || m_failure; });
        if (m_failure)
            return false;
        m_jobs.push_back(std::move(job));
        m_wake.notify_one();
        return true;
    }

    // Waits for every queued copy; the first failure, if there was one.
    ErrorOr<void> finish() {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_wake.notify_all();
        for (auto& thread : m_threads)
            thread.join();
        m_threads.clear();
        if (m_failure)
            return *m_failure;
        return {};
    }

private:
    static constexpr std::size_t max_threads = 8;
    static constexpr std::size_t max_queued = 4096;

    void run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return !m_jobs.empty() || m_closed || m_failure; });
            if (m_failure || m_jobs.empty())
                return;
            FileJob job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_room.notify_one();
            lock.unlock();
            auto copied = copy_file(job);
            job = {}; // lets go of the folder before the lock is taken
            lock.lock();
            if (copied.is_error() && !m_failure) {
                m_failure = copied.error();
                m_jobs.clear();
                m_wake.notify_all();
                m_room.notify_all();
            }
        }
    }

    const std::size_t m_thread_count;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_room;
    std::deque<FileJob> m_jobs;
    bool m_closed{false};
    std::optional<Error> m_failure;
    std::vector<std::thread> m_threads;
};

} // namespace

namespace {

class FolderCopy {
public:
    FolderCopy(PackFolderMapping mapping, fs::path real_source, const std::string& source,
               const std::string& destination)
        : m_mapping(std::move(mapping)), m_real_source(std::move(real_source)),
          m_source_length(source.ends_with('/') ? source.size() : source.size() + 1), m_target(destination) {}

    // Copies folder `source` into the target's folder `relative` ("" for the target itself).
    ErrorOr<void> copy_level(const std::string& source, const std::string& relative, FolderId id);
    // Waits for the files still being copied; the first failure among them.
    ErrorOr<void> finish_copies() { return m_copiers.finish(); }
    void remember_destination(const std::string& relative) {
        if (auto id = folder_id(join(m_target.root(), relative)))
            m_destinations.insert(*id);
    }

private:
    ErrorOr<void> copy_entry(const std::string& source, const std::string& relative, const char* name,
                             unsigned char type);
    // The file a link names when it may be copied as that file, else nothing (logged).
    std::optional<std::string> linked_file(const std::string& link) const;
    bool is_in_progress(FolderId id) const {
        return m_destinations.contains(id) ||
               std::find(m_ancestors.begin(), m_ancestors.end(), id) != m_ancestors.end();
    }

    PackFolderMapping m_mapping;
    fs::path m_real_source;      // the source, every link resolved
    std::size_t m_source_length; // of the source as given, with its closing "/"
    TargetFolder m_target;
    std::vector<FolderId> m_ancestors;     // the folders being listed, outermost first
    std::vector<InsidePack> m_inside_pack; // of each folder being listed
    std::set<FolderId> m_destinations;     // folders this copy writes into
    // The destination folder of each level being listed, once a file needed it.
    std::vector<std::shared_ptr<const FileDescriptor>> m_level_folders;
    FileCopiers m_copiers;
};

} // namespace

static std::string joined_relative(const std::string& relative, std::string_view name) {
    return relative.empty() ? std::string(name) : relative + "/" + std::string(name);
}

ErrorOr<void> FolderCopy::copy_level(const std::string& source, const std::string& relative, FolderId id) {
    std::unique_ptr<DIR, ClosedDirectory> directory(::opendir(source.c_str()));
    if (!directory)
        return Error::from_errno(source, errno);
    m_ancestors.push_back(id);
    m_level_folders.emplace_back();
    m_inside_pack.push_back(
        inside_pack(::dirfd(directory.get()), m_inside_pack.empty() ? InsidePack::No : m_inside_pack.back()));
    for (;;) {
        errno = 0;
        dirent* item = ::readdir(directory.get());
        if (!item) {
            if (errno != 0)
                return Error::from_errno(source, errno);
            break;
        }
        std::string_view name(item->d_name);
        if (name == "." || name == "..")
            continue;
        TRY(copy_entry(source, relative, item->d_name, item->d_type));
    }
    m_inside_pack.pop_back();
    m_level_folders.pop_back();
    m_ancestors.pop_back();
    return {};
}

static bool is_within(const fs::path& inner, const fs::path& outer);

std::optional<std::string> FolderCopy::linked_file(const std::string& link) const {
    std::error_code error;
    auto target = fs::canonical(link, error);
    if (error) {
        copy_log_warn("Symbolic link left out, its target is missing: " + link);
        return std::nullopt;
    }
    if (!is_within(target, m_real_source)) {
        copy_log_warn("Symbolic link left out, it points outside the imported folder: " + link);
        return std::nullopt;
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        copy_log_warn("Symbolic link left out, it does not name a file: " + link);
        return std::nullopt;
    }
    return target.string();
}

ErrorOr<void> FolderCopy::copy_entry(const std::string& source, const std::string& relative,
                                     const char* raw_name, unsigned char type) {
    std::string name(raw_name);
    std::string source_path = join(source, name);
    if (!archive::is_valid_utf8(name))
        return Error(source_path + ": file name is not valid UTF-8");
    if (is_skipped_name(name))
        return {};

    const std::string source_relative = source_path.substr(m_source_length);
    if (m_mapping.is_excluded(source_relative))
        return {};

    std::string destination_name = m_mapping.map_pack_folders(m_mapping.strip_prefix(name));
    // A removed prefix can leave "..": such an entry is not copied anywhere.
    if (!archive::is_contained_entry_name(destination_name))
        return {};
    std::string destination_relative = joined_relative(relative, destination_name);

    if (type == DT_UNKNOWN) {
        struct stat st {};
        if (::lstat(source_path.c_str(), &st) != 0)
            return Error::from_errno(source_path, errno);
        type = S_ISDIR(st.st_mode)   ? DT_DIR
               : S_ISLNK(st.st_mode) ? DT_LNK
               : S_ISREG(st.st_mode) ? DT_REG
                                     : DT_UNKNOWN;
    }
    const std::string destination_path = join(m_target.root(), destination_relative);
    if (type == DT_LNK) {
        // Only a file inside the source may arrive through a link: the import's
        // own listing never follows links, so nothing else may reach the package.
        auto file = linked_file(source_path);
        if (!file)
            return {};
        source_path = *file;
        type = DT_REG;
    }

    if (is_world_database_leftover(std::string_view(source).substr(source.rfind('/') + 1), name,
                                   type == DT_DIR))
        return {};

    if (type == DT_DIR) {
        if (is_skipped_folder_name(name, m_inside_pack.back()) || name == "__MACOSX")
            return {};
        // A pack deeper in the source goes to its kind folder, not below the folders that held it.
        if (auto moved = m_mapping.nested_pack_destination(source_relative))
            destination_relative = *moved;
        auto id = folder_id(source_path);
        if (!id)
            return Error::from_errno(source_path, errno);
        if (is_in_progress(*id)) {
            copy_log_warn("Skipping a folder that is already being copied: " + source_path);
            return {};
        }
        auto made = m_target.make_folders(destination_relative);
        if (made.is_error())
            copy_log_error("Error creating directory " + join(m_target.root(), destination_relative) + ": " +
                           made.error().message());
        else
            remember_destination(destination_relative);
        return copy_level(source_path, destination_relative, *id);
    }

    auto slash = destination_relative.rfind('/');
    const std::string parent = slash == std::string::npos ? "" : destination_relative.substr(0, slash);
    std::shared_ptr<const FileDescriptor>& level = m_level_folders.back();
    std::shared_ptr<const FileDescriptor> folder = parent == relative ? level : nullptr;
    if (!folder) {
        auto made = m_target.make_folders(parent);
        if (made.is_error())
            copy_log_error("Error creating parent directory " +
                           (parent.empty() ? m_target.root() : join(m_target.root(), parent)) + ": " +
                           made.error().message());
        folder = TRY(m_target.open_folder(parent, destination_relative));
        // Most files of a level land in its own folder, which later levels leave.
        if (parent == relative)
            level = folder;
    }
    if (!m_copiers.add(FileJob{std::move(source_path), std::move(folder),
                               destination_relative.substr(slash == std::string::npos ? 0 : slash + 1),
                               destination_path}))
        return Error("the copy stopped at an earlier file");
    return {};
}

// True when `inner` is `outer` or lies below it, both already absolute and normal.
static bool is_within(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty())
            continue;
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

ErrorOr<bool> copy_folder(const std::string& source, const std::string& destination,
                          const std::optional<std::string>& path_to_replace,
                          const std::optional<std::string>& bp_folder_name,
                          const std::optional<std::string>& rp_folder_name,
                          const std::vector<std::string>& excluded_folders) {
    auto id = folder_id(source);
    if (!id) {
        copy_log_warn("Source path does not exist: " + source);
        return false;
    }
    std::error_code error;
    auto real_source = fs::canonical(source, error);
    if (error)
        return Error(source + ": " + error.message());
    auto real_destination = fs::weakly_canonical(fs::absolute(destination), error);
    if (error)
        return Error(destination + ": " + error.message());
    if (is_within(real_destination, real_source))
        return Error("the target folder " + destination + " lies inside the source folder " + source);

    FolderCopy copy(PackFolderMapping{path_to_replace, bp_folder_name, rp_folder_name, excluded_folders},
                    real_source, source, destination);
    copy.remember_destination("");
    auto walked = copy.copy_level(source, "", *id);
    // A copy that failed came from an entry listed before anything the walk stopped at.
    TRY(copy.finish_copies());
    if (walked.is_error())
        return walked.error();
    return true;
}

ErrorOr<void> copy_folder_command(const std::string& source_path, const std::string& target_path,
                                  const std::optional<std::string>& path_to_replace,
                                  const std::optional<std::string>& bp_folder_name,
                                  const std::optional<std::string>& rp_folder_name,
                                  const std::vector<std::string>& excluded_folders) {
    auto copied = TRY(copy_folder(source_path, target_path, path_to_replace, bp_folder_name, rp_folder_name,
                                  excluded_folders));
    if (!copied)
        return Error("Source path does not exist: " + source_path);
    return {};
}

} // namespace tessivar::commands
