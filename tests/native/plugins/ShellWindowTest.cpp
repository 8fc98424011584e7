// The menu hook, the window plugin and the clipboard in the running program.
// Needs a display: CTest runs each case in its own process under scripts/with-display.sh,
// since one process holds one application.
#include "PrivateHomeSupport.h"
#include "ShellPluginCallSupport.h"
#include "app/AppBuilder.h"
#include "core/MainLoop.h"
#include "plugins/process/ProcessPlugin.h"
#include "shell/Application.h"
#include "shell/WindowIcon.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <vector>

using namespace tessivar;
using namespace tessivar::testing;

namespace {

// Runs the program's own builder; `body` runs once window "main" has loaded its
// page and must end the run with Application::exit.
int run_program(std::function<void(shell::Application&)> body) {
    auto context = config::build_application_context();
    shell::Builder builder = app::get_app_builder(shell::Builder{});
    // Lives on the stack of run_program, which stays in place while builder.run is running, so the
    // setup callback and the timer may both point at it. A source of 0 means that no timer is
    // pending.
    struct Watchdog {
        shell::Application* application{nullptr};
        guint source{0};
    } watchdog;
    builder.setup([body, &watchdog](shell::Application& application) -> ErrorOr<void> {
        // On failure TRY returns the error from the callback, so window "main" is looked up only
        // after the program's own setup has succeeded.
        TRY(app::setup_application(application));
        auto* view = application.window("main")->web_view();
        // The function is owned by the signal connection, whose destroy callback deletes it when
        // the handler goes away. It holds its own copy of body but only a reference to the
        // application.
        auto* heap = new std::function<void()>([&application, body] { body(application); });
        g_signal_connect_data(
            view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                // WebKit emits load-changed at several stages of one load; only the last one means
                // that the page is there.
                if (event != WEBKIT_LOAD_FINISHED)
                    return;
                // The exchange leaves an empty function behind, so a later load that finishes does
                // not start body a second time. Posting the function instead of calling it here
                // keeps body, which may pump the loop or close the window, out of the signal
                // handler.
                auto* run = static_cast<std::function<void()>*>(data);
                if (*run)
                    post_to_main(std::exchange(*run, nullptr));
            }),
            heap, +[](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
            GConnectFlags{});
        // A page that never loads must not hang the test; a busy machine may take minutes to load one.
        watchdog.application = &application;
        // Ends the run with code 3 after ten minutes, which none of the tests expects, so a page
        // that never loads shows up as a failed comparison of the exit code.
        watchdog.source = g_timeout_add_seconds(
            600,
            +[](gpointer data) {
                auto* self = static_cast<Watchdog*>(data);
                // Returning G_SOURCE_REMOVE destroys the timer. Clearing the id first keeps the
                // cleanup after the run from removing a source that no longer exists.
                self->source = 0;
                self->application->exit(3);
                return G_SOURCE_REMOVE;
            },
            &watchdog);
        return {};
    });
    auto result = builder.run(context, shell::RunOptions{});
    // A timer that has not fired still points at watchdog and must go before this function
    // returns.
    if (watchdog.source)
        g_source_remove(watchdog.source);
    if (result.is_error()) {
        ADD_FAILURE() << result.error().message();
        return -1;
    }
    return result.value();
}

// The test bodies run inside the main loop, so waiting has to iterate the context from there. The
// iterations do not block: with no event pending, a blocking one could sleep past the deadline.
void pump_for(std::chrono::milliseconds span) {
    auto deadline = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, FALSE);
}

} // namespace

