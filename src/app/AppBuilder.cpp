#include "app/AppBuilder.h"

#include "commands/CommandTable.h"
#include "commands/SessionRecord.h"
#include "core/WorkerPool.h"
#include "plugins/event/EventPlugin.h"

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
    builder.plugin([](shell::Application& app) { return std::make_unique<plugins::EventPlugin>(app); });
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

    if (auto* window = application.window("main"))
        window->use_overlay_title_bar();

    WorkerPool::shared().post([folder = *handle()] {
        auto result = commands::initialize_global(folder);
        if (result.is_error())
            std::fprintf(stderr, "%s\n", result.error().message().c_str());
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
