#pragma once

#include "core/Error.h"

#include <optional>
#include <string>
#include <vector>

namespace tessivar::commands {

// Zips the content of the staging folder `path` into `final_file_path`: every
// entry deflated at level 6 with a Zip64 field in its local header, one UTC
// time for all, names relative to `path` with "/" separators. Folders named in
// `excluded_folders` and names in `excluded_files` are left out at every depth,
// as are the game's history files, README.md, .mcattributes, build folders
// outside packs (see SkipRules.h) and the program's own temporary files (see core/TemporaryName.h).
// The archive is written beside the target, unnamed where the file system
// allows (core/TemporaryFile.h), and moved over it only once complete, so a
// failed or killed run leaves an earlier package as it was and nothing else.
// Errors: "Error creating zip file: <reason>" when the package cannot be made
// beside the target, "Error opening existing zip file <target>: <reason>"
// when the earlier one cannot be written, and "Error writing zip file <target>:
// <reason>" for the first failure of the walk or the writes (a full disk ends
// in the system's "No space left on device").
ErrorOr<void> package_pack(const std::string& path, const std::string& final_file_path,
                           const std::optional<std::vector<std::string>>& excluded_folders,
                           const std::optional<std::vector<std::string>>& excluded_files);

} // namespace tessivar::commands
