#pragma once

#include "core/Error.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tessivar::archive {

// "<context>: <system description>", without depending on the native library.
Error errno_error(std::string_view context, int code);

// Whole writes to a descriptor, retried on EINTR and short writes.
ErrorOr<void> write_fully(int fd, std::span<const std::uint8_t> data);
ErrorOr<void> write_fully_at(int fd, std::uint64_t offset, std::span<const std::uint8_t> data);

// An owned POSIX file descriptor with the few operations archives need.
// Positional reads and writes do not move a shared offset, so one handle may
// be read from several threads at once.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : m_fd(fd) {}
    ~FileHandle();

    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : m_fd(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;

    static ErrorOr<FileHandle> open_for_reading(const std::string& path);

    bool is_open() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    int release();

    ErrorOr<std::uint64_t> size() const;
    // Fills as much of `buffer` as the file holds from `offset`; short only at the end.
    ErrorOr<std::size_t> read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const;
    // Appends at the current position.
    ErrorOr<void> write_all(std::span<const std::uint8_t> data) { return write_fully(m_fd, data); }
    ErrorOr<void> write_at(std::uint64_t offset, std::span<const std::uint8_t> data) {
        return write_fully_at(m_fd, offset, data);
    }
    ErrorOr<void> close();

private:
    int m_fd{-1};
};

} // namespace tessivar::archive
