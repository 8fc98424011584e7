#include "app/AppBuilder.h"

#include "app/MenuBar.h"
#include "commands/CommandScope.h"
#include "commands/CommandTable.h"
#include "commands/SessionRecord.h"
#include "core/WorkerPool.h"
#include "log/Log.h"
#include "platform/Launcher.h"
#include "plugins/app/AppPlugin.h"
#include "plugins/clipboard-manager/ClipboardPlugin.h"
#include "plugins/dialog/DialogPlugin.h"
#include "plugins/event/EventPlugin.h"
#include "plugins/fs/FsPlugin.h"
#include "plugins/fs/PathScope.h"
#include "plugins/fs/PickedPaths.h"
#include "plugins/log/LogPlugin.h"
#include "plugins/os/OsPlugin.h"
#include "plugins/path/PathPlugin.h"
#include "plugins/process/ProcessPlugin.h"
#include "plugins/sentry/SentryPlugin.h"
#include "plugins/shell/ShellPlugin.h"
#include "plugins/updater/UpdaterPlugin.h"
#include "plugins/window/WindowPlugin.h"

#include <array>
#include <cstdio>

namespace tessivar::app {

static std::optional<std::filesystem::path>& handle() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

const std::optional<std::filesystem::path>& app_data_handle() {
    return handle();
}

shell::Builder get_app_builder(shell::Builder builder) {
    // Files and folders picked in a dialog join the fs scope for the rest of the run.
    auto picked = std::make_shared<plugins::PickedPaths>();
    builder.plugin([](shell::Application& app) { return std::make_unique<plugins::EventPlugin>(app); });
    builder.plugin(
        [](shell::Application& app) { return std::make_unique<plugins::PathPlugin>(app.folders()); });
    builder.plugin(
        [](shell::Application& app) { return std::make_unique<plugins::AppPlugin>(app.context()); });
    builder.plugin([](shell::Application& app) { return std::make_unique<plugins::WindowPlugin>(app); });
    builder.plugin([](shell::Application&) { return std::make_unique<plugins::OsPlugin>(); });
    builder.plugin(
        [picked](shell::Application& app) { return std::make_unique<plugins::DialogPlugin>(app, picked); });
    builder.plugin([](shell::Application&) {
        return std::make_unique<plugins::ShellPlugin>(
            [](const std::string& address) { return platform::open_with_system(address); });
    });
    builder.plugin([picked](shell::Application& app) {
        const auto& folders = app.folders();
        // The program's own commands see exactly the fs plugin's scope.
        commands::set_command_scope(std::make_shared<plugins::PathScope>(
            plugins::ScopeRoots{folders.app_data, folders.app_local_data, folders.download}, picked));
        return std::make_unique<plugins::FsPlugin>(folders, picked);
    });
    builder.plugin([](shell::Application&) { return std::make_unique<plugins::ClipboardPlugin>(); });
    builder.plugin([](shell::Application& app) { return std::make_unique<plugins::UpdaterPlugin>(app); });
    builder.plugin([](shell::Application& app) { return std::make_unique<plugins::ProcessPlugin>(app); });
    builder.plugin([](shell::Application&) { return std::make_unique<plugins::LogPlugin>(); });
    builder.plugin([](shell::Application&) {
        return std::make_unique<plugins::SentryPlugin>(crash::Client::current());
    });
    builder.setup(setup_application);
    builder.on_menu_event(handle_menu_event);
    builder.invoke_handler(commands::dispatch_command);
    return builder;
}

ErrorOr<void> setup_application(shell::Application& application) {
    const auto& folder = application.folders().app_data;
    if (folder.empty())
        return Error("the application data folder could not be resolved");
    if (!handle())
        handle() = folder;

    TRY(install_menu_bar(application));

    if (auto* window = application.window("main"))
        window->use_overlay_title_bar();

    WorkerPool::shared().post([folder = *handle()] {
        auto result = commands::initialize_global(folder);
        if (result.is_error())
            log::error("session", result.error().message());
    });
    return {};
}

void handle_menu_event(shell::Application& application, const std::string& id) {
    auto* window = application.window("main");
    if (!window)
        return;
    if (id == "hide") {
        gtk_window_minimize(window->gtk_window());
        return;
    }
    if (id == "show") {
        window->present();
        return;
    }
    static constexpr std::array<std::string_view, 11> forwarded{
        "settings",
        "check_updates",
        "quit",
        "export_file",
        "import_file",
        "save_file",
        "open_project_folder",
        "save_unfinished_package",
        "reset_project",
        "report_bug",
        "discord",
    };
    for (auto name : forwarded) {
        if (name == id) {
            application.emit("menu-action", Json(id));
            return;
        }
    }
}

} // namespace tessivar::app
