#include "plugins/fs/FsPlugin.h"

#include "plugins/fs/FsCommands.h"

namespace tessivar::plugins {

FsPlugin::FsPlugin(const platform::Folders& folders, std::shared_ptr<const PickedPaths> picked)
    : Plugin("fs") {
    // Workers hold the bodies themselves, so a call still running when the
    // application goes away touches nothing that is gone.
    auto commands = std::make_shared<const FsCommands>(folders, std::move(picked));
    for (auto name : FsCommands::names()) {
        add_command(std::string(name), ipc::RunOn::Files, [commands, name](ipc::Call& call) {
            const ipc::FileRequest* file = call.file_request ? &*call.file_request : nullptr;
            call.responder.answer(commands->run(name, call.args, std::move(call.body), file));
        });
    }
}

} // namespace tessivar::plugins
