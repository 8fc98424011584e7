#pragma once

#include "config/ApplicationContext.h"
#include "ipc/Plugin.h"
#include "plugins/updater/Updater.h"

#include <functional>
#include <memory>

namespace tessivar::shell {
class Application;
}

namespace tessivar::plugins {

// "updater": finds, downloads, verifies and installs a new version of the program.
//   check                 null when there is no newer version, else
//                         {version, currentVersion, date, body}; refused with
//                         no_update_service while no endpoint or public key is
//                         configured
//   download              downloads the update the last check found and verifies its
//                         signature; progress goes to the page as the event
//                         "updater://download-progress": {event: "Started", data:
//                         {contentLength: number|null}}, {event: "Progress", data:
//                         {chunkLength}}, {event: "Finished"}
//   install               replaces the program's file with the verified download; the
//                         page then restarts through plugin "process"
//   download_and_install  both in turn
class UpdaterPlugin final : public ipc::Plugin {
public:
    using Emit = std::function<void(const std::string& event, Json payload)>;

    UpdaterPlugin(std::shared_ptr<updater::Updater> updater, Emit emit);
    explicit UpdaterPlugin(shell::Application& application);
    ~UpdaterPlugin() override;

    static constexpr const char* progress_event = "updater://download-progress";
    // The refusal of "check" in a build without an update address or key.
    static constexpr const char* no_update_service = "No update service is configured";

    // The updater's settings from the application context and the running program.
    static updater::UpdaterSettings settings_from(const config::ApplicationContext& context,
                                                  const std::filesystem::path& app_data);

    // Where page events go; outlives the plugin while a download runs.
    struct Sink;

private:
    std::shared_ptr<Sink> m_sink;
};

} // namespace tessivar::plugins
