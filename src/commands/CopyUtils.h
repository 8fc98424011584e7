#pragma once

#include "core/Error.h"

#include <optional>
#include <string>
#include <vector>

namespace tessivar::commands {

// Copies the content of `source` into `destination`, leaving out game history
// files, hidden and junk entries, TypeScript, ZIP and RAR files and build folders
// (outside packs; see SkipRules.h),
// with `path_to_replace` removed from the front of each entry's own name and an
// add-on's pack folders moved under "behavior_packs/" and "resource_packs/",
// and the folders named in `excluded_folders` (paths from the top of the source) left out.
// A symbolic link is copied only as the file it names, and only when that file
// lies inside the source; every other link is left out (and logged). Nothing is
// written through a link inside the destination. A folder is never entered
// again while it is being copied, and a destination inside the source is refused.
// The walk decides everything in listing order; the files' bytes move on a few
// threads meanwhile, and a file cut off by a failure is removed, not left half-written.
// Success with false when the source does not exist; an error at the first
// failure other than a folder that cannot be created (logged, and the copy goes on).
ErrorOr<bool> copy_folder(const std::string& source, const std::string& destination,
                          const std::optional<std::string>& path_to_replace,
                          const std::optional<std::string>& bp_folder_name,
                          const std::optional<std::string>& rp_folder_name,
                          const std::vector<std::string>& excluded_folders = {});

// copy_folder as a command: its first error, or "Source path does not exist:
// <path>" for a source that is not there.
ErrorOr<void> copy_folder_command(const std::string& source_path, const std::string& target_path,
                                  const std::optional<std::string>& path_to_replace,
                                  const std::optional<std::string>& bp_folder_name,
                                  const std::optional<std::string>& rp_folder_name,
                                  const std::vector<std::string>& excluded_folders = {});

} // namespace tessivar::commands
