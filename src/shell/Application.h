#pragma once

#include "config/ApplicationContext.h"
#include "core/Error.h"
#include "ipc/CommandRouter.h"
#include "platform/Folders.h"
#include "platform/gtk/GObjectPtr.h"
#include "schemes/IpcScheme.h"
#include "shell/EventHub.h"
#include "shell/FileChannel.h"
#include "shell/MainWindow.h"

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tessivar::shell {

struct RunOptions {
    // Lets WebKitWebDriver drive the window (end-to-end tests).
    bool automation{false};
    // Queued answers for the dialog plugin (end-to-end tests); set only together with automation.
    std::filesystem::path dialog_answers;
    // A page given as text, shown in place of the configured one (the start-up benchmark).
    std::string start_page_html;
};

class Application;

// Assembles the application: plugins in order, then the setup, menu and command hooks.
class Builder {
public:
    using PluginFactory = std::function<std::unique_ptr<ipc::Plugin>(Application&)>;
    using SetupHook = std::function<ErrorOr<void>(Application&)>;
    using MenuHook = std::function<void(Application&, const std::string&)>;
    using CommandHook = std::function<bool(Application&, ipc::Call&)>;

    Builder& plugin(PluginFactory factory);
    Builder& setup(SetupHook hook);
    Builder& on_menu_event(MenuHook hook);
    Builder& invoke_handler(CommandHook hook);

    // Builds the application and runs its event loop; the exit code, or why it
    // could not be built.
    ErrorOr<int> run(const config::ApplicationContext& context, const RunOptions& options);

private:
    friend class Application;
    std::vector<PluginFactory> m_plugins;
    SetupHook m_setup;
    MenuHook m_menu;
    CommandHook m_command;
};

// The running program: one GtkApplication, window "main", the schemes and the router.
class Application {
public:
    // The page is asked before window "main" closes, and answers at once that it
    // takes the close over (it then saves and closes, or keeps the window open);
    // a page that does not answer in time is closed anyway.
    static constexpr const char* close_requested_event = "window-close-requested";
    static constexpr const char* close_deferred_event = "window-close-deferred";
    static constexpr guint close_answer_seconds = 10;

    Application(const config::ApplicationContext& context, Builder& builder, const RunOptions& options);
    ~Application();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    Application(Application&&) = delete;
    Application& operator=(Application&&) = delete;

    int run();

    const config::ApplicationContext& context() const { return m_context; }
    const platform::Folders& folders() const { return m_folders; }
    const RunOptions& options() const { return m_options; }
    ipc::CommandRouter& router() { return m_router; }
    EventHub& events() { return m_events; }
    GtkApplication* gtk_application() const { return m_app.get(); }

    // Window "main", or null once it is gone.
    MainWindow* window(std::string_view label);
    const std::string& window_label_of(WebKitWebView* view) const;

    // Emits an event to every listening page; safe from any thread.
    void emit(const std::string& event, Json payload);
    // Forwards a chosen menu item to the menu hook.
    void menu_event(const std::string& id);

    // Ends the event loop with an exit code.
    void exit(int code);
    // Ends the process at once after one line on standard error (exit code 101).
    [[noreturn]] static void fatal_stop(const std::string& message);
    // Called with the message before a fatal stop ends the process (crash reporting).
    static void set_fatal_reporter(std::function<void(const std::string&)> reporter);

private:
    void on_startup();
    void on_activate();
    void setup_web_context();
    // Hands a close of window "main" to its page, when the page listens for it.
    bool hand_close_to_page();
    void close_request_answered(const Json& label);
    // Ends the program when the driving session goes (started with --automation).
    void follow_automation_session(WebKitAutomationSession* session);
    static void on_automation_session_gone(gpointer data, GObject* session);

    const config::ApplicationContext& m_context;
    Builder& m_builder;
    RunOptions m_options;
    platform::Folders m_folders;
    GObjectPtr<GtkApplication> m_app;
    GObjectPtr<WebKitWebContext> m_web_context;
    GObjectPtr<WebKitNetworkSession> m_network_session;
    ipc::CommandRouter m_router;
    std::unique_ptr<schemes::IpcScheme> m_ipc;
    std::unique_ptr<FileChannel> m_file_channel;
    EventHub m_events;
    std::unique_ptr<MainWindow> m_main;
    WebKitAutomationSession* m_automation_session{nullptr}; // weakly held
    guint m_close_deadline{0};                              // the page's time to take a close request over
    int m_exit_code{0};
    bool m_activated{false};
};

} // namespace tessivar::shell
