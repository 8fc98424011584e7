#pragma once

#include "core/Error.h"
#include "core/Json.h"

#include <string>
#include <string_view>
#include <vector>

namespace tessivar::plugins {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions; // without the dot: "zip", "mcworld"
};

enum class FileDialogMode { Open, OpenFolder, Save };

// What the page asks of an open or save dialog:
//   open {"options": {"title", "filters": [{"name", "extensions": [...]}], "defaultPath",
//                     "multiple", "directory", "recursive", "canCreateDirectories"}}
//   save {"options": {"title", "filters", "defaultPath", "canCreateDirectories"}}
struct FileDialogRequest {
    FileDialogMode mode{FileDialogMode::Open};
    std::string title;
    std::vector<FileFilter> filters;
    std::string default_path; // a folder, a file, or (save) a bare file name
    bool multiple{false};
    bool can_create_directories{true};
};

enum class MessageKind { Info, Warning, Error };

// ask, confirm and message {"message", "title"?, "kind"? ("info" | "warning" | "error"),
// "okLabel"?, "cancelLabel"?}. ask offers Yes and No, confirm Ok and Cancel, message Ok.
struct MessageRequest {
    std::string message;
    std::string title;
    MessageKind kind{MessageKind::Info};
    std::string ok_label;
    std::string cancel_label; // empty: no cancel button (message)
};

// Errors: the shell's "invalid argument ..." text naming the key.
ErrorOr<FileDialogRequest> parse_file_dialog_request(std::string_view dialog, const Json& args);
ErrorOr<MessageRequest> parse_message_request(std::string_view dialog, const Json& args);

} // namespace tessivar::plugins
