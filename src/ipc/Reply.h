#pragma once

#include "core/Json.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

namespace tessivar::ipc {

// What a call answers: a JSON value, raw bytes (file contents), an error text,
// or, to the file channel only, an opened file.
struct Rejection {
    std::string message;
};

// A file descriptor, closed with its last owner.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// A file the access check allowed, opened for the page's web process: to read
// `size` bytes from, or to write into until a commit names `token`.
struct OpenedFile {
    std::shared_ptr<const Descriptor> descriptor;
    std::uint64_t size{0};
    std::string token;
};

using Reply = std::variant<Json, Bytes, Rejection, OpenedFile>;

} // namespace tessivar::ipc
