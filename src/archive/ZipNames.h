#pragma once

#include <string>
#include <string_view>

namespace tessivar::archive {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// Code page 437, the original IBM PC set that ZIP names use when not flagged as UTF-8.
std::string cp437_to_utf8(std::string_view raw);

// A stored name as text: UTF-8 when it is valid UTF-8, flagged or not (many
// writers never set the flag), code page 437 otherwise. A flagged name that is
// not UTF-8 after all is read the old way rather than rejected.
std::string decode_entry_name(std::string_view raw);

// True when a relative entry name stays inside the folder it is joined to: not
// absolute, not starting with a backslash, no NUL, and no ".." component
// (components split on "/" and on "\", as either may separate folders).
bool is_contained_entry_name(std::string_view name);

} // namespace tessivar::archive
