#pragma once

#include "core/Json.h"
#include "ipc/FileRequest.h"
#include "ipc/Responder.h"

#include <optional>
#include <string>

namespace tessivar::ipc {

// One command call from the page, after the wire format is decoded.
struct Call {
    std::string command;                     // "package_pack" or "plugin:fs|read_file"
    Json args = Json::object();              // the JSON argument object
    std::optional<Bytes> body;               // raw bytes, when the page sent a file's content
    std::optional<FileRequest> file_request; // set only by the file channel
    std::string origin;                      // the request's Origin, set by WebKit
    std::string window_label;                // the calling window
    Responder responder;
};

} // namespace tessivar::ipc
