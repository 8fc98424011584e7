#pragma once

#include "config/Capability.h"
#include "core/Error.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace tessivar::plugins {

class PickedPaths;

// Whether the last name of a path is itself resolved when it is a symbolic link.
// Commands that act on a link rather than on what it names (lstat, remove,
// rename) use No; the folders above are always resolved.
enum class FollowLast { Yes, No };

// The folders the scope variables stand for.
struct ScopeRoots {
    std::filesystem::path app_data;       // "$APPDATA"
    std::filesystem::path app_local_data; // "$APPLOCALDATA"
    std::filesystem::path download;       // "$DOWNLOAD"
};

// The file-system plugin's path check. A requested path is made canonical first
// (absolute, "." and ".." folded, every symbolic link resolved — for a path that
// does not exist yet, through its deepest existing folder), and only that form is
// matched and then used, so what is checked is what is touched.
class PathScope {
public:
    PathScope(ScopeRoots roots, std::shared_ptr<const PickedPaths> picked,
              const config::Capability& capability = config::Capability::main());

    // The canonical path when the fs command may touch `requested`, else the error
    // "forbidden path: <requested>". Relative paths are always refused.
    ErrorOr<std::filesystem::path> check(std::string_view command, const std::filesystem::path& requested,
                                         FollowLast follow = FollowLast::Yes) const;

    // The canonical form described above; errors when a link chain loops.
    static ErrorOr<std::filesystem::path> canonical(const std::filesystem::path& absolute,
                                                    FollowLast follow = FollowLast::Yes);

private:
    bool allowed(std::string_view command, const std::filesystem::path& resolved) const;

    ScopeRoots m_roots;
    std::shared_ptr<const PickedPaths> m_picked;
    const config::Capability& m_capability;
};

// True when `path` lies at or below `folder` (both canonical), name by name.
bool is_within(const std::filesystem::path& folder, const std::filesystem::path& path);

} // namespace tessivar::plugins
