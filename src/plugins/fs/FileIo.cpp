#include "plugins/fs/FileIo.h"

#include "core/TemporaryName.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

namespace tessivar::plugins::file_io {

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { return std::exchange(m_fd, -1); }
    // Closes now and reports what close() says (a late write error shows up here).
    int close() { return ::close(std::exchange(m_fd, -1)); }

private:
    int m_fd;
};

static Error system_error(std::string_view what, const std::filesystem::path& path, int code) {
    return Error::from_errno(std::string(what) + " " + path.string(), code);
}

// A file opened for reading with what fstat says of it, so the kind and size
// checked are those of the file that is read.
struct OpenedForReading {
    Descriptor fd;
    struct stat info;
};

static ErrorOr<OpenedForReading> open_for_reading(const std::filesystem::path& path) {
    // Non-blocking: opening a named pipe would otherwise hold a worker until a
    // writer comes, and eight of them would stop every asynchronous command.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid())
        return system_error("cannot open", path, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return system_error("cannot read", path, errno);
    if (S_ISDIR(info.st_mode))
        return system_error("cannot read", path, EISDIR);
    if (!S_ISREG(info.st_mode))
        return Error("cannot read " + path.string() + ": not a regular file");
    ::fcntl(fd.get(), F_SETFL, 0);
    return OpenedForReading{std::move(fd), info};
}

ErrorOr<ipc::OpenedFile> open_whole_file(const std::filesystem::path& path) {
    auto [fd, info] = TRY(open_for_reading(path));
    if (!S_ISREG(info.st_mode))
        return Error("not a regular file: " + path.string());
    if (static_cast<std::uint64_t>(info.st_size) > max_file_size)
        return Error("file too large: " + path.string());
    int handed = fd.release();
    return ipc::OpenedFile{
        std::make_shared<const ipc::Descriptor>(handed), static_cast<std::uint64_t>(info.st_size), {}};
}

ErrorOr<Bytes> read_file(const std::filesystem::path& path) {
    auto [fd, info] = TRY(open_for_reading(path));

    // Regular files are read into one buffer of their size; anything else (pipes,
    // files that report no size, files that grow meanwhile) grows as it is read.
    std::size_t expected = S_ISREG(info.st_mode) ? static_cast<std::size_t>(info.st_size) : 0;
    if (expected > max_file_size)
        return Error("file too large: " + path.string());
    Bytes bytes(expected);
    std::size_t filled = 0;
    std::uint8_t probe[64 * 1024];
    for (;;) {
        bool full = filled == bytes.size();
        std::uint8_t* into = full ? probe : bytes.data() + filled;
        std::size_t room = full ? sizeof probe : bytes.size() - filled;
        ssize_t got = ::read(fd.get(), into, room);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return system_error("cannot read", path, errno);
        }
        if (got == 0)
            break;
        if (full) {
            if (bytes.size() + static_cast<std::size_t>(got) > max_file_size)
                return Error("file too large: " + path.string());
            bytes.insert(bytes.end(), probe, probe + got);
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

ErrorOr<Bytes> read_range(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t length) {
    if (length > max_file_size)
        return Error("file too large: " + path.string());
    auto [fd, info] = TRY(open_for_reading(path));
    if (S_ISREG(info.st_mode)) {
        auto size = static_cast<std::uint64_t>(info.st_size);
        length = offset >= size ? 0 : std::min(length, size - offset);
    }
    Bytes bytes(static_cast<std::size_t>(length));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = ::pread(fd.get(), bytes.data() + filled, bytes.size() - filled,
                              static_cast<off_t>(offset + filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return system_error("cannot read", path, errno);
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

static ErrorOr<void> write_all(int fd, std::span<const std::uint8_t> data,
                               const std::filesystem::path& path) {
    while (!data.empty()) {
        ssize_t written = ::write(fd, data.data(), std::min<std::size_t>(data.size(), std::size_t(1) << 30));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return system_error("cannot write", path, errno);
        }
        data = data.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

static ErrorOr<void> write_in_place(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                                    int flags) {
    Descriptor fd(::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!fd.valid())
        return system_error("cannot open", path, errno);
    TRY(write_all(fd.get(), data, path));
    if (fd.close() != 0)
        return system_error("cannot write", path, errno);
    return {};
}

ErrorOr<TemporaryFile> TemporaryFile::create_beside(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path();
    for (int attempt = 0; attempt < 16; ++attempt) {
        auto path = folder / tessivar::temporary_name();
        // 0666 lets the umask decide a new file's mode, as a plain create would.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return TemporaryFile(std::move(path), fd);
        if (errno != EEXIST)
            return system_error("cannot create", target, errno);
    }
    return system_error("cannot create", target, EEXIST);
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1)) {
    other.m_path.clear();
}

TemporaryFile::~TemporaryFile() {
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_path.empty())
        ::unlink(m_path.c_str());
}

ErrorOr<void> TemporaryFile::replace(const std::filesystem::path& target, Flush flush) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && ::fchmod(m_fd, existing.st_mode & 07777) != 0)
        return system_error("cannot write", target, errno);
    // On disk before it replaces the old file, so a power cut leaves one of the two whole.
    if (flush == Flush::Yes && ::fsync(m_fd) != 0)
        return system_error("cannot write", target, errno);
    int fd = std::exchange(m_fd, -1);
    // close() is where a late write error (a full disk over NFS) shows up.
    if (::close(fd) != 0)
        return system_error("cannot write", target, errno);
    if (::rename(m_path.c_str(), target.c_str()) != 0)
        return system_error("cannot write", target, errno);
    m_path.clear();
    return {};
}

static ErrorOr<void> replace(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                             bool exists) {
    auto temporary = TemporaryFile::create_beside(path);
    if (temporary.is_error()) {
        // A writable file in a folder we may not add to (a picked file in a shared
        // folder) can still be rewritten in place.
        if (exists && ::access(path.parent_path().c_str(), W_OK) != 0 && ::access(path.c_str(), W_OK) == 0)
            return write_in_place(path, data, O_TRUNC);
        return temporary.release_error();
    }
    TRY(write_all(temporary.value().fd(), data, path));
    return temporary.value().replace(path);
}

ErrorOr<void> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                         WriteMode mode) {
    if (mode.create_new)
        return write_in_place(path, data, O_CREAT | O_EXCL | (mode.append ? O_APPEND : 0));
    if (mode.append)
        return write_in_place(path, data, O_APPEND | (mode.create ? O_CREAT : 0));

    struct stat existing {};
    if (::stat(path.c_str(), &existing) != 0) {
        if (errno != ENOENT)
            return system_error("cannot write", path, errno);
        if (!mode.create)
            return system_error("cannot open", path, ENOENT);
        return replace(path, data, false);
    }
    if (S_ISDIR(existing.st_mode))
        return system_error("cannot write", path, EISDIR);
    // Pipes and devices cannot be replaced by a rename.
    if (!S_ISREG(existing.st_mode))
        return write_in_place(path, data, O_TRUNC);
    return replace(path, data, true);
}

ErrorOr<Json> list_directory(const std::filesystem::path& path) {
    DIR* raw = ::opendir(path.c_str());
    if (!raw)
        return system_error("cannot read the folder", path, errno);
    std::unique_ptr<DIR, int (*)(DIR*)> folder(raw, ::closedir);
    Json entries = Json::array();
    for (;;) {
        errno = 0;
        dirent* entry = ::readdir(folder.get());
        if (!entry) {
            if (errno != 0)
                return system_error("cannot read the folder", path, errno);
            break;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            // Some file systems leave the type to a separate lookup.
            struct stat info {};
            if (::fstatat(::dirfd(folder.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISDIR(info.st_mode)   ? DT_DIR
                       : S_ISREG(info.st_mode) ? DT_REG
                       : S_ISLNK(info.st_mode) ? DT_LNK
                                               : DT_UNKNOWN;
        }
        entries.push_back({{"name", std::string(name)},
                           {"isDirectory", type == DT_DIR},
                           {"isFile", type == DT_REG},
                           {"isSymlink", type == DT_LNK}});
    }
    return entries;
}

static Json milliseconds(const struct statx_timestamp& time) {
    return Json(static_cast<std::int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1'000'000);
}

ErrorOr<Json> file_info(const std::filesystem::path& path, FollowLast follow) {
    struct statx info {};
    int flags = follow == FollowLast::No ? AT_SYMLINK_NOFOLLOW : 0;
    if (::statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return system_error("cannot stat", path, errno);
    auto mode = static_cast<mode_t>(info.stx_mode);
    return Json{
        {"isFile", S_ISREG(mode)},
        {"isDirectory", S_ISDIR(mode)},
        {"isSymlink", S_ISLNK(mode)},
        {"size", info.stx_size},
        {"mtime", info.stx_mask & STATX_MTIME ? milliseconds(info.stx_mtime) : Json(nullptr)},
        {"atime", info.stx_mask & STATX_ATIME ? milliseconds(info.stx_atime) : Json(nullptr)},
        {"birthtime", info.stx_mask & STATX_BTIME ? milliseconds(info.stx_btime) : Json(nullptr)},
        {"readonly", (mode & 0222) == 0},
        {"fileAttributes", nullptr},
        {"dev", (static_cast<std::uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor},
        {"ino", info.stx_ino},
        {"mode", info.stx_mode},
        {"nlink", info.stx_nlink},
        {"uid", info.stx_uid},
        {"gid", info.stx_gid},
        {"rdev", (static_cast<std::uint64_t>(info.stx_rdev_major) << 32) | info.stx_rdev_minor},
        {"blksize", info.stx_blksize},
        {"blocks", info.stx_blocks},
    };
}

ErrorOr<std::uint64_t> total_size(const std::filesystem::path& path) {
    std::error_code error;
    auto status = std::filesystem::symlink_status(path, error);
    if (error)
        return system_error("cannot stat", path, error.value());
    if (!std::filesystem::is_directory(status)) {
        auto size = std::filesystem::file_size(path, error);
        if (error)
            return system_error("cannot stat", path, error.value());
        return static_cast<std::uint64_t>(size);
    }
    std::uint64_t total = 0;
    std::filesystem::recursive_directory_iterator it(path, error), end;
    for (; !error && it != end; it.increment(error)) {
        auto entry_status = it->symlink_status(error);
        if (!error && std::filesystem::is_regular_file(entry_status))
            total += it->file_size(error);
    }
    if (error)
        return system_error("cannot read the folder", path, error.value());
    return total;
}

} // namespace tessivar::plugins::file_io
