#pragma once

#include "core/Json.h"
#include "ipc/Plugin.h"
#include "ipc/Reply.h"
#include "platform/Folders.h"

#include <string_view>

namespace tessivar::plugins {

// resolve_directory, join, dirname, basename, extname, normalize, resolve and
// is_absolute: path arithmetic for the page, answered on the main thread.
//
// Arguments: resolve_directory {"directory": "<BaseDirectory name>", "path"?: "..."};
// join and resolve {"paths": ["...", ...]}; basename {"path", "ext"?}; the others {"path"}.
// Errors: the shell's "invalid argument ..." text for a missing or ill-typed key,
// "unknown base directory: <name>", "unknown path" (no such folder on this desktop).
class PathPlugin final : public ipc::Plugin {
public:
    explicit PathPlugin(platform::Folders folders);

    // One command body, on the calling thread: the reply the page gets.
    static ipc::Reply execute(const platform::Folders& folders, std::string_view command, const Json& args);
};

} // namespace tessivar::plugins
