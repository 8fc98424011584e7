#include "commands/PackFolderMapping.h"

namespace tessivar::commands {

std::string PackFolderMapping::strip_prefix(std::string name) const {
    if (path_to_replace && name.starts_with(*path_to_replace))
        name.erase(0, path_to_replace->size());
    return name;
}

static bool replace_first(std::string& name, const std::optional<std::string>& folder, const char* parent) {
    if (!folder || folder->empty())
        return false;
    auto at = name.find(*folder);
    if (at == std::string::npos)
        return false;
    name.replace(at, folder->size(), parent + *folder);
    return true;
}

std::string PackFolderMapping::map_pack_folders(std::string name) const {
    if (!replace_first(name, bp_folder_name, "behavior_packs/"))
        replace_first(name, rp_folder_name, "resource_packs/");
    return name;
}

} // namespace tessivar::commands
