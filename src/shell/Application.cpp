/*
 * Runs the program from GTK's start to its exit code. Builder collects plugins and hooks, then
 * creates an Application on its own stack frame and runs it. The startup signal sets up the web
 * context with its schemes, the file channel and browser storage; the activate signal then builds
 * the window, runs the setup hook and loads the page. Calls from the ipc scheme and the file
 * channel meet in one router, while events travel to the page as scripts run in the window. Many
 * callbacks hold a bare pointer to the Application, so it must outlive whatever can still call
 * them.
 */
#include "shell/Application.h"

#include "core/MainLoop.h"
#include "core/WorkerPool.h"
#include "log/Log.h"
#include "platform/Executable.h"
#include "platform/Launcher.h"
#include "schemes/AppScheme.h"
#include "schemes/AssetProtocol.h"
#include "schemes/SchemeResponse.h"
#include "shell/AccessibilityBus.h"
#include "shell/FileChannelProtocol.h"
#include "shell/WindowIcon.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace tessivar::shell {

// A function-local static is constructed on first use, so a reporter can be set or looked up at
// any point of the start without depending on the order of static initialisation.
static std::function<void(const std::string&)>& fatal_reporter() {
    static std::function<void(const std::string&)> reporter;
    return reporter;
}

void Application::set_fatal_reporter(std::function<void(const std::string&)> reporter) {
    fatal_reporter() = std::move(reporter);
}

// Ends the process at once with code 101. _exit runs no destructors or exit handlers and flushes
// no stdio buffers, so the message is flushed by hand and the reporter is called before it.
void Application::fatal_stop(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    if (fatal_reporter())
        fatal_reporter()(message);
    _exit(101);
}

// Plugins add up and are registered in the order of these calls, whereas each of the three hooks
// below holds one function and a later call replaces it.
Builder& Builder::plugin(PluginFactory factory) {
    m_plugins.push_back(std::move(factory));
    return *this;
}

Builder& Builder::setup(SetupHook hook) {
    m_setup = std::move(hook);
    return *this;
}

Builder& Builder::on_menu_event(MenuHook hook) {
    m_menu = std::move(hook);
    return *this;
}

Builder& Builder::invoke_handler(CommandHook hook) {
    m_command = std::move(hook);
    return *this;
}

// The question to the accessibility bus goes out before GTK is initialised, to gain as much time
// as possible. The Application keeps a reference to this Builder and calls its hooks while
// running, so the Builder must stay in place until run returns.
ErrorOr<int> Builder::run(const config::ApplicationContext& context, const RunOptions& options) {
    wake_accessibility_bus();
    if (!gtk_init_check())
        return Error("no display could be opened");
    Application application(context, *this, options);
    return application.run();
}

Application::Application(const config::ApplicationContext& context, Builder& builder,
                         const RunOptions& options)
    : m_context(context), m_builder(builder), m_options(options),
      m_folders(platform::Folders::resolve(context.identifier)),
      m_router(ipc::AccessPolicy(*context.capability, schemes::app_origin)) {
    // Two instances may run side by side (tests do); no single-instance bus name.
    m_app = GObjectPtr<GtkApplication>::adopt(gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE));
    g_signal_connect_swapped(m_app.get(), "startup",
                             G_CALLBACK(+[](Application* self) { self->on_startup(); }), this);
    g_signal_connect_swapped(m_app.get(), "activate",
                             G_CALLBACK(+[](Application* self) { self->on_activate(); }), this);
    // The factories run before the GTK main loop starts, so neither the web context nor the window
    // exists yet. A plugin may keep the Application reference, but window() returns null at this
    // point.
    for (auto& factory : m_builder.m_plugins)
        m_router.register_plugin(factory(*this));
    if (m_builder.m_command) {
        m_router.set_command_hook([this](ipc::Call& call) { return m_builder.m_command(*this, call); });
    }
}

