#pragma once

#include "core/FileDescriptor.h"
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

// A file the access check allowed, opened for the page's web process: to read
// `size` bytes from, or to write into until a commit names `token`. The
// descriptor closes with its last owner.
struct OpenedFile {
    std::shared_ptr<const FileDescriptor> descriptor;
    std::uint64_t size{0};
    std::string token;
};

using Reply = std::variant<Json, Bytes, Rejection, OpenedFile>;

} // namespace tessivar::ipc
