#pragma once

#include <cstdint>
#include <string>

namespace tessivar::ipc {

// The only commands the file channel carries, and only for whole files: a read
// of the whole file, and a write that replaces it. The router refuses any other
// call that comes with a FileRequest.
inline constexpr const char* file_read_command = "plugin:fs|read_file";
inline constexpr const char* file_write_command = "plugin:fs|write_file";

// A call from the file channel, which takes an opened file in place of the bytes.
struct FileRequest {
    enum class Step {
        Open,    // open the file the call names; a write gives a file to fill
        Commit,  // put the filled file named by `token` in place
        Abandon, // drop the file named by `token`
    } step{Step::Open};
    std::uint64_t size{0}; // the bytes that a write will send
    std::string token;
};

} // namespace tessivar::ipc
