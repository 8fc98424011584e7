#include "plugins/updater/UpdaterPlugin.h"

namespace tessivar::plugins {

UpdaterPlugin::UpdaterPlugin(const config::ApplicationContext& context) : Plugin("updater") {
    bool configured = !context.updater.endpoints.empty();
    add_command("check", ipc::RunOn::MainThread, [configured](ipc::Call& call) {
        if (!configured) {
            call.responder.resolve(nullptr);
            return;
        }
        call.responder.reject("Command plugin:updater|check is not implemented");
    });
}

} // namespace tessivar::plugins
