/*
 * Wraps POSIX descriptors in an owning, move-only handle and does positional reads, whole writes
 * and error texts for it. Reads loop over pread and both kinds of write go through one shared
 * loop, so interrupted and partial calls resume from the bytes already done. Failures come back as
 * errors that carry the system's description of errno.
 */
#include "archive/FileHandle.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessivar::archive {

Error errno_error(std::string_view context, int code) {
    std::string text(context);
    text += ": ";
    text += std::strerror(code);
    return Error(std::move(text));
}

FileHandle::~FileHandle() {
    if (m_fd >= 0)
        ::close(m_fd);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // Without this check self-assignment would close the descriptor and go on holding its number.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

int FileHandle::release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

ErrorOr<FileHandle> FileHandle::open_for_reading(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno_error(path, errno);
    return FileHandle(fd);
}

ErrorOr<std::uint64_t> FileHandle::size() const {
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return errno_error("fstat", errno);
    return static_cast<std::uint64_t>(st.st_size);
}

// From offset 90 in a 100-byte file, a 20-byte buffer yields 10: pread then answers 0, which ends
// the loop without an error.
ErrorOr<std::size_t> FileHandle::read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const {
    std::size_t done = 0;
    while (done < buffer.size()) {
        ssize_t n =
            ::pread(m_fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno_error("read", errno);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

// Calls `write_some(from, count, done)` (one write or pwrite, `done` bytes in)
// until all of `data` is written, retrying on EINTR.
template <typename WriteSome>
static ErrorOr<void> write_until_done(std::span<const std::uint8_t> data, WriteSome write_some) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write_some(data.data() + done, data.size() - done, done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno_error("write", errno);
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

ErrorOr<void> write_fully(int fd, std::span<const std::uint8_t> data) {
    // The count of bytes done is ignored, because write() itself moves the descriptor's position.
    return write_until_done(data, [fd](const std::uint8_t* from, std::size_t count, std::size_t) {
        return ::write(fd, from, count);
    });
}

ErrorOr<void> write_fully_at(int fd, std::uint64_t offset, std::span<const std::uint8_t> data) {
    return write_until_done(data,
                            [fd, offset](const std::uint8_t* from, std::size_t count, std::size_t done) {
                                // pwrite leaves the position alone, so the offset advances here:
                                // after 30 of 50 bytes at 100, the next call writes 20 at 130.
                                return ::pwrite(fd, from, count, static_cast<off_t>(offset + done));
                            });
}

ErrorOr<void> FileHandle::close() {
    // Released first, so that the destructor cannot close the same number again after another open
    // has reused it.
    int fd = release();
    // The descriptor is gone after close() whatever it answers, so no retry on EINTR.
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        return errno_error("close", errno);
    return {};
}

} // namespace tessivar::archive
