#pragma once

#include <cstdint>
#include <string>

namespace tessivar::ipc {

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
