#pragma once

#include <string_view>

namespace tessivar::commands {

// The files and folders that neither the import's folder copy nor the package
// carries, wherever they lie: the game's own history and backup files, build
// output and dependency folders, and what a world's database set aside.

// A file or folder left out by its name alone.
bool is_skipped_entry_name(std::string_view name);

// A folder left out by its name, with everything in it.
bool is_skipped_folder_name(std::string_view name);

// A world database's lock file ("db/LOCK") or the files the game set aside as
// damaged ("db/lost/"): `parent` is the name of the folder holding `name`.
bool is_world_database_leftover(std::string_view parent, std::string_view name, bool is_folder);

} // namespace tessivar::commands
