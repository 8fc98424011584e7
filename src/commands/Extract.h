#pragma once

#include "core/Error.h"

#include <optional>
#include <string>
#include <vector>

namespace tessivar::commands {

// Unpack `file_path` into `file_target_path`, leaving out macOS junk entries
// ("__MACOSX/", "/._", ".DS_Store") and entries whose name would leave the
// target and those at or below `excluded_folders` (paths from the top of the
// archive), optionally removing `path_to_replace` from the front of every name.
// Per-entry problems are printed on standard error. Succeeds only when the
// archive was read and every entry that should have been written was written
// in full (its CRC-32 checked); the archive is deleted, when asked, only then.
// Errors: "Error reading archive <path>: <reason>" (missing, not a ZIP archive,
// damaged central directory), "Not enough free space to unpack ..." ending in
// the system's "No space left on device" (nothing is written then), or the
// first entry's failure line, with how many more entries failed.
ErrorOr<void> decompress_zip_file(const std::string& file_path, const std::string& file_target_path,
                                  bool delete_file, const std::optional<std::string>& path_to_replace,
                                  const std::vector<std::string>& excluded_folders = {});

// The same, and the add-on's pack folders go under "behavior_packs/" and "resource_packs/".
ErrorOr<void> decompress_addon_zip_file(const std::string& file_path, const std::string& file_target_path,
                                        bool delete_file, const std::optional<std::string>& path_to_replace,
                                        const std::optional<std::string>& bp_folder_name,
                                        const std::optional<std::string>& rp_folder_name,
                                        const std::vector<std::string>& excluded_folders = {});

} // namespace tessivar::commands
