#include "shell/MainWindow.h"

#include "schemes/AppScheme.h"
#include "shell/BridgeScript.h"

#include <utility>

namespace tessivar::shell {

// The MainWindow behind a GTK window, for signal handlers that must not outlive it.
static constexpr const char* main_window_key = "tessivar-main-window";

// about:blank is no page of the app: a script sending the window there would blank it.
static bool is_app_uri(const char* uri) {
    return uri &&
           (g_str_has_prefix(uri, "tessivar://localhost/") || g_strcmp0(uri, "tessivar://localhost") == 0);
}

static bool is_allowed_external(const char* uri) {
    return uri && (g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://") ||
                   g_str_has_prefix(uri, "mailto:") || g_str_has_prefix(uri, "tel:"));
}

MainWindow::MainWindow(GtkApplication* application, const config::WindowConfig& config,
                       const Options& options)
    : m_label(config.label), m_options(options) {
    g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
    const char* allow[] = {"tessivar://localhost/*", nullptr};
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, script);

    m_web_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", options.web_context,
                                              "network-session", options.network_session,
                                              "user-content-manager", content, "is-controlled-by-automation",
                                              options.controlled_by_automation, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(m_web_view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    // The window's background shows until the first paint; keep it dark.
    GdkRGBA dark{0.07f, 0.07f, 0.07f, 1.0f};
    webkit_web_view_set_background_color(m_web_view, &dark);

    g_signal_connect(m_web_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(m_web_view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(m_web_view, "user-message-received", G_CALLBACK(on_user_message), this);
    // A driver closing the window (WebDriver's close, or its session's end) asks
    // the view; the window goes with it, and with the last window the program.
    // Without a driver the view's close request is not taken.
    if (options.controlled_by_automation)
        g_signal_connect(m_web_view, "close", G_CALLBACK(on_close), this);

    m_window = GTK_WINDOW(gtk_application_window_new(application));
    gtk_window_set_title(m_window, config.title.c_str());
    gtk_window_set_default_size(m_window, config.width, config.height);
    gtk_window_set_resizable(m_window, config.resizable);
    gtk_window_set_deletable(m_window, config.closable);
    gtk_window_set_decorated(m_window, config.decorations);
    // GTK 4 has no window minimum; the child's size request is the window's floor.
    gtk_widget_set_size_request(GTK_WIDGET(m_web_view), config.min_width, config.min_height);
    gtk_window_set_child(m_window, GTK_WIDGET(m_web_view));
    g_signal_connect(m_window, "close-request", G_CALLBACK(on_close_request), this);
    g_object_add_weak_pointer(G_OBJECT(m_window), reinterpret_cast<gpointer*>(&m_window));
    g_object_add_weak_pointer(G_OBJECT(m_web_view), reinterpret_cast<gpointer*>(&m_web_view));
    if (config.fullscreen)
        gtk_window_fullscreen(m_window);
    if (config.maximized)
        gtk_window_maximize(m_window);
}

MainWindow::~MainWindow() {
    if (m_web_view)
        g_object_remove_weak_pointer(G_OBJECT(m_web_view), reinterpret_cast<gpointer*>(&m_web_view));
    if (m_window) {
        g_signal_handlers_disconnect_by_data(m_window, this);
        g_object_set_data(G_OBJECT(m_window), main_window_key, nullptr);
        g_object_remove_weak_pointer(G_OBJECT(m_window), reinterpret_cast<gpointer*>(&m_window));
    }
}

void MainWindow::load(const std::string& uri) {
    if (m_web_view)
        webkit_web_view_load_uri(m_web_view, uri.c_str());
}

void MainWindow::load_html(const std::string& html, const std::string& base_uri) {
    if (m_web_view)
        webkit_web_view_load_html(m_web_view, html.c_str(), base_uri.c_str());
}

void MainWindow::run_script(const std::string& script) {
    if (m_web_view)
        webkit_web_view_evaluate_javascript(m_web_view, script.c_str(), static_cast<gssize>(script.size()),
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
}

void MainWindow::present() {
    if (m_window)
        gtk_window_present(m_window);
}

void MainWindow::close_now() {
    if (!m_window)
        return;
    m_closing = true;
    gtk_window_close(m_window);
}

gboolean MainWindow::on_close_request(GtkWindow*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (std::exchange(self->m_closing, false) || !self->m_options.close_requested)
        return FALSE;
    return self->m_options.close_requested() ? TRUE : FALSE;
}

void MainWindow::use_overlay_title_bar() {
    if (!m_window)
        return;
    GtkWidget* empty = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_widget_set_visible(empty, FALSE);
    gtk_window_set_titlebar(m_window, empty);
}

void MainWindow::when_first_drawn(std::function<void()> drawn) {
    if (!m_window)
        return;
    m_first_drawn = std::move(drawn);
    g_object_set_data(G_OBJECT(m_window), main_window_key, this);
    // The frame clock exists once the window is mapped; its first paint is the window's first frame.
    g_signal_connect(m_window, "map", G_CALLBACK(on_map), nullptr);
}

void MainWindow::on_map(GtkWidget* widget, gpointer) {
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_map), nullptr);
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(widget))
        g_signal_connect_object(clock, "after-paint", G_CALLBACK(on_after_paint), widget, G_CONNECT_DEFAULT);
}

void MainWindow::on_after_paint(GdkFrameClock* clock, gpointer widget) {
    g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(on_after_paint), widget);
    auto* self = static_cast<MainWindow*>(g_object_get_data(G_OBJECT(widget), main_window_key));
    if (self && self->m_first_drawn)
        std::exchange(self->m_first_drawn, nullptr)();
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // The empty page only before the app's first page is in: a view starts
    // there (an automation session asks for it), but once the app shows, a
    // script sending the window there would blank it.
    bool blank = g_strcmp0(uri, "about:blank") == 0 && !self->m_app_committed;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && (is_app_uri(uri) || blank)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Leaving the app's origin is refused; allowed outside links go to the system.
    if (is_allowed_external(uri) && webkit_navigation_action_is_user_gesture(action) &&
        self->m_options.open_external)
        self->m_options.open_external(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void MainWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (event == WEBKIT_LOAD_COMMITTED && is_app_uri(webkit_web_view_get_uri(self->m_web_view)))
        self->m_app_committed = true;
    if (event == WEBKIT_LOAD_STARTED && self->m_options.on_page_reset)
        self->m_options.on_page_reset();
}

void MainWindow::on_close(WebKitWebView*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (self->m_window)
        gtk_window_destroy(self->m_window);
}

gboolean MainWindow::on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    return self->m_options.user_message && self->m_options.user_message(view, message);
}

} // namespace tessivar::shell