TEST(ShellWindow, MenuChoicesBecomeWindowActionsOrOneEvent) {
    std::vector<std::string> scripts;
    bool menubar_shown = true;
    bool action_exists = false;
    int code = run_program([&](shell::Application& application) {
        // Takes the place of the page's script runner, so each delivery lands in scripts instead
        // of the web view. The listener id 41 comes back in the expected scripts below.
        application.events().set_script_runner([&](const std::string& script) { scripts.push_back(script); });
        application.events().listen("menu-action", 41);
        auto* window = GTK_APPLICATION_WINDOW(application.window("main")->gtk_window());
        menubar_shown = gtk_application_window_get_show_menubar(window);
        auto* actions = G_ACTION_GROUP(application.gtk_application());
        action_exists = g_action_group_has_action(actions, "menu");

        // Of the six ids only quit and save_file reach the listener as events. The other four,
        // among them one that names no menu item, must leave scripts untouched. The floating
        // variant made for each call is consumed by the activation.
        for (const char* id : {"hide", "show", "quit", "save_file", "not_a_menu_item", "home"})
            g_action_group_activate_action(actions, "menu", g_variant_new_string(id));
        g_action_group_activate_action(actions, "edit-copy", nullptr);
        g_action_group_activate_action(actions, "edit-select-all", nullptr);
        // Gives deliveries that wait in the main loop time to arrive, including any that should
        // not have been sent, before the run is ended.
        pump_for(std::chrono::milliseconds(300));
        application.exit(0);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(action_exists);
    EXPECT_FALSE(menubar_shown);
    ASSERT_EQ(scripts.size(), 2u);
    // The third argument counts the deliveries from 1. That save_file follows as number 2 also
    // shows that choosing quit hands the decision to the page and does not end the program by
    // itself.
    EXPECT_EQ(scripts[0], shell::EventHub::delivery_script(41, "menu-action", 1, Json("quit")));
    EXPECT_EQ(scripts[1], shell::EventHub::delivery_script(41, "menu-action", 2, Json("save_file")));
}

TEST(ShellWindow, WindowPluginAnswersForWindowMain) {
    // The answers are copied out of the body and compared after the run, when the application has
    // already ended.
    Json title, theme, inner, visible_after_hide, visible_after_show, windows;
    std::string other_window;
    int code = run_program([&](shell::Application& application) {
        auto& router = application.router();
        title = value_of(call_through(router, "plugin:window|title"));
        theme = value_of(call_through(router, "plugin:window|theme", {{"label", "main"}}));
        inner = value_of(call_through(router, "plugin:window|inner_size"));
        windows = value_of(call_through(router, "plugin:window|get_all_windows"));
        // A call without a label is answered for the calling window, as the title above shows; a
        // label that matches no window is rejected with its name in the message.
        other_window = rejection_of(call_through(router, "plugin:window|title", {{"label", "other"}}));
        call_through(router, "plugin:window|hide");
        visible_after_hide = value_of(call_through(router, "plugin:window|is_visible"));
        call_through(router, "plugin:window|show");
        visible_after_show = value_of(call_through(router, "plugin:window|is_visible"));
        // With the button up a drag request does nothing and still answers.
        EXPECT_TRUE(value_of(call_through(router, "plugin:window|start_dragging")).is_null());
        application.exit(0);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(title, "Tessivar By Orlenmoor");
    EXPECT_EQ(theme, "dark");
    ASSERT_TRUE(inner.is_object()) << inner.dump();
    // The size is only checked from below, since the window may be given more room than the 1280
    // by 800 it needs.
    EXPECT_GE(inner["width"].get<int>(), 1280);
    EXPECT_GE(inner["height"].get<int>(), 800);
    EXPECT_EQ(windows, Json::array({"main"}));
    EXPECT_EQ(other_window, "window.title: no window other");
    EXPECT_EQ(visible_after_hide, false);
    EXPECT_EQ(visible_after_show, true);
}

TEST(ShellWindow, ClipboardTextRoundTrip) {
    Json written, read;
    int code = run_program([&](shell::Application& application) {
        auto& router = application.router();
        // The text holds UTF-8 sequences of two, three and four bytes, so a clipboard path that
        // narrows or cuts characters would change it.
        written = value_of(
            call_through(router, "plugin:clipboard-manager|write_text", {{"text", "héllo ✓ 🧱"}}));
        read = value_of(call_through(router, "plugin:clipboard-manager|read_text"));
        application.exit(0);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(written.is_null()) << written.dump();
    EXPECT_EQ(read, "héllo ✓ 🧱");
}

TEST(ShellWindow, ProcessExitEndsTheLoopWithItsCode) {
    // The body does not call Application::exit, so the code 7 can only come from the plugin. If
    // the plugin did nothing, the watchdog would end the run with 3.
    int code = run_program([](shell::Application& application) {
        call_through(application.router(), "plugin:process|exit", {{"code", 7}});
    });
    EXPECT_EQ(code, 7);
    EXPECT_FALSE(plugins::ProcessPlugin::restart_requested());
}

TEST(ShellWindow, ProcessRestartEndsTheLoopAndAsksForANewRun) {
    int code = run_program([](shell::Application& application) {
        call_through(application.router(), "plugin:process|restart");
    });
    // A restart ends the loop with 0 like a normal exit; only the flag tells the two apart.
    EXPECT_EQ(code, 0);
    // main() then runs the program again; the test only checks that it was asked to.
    EXPECT_TRUE(plugins::ProcessPlugin::restart_requested());
}

TEST(ShellWindow, WindowMainShowsTheCompiledInIcon) {
    std::string icon_name;
    bool in_theme = false;
    std::filesystem::path app_data;
    int code = run_program([&](shell::Application& application) {
        auto* window = application.window("main")->gtk_window();
        // GTK returns null when no icon name is set; icon_name then stays empty and the comparison
        // below fails cleanly.
        if (const char* name = gtk_window_get_icon_name(window))
            icon_name = name;
        GtkIconTheme* theme = gtk_icon_theme_get_for_display(gtk_widget_get_display(GTK_WIDGET(window)));
        in_theme = gtk_icon_theme_has_icon(theme, shell::window_icon_name);
        // Copied because the installed file is read after the run, when the application can no
        // longer be asked.
        app_data = application.folders().app_data;
        application.exit(0);
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(icon_name, shell::window_icon_name);
    EXPECT_TRUE(in_theme);

    // The installed picture is the compiled-in one, pixel for pixel.
    auto file = shell::window_icon_theme_dir(app_data) / "hicolor/32x32/apps" /
                (std::string(shell::window_icon_name) + ".png");
    g_autoptr(GError) error = nullptr;
    g_autoptr(GdkTexture) texture = gdk_texture_new_from_filename(file.c_str(), &error);
    ASSERT_NE(texture, nullptr) << (error ? error->message : "");
    ASSERT_EQ(gdk_texture_get_width(texture), 32);
    ASSERT_EQ(gdk_texture_get_height(texture), 32);
    // Downloaded as premultiplied B8G8R8A8 words in native order; the icon is opaque.
    std::vector<std::uint8_t> pixels(32 * 32 * 4);
    // The stride is 128 bytes, 32 pixels of 4 bytes, so the rows fill the 4096 bytes without
    // padding.
    gdk_texture_download(texture, pixels.data(), 32 * 4);
    const auto& icon = *config::build_application_context().icon;
    // Red and blue trade places between the two layouts: for the first pixel, byte 0 of the
    // download is compared with byte 2 of the icon. ASSERT stops at the first wrong pixel instead
    // of reporting up to 1024 of them.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(pixels[i + 0], icon[i + 2]) << "pixel " << i / 4;
        ASSERT_EQ(pixels[i + 1], icon[i + 1]) << "pixel " << i / 4;
        ASSERT_EQ(pixels[i + 2], icon[i + 0]) << "pixel " << i / 4;
        ASSERT_EQ(pixels[i + 3], icon[i + 3]) << "pixel " << i / 4;
    }
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Never the real home folder.
    std::string root = tessivar::testing::make_private_home("tessivar-window-");
    // Without the private home no test may run, so the program fails here instead of falling back
    // to the user's own folders.
    if (root.empty())
        return 1;
    int status = RUN_ALL_TESTS();
    // Cleaning up with an error code does not throw, and a folder that cannot be removed leaves
    // the test status as it was.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return status;
}

// Closes window "main" the way the window manager does, and pumps until it is gone or `limit` passes.
static bool closes_within(shell::Application& application, std::chrono::seconds limit) {
    // Only pumps and looks: the caller has to request the close beforehand. The window is looked
    // up once more at the end, so a close in the very last iteration still counts.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (application.window("main") && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    return application.window("main") == nullptr;
}

TEST(ShellWindow, CloseRequestIsHandedToThePageThatAnswers) {
    std::vector<std::string> scripts;
    bool open_after_request = false, open_past_deadline = false, closed_by_page = false;
    int code = run_program([&](shell::Application& application) {
        application.events().set_script_runner([&](const std::string& script) { scripts.push_back(script); });
        application.events().listen(shell::Application::close_requested_event, 7);
        // Asks as the window's close button would. With a listener for the request, the window has
        // to stay open for now while the event goes to the page.
        gtk_window_close(application.window("main")->gtk_window());
        pump_for(std::chrono::milliseconds(300));
        open_after_request = application.window("main") != nullptr;
        // The page takes the close over: the deadline no longer closes the window.
        call_through(application.router(), "plugin:event|emit",
                     {{"event", shell::Application::close_deferred_event}, {"payload", "main"}});
        // Waits two seconds longer than the page has to answer, so a deadline still in force would
        // have closed the window by then.
        pump_for(std::chrono::seconds(shell::Application::close_answer_seconds + 2));
        open_past_deadline = application.window("main") != nullptr;
        // Its own close, once saved, is not asked again; the program ends with the window.
        call_through(application.router(), "plugin:window|close");
        // The body does not call Application::exit: the loop has to end on its own, with code 0,
        // once the last window is gone.
        closed_by_page = closes_within(application, std::chrono::seconds(30));
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(open_after_request);
    EXPECT_TRUE(open_past_deadline);
    EXPECT_TRUE(closed_by_page);
    ASSERT_FALSE(scripts.empty());
    // Only the first delivery is compared, since the request must come before anything else the
    // listener might receive.
    EXPECT_EQ(scripts[0], shell::EventHub::delivery_script(7, shell::Application::close_requested_event, 1,
                                                           Json("main")));
}

TEST(ShellWindow, CloseRequestThePageNeverAnswersClosesAtTheDeadline) {
    bool open_after_request = false, closed = false;
    int code = run_program([&](shell::Application& application) {
        // The page's deliveries go nowhere: a page that is stuck or gone.
        application.events().set_script_runner([](const std::string&) {});
        // The listener is registered as in the test above, so the only difference is that nobody
        // answers.
        application.events().listen(shell::Application::close_requested_event, 7);
        gtk_window_close(application.window("main")->gtk_window());
        pump_for(std::chrono::milliseconds(300));
        open_after_request = application.window("main") != nullptr;
        // Six times the deadline leaves a busy machine room; the test checks that the window
        // closes, not how punctually.
        closed =
            closes_within(application, std::chrono::seconds(shell::Application::close_answer_seconds * 6));
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(open_after_request);
    EXPECT_TRUE(closed);
}
