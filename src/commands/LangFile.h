#pragma once

#include "core/Error.h"
#include "core/Json.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessivar::commands {

// The game's ".lang" files: one "key=value" pair a line. A pack's own language
// file travels as the creator wrote it; packaging sets only the lines it names,
// so comments, blank lines, empty values, order, line ends and bytes that are
// no valid UTF-8 reach the package unchanged. The page hands over the lines;
// the file itself never passes through the page.

// One line packaging writes into a language file.
struct LangLineEdit {
    enum class WhenMissing { Start, End };

    // The keys of the lines it replaces, each in its place.
    std::vector<std::string> keys;
    // Also replaces every line whose key is this prefix and one more segment
    // (no further "."), unless the key is one an edit names itself.
    std::optional<std::string> key_prefix;
    // The line written in their place, without its line end. A line break in
    // it is written as "~LINEBREAK~", as the game's own files write one.
    std::string line;
    // Where the line goes when the file has none of those lines.
    WhenMissing when_missing{WhenMissing::End};
};

// The key of a line as the page's reader reads it: the bytes before the line's
// first "=", invalid UTF-8 taken as U+FFFD, white space of any kind trimmed
// (byte-order marks included).
std::string lang_line_key(std::span<const std::uint8_t> bytes);

// The file with the edits applied: each line an edit names is replaced by the
// edit's line (its line end kept), edits that found no line are added after a
// leading byte-order mark or at the end, and every other byte stays as it was.
// Added lines take the file's own line end (CRLF when its first line ends so).
// Of edits naming the same key the first wins; a later one is added as missing.
Bytes edit_lang_bytes(std::span<const std::uint8_t> bytes, std::span<const LangLineEdit> edits);

// Applies the edits to the file at `path`, written beside it and renamed over
// it once whole, as every replacing write. False when there is no file at
// `path`. Errors: the system's reason (not a regular file, no access, a failed
// write), "file too large".
ErrorOr<bool> edit_lang_file(const std::filesystem::path& path, std::span<const LangLineEdit> edits);

} // namespace tessivar::commands