Application::~Application() {
    // The timer and the weak reference both carry a bare pointer to this object and would call
    // into it after its end.
    if (m_close_deadline)
        g_source_remove(m_close_deadline);
    if (m_automation_session)
        g_object_weak_unref(G_OBJECT(m_automation_session), on_automation_session_gone, this);
    // The window goes first, while the event list, file channel and web context that its callbacks
    // and view use are still there.
    m_main.reset();
}

// Follows one session at a time: the weak reference on the former session is dropped before the
// new one is taken. A weak reference does not keep the session alive, it only reports its end.
void Application::follow_automation_session(WebKitAutomationSession* session) {
    if (m_automation_session)
        g_object_weak_unref(G_OBJECT(m_automation_session), on_automation_session_gone, this);
    m_automation_session = session;
    g_object_weak_ref(G_OBJECT(session), on_automation_session_gone, this);
}

void Application::on_automation_session_gone(gpointer data, GObject*) {
    // The driver's session ended or its connection dropped: a program started
    // for a driver has nobody left to serve, and must not outlive its driver.
    auto* self = static_cast<Application*>(data);
    // The weak reference is used up once it has fired. Clearing the pointer keeps the destructor
    // from removing it again from an object that is going away.
    self->m_automation_session = nullptr;
    log::info("shell", "automation session ended; the program ends");
    self->exit(0);
}

int Application::run() {
    // GTK gets a fixed argument list with just a program name, so the real command line is not
    // parsed by GApplication.
    char* argv[] = {const_cast<char*>("tessivar"), nullptr};
    int status = g_application_run(G_APPLICATION(m_app.get()), 1, argv);
    // A non-zero code given to exit() wins; after exit(0) the status from GApplication is
    // returned.
    return m_exit_code ? m_exit_code : status;
}

void Application::on_startup() {
    // Dark whatever the system theme says.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    // GApplication emits startup once, before the first activate, so the context and network
    // session are ready when on_activate hands them to the window.
    setup_web_context();
}

