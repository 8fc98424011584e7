#include "plugins/app/AppPlugin.h"

namespace tessivar::plugins {

AppPlugin::AppPlugin(const config::ApplicationContext& context) : Plugin("app") {
    auto constant = [this](const char* name, Json value) {
        add_command(name, ipc::RunOn::MainThread,
                    [value](ipc::Call& call) { call.responder.resolve(value); });
    };
    constant("name", context.product_name);
    constant("version", context.version);
    constant("identifier", context.identifier);
    constant("bundle_type", nullptr);
    // The shell is built with the program, so it carries the program's version.
    constant("shell_version", context.version);
}

} // namespace tessivar::plugins
