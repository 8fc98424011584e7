/*
 * Registers the page's window commands, which run on the main thread because GTK may only be used
 * there. The constructor's `command` helper looks up the addressed window, makes sure its presses
 * are tracked and resolves the call with whatever JSON the body returns; `action` and `query`
 * adapt plain window functions to it. Dragging depends on state kept between calls: an event
 * controller stores the latest primary press in a record attached to the window, and
 * start_dragging reads it later. Tracking begins with the first command that reaches a window, so
 * earlier presses are not recorded.
 */
#include "plugins/window/WindowPlugin.h"

#include "shell/Application.h"

#include <gtk/gtk.h>

#include <stdexcept>

namespace tessivar::plugins {

// The last primary-button press in a window, so that a drag asked for by the
// page starts from the press that began it.
struct PressRecord {
    // Stays null until a primary press has been seen, which start_dragging takes as the sign to
    // ask the seat for its pointer.
    GdkDevice* device{nullptr};
    guint32 time{GDK_CURRENT_TIME};
};

static constexpr const char* press_record_key = "tessivar-press-record";

// Safe to call for every command: the record attached to the window doubles as the mark that its
// controller is already installed.
static void ensure_press_tracking(GtkWindow* window) {
    if (g_object_get_data(G_OBJECT(window), press_record_key))
        return;
    auto* record = new PressRecord;
    // The window owns the record and deletes it with its other data, so the handler below can use
    // the plain pointer.
    g_object_set_data_full(
        G_OBJECT(window), press_record_key, record,
        +[](gpointer data) { delete static_cast<PressRecord*>(data); });
    GtkEventController* controller = gtk_event_controller_legacy_new();
    // The capture phase runs from the window down to its children, so the press is seen before the
    // web view can consume it.
    gtk_event_controller_set_propagation_phase(controller, GTK_PHASE_CAPTURE);
    g_signal_connect(controller, "event",
                     G_CALLBACK(+[](GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
                         if (gdk_event_get_event_type(event) == GDK_BUTTON_PRESS &&
                             gdk_button_event_get_button(event) == GDK_BUTTON_PRIMARY) {
                             auto* pressed = static_cast<PressRecord*>(data);
                             pressed->device = gdk_event_get_device(event);
                             pressed->time = gdk_event_get_time(event);
                         }
                         // Lets the event travel on, so the page still receives the click.
                         return FALSE;
                     }),
                     record);
    gtk_widget_add_controller(GTK_WIDGET(window), controller);
}

// Null while the window has no surface yet, that is before it is realized; callers must check.
static GdkToplevel* toplevel_of(GtkWindow* window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    return surface && GDK_IS_TOPLEVEL(surface) ? GDK_TOPLEVEL(surface) : nullptr;
}

static bool is_minimized(GtkWindow* window) {
    GdkToplevel* toplevel = toplevel_of(window);
    // The state is a set of flags, so the minimized bit is masked out; a window without a surface
    // counts as not minimized.
    return toplevel && (gdk_toplevel_get_state(toplevel) & GDK_TOPLEVEL_STATE_MINIMIZED);
}

// A window that cannot be resized is not maximized, but one that is already maximized can be
// restored whether resizable or not.
static void toggle_maximize(GtkWindow* window) {
    if (gtk_window_is_maximized(window))
        gtk_window_unmaximize(window);
    else if (gtk_window_get_resizable(window))
        gtk_window_maximize(window);
}

// Hands the move over to the window system, using the recorded press for device and time and the
// pointer's present position as the starting point. Each missing piece ends the attempt silently,
// and the command still answers null.
static void start_dragging(GtkWindow* window) {
    GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
    GdkToplevel* toplevel = toplevel_of(window);
    if (!toplevel)
        return;
    auto* record = static_cast<PressRecord*>(g_object_get_data(G_OBJECT(window), press_record_key));
    GdkDevice* device = record ? record->device : nullptr;
    // Without a recorded press the default seat's pointer is used, and the move then carries
    // GDK_CURRENT_TIME.
    if (!device) {
        GdkSeat* seat = gdk_display_get_default_seat(gdk_surface_get_display(surface));
        device = seat ? gdk_seat_get_pointer(seat) : nullptr;
    }
    double x = 0, y = 0;
    GdkModifierType mask{};
    // Fills in the position relative to the surface and the buttons now held; it fails when the
    // pointer is not over this surface.
    if (!device || !gdk_surface_get_device_position(surface, device, &x, &y, &mask))
        return;
    // The page asks after the press; once the button is up there is nothing to drag.
    if (!(mask & GDK_BUTTON1_MASK))
        return;
    gdk_toplevel_begin_move(toplevel, device, GDK_BUTTON_PRIMARY, x, y,
                            record ? record->time : GDK_CURRENT_TIME);
}

// Accepts only a JSON boolean: a missing value, 1 or "true" throws, and as callers read the
// argument before changing the window, it then stays as it was.
static bool bool_argument(const ipc::Call& call, const char* command) {
    auto it = call.args.find("value");
    if (it == call.args.end() || !it->is_boolean())
        throw std::invalid_argument(std::string("window.") + command +
                                    ": invalid argument `value`: expected a boolean");
    return it->get<bool>();
}

// GTK measures in logical pixels, so a widget of 800 by 600 at scale factor 2 is reported as 1600
// by 1200.
static Json physical_size(GtkWidget* widget) {
    int scale = gtk_widget_get_scale_factor(widget);
    return Json{{"width", gtk_widget_get_width(widget) * scale},
                {"height", gtk_widget_get_height(widget) * scale}};
}

WindowPlugin::WindowPlugin(shell::Application& application) : Plugin("window") {
    // Runs a body with the addressed window, on the main thread.
    auto command = [this, &application](const char* name, auto body) {
        add_command(name, ipc::RunOn::MainThread, [&application, name, body](ipc::Call& call) {
            std::string label = call.window_label;
            // A label that is not a string is ignored, and the calling window is used.
            if (auto it = call.args.find("label"); it != call.args.end() && it->is_string())
                label = it->get<std::string>();
            shell::MainWindow* window = application.window(label);
            if (!window || !window->gtk_window())
                throw std::runtime_error(std::string("window.") + name + ": no window " + label);
            ensure_press_tracking(window->gtk_window());
            // The body runs before the call is resolved, so a body that throws leaves it
            // unresolved here.
            call.responder.resolve(body(*window, call));
        });
    };
    auto action = [command](const char* name, void (*body)(GtkWindow*)) {
        command(name, [body](shell::MainWindow& window, const ipc::Call&) {
            body(window.gtk_window());
            return Json(nullptr);
        });
    };
    // The body must return bool rather than GTK's gboolean, which is an int and would reach the
    // page as a number; hence the small lambdas around GTK's getters below.
    auto query = [command](const char* name, bool (*body)(GtkWindow*)) {
        command(name, [body](shell::MainWindow& window, const ipc::Call&) {
            return Json(body(window.gtk_window()));
        });
    };

    action("minimize", gtk_window_minimize);
    action("unminimize", gtk_window_unminimize);
    action("maximize", gtk_window_maximize);
    action("unmaximize", gtk_window_unmaximize);
    action("toggle_maximize", toggle_maximize);
    action("internal_toggle_maximize", toggle_maximize);
    // Only makes a hidden window visible: a minimised one stays in the taskbar.
    action("show", [](GtkWindow* window) { gtk_widget_set_visible(GTK_WIDGET(window), TRUE); });
    action("hide", [](GtkWindow* window) { gtk_widget_set_visible(GTK_WIDGET(window), FALSE); });
    // Presenting also makes a hidden window visible.
    action("set_focus", gtk_window_present);
    // The page's own close: it has saved already, so it is not asked again.
    command("close", [](shell::MainWindow& window, const ipc::Call&) {
        window.close_now();
        return Json(nullptr);
    });
    action("start_dragging", start_dragging);
    command("set_fullscreen", [](shell::MainWindow& window, const ipc::Call& call) {
        if (bool_argument(call, "set_fullscreen"))
            gtk_window_fullscreen(window.gtk_window());
        else
            gtk_window_unfullscreen(window.gtk_window());
        return Json(nullptr);
    });
    command("set_decorations", [](shell::MainWindow& window, const ipc::Call& call) {
        gtk_window_set_decorated(window.gtk_window(), bool_argument(call, "set_decorations"));
        return Json(nullptr);
    });

    query("is_maximized", [](GtkWindow* window) -> bool { return gtk_window_is_maximized(window); });
    query("is_minimized", is_minimized);
    query("is_fullscreen", [](GtkWindow* window) -> bool { return gtk_window_is_fullscreen(window); });
    query("is_focused", [](GtkWindow* window) -> bool { return gtk_window_is_active(window); });
    query("is_visible", [](GtkWindow* window) -> bool { return gtk_widget_get_visible(GTK_WIDGET(window)); });
    query("is_decorated", [](GtkWindow* window) -> bool { return gtk_window_get_decorated(window); });
    query("is_resizable", [](GtkWindow* window) -> bool { return gtk_window_get_resizable(window); });
    query("is_closable", [](GtkWindow* window) -> bool { return gtk_window_get_deletable(window); });
    query("is_enabled",
          [](GtkWindow* window) -> bool { return gtk_widget_is_sensitive(GTK_WIDGET(window)); });
    // GTK 4 offers no way to keep a window above others, so the answer is constant.
    query("is_always_on_top", [](GtkWindow*) { return false; });

    const auto& config = application.context().window;
    // Answered from the configuration, not from the window; the flag is copied into the handler
    // when the plugin is built.
    command("is_maximizable", [maximizable = config.maximizable](shell::MainWindow&, const ipc::Call&) {
        return Json(maximizable);
    });
    command("is_minimizable", [minimizable = config.minimizable](shell::MainWindow&, const ipc::Call&) {
        return Json(minimizable);
    });
    command("title", [](shell::MainWindow& window, const ipc::Call&) {
        // GTK returns null for a window without a title, which becomes an empty string.
        const char* title = gtk_window_get_title(window.gtk_window());
        return Json(title ? title : "");
    });
    // The window keeps the dark appearance whatever the system's setting.
    command("theme", [](shell::MainWindow&, const ipc::Call&) { return Json("dark"); });
    command("scale_factor", [](shell::MainWindow& window, const ipc::Call&) {
        return Json(gtk_widget_get_scale_factor(GTK_WIDGET(window.gtk_window())));
    });
    // Measures the web view, leaving out any title bar, and falls back to the whole window when
    // there is no web view.
    command("inner_size", [](shell::MainWindow& window, const ipc::Call&) {
        return physical_size(window.web_view() ? GTK_WIDGET(window.web_view())
                                               : GTK_WIDGET(window.gtk_window()));
    });
    command("outer_size", [](shell::MainWindow& window, const ipc::Call&) {
        return physical_size(GTK_WIDGET(window.gtk_window()));
    });
    command("get_all_windows",
            [](shell::MainWindow& window, const ipc::Call&) { return Json::array({window.label()}); });
}

} // namespace tessivar::plugins
