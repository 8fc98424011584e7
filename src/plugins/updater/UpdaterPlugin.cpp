/*
 * Binds an Updater to page commands: each handler calls the updater, rejects the call with its
 * error message or resolves it with null or a JSON description. Handlers hold shared pointers to
 * the updater and, where they download, to the sink, so a running command keeps both alive after
 * the plugin is destroyed. Download callbacks go through events_for, which sums chunk sizes, and
 * then through the sink, which drops events once the destructor has cleared its emitter. A page
 * calls check, then download, then install, because the updater keeps the found update and the
 * verified file between calls.
 */
#include "plugins/updater/UpdaterPlugin.h"

#include "platform/Executable.h"
#include "plugins/os/OsPlugin.h"
#include "shell/Application.h"

#include <chrono>
#include <mutex>

namespace tessivar::plugins {

// Where events go; cut off when the plugin goes, since a download may outlive it.
struct UpdaterPlugin::Sink {
    // Held while an event is emitted and while the emitter is cleared, so the destructor waits for
    // an event in flight. The emitter must not call send on the same sink, because this mutex is
    // not recursive.
    std::mutex mutex;
    Emit emit;

    void send(const std::string& event, Json payload) {
        std::lock_guard lock(mutex);
        if (emit)
            emit(event, std::move(payload));
    }
};

updater::UpdaterSettings UpdaterPlugin::settings_from(const config::ApplicationContext& context,
                                                      const std::filesystem::path& app_data) {
    // Timeouts and the size limit are not set here and keep the defaults of UpdaterSettings.
    updater::UpdaterSettings settings;
    settings.endpoints = context.updater.endpoints;
    settings.public_key = context.updater.public_key;
    settings.current_version = context.version;
    settings.target = "linux";
    settings.arch = std::string(OsPlugin::arch());
    settings.download_folder = app_data / "updates";
    settings.executable = platform::executable_path();
    return settings;
}

// An empty date or empty notes become null rather than "": version 1.3.0 without notes, seen from
// 1.2.0, gives "body": null and "currentVersion": "1.2.0".
static Json describe(const updater::UpdateManifest& update, const std::string& current_version) {
    return Json{{"version", update.version},
                {"currentVersion", current_version},
                {"date", update.date.empty() ? Json(nullptr) : Json(update.date)},
                {"body", update.notes.empty() ? Json(nullptr) : Json(update.notes)}};
}

// Turns the updater's callbacks into page events; chunks are gathered so a fast
// download sends a few events a second rather than one per network read.
static updater::DownloadEvents events_for(const std::shared_ptr<UpdaterPlugin::Sink>& sink) {
    struct Progress {
        std::size_t pending{0};
        std::chrono::steady_clock::time_point last{};
    };
    // Shared, because the callbacks capture copies and must all add to the same counter.
    auto progress = std::make_shared<Progress>();
    auto flush = [sink, progress] {
        if (progress->pending == 0)
            return;
        sink->send(UpdaterPlugin::progress_event,
                   Json{{"event", "Progress"}, {"data", {{"chunkLength", progress->pending}}}});
        progress->pending = 0;
        progress->last = std::chrono::steady_clock::now();
    };
    updater::DownloadEvents events;
    events.started = [sink](std::optional<std::uint64_t> length) {
        sink->send(UpdaterPlugin::progress_event,
                   Json{{"event", "Started"},
                        {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
    };
    events.progress = [progress, flush](std::size_t chunk) {
        progress->pending += chunk;
        // With the last event at 0 ms, chunks of 1000 bytes at 40 and 80 ms are only added up; one
        // at 120 ms sends a single chunkLength of 3000.
        if (std::chrono::steady_clock::now() - progress->last >= std::chrono::milliseconds(100))
            flush();
    };
    events.finished = [sink, flush] {
        // Sends the remainder first, so the chunk lengths add up to the whole download before
        // "Finished" arrives.
        flush();
        sink->send(UpdaterPlugin::progress_event, Json{{"event", "Finished"}});
    };
    return events;
}

UpdaterPlugin::UpdaterPlugin(std::shared_ptr<updater::Updater> updater, Emit emit)
    : Plugin("updater"), m_sink(std::make_shared<Sink>()) {
    m_sink->emit = std::move(emit);
    // Handlers capture this copy instead of the plugin, which may be gone while they run.
    auto sink = m_sink;
    add_command("check", ipc::RunOn::Network, [updater](ipc::Call& call) {
        // Told apart from "no newer version", so that a manual check can say why it found nothing.
        if (!updater->configured())
            return call.responder.reject(std::string(no_update_service));
        auto found = updater->check();
        if (found.is_error())
            return call.responder.reject(found.error().message());
        if (!found.value())
            return call.responder.resolve(nullptr);
        call.responder.resolve(describe(*found.value(), updater->settings().current_version));
    });
    add_command("download", ipc::RunOn::Network, [updater, sink](ipc::Call& call) {
        auto done = updater->download(events_for(sink));
        if (done.is_error())
            return call.responder.reject(done.error().message());
        call.responder.resolve(nullptr);
    });
    add_command("install", ipc::RunOn::Network, [updater](ipc::Call& call) {
        auto done = updater->install();
        if (done.is_error())
            return call.responder.reject(done.error().message());
        call.responder.resolve(nullptr);
    });
    add_command("download_and_install", ipc::RunOn::Network, [updater, sink](ipc::Call& call) {
        auto downloaded = updater->download(events_for(sink));
        // A failed download ends the command here, so install is not tried and the call is
        // answered once.
        if (downloaded.is_error())
            return call.responder.reject(downloaded.error().message());
        auto installed = updater->install();
        if (installed.is_error())
            return call.responder.reject(installed.error().message());
        call.responder.resolve(nullptr);
    });
}

UpdaterPlugin::UpdaterPlugin(shell::Application& application)
    : UpdaterPlugin(std::make_shared<updater::Updater>(
                        settings_from(application.context(), application.folders().app_data)),
                    [&application](const std::string& event, Json payload) {
                        application.emit(event, std::move(payload));
                    }) {}

UpdaterPlugin::~UpdaterPlugin() {
    std::lock_guard lock(m_sink->mutex);
    m_sink->emit = nullptr;
}

} // namespace tessivar::plugins
