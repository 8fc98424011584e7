#pragma once

#include "commands/CommandTable.h"

#include <span>

namespace tessivar::commands {

// The commands packaging uses beside the nine: edit_lang_file, which sets lines
// of a language file staged in the project (see LangFile.h) so that a pack's
// own file never passes through the page. Its path passes the scope check of
// the nine.
std::span<const CommandSpec> packaging_command_table();

} // namespace tessivar::commands
