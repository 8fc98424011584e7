/*
 * Decides by name, and for packs by a look at the disk, which entries a folder walk leaves out. A
 * walk calls inside_pack once for each folder it opens, passing the parent's answer, and hands the
 * result to is_skipped_folder_name for the folders found there.
 */
#include "commands/SkipRules.h"

#include <algorithm>
#include <array>
#include <sys/stat.h>

namespace tessivar::commands {

static constexpr std::array<std::string_view, 5> skipped_names{"world_behavior_pack_history.json",
                                                               "world_resource_pack_history.json",
                                                               "level.dat_old", ".mcattributes", "README.md"};
static constexpr std::array<std::string_view, 2> build_output_folders{"target", "build"};

bool is_skipped_entry_name(std::string_view name) {
    return std::find(skipped_names.begin(), skipped_names.end(), name) != skipped_names.end();
}

// With "build", No gives true and Yes gives false; "node_modules" gives true for both.
bool is_skipped_folder_name(std::string_view name, InsidePack inside) {
    if (name == "node_modules")
        return true;
    return inside == InsidePack::No && std::find(build_output_folders.begin(), build_output_folders.end(),
                                                 name) != build_output_folders.end();
}

InsidePack inside_pack(int folder, InsidePack parent) {
    // Once a folder is in a pack, everything below it is too, without another look at the disk.
    if (parent == InsidePack::Yes)
        return InsidePack::Yes;
    struct stat st {};
    // The manifest as the game finds it: a file, through a link or not.
    if (::fstatat(folder, "manifest.json", &st, 0) == 0 && S_ISREG(st.st_mode))
        return InsidePack::Yes;
    return InsidePack::No;
}

bool is_world_database_leftover(std::string_view parent, std::string_view name, bool is_folder) {
    // The game rebuilds the lock on opening, and never reads "lost" again.
    return parent == "db" && (is_folder ? name == "lost" : name == "LOCK");
}

} // namespace tessivar::commands
