#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivar::commands {

// How the import renames entries: a leading part removed, then an add-on's
// behaviour pack or resource pack folder moved under the game's pack folders.
// An empty folder name counts as absent: it would "occur" in every name and
// move the whole add-on under "behavior_packs/".
// A folder name holding "/" is the path of a pack that sits deeper in the
// source ("packs/Behaviour"): that folder is moved up to its kind folder under
// its own last name ("behavior_packs/Behaviour"), wherever it sat.
// Folders of the source named in `excluded_folders` (paths from its top, as the
// import's analysis names them) are left out with everything in them: a pack
// the import stages elsewhere in a copy of its own.
struct PackFolderMapping {
    std::optional<std::string> path_to_replace;
    std::optional<std::string> bp_folder_name;
    std::optional<std::string> rp_folder_name;
    std::vector<std::string> excluded_folders{};

    // Whether `name`, a path from the top of the source, is an excluded folder or lies below one.
    bool is_excluded(std::string_view name) const;

    // `name` without `path_to_replace` when it starts with it (case-sensitive).
    std::string strip_prefix(std::string name) const;
    // The first occurrence of the behaviour pack's folder name, anywhere in `name`,
    // becomes "behavior_packs/<name>"; failing that, the resource pack's becomes
    // "resource_packs/<name>". A nested pack's path matches only from the start
    // of `name`. At most one mapping applies.
    std::string map_pack_folders(std::string name) const;
    // For a folder at `path` from the top of the source: where a nested pack's
    // folder goes, from the top of the target; nothing for any other folder.
    std::optional<std::string> nested_pack_destination(const std::string& path) const;
};

} // namespace tessivar::commands
