/*
 * Reads, writes, copies, lists and measures files with direct system calls, and reports failures
 * as errors that name the path. Reads go through one opening step that admits regular files only
 * and keeps the descriptor it checked. Whole-file writes and copies normally fill a temporary file
 * beside the target and swap it in at the end, so the old content survives a failure midway.
 * Appending, exclusive creation, special targets and files in a folder that takes no new entries
 * are written in place instead. The functions share no state.
 */
#include "plugins/fs/FileIo.h"

#include "core/TemporaryFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace tessivar::plugins::file_io {

// The code comes in by value, so building the message cannot change the errno being reported.
static Error system_error(std::string_view what, const std::filesystem::path& path, int code) {
    return Error::from_errno(std::string(what) + " " + path.string(), code);
}

// `result`, a failure of its system call told as "<what> <path>: <reason>".
template <typename T>
static ErrorOr<T> told(ErrorOr<T> result, std::string_view what, const std::filesystem::path& path) {
    if (result.is_error())
        return system_error(what, path, result.error().code());
    return result;
}

// A file opened for reading with what fstat says of it, so the kind and size
// checked are those of the file that is read.
struct OpenedForReading {
    FileDescriptor file;
    struct stat info;
};

static ErrorOr<OpenedForReading> open_for_reading(const std::filesystem::path& path) {
    // Non-blocking: opening a named pipe would otherwise hold a worker until a
    // writer comes, and eight of them would stop every asynchronous command.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.is_open())
        return system_error("cannot open", path, errno);
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0)
        return system_error("cannot read", path, errno);
    // Opening a folder read-only succeeds, so it is turned away here, with the reason a read would
    // give.
    if (S_ISDIR(info.st_mode))
        return system_error("cannot read", path, EISDIR);
    if (!S_ISREG(info.st_mode))
        return Error("cannot read " + path.string() + ": not a regular file");
    ::fcntl(file.fd(), F_SETFL, 0);
    return OpenedForReading{std::move(file), info};
}

ErrorOr<ipc::OpenedFile> open_whole_file(const std::filesystem::path& path) {
    auto [file, info] = TRY(open_for_reading(path));
    if (static_cast<std::uint64_t>(info.st_size) > max_file_size)
        return Error("file too large: " + path.string());
    return ipc::OpenedFile{std::make_shared<const FileDescriptor>(std::move(file)),
                           static_cast<std::uint64_t>(info.st_size),
                           {}};
}

ErrorOr<Bytes> read_file(const std::filesystem::path& path) {
    auto [file, info] = TRY(open_for_reading(path));

    // Read into one buffer of the size the file has; a file that reports no size,
    // or grows meanwhile, grows the buffer as it is read.
    auto expected = static_cast<std::size_t>(info.st_size);
    if (expected > max_file_size)
        return Error("file too large: " + path.string());
    Bytes bytes(expected);
    auto filled = TRY(told(file.read_fully(bytes), "cannot read", path));
    // A short read means the file shrank after fstat; the unread tail must not be returned as
    // zeros.
    if (filled < bytes.size()) {
        bytes.resize(filled);
        return bytes;
    }
    // A full buffer does not prove the end was reached. Files under /proc, for example, often
    // report size 0, so their content arrives through this loop, with the limit checked before
    // each block is kept.
    std::uint8_t probe[64 * 1024];
    for (;;) {
        auto got = TRY(told(file.read_some(probe), "cannot read", path));
        if (got == 0)
            return bytes;
        if (bytes.size() + got > max_file_size)
            return Error("file too large: " + path.string());
        bytes.insert(bytes.end(), probe, probe + got);
    }
}

ErrorOr<Bytes> read_range(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t length) {
    // The limit applies to the length asked for, before it is cut to what the file holds, so a
    // huge request on a small file fails too.
    if (length > max_file_size)
        return Error("file too large: " + path.string());
    auto [file, info] = TRY(open_for_reading(path));
    auto size = static_cast<std::uint64_t>(info.st_size);
    // With size 100, offset 90 and length 20 leave 10 bytes. An offset at or past the end gives an
    // empty result, and testing it first keeps `size - offset` from wrapping.
    length = offset >= size ? 0 : std::min(length, size - offset);
    Bytes bytes(static_cast<std::size_t>(length));
    auto filled = TRY(told(file.pread_fully(bytes, offset), "cannot read", path));
    bytes.resize(filled);
    return bytes;
}

