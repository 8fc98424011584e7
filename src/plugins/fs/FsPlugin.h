#pragma once

#include "ipc/Plugin.h"
#include "platform/Folders.h"

#include <memory>

namespace tessivar::plugins {

class PickedPaths;

// File-system access for the page within the capability's path scopes and the
// files the user picked in a dialog. Every body runs on a worker; the commands,
// their arguments and their errors are those of FsCommands.
class FsPlugin final : public ipc::Plugin {
public:
    FsPlugin(const platform::Folders& folders, std::shared_ptr<const PickedPaths> picked);
};

} // namespace tessivar::plugins
