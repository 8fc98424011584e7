// Process entry: start-up in its fixed order, then the event loop owns the process.

#include "app/AppBuilder.h"
#include "app/ConfigThread.h"
#include "app/EmptyPage.h"
#include "config/BuildSettings.h"
#include "core/TemporaryFile.h"
#include "core/WorkerPool.h"
#include "crash/HandlerProcess.h"
#include "crash/Reporting.h"
#include "crash/Spool.h"
#include "log/GLibLogWriter.h"
#include "log/Log.h"
#include "platform/Folders.h"
#include "plugins/dialog/DialogTestAnswers.h"
#include "plugins/process/ProcessPlugin.h"
#include "shell/Application.h"
#include "shell/FrameMemory.h"
#include "shell/SoftwareGl.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>

using namespace tessivar;

static shell::RunOptions parse_options(int argc, char** argv) {
    shell::RunOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0)
            options.automation = true;
        else if (std::strcmp(argv[i], "--empty-page") == 0)
            options.start_page_html = app::empty_page_html;
    }
    // Test seams, honoured only together with --automation: queued dialog
    // answers, and every temporary file named, as on a file system without
    // unnamed files (the road whose crash leftovers the next start removes).
    if (options.automation) {
        const char* answers = std::getenv(plugins::DialogTestAnswers::environment_variable);
        if (answers && *answers)
            options.dialog_answers = answers;
        const char* named = std::getenv("TESSIVAR_TEST_NAMED_TEMPORARY_FILES");
        if (named && std::strcmp(named, "1") == 0)
            TemporaryFile::use_named_files_only(true);
    }
    return options;
}

static int start_application(const shell::RunOptions& options, bool gl_left_off) {
    // Crash reporting is started here, before the builder exists, so that a
    // failure to build or run the application is reported.
    auto& reporting = crash::Reporting::start(
        {build::crash_report_dsn,
         platform::Folders::resolve(config::product_identifier).app_data / crash::spool_folder_name});
    shell::Application::set_fatal_reporter(
        [&reporting](const std::string& message) { reporting.fatal_stop(message); });

    // The native log opens its file of this start; without it start-up stops.
    auto log_started = log::start(platform::Folders::resolve(config::product_identifier).log);
    if (log_started.is_error())
        shell::Application::fatal_stop("Failed to run the application: " + log_started.error().message());
    log::route_glib_messages();
    if (gl_left_off)
        log::info("startup", "[startup] No graphics device: GL is left off, the window draws without it");

    shell::Builder builder = app::get_app_builder(shell::Builder{});
    config::ApplicationContext context = app::build_context_or_exit();

    auto result = builder.run(context, options);
    if (result.is_error())
        shell::Application::fatal_stop("Failed to run the application: " + result.error().message());
    // A normal end: the session ends "exited" and queued reports are flushed.
    reporting.release();
    return result.value();
}

int main(int argc, char** argv) {
    // The crash-handler process is this executable too; it never reaches GTK.
    if (auto code = crash::HandlerProcess::run_if_requested(argc, argv))
        return *code;
    auto options = parse_options(argc, argv);
    // Before any thread exists: it sets the environment GTK reads.
    bool gl_left_off = shell::leave_gl_off_without_gpu();
    if (gl_left_off)
        shell::keep_frame_buffers_in_heap();
    try {
        for (auto kind : {Work::Files, Work::Archive, Work::Launcher, Work::Network, Work::Other})
            WorkerPool::of(kind);
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "Failed building the Runtime: %s\n", error.what());
        return 101;
    }
    int code = start_application(options, gl_left_off);
    plugins::ProcessPlugin::relaunch_if_requested(argv);
    return code;
}
