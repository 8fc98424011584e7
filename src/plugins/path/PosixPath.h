#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessivar::plugins::posix_path {

// Lexical path arithmetic with "/" as the only separator, answering what the
// page's path module answers: nothing here touches the disk.

// "." and empty names removed, ".." folded into its parent (never above the root
// of an absolute path), repeated separators collapsed; a trailing "/" is kept.
// An empty path is ".".
std::string normalize(std::string_view path);

// The non-empty parts joined by "/" and normalised; no part can replace the
// ones before it ("/a" joined with "/b" is "/a/b"). No parts at all give ".".
std::string join(std::span<const std::string> parts);

// The absolute path the parts name, read from right to left until one is
// absolute; relative results are taken from `working_directory`. No trailing "/".
std::string resolve(std::span<const std::string> parts, std::string_view working_directory);

// The path without its last name: "/a/b" → "/a", "a" → ".", "/" → "/".
std::string dirname(std::string_view path);

// The last name, trailing separators ignored; `extension` is cut from its end
// when the name ends with it and is longer than it.
std::string basename(std::string_view path, std::string_view extension = {});

// The last name's extension with its dot ("a.tar.gz" → ".gz"); "" when the name
// has none or only a leading dot (".bashrc").
std::string extname(std::string_view path);

bool is_absolute(std::string_view path);

// The names of `path` with "." and empty names removed and each ".." folded into
// the name before it; a ".." with nothing to fold into is kept when `above_root`
// (relative paths) and dropped otherwise. The views point into `path`.
std::vector<std::string_view> folded_names(std::string_view path, bool above_root);

} // namespace tessivar::plugins::posix_path
