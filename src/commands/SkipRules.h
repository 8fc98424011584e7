#pragma once

#include <string_view>

namespace tessivar::commands {

// The files and folders that neither the import's folder copy nor the package
// carries, wherever they lie: the game's own history and backup files, build
// output and dependency folders, and what a world's database set aside.

// A file or folder left out by its name alone.
bool is_skipped_entry_name(std::string_view name);

// Whether a folder's entries lie inside a pack: the folder or one above it holds a manifest.
enum class InsidePack { No, Yes };

// A folder left out by its name, with everything in it. A repository's build
// output ("build", "target") is left out only outside packs: inside one, such a
// folder is the creator's own (a texture pack's "textures/build/") and travels;
// "node_modules", which the game never reads, is left out wherever it lies.
bool is_skipped_folder_name(std::string_view name, InsidePack inside);

// Whether the entries of the open folder `folder` lie inside a pack, given
// whether the folder itself does (its parent's answer).
InsidePack inside_pack(int folder, InsidePack parent);

// A world database's lock file ("db/LOCK") or the files the game set aside as
// damaged ("db/lost/"): `parent` is the name of the folder holding `name`.
bool is_world_database_leftover(std::string_view parent, std::string_view name, bool is_folder);

} // namespace tessivar::commands
