/*
 * Wires the application together. get_app_builder registers the plugins as factories, along with
 * the setup, menu and command callbacks; setup_application prepares the data folder, the menu bar
 * and the main window, then hands clean-up and session start to the worker pool; handle_menu_event
 * serves the menu. Two things are shared: the record of picked paths, held jointly by the dialog
 * plugin, the fs plugin and the command hook, and the data folder, which is absent until setup has
 * accepted it.
 */
#include "app/AppBuilder.h"

#include "app/Leftovers.h"
#include "app/MenuBar.h"
#include "commands/CommandScope.h"
#include "commands/CommandTable.h"
#include "commands/SessionRecord.h"
#include "core/WorkerPool.h"
#include "core/WriteJournal.h"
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

#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tessivar::app {

// A function-local static exists before its first use, whatever order other statics are built in.
// setup_application writes it once, before it posts any work to the pool.
static std::optional<std::filesystem::path>& handle() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

const std::optional<std::filesystem::path>& app_data_handle() {
    return handle();
}

// The wall-clock time of now (ms since the epoch), comparable with the moment the program was started.
static std::string first_frame_report() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return Json{{"at", std::chrono::duration_cast<std::chrono::milliseconds>(now).count()}}.dump();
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
    // The factory keeps its own share of picked, so it can run after this function has returned.
    // The fs plugin must get the same object, or paths picked in a dialog would not reach its
    // scope.
    builder.plugin(
        [picked](shell::Application& app) { return std::make_unique<plugins::DialogPlugin>(app, picked); });
    builder.plugin([](shell::Application&) {
        return std::make_unique<plugins::ShellPlugin>(
            [](const std::string& address) { return platform::open_with_system(address); });
    });
    builder.plugin([picked](shell::Application& app) {
        return std::make_unique<plugins::FsPlugin>(app.folders(), picked);
    });
    builder.plugin([](shell::Application&) { return std::make_unique<plugins::ClipboardPlugin>(); });
    builder.plugin([](shell::Application& app) { return std::make_unique<plugins::UpdaterPlugin>(app); });
    builder.plugin([](shell::Application& app) { return std::make_unique<plugins::ProcessPlugin>(app); });
    builder.plugin([](shell::Application&) { return std::make_unique<plugins::LogPlugin>(); });
    builder.plugin([](shell::Application&) {
        // The current client is asked for when the factory runs, not while the builder is being
        // filled.
        return std::make_unique<plugins::SentryPlugin>(crash::Client::current());
    });
    builder.setup(setup_application);
    builder.on_menu_event(handle_menu_event);
    builder.invoke_handler(commands::command_hook(picked));
    return builder;
}

ErrorOr<void> setup_application(shell::Application& application) {
    const auto& folder = application.folders().app_data;
    if (folder.empty())
        return Error("the application data folder could not be resolved");
    // Everything the creator makes is stored there: a folder that cannot be one
    // (a file in its place, no permission) stops start-up instead of every save.
    std::error_code error;
    // An existing folder is no error here, even one that cannot be written to, hence the two
    // checks that follow. Each runs only if the one before passed, so the message names the first
    // cause.
    std::filesystem::create_directories(folder, error);
    if (!error && !std::filesystem::is_directory(folder, error))
        error = std::make_error_code(std::errc::not_a_directory);
    // Making a file in a folder takes both write and search permission.
    if (!error && ::access(folder.c_str(), W_OK | X_OK) != 0)
        error = std::error_code(errno, std::generic_category());
    if (error)
        return Error("the application data folder " + folder.string() +
                     " cannot be used: " + error.message());
    // A later call keeps the first folder, and the jobs posted below use that one.
    if (!handle()) {
        handle() = folder;
        // Before anything is written: a named temporary is recorded before it exists.
        write_journal::keep_in(folder / write_journal_folder);
    }

    // A failure ends setup here, with the folder and the journal already set but without clean-up
    // or session start.
    TRY(install_menu_bar(application));

    if (auto* window = application.window("main")) {
        window->use_overlay_title_bar();
        window->when_first_drawn(
            [] { log::info("startup", "[startup] Window shown " + first_frame_report()); });
    }

    // Temporary files of a run that was killed mid-write go now; the time is
    // taken before this run writes anything. With another instance running
    // they stay: they may be its writes under way.
    static std::optional<InstanceLock> lock;
    // The lock is static, so it lasts until the process ends, and a second setup in the same
    // process does not take it again.
    if (!lock) {
        lock = InstanceLock::take(*handle());
        if (lock->alone()) {
            // Both captures are evaluated as the job is posted, not when a worker starts it, so a
            // busy pool cannot move the cut-off time forward.
            WorkerPool::of(Work::Other).post([folder = *handle(), started = file_clock_now()] {
                if (auto removed = remove_leftovers(folder, started))
                    log::info("startup", "[startup] Removed " + std::to_string(removed) +
                                             " temporary files left by an earlier run");
            });
        }
    }

    // Setup does not wait for this job and a failure is only logged, so code that runs after setup
    // cannot assume the session is ready.
    WorkerPool::of(Work::Other).post([folder = *handle()] {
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
    // These ids go to the page unchanged, as the payload of "menu-action", and only while a main
    // window exists. An id found neither here nor above is ignored without a message, so a new
    // item for the page needs an entry and a larger array size.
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
