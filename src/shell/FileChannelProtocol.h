#pragma once

#include "ipc/FileRequest.h"

// The messages between the program and its web-process extension, which moves
// large file contents between a file descriptor and the page without the
// custom-scheme transport. Shared by both sides; no code.
//
//   extension → program        parameters                       reply
//   "tessivar:open"           (command key, JSON args, size)   "tessivar:opened" (size, token) + 1 fd
//   "tessivar:commit"         (command key, JSON args, token)  "tessivar:done" (JSON answer)
//   "tessivar:abandon"        (command key, JSON args, token)  "tessivar:done" (JSON answer)
//   any refusal or failure                                     "tessivar:refused" (message)
//
// The program answers only the main window's view showing the app's own page,
// and only for ipc::file_read_command (open only) and ipc::file_write_command,
// after the same access check as every call.

namespace tessivar::file_channel {

inline constexpr const char* open_message = "tessivar:open";
inline constexpr const char* commit_message = "tessivar:commit";
inline constexpr const char* abandon_message = "tessivar:abandon";
inline constexpr const char* opened_reply = "tessivar:opened";
inline constexpr const char* done_reply = "tessivar:done";
inline constexpr const char* refused_reply = "tessivar:refused";

// The page's handle on the channel, set on the app's main frame only.
inline constexpr const char* page_global = "__TESSIVAR_FILES__";

// The extension's folder beside the executable, and its file there.
inline constexpr const char* folder_name = "web-extensions";

} // namespace tessivar::file_channel
