#pragma once

#include "core/Error.h"
#include "core/FileDescriptor.h"
#include "core/Json.h"
#include "ipc/Reply.h"
#include "plugins/fs/PathScope.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace tessivar::plugins::file_io {

// The bridge hands a file to the page as one buffer; larger files are refused.
inline constexpr std::uint64_t max_file_size = std::uint64_t(4) << 30;

struct WriteMode {
    bool append{false};     // add to the end instead of replacing the content
    bool create{true};      // create the file when it is missing
    bool create_new{false}; // fail when the file exists
};

// The whole content. Errors: the system's reason (missing, a folder, no access),
// or "file too large" past max_file_size.
ErrorOr<Bytes> read_file(const std::filesystem::path& path);

// A regular file opened for reading, for the file channel to read whole. Errors
// as read_file's, and "not a regular file" for pipes and devices.
ErrorOr<ipc::OpenedFile> open_whole_file(const std::filesystem::path& path);

// At most `length` bytes from `offset` on; fewer at the end of the file.
ErrorOr<Bytes> read_range(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t length);

// Writes `data`. A replacing write goes through a temporary file in the same
// folder (core/TemporaryFile.h) that is renamed over the target, so a failure or
// a crash half-way never leaves a cut-off file in place of the old one, nor
// anything beside it; appends and new files are written in place.
ErrorOr<void> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> data,
                         WriteMode mode);

// Copies `from` over `to` as a replacing write does: the copy is made beside
// `to` and renamed over it once whole. A new file takes the source's
// permission bits, a replaced one keeps its own. Errors: the system's reason
// ("cannot read <from>: ..." or "cannot write <to>: ..."), a folder or a
// special file at `to`.
ErrorOr<void> copy_file(const std::filesystem::path& from, const std::filesystem::path& to);

// The folder's entries in the order the system lists them, as
// {"name", "isDirectory", "isFile", "isSymlink"}; links are reported, not followed.
ErrorOr<Json> list_directory(const std::filesystem::path& path);

// stat (or lstat with FollowLast::No): isFile, isDirectory, isSymlink, size,
// mtime, atime, birthtime (milliseconds since the epoch, or null), readonly,
// fileAttributes (null), dev, ino, mode, nlink, uid, gid, rdev, blksize, blocks.
ErrorOr<Json> file_info(const std::filesystem::path& path, FollowLast follow);

// A file's size, or the sum of the file sizes below a folder (links not followed).
ErrorOr<std::uint64_t> total_size(const std::filesystem::path& path);

} // namespace tessivar::plugins::file_io
