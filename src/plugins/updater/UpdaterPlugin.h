#pragma once

#include "config/ApplicationContext.h"
#include "ipc/Plugin.h"

namespace tessivar::plugins {

// "updater": holds the updater's place until updates are built.
//   check  null (no update) when no update address is configured, which keeps the
//          feature quiet; otherwise rejected as not implemented.
// download, download_and_install and install are not implemented yet.
class UpdaterPlugin final : public ipc::Plugin {
public:
    explicit UpdaterPlugin(const config::ApplicationContext& context);
};

} // namespace tessivar::plugins
