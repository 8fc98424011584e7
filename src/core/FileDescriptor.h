#pragma once

#include "core/Error.h"

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tessivar {

// Calls `call`, a system call that answers -1 with errno set when it fails, again
// for as long as a signal interrupts it (EINTR); answers its last result. Every
// retry of the tree goes through here, except the crash handler's signal-safe calls.
template <typename Call> auto retry_interrupted(Call&& call) {
    for (;;) {
        auto result = call();
        if (result != -1 || errno != EINTR)
            return result;
    }
}

// The bytes of a text, to be written as they are.
inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Reads and writes over a descriptor owned elsewhere. They go on after short
// transfers; their errors are "read: <reason>" or "write: <reason>", with the
// errno in Error::code() for callers that name the file themselves.
//
// One read(): at most `buffer.size()` bytes, 0 only at the end of the file.
ErrorOr<std::size_t> read_some(int fd, std::span<std::uint8_t> buffer);
// Fills `buffer`; fewer bytes only when the file ends first.
ErrorOr<std::size_t> read_fully(int fd, std::span<std::uint8_t> buffer);
// Fills `buffer` from `offset` without moving the file position, so several
// threads may read one descriptor at once; fewer bytes only at the end of the file.
ErrorOr<std::size_t> pread_fully(int fd, std::span<std::uint8_t> buffer, std::uint64_t offset);
// All of `data`, at the file position.
ErrorOr<void> write_fully(int fd, std::span<const std::uint8_t> data);
// All of `data` at `offset`, without moving the file position.
ErrorOr<void> pwrite_fully(int fd, std::span<const std::uint8_t> data, std::uint64_t offset);

// An owned POSIX file descriptor, closed when its owner goes. Move-only: a
// moved-from one owns nothing. Taking over and closing leave errno as it was, so
// `FileDescriptor file(::open(...)); if (!file.is_open()) ... errno` holds.
class FileDescriptor {
public:
    FileDescriptor() = default;
    // Takes over `fd`; a negative one stands for none.
    explicit FileDescriptor(int fd) : m_fd(fd < 0 ? -1 : fd) {}
    ~FileDescriptor() { close_quietly(); }

    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;

    // open(2) with O_CLOEXEC. Errors: "<path>: <reason>".
    static ErrorOr<FileDescriptor> open(const std::string& path, int flags, mode_t mode = 0);

    bool is_open() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    // Hands the descriptor over to the caller; this object then owns nothing.
    int release();
    // Closes now and tells what close(2) says, where a late write error (a full
    // disk over NFS) shows up. The descriptor is gone whatever the answer, so an
    // interrupted close counts as done and is never repeated.
    ErrorOr<void> close();
    // A second descriptor of the same open file (F_DUPFD_CLOEXEC).
    ErrorOr<FileDescriptor> duplicate() const;

    // The size fstat(2) reports.
    ErrorOr<std::uint64_t> size() const;

    ErrorOr<std::size_t> read_some(std::span<std::uint8_t> buffer) const {
        return tessivar::read_some(m_fd, buffer);
    }
    ErrorOr<std::size_t> read_fully(std::span<std::uint8_t> buffer) const {
        return tessivar::read_fully(m_fd, buffer);
    }
    ErrorOr<std::size_t> pread_fully(std::span<std::uint8_t> buffer, std::uint64_t offset) const {
        return tessivar::pread_fully(m_fd, buffer, offset);
    }
    ErrorOr<void> write_fully(std::span<const std::uint8_t> data) const {
        return tessivar::write_fully(m_fd, data);
    }
    ErrorOr<void> pwrite_fully(std::span<const std::uint8_t> data, std::uint64_t offset) const {
        return tessivar::pwrite_fully(m_fd, data, offset);
    }

private:
    void close_quietly();

    int m_fd{-1};
};

} // namespace tessivar