void Application::setup_web_context() {
    m_web_context = GObjectPtr<WebKitWebContext>::adopt(webkit_web_context_new());
    auto* context = m_web_context.get();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Registered as secure, the schemes do not count as insecure content, and as CORS enabled they
    // can be requested across origins, which a page on the app scheme needs to reach the other
    // two.
    for (const char* scheme : {schemes::app_scheme, schemes::ipc_scheme, schemes::asset_scheme}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }

    webkit_web_context_register_uri_scheme(
        context, schemes::app_scheme,
        +[](WebKitURISchemeRequest* request, gpointer data) {
            // WebKit takes a plain C function here, so the lambda captures nothing and the
            // Application comes back through the user data pointer.
            auto* self = static_cast<Application*>(data);
            schemes::finish_guarded(request,
                                    [&] { schemes::handle_app_request(*self->m_context.assets, request); });
        },
        this, nullptr);

    // The registration below keeps the bare pointer from m_ipc.get(), so this object must not be
    // replaced while the context can still deliver requests.
    m_ipc =
        std::make_unique<schemes::IpcScheme>([this](ipc::Call call) { m_router.dispatch(std::move(call)); },
                                             [this](WebKitWebView* view) { return window_label_of(view); });
    webkit_web_context_register_uri_scheme(
        context, schemes::ipc_scheme,
        +[](WebKitURISchemeRequest* request, gpointer data) {
            auto* ipc = static_cast<schemes::IpcScheme*>(data);
            schemes::finish_guarded(request, [&] { ipc->handle(request); });
        },
        m_ipc.get(), nullptr);

    // Calls from the file channel enter the same router as those of the ipc scheme, and the
    // caller's window label is found in the same way, so both routes use the same access policy.
    m_file_channel =
        std::make_unique<FileChannel>([this](ipc::Call call) { m_router.dispatch(std::move(call)); },
                                      [this](WebKitWebView* view) { return window_label_of(view); });
    // The file channel's extension lies beside the executable; without it the
    // page has no channel and moves file contents over the ipc scheme instead.
    // Both are set before any web process exists: the sandbox's mounts are fixed
    // when the process is spawned, which is before the signal below is emitted.
    auto folder = platform::executable_path().parent_path() / file_channel::folder_name;
    webkit_web_context_set_web_process_extensions_directory(context, folder.c_str());
    // The web process is sandboxed; it sees only the folders it is given.
    webkit_web_context_add_path_to_sandbox(context, folder.c_str(), TRUE);
    g_signal_connect(context, "initialize-web-process-extensions",
                     G_CALLBACK(+[](WebKitWebContext* web_context, gpointer) {
                         // The string reaches the extension's initialisation function inside the
                         // web process, so the app's origin is defined on this side alone.
                         webkit_web_context_set_web_process_extensions_initialization_user_data(
                             web_context, g_variant_new_string(schemes::app_origin));
                     }),
                     nullptr);

    webkit_web_context_register_uri_scheme(
        context, schemes::asset_scheme,
        +[](WebKitURISchemeRequest* request, gpointer data) {
            auto* self = static_cast<Application*>(data);
            schemes::finish_guarded(
                request, [&] { schemes::handle_asset_request(self->m_folders.app_data, request); });
        },
        this, nullptr);

    // Browser storage lives under the application data folder.
    auto data_dir = (m_folders.app_data / "WebKit" / "data").string();
    auto cache_dir = (m_folders.app_data / "WebKit" / "cache").string();
    m_network_session = GObjectPtr<WebKitNetworkSession>::adopt(
        webkit_network_session_new(data_dir.c_str(), cache_dir.c_str()));

    if (m_options.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started",
                         G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
                             auto* self = static_cast<Application*>(data);
                             WebKitApplicationInfo* info = webkit_application_info_new();
                             webkit_application_info_set_name(info, self->m_context.product_name.c_str());
                             webkit_application_info_set_version(
                                 info, static_cast<guint64>(self->m_context.package_version.major),
                                 static_cast<guint64>(self->m_context.package_version.minor),
                                 static_cast<guint64>(self->m_context.package_version.patch));
                             webkit_automation_session_set_application_info(session, info);
                             // The session holds its own reference to the info, so the one from
                             // webkit_application_info_new is released here.
                             webkit_application_info_unref(info);
                             self->follow_automation_session(session);
                             g_signal_connect(
                                 session, "create-web-view",
                                 G_CALLBACK(+[](WebKitAutomationSession*, gpointer inner) -> WebKitWebView* {
                                     // A driver that asks for a web view is given the view of the
                                     // existing main window instead of a new one, or null while
                                     // there is no window.
                                     auto* app = static_cast<Application*>(inner);
                                     return app->m_main ? app->m_main->web_view() : nullptr;
                                 }),
                                 self);
                         }),
                         this);
    }
}

void Application::on_activate() {
    // A second activation (the desktop asking again) only raises the window.
    if (m_activated) {
        if (m_main)
            m_main->present();
        return;
    }
    // Set before the window is built, so that an activation arriving in the meantime takes the
    // branch above and does not start a second one.
    m_activated = true;

    // The initialisers are positional and must keep the member order of MainWindow::Options. The
    // context and the session are passed as bare pointers and stay owned by this object.
    MainWindow::Options options{
        m_web_context.get(),
        m_network_session.get(),
        m_options.automation,
        [this] { m_events.forget_all(); },
        [](const std::string& uri) {
            // Runs on a launcher worker so that starting another program does not hold up the main
            // loop. The address is captured by value because the reference may end before the work
            // runs.
            WorkerPool::of(Work::Launcher).post([uri] { platform::open_with_system(uri); });
        },
        [this](WebKitWebView* view, WebKitUserMessage* message) {
            return m_file_channel && m_file_channel->handle(view, message);
        },
        [this] { return hand_close_to_page(); },
    };
    // Installed before the window exists, so that it is realised with its icon.
    if (m_context.icon)
        install_window_icon(*m_context.icon, m_folders.app_data);
    m_main = std::make_unique<MainWindow>(m_app.get(), m_context.window, options);
    gtk_window_set_icon_name(m_main->gtk_window(), window_icon_name);
    // The runner checks m_main on every call, so an event emitted without a window is dropped.
    m_events.set_script_runner([this](const std::string& script) {
        if (m_main)
            m_main->run_script(script);
    });
    // Observed before the page is loaded, so that its first answer to a close request finds the
    // observer in place.
    m_events.observe(close_deferred_event, [this](const Json& label) { close_request_answered(label); });

    // The hook runs when the window exists but the page has not been loaded, so whatever it
    // prepares is ready before the page's first command. An error from it ends the process.
    if (m_builder.m_setup) {
        auto result = m_builder.m_setup(*this);
        if (result.is_error())
            fatal_stop("Failed to setup app: error encountered during setup hook: " +
                       result.error().message());
    }

    // With a window url of "index.html" this is the app origin followed by "/index.html". Start
    // page HTML given in the options is loaded with the same address.
    auto page = std::string(schemes::app_origin) + "/" + m_context.window.url;
    if (m_options.start_page_html.empty())
        m_main->load(page);
    else
        m_main->load_html(m_options.start_page_html, page);
    if (m_context.window.visible)
        m_main->present();
}

