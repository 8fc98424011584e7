#pragma once

#include <string>
#include <string_view>

namespace tessivar {

// The program's own temporary files (a write on its way to replacing its
// target, a package or an update being written) all carry one kind of name,
// ".tessivar-<16 hexadecimal digits>-<number>.tmp", so that they can be told
// from the creator's files: a package leaves them out, and the leftovers of a
// run that was killed are removed at the next start.

// A fresh name of that form, unique within this process and unlikely to meet
// another process's; created with O_EXCL all the same.
std::string temporary_name();

// True for a name of that form, and for the page's temporary names of earlier
// builds ("<file name>.<9 to 16 lowercase letters and digits>.tmp").
bool is_temporary_name(std::string_view name);

} // namespace tessivar
