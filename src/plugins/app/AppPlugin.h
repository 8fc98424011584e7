#pragma once

#include "config/ApplicationContext.h"
#include "ipc/Plugin.h"

namespace tessivar::plugins {

// "app": the program's identity. Commands (no arguments): name, version,
// identifier, bundle_type (null: the program is not installed from a bundle
// format the shell knows), shell_version.
class AppPlugin final : public ipc::Plugin {
public:
    explicit AppPlugin(const config::ApplicationContext& context);
};

} // namespace tessivar::plugins
