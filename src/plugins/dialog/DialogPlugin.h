#pragma once

#include "ipc/Plugin.h"

#include <memory>

namespace tessivar::shell {
class Application;
}

namespace tessivar::plugins {

class PickedPaths;

// open, save, ask, confirm and message as native GTK dialogs over window "main",
// shown without blocking the main loop. A cancelled dialog answers null (open,
// save) or false (ask, confirm), never an error. Every file or folder the user
// picks joins the fs scope through `picked`.
//
// Answers: open a path, a list of paths (with "multiple") or null; save a path or
// null; ask and confirm a boolean; message null. Errors: the shell's "invalid
// argument ..." text, or a problem with the queued test answers (DialogTestAnswers).
class DialogPlugin final : public ipc::Plugin {
public:
    DialogPlugin(shell::Application& application, std::shared_ptr<PickedPaths> picked);
};

} // namespace tessivar::plugins
