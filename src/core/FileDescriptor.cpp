/*
 * Wraps POSIX reads, writes and descriptor ownership so that failures come back as ErrorOr values.
 * The four whole-buffer functions share one loop, transfer_fully, which hides short transfers and
 * interrupted calls. The writers pass its count through all_written, which turns a shortfall into
 * an error, while the readers hand a shorter count to their caller. FileDescriptor holds its
 * number in m_fd, -1 meaning none, and resets it on release or close so that a number is closed
 * once.
 */
#include "core/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace tessivar {

ErrorOr<std::size_t> read_some(int fd, std::span<std::uint8_t> buffer) {
    ssize_t got = retry_interrupted([&] { return ::read(fd, buffer.data(), buffer.size()); });
    if (got < 0)
        return Error::from_errno("read", errno);
    return static_cast<std::size_t>(got);
}

// Calls `transfer(from, count, done)` (one read, write, pread or pwrite, `done`
// bytes in) until `count` bytes moved or it answers 0.
template <typename Byte, typename Transfer>
static ErrorOr<std::size_t> transfer_fully(std::span<Byte> bytes, std::string_view what, Transfer transfer) {
    // A 10-byte transfer that moves 4 bytes and then 6 calls `transfer` with `done` at 0 and then
    // at 4; the positional callers add `done` to their offset.
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t moved =
            retry_interrupted([&] { return transfer(bytes.data() + done, bytes.size() - done, done); });
        if (moved < 0)
            return Error::from_errno(what, errno);
        if (moved == 0)
            break;
        done += static_cast<std::size_t>(moved);
    }
    return done;
}

ErrorOr<std::size_t> read_fully(int fd, std::span<std::uint8_t> buffer) {
    return transfer_fully(buffer, "read", [fd](std::uint8_t* into, std::size_t count, std::size_t) {
        return ::read(fd, into, count);
    });
}

ErrorOr<std::size_t> pread_fully(int fd, std::span<std::uint8_t> buffer, std::uint64_t offset) {
    return transfer_fully(buffer, "read",
                          [fd, offset](std::uint8_t* into, std::size_t count, std::size_t done) {
                              return ::pread(fd, into, count, static_cast<off_t>(offset + done));
                          });
}

// A write that moves nothing would be asked again forever: it counts as an input/output error.
static ErrorOr<void> all_written(ErrorOr<std::size_t> written, std::size_t wanted) {
    // A failed transfer returns here with its own errno; EIO stands only for a short count. Empty
    // data passes, as 0 equals 0.
    auto count = TRY(std::move(written));
    if (count != wanted)
        return Error::from_errno("write", EIO);
    return {};
}

ErrorOr<void> write_fully(int fd, std::span<const std::uint8_t> data) {
    return all_written(transfer_fully(data, "write",
                                      [fd](const std::uint8_t* from, std::size_t count, std::size_t) {
                                          return ::write(fd, from, count);
                                      }),
                       data.size());
}

ErrorOr<void> pwrite_fully(int fd, std::span<const std::uint8_t> data, std::uint64_t offset) {
    return all_written(
        transfer_fully(data, "write",
                       [fd, offset](const std::uint8_t* from, std::size_t count, std::size_t done) {
                           return ::pwrite(fd, from, count, static_cast<off_t>(offset + done));
                       }),
        data.size());
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        // The old descriptor is closed before the new one is taken; without the self check, an
        // object assigned to itself would close what it should keep.
        close_quietly();
        m_fd = other.release();
    }
    return *this;
}

ErrorOr<FileDescriptor> FileDescriptor::open(const std::string& path, int flags, mode_t mode) {
    FileDescriptor file(retry_interrupted([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); }));
    if (!file.is_open())
        return Error::from_errno(path, errno);
    return file;
}

int FileDescriptor::release() {
    return std::exchange(m_fd, -1);
}

void FileDescriptor::close_quietly() {
    if (m_fd < 0)
        return;
    // Destructors can run between a failed call and the reading of its errno, so close(2) must not
    // overwrite it.
    int saved = errno;
    ::close(std::exchange(m_fd, -1));
    errno = saved;
}

ErrorOr<void> FileDescriptor::close() {
    // Released first, so the destructor cannot close the number again after another thread has
    // been given it. An object that owns nothing succeeds.
    int fd = release();
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        return Error::from_errno("close", errno);
    return {};
}

ErrorOr<FileDescriptor> FileDescriptor::duplicate() const {
    FileDescriptor copy(::fcntl(m_fd, F_DUPFD_CLOEXEC, 0));
    if (!copy.is_open())
        return Error::from_errno("dup", errno);
    return copy;
}

ErrorOr<std::uint64_t> FileDescriptor::size() const {
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        return Error::from_errno("fstat", errno);
    return static_cast<std::uint64_t>(info.st_size);
}

} // namespace tessivar
