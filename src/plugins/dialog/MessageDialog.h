#pragma once

#include "plugins/dialog/DialogRequest.h"

#include <gtk/gtk.h>

#include <functional>

namespace tessivar::plugins {

// A modal message, question or confirmation that runs beside the main loop.
// `done` is called exactly once on the main thread: true for the ok button,
// false for cancel, Escape, closing the window or the dialog going away.
class MessageDialog {
public:
    using Done = std::function<void(bool)>;

    static void show(GtkWindow* parent, const MessageRequest& request, Done done);
};

} // namespace tessivar::plugins
