#pragma once

#include "config/ApplicationContext.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <string>

namespace tessivar::shell {

// Window "main": a GTK window holding the web view that shows the app's pages.
class MainWindow {
public:
    struct Options {
        WebKitWebContext* web_context;
        WebKitNetworkSession* network_session;
        bool controlled_by_automation;
        std::function<void()> on_page_reset; // the page is about to be replaced
        std::function<void(const std::string&)> open_external;
        // A message from the view's web-process extension; true when it was handled.
        std::function<bool(WebKitWebView*, WebKitUserMessage*)> user_message;
        // Asked before the window closes (the window manager's close, a shortcut, gtk_window_close);
        // true keeps the window open, its closing then left to whoever took it over.
        std::function<bool()> close_requested;
    };

    MainWindow(GtkApplication* application, const config::WindowConfig& config, const Options& options);
    ~MainWindow();

    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    MainWindow(MainWindow&&) = delete;
    MainWindow& operator=(MainWindow&&) = delete;

    const std::string& label() const { return m_label; }
    GtkWindow* gtk_window() const { return m_window; }
    WebKitWebView* web_view() const { return m_web_view; }
    bool alive() const { return m_window != nullptr; }

    void load(const std::string& uri);
    // Shows a page given as text, as if it had been loaded from base_uri.
    void load_html(const std::string& html, const std::string& base_uri);
    void run_script(const std::string& script);
    void present();
    // Closes the window without asking `close_requested`.
    void close_now();

    // The Linux form of the overlay title bar: client-side decorations with no visible bar.
    void use_overlay_title_bar();

    // Calls `drawn` once, right after the window's first frame has been drawn.
    void when_first_drawn(std::function<void()> drawn);

private:
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                     gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
    static gboolean on_user_message(WebKitWebView*, WebKitUserMessage*, gpointer);
    static void on_close(WebKitWebView*, gpointer);
    static gboolean on_close_request(GtkWindow*, gpointer);
    static void on_map(GtkWidget*, gpointer);
    static void on_after_paint(GdkFrameClock*, gpointer);

    std::string m_label;
    GtkWindow* m_window{nullptr};
    WebKitWebView* m_web_view{nullptr};
    Options m_options;
    std::function<void()> m_first_drawn;
    bool m_app_committed{false}; // a page of the app has been shown
    bool m_closing{false};       // close_now: the next close request is let through
};

} // namespace tessivar::shell