// Returns null for an unknown label and also for a window that is no longer alive. The pointer
// stays owned by the Application, so a caller should ask again instead of keeping it.
MainWindow* Application::window(std::string_view label) {
    if (m_main && m_main->alive() && m_main->label() == label)
        return m_main.get();
    return nullptr;
}

// Returns a reference, so an unknown or null view needs a string that outlives the call: the
// static empty one. Such a caller gets an empty label, not that of the main window.
const std::string& Application::window_label_of(WebKitWebView* view) const {
    static const std::string none;
    if (m_main && view && m_main->web_view() == view)
        return m_main->label();
    return none;
}

// Returns true when the page has been asked and the window should stay open for now. The first
// request starts the deadline; a second one during the wait emits the event again but does not
// extend it, so the time counts from the first.
bool Application::hand_close_to_page() {
    // No page listening (not loaded yet, or gone): nobody to save anything, close as asked.
    if (!m_main || !m_events.has_listeners(close_requested_event))
        return false;
    m_events.emit(close_requested_event, Json(m_main->label()));
    if (!m_close_deadline) {
        m_close_deadline = g_timeout_add_seconds(
            close_answer_seconds,
            +[](gpointer data) {
                auto* self = static_cast<Application*>(data);
                // Returning G_SOURCE_REMOVE destroys the source, so its id is forgotten first;
                // otherwise the destructor or a late answer would remove a source that no longer
                // exists.
                self->m_close_deadline = 0;
                log::warn("shell", "the page did not answer the request to close the window; closing it");
                if (self->m_main)
                    self->m_main->close_now();
                return G_SOURCE_REMOVE;
            },
            this);
    }
    return true;
}

// An answer only stops the forced close and leaves the window open, so closing it is then up to
// the page. The label comes from the page as arbitrary JSON: is_string must be tested before get,
// which throws on another type. An answer with no deadline running or for another label is
// ignored.
void Application::close_request_answered(const Json& label) {
    if (!m_close_deadline || !m_main || !label.is_string() || label.get<std::string>() != m_main->label())
        return;
    g_source_remove(std::exchange(m_close_deadline, 0));
}

// The name is copied and the payload moved into the task, so nothing refers to the caller's data
// when it runs. m_events itself is touched only inside the task, on the main thread.
void Application::emit(const std::string& event, Json payload) {
    post_to_main([this, event, payload = std::move(payload)] { m_events.emit(event, payload); });
}

void Application::menu_event(const std::string& id) {
    if (m_builder.m_menu)
        m_builder.m_menu(*this, id);
}

// The code is stored before the quit, since run() reads it once the main loop has ended. Quitting
// this way does not ask the page first, unlike a close request for the window.
void Application::exit(int code) {
    m_exit_code = code;
    g_application_quit(G_APPLICATION(m_app.get()));
}

} // namespace tessivar::shell
