/*
 * Renames and filters entry paths by string work alone, without touching the disk. A pack folder
 * without a slash is searched for anywhere in a name, while one with a slash has to match whole
 * segments from the start. Nested packs get their new place from one shared helper, so a folder
 * and the entries below it land together.
 */
#include "commands/PackFolderMapping.h"

namespace tessivar::commands {

std::string PackFolderMapping::strip_prefix(std::string name) const {
    if (path_to_replace && name.starts_with(*path_to_replace))
        name.erase(0, path_to_replace->size());
    return name;
}

static bool is_nested(const std::string& folder) {
    return folder.find('/') != std::string::npos;
}

static std::string moved_up(const std::string& folder, const char* parent) {
    return parent + folder.substr(folder.rfind('/') + 1);
}

static bool replace_first(std::string& name, const std::optional<std::string>& folder, const char* parent) {
    if (!folder || folder->empty())
        return false;
    if (is_nested(*folder)) {
        // The added slash keeps "packs/Behaviour" from matching "packs/Behaviour2/a.json".
        if (name != *folder && !name.starts_with(*folder + "/"))
            return false;
        name.replace(0, folder->size(), moved_up(*folder, parent));
        return true;
    }
    auto at = name.find(*folder);
    if (at == std::string::npos)
        return false;
    // What precedes the match stays: with "MyBP", "addon/MyBP/a.json" becomes
    // "addon/behavior_packs/MyBP/a.json".
    name.replace(at, folder->size(), parent + *folder);
    return true;
}

std::string PackFolderMapping::map_pack_folders(std::string name) const {
    if (!replace_first(name, bp_folder_name, "behavior_packs/"))
        replace_first(name, rp_folder_name, "resource_packs/");
    return name;
}

bool PackFolderMapping::is_excluded(std::string_view name) const {
    for (const auto& folder : excluded_folders) {
        std::string_view excluded(folder);
        while (excluded.ends_with('/'))
            excluded.remove_suffix(1);
        // An empty name would exclude the whole source.
        if (excluded.empty())
            continue;
        // The size test comes first, so the index after it is in range. "packs/Old" excludes
        // itself and "packs/Old/a.json", but not "packs/Older".
        if (name.starts_with(excluded) && (name.size() == excluded.size() || name[excluded.size()] == '/'))
            return true;
    }
    return false;
}

std::optional<std::string> PackFolderMapping::nested_pack_destination(const std::string& path) const {
    if (bp_folder_name && is_nested(*bp_folder_name) && path == *bp_folder_name)
        return moved_up(*bp_folder_name, "behavior_packs/");
    // Reached also when both fields name the same folder only if the first did not match, so the
    // behaviour pack wins, as in map_pack_folders.
    if (rp_folder_name && is_nested(*rp_folder_name) && path == *rp_folder_name)
        return moved_up(*rp_folder_name, "resource_packs/");
    return std::nullopt;
}

} // namespace tessivar::commands
