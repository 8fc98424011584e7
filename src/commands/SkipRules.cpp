#include "commands/SkipRules.h"

#include <algorithm>
#include <array>

namespace tessivar::commands {

static constexpr std::array<std::string_view, 5> skipped_names{"world_behavior_pack_history.json",
                                                               "world_resource_pack_history.json",
                                                               "level.dat_old", ".mcattributes", "README.md"};
static constexpr std::array<std::string_view, 3> skipped_folders{"node_modules", "target", "build"};

bool is_skipped_entry_name(std::string_view name) {
    return std::find(skipped_names.begin(), skipped_names.end(), name) != skipped_names.end();
}

bool is_skipped_folder_name(std::string_view name) {
    return std::find(skipped_folders.begin(), skipped_folders.end(), name) != skipped_folders.end();
}

bool is_world_database_leftover(std::string_view parent, std::string_view name, bool is_folder) {
    // The game rebuilds the lock on opening, and never reads "lost" again.
    return parent == "db" && (is_folder ? name == "lost" : name == "LOCK");
}

} // namespace tessivar::commands
