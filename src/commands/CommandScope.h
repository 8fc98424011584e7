#pragma once

#include "core/Error.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace tessivar::plugins {
class PathScope;
}

namespace tessivar::commands {

// The fs plugin's path scope, shared with the program's own commands so that
// a path argument reaches no further than the page's file calls do.
void set_command_scope(std::shared_ptr<const plugins::PathScope> scope);

// The canonical path when the fs command `as` (e.g. "read_file") may touch
// `path`, else the fs plugin's refusal; refused as well while no scope is set.
ErrorOr<std::filesystem::path> scoped_path(std::string_view as, std::string_view path);

} // namespace tessivar::commands
