#pragma once

#include "commands/ListingPages.h"
#include "core/Error.h"
#include "core/Json.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivar::commands {

// Reading an archive in place, for the import's analysis: the page never holds
// the whole archive, and every compression method the extraction reads is read
// here too.

// The largest entry read_archive_texts hands over, and the most it hands over in
// one call; a manifest, a language file or skins.json is far below either.
inline constexpr std::uint64_t max_text_entry = 32ull << 20;
inline constexpr std::uint64_t max_texts_total = 128ull << 20;

// Every entry of the central directory in the archive's own order (folder
// entries end with "/"), with its uncompressed size. The page takes it in pages
// (ListingPages).
ErrorOr<Listing> list_archive(const std::string& path);

// {"<name>": "<text>", ...} for each named entry the archive holds, decoded as
// UTF-8 (invalid bytes replaced when the reply is encoded). A name the archive
// lacks is left out; so is an entry above max_text_entry or one that inflates
// past its declared size. Of entries sharing a name, the last one counts.
// With `lines_with`, each text holds only its lines that contain one of those
// strings (see lines_containing), and max_texts_total bounds what is handed
// over: a pack's thirty language files then come in one small answer.
ErrorOr<Json> read_archive_texts(const std::string& path, const std::vector<std::string>& names,
                                 const std::vector<std::string>& lines_with = {});

// The same for files on disk: {"<name>": "<text>", ...} for each name, a path
// relative to `folder` with "/" between its parts. `check` is the command
// scope's check, applied to each file's own path so that a link inside the
// folder leads nowhere the scope does not allow. A file that is missing, not
// a regular file, refused by `check` or above max_text_entry is left out; a
// name that is absolute or holds a ".." part is refused.
using PathCheck = std::function<ErrorOr<std::filesystem::path>(std::string_view)>;
ErrorOr<Json> read_folder_texts(const std::string& folder, const std::vector<std::string>& names,
                                const std::vector<std::string>& lines_with, const PathCheck& check);

// The lines of `text` that contain any of `needles`, each with its own line
// end ("\n" or "\r\n"; the last line may have none), in their order.
std::string lines_containing(std::string_view text, const std::vector<std::string>& needles);

// Writes to `target` a new archive of the entries below `part_path` that
// contain none of `exclusions`, in archive order and folder entries included,
// each named without `part_path` (the part's own folder entry is left out).
// Entries are stored, not compressed: the archive only carries the part to the
// packaging, which unpacks it again. The bytes never pass through the page.
// The part is written beside `target` and replaces it only once whole, so a
// failed write leaves `target` as it was. Errors: a target that is the archive
// itself, declared sizes beyond the free space (checked before writing), an
// entry that inflates past its declared size, the system's reason.
ErrorOr<void> pack_archive_part(const std::string& path, const std::string& part_path,
                                const std::vector<std::string>& exclusions, const std::string& target);

// Every file and folder below `path`, of the kinds the fs plugin's read_dir
// tells apart, named relative to `path` with "/" between the parts, each
// sub-folder's entries right after the sub-folder itself. Links are listed,
// never followed. One walk instead of a call per folder: a pack of 18,000 files
// has thousands of folders. The page takes it in pages (ListingPages).
// Errors: a folder that cannot be read, folders nested deeper than 256.
ErrorOr<Listing> list_folder(const std::string& path);

} // namespace tessivar::commands
