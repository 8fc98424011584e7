#pragma once

#include "plugins/dialog/DialogRequest.h"

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace tessivar::plugins {

// A native open or save dialog that runs beside the main loop. `done` is called
// exactly once on the main thread: with the chosen local paths, or with none
// when the user cancels or the dialog goes away unanswered.
class FileDialog {
public:
    using Done = std::function<void(std::vector<std::string>)>;

    static void show(GtkWindow* parent, const FileDialogRequest& request, Done done);
};

} // namespace tessivar::plugins
