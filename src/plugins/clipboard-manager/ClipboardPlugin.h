#pragma once

#include "ipc/Plugin.h"

namespace tessivar::plugins {

// "clipboard-manager": the system clipboard's text.
//   read_text   the clipboard's text; rejected when it holds none or no display exists
//   write_text  {text: string} puts the text on the clipboard; answers null
// The image commands are not implemented.
class ClipboardPlugin final : public ipc::Plugin {
public:
    ClipboardPlugin();
};

} // namespace tessivar::plugins
