#pragma once

#include "core/Error.h"
#include "platform/Folders.h"
#include "plugins/fs/PathScope.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace tessivar::plugins {
class PickedPaths;
}

namespace tessivar::commands {

// The path check of the named commands: the fs plugin's global scope (with the
// files and folders picked in a dialog this run), plus the native log folder
// that the program itself opens. A page script gets no further with a command
// than with the fs plugin, and is refused with the same text.
class CommandScope {
public:
    CommandScope(const platform::Folders& folders, std::shared_ptr<const plugins::PickedPaths> picked);

    // The canonical path when `requested` lies inside the scope, else "forbidden path: <requested>".
    ErrorOr<std::filesystem::path> check(std::string_view requested,
                                         plugins::FollowLast follow = plugins::FollowLast::Yes) const;

private:
    plugins::PathScope m_fs;
    std::filesystem::path m_log;
};

} // namespace tessivar::commands