// Not atomic: a failure midway leaves a partly written file. O_NOFOLLOW refuses a link as the last
// path component, and 0666 is narrowed by the umask when a file is created.
static ErrorOr<void> write_in_place(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                                    int flags) {
    FileDescriptor file(::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!file.is_open())
        return system_error("cannot open", path, errno);
    TRY(told(file.write_fully(data), "cannot write", path));
    // Closing is checked because some file systems report a failed write only then.
    return told(file.close(), "cannot write", path);
}

// `exists` gates the fallback below: without an old file there is nothing to rewrite in a folder
// that takes no new entries.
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
    TRY(told(write_fully(temporary.value().fd(), data), "cannot write", path));
    return temporary.value().replace(path);
}

// `create_new` wins over `create`: O_EXCL makes it fail on an existing path. Plain `append` needs
// `create` to make a missing file. With neither `create_new` nor `append`, the old content is
// replaced.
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

// The source is opened first, so a missing or unreadable one fails before anything is made at the
// target. Data moves through a fixed 1 MiB buffer, so memory use does not grow with the file and
// no size limit applies, unlike in `read_file`.
ErrorOr<void> copy_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    auto [source, info] = TRY(open_for_reading(from));
    struct stat existing {};
    if (::stat(to.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        if (S_ISDIR(existing.st_mode))
            return system_error("cannot write", to, EISDIR);
        return Error("cannot write " + to.string() + ": not a regular file");
    }
    auto copy = TRY(TemporaryFile::create_beside(to));
    std::vector<std::uint8_t> buffer(1 << 20);
    for (;;) {
        auto got = TRY(told(source.read_some(buffer), "cannot read", from));
        if (got == 0)
            break;
        TRY(told(copy.descriptor().write_fully(std::span(buffer).first(got)), "cannot write", to));
    }
    // A new file takes the source's permission bits, as a copy does.
    return copy.replace(to, TemporaryFile::Flush::Yes, info.st_mode & 07777);
}

ErrorOr<Json> list_directory(const std::filesystem::path& path) {
    DIR* raw = ::opendir(path.c_str());
    if (!raw)
        return system_error("cannot read the folder", path, errno);
    std::unique_ptr<DIR, int (*)(DIR*)> folder(raw, ::closedir);
    Json entries = Json::array();
    for (;;) {
        // `readdir` returns null both at the end and on failure; only errno tells them apart, so
        // it is cleared before each call.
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
        // This is the type of the entry itself: a link to a folder is only a link. Pipes, sockets
        // and devices leave all three flags false.
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            // Some file systems leave the type to a separate lookup.
            struct stat info {};
            // Not following links matches what d_type would say. If the lookup fails, say because
            // the entry was just removed, it is still listed, with all flags false.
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

// 12 s and 345,678,901 ns give 12345. Nanoseconds count forward even before 1970, so -1 s and
// 500,000,000 ns give -500.
static Json milliseconds(const struct statx_timestamp& time) {
    return Json(static_cast<std::int64_t>(time.tv_sec) * 1000 + time.tv_nsec / 1'000'000);
}

ErrorOr<Json> file_info(const std::filesystem::path& path, FollowLast follow) {
    struct statx info {};
    int flags = follow == FollowLast::No ? AT_SYMLINK_NOFOLLOW : 0;
    if (::statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return system_error("cannot stat", path, errno);
    auto mode = static_cast<mode_t>(info.stx_mode);
    // A time the file system did not supply becomes null instead of a false date. `readonly` means
    // no write bit for anyone: 0444 is, 0644 is not. Device numbers keep the major part in the
    // upper 32 bits, so 8:1 becomes 34359738369.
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

// For a folder, sums the lengths of the regular files below it; links inside are neither counted
// nor entered, and a file with two hard links there counts twice. Lengths are not disk usage: a
// sparse file counts in full.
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
