#pragma once

#include "commands/CommandTable.h"

#include <span>

namespace tessivar::commands {

// The commands that read a source in place for the import's analysis
// (list_archive, list_folder, read_archive_texts, read_folder_texts,
// pack_archive_part; see ArchiveReading.h). Each path argument passes the
// scope check of the nine, and so does each file read_folder_texts opens.
// The two listings answer in pages (ListingPages.h): {"path"} lists afresh and
// answers the first page, {"path", "cursor"} a later page of the listing held
// for that same path, whose path is checked again.
std::span<const CommandSpec> archive_command_table();

} // namespace tessivar::commands
