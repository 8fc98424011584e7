/*
 * Turns constant tables of menu entries into a GMenu and the GActions behind it. Program items
 * share one action and are told apart by their string target, while each editing command has an
 * action whose name is derived from the command, both when the model is built and when the actions
 * are added. Installation connects these to the application, attaches the model and then adjusts
 * window "main". A D-Bus export follows only when that window's web view is controlled by
 * automation.
 */
#include "app/MenuBar.h"

#include "log/Log.h"
#include "shell/Application.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <array>
#include <memory>

namespace tessivar::app {

using Kind = MenuEntry::Kind;

static constexpr MenuEntry separator{Kind::Separator, {}, {}, {}, {}};

static constexpr std::array<MenuEntry, 5> application_entries{{
    {Kind::Item, "Settings", "settings", {}, "CmdOrCtrl+,"},
    {Kind::Item, "Check for Updates", "check_updates", {}, {}},
    {Kind::Item, "Hide", "hide", {}, "CmdOrCtrl+H"},
    {Kind::Item, "Show", "show", {}, {}},
    {Kind::Item, "Quit", "quit", {}, "CmdOrCtrl+Q"},
}};

static constexpr std::array<MenuEntry, 8> file_entries{{
    {Kind::Item, "Export File", "export_file", {}, "CmdOrCtrl+E"},
    {Kind::Item, "Import File", "import_file", {}, "CmdOrCtrl+I"},
    {Kind::Item, "Save File", "save_file", {}, "CmdOrCtrl+S"},
    separator,
    {Kind::Item, "Open Project Folder", "open_project_folder", {}, "CmdOrCtrl+Shift+I"},
    separator,
    {Kind::Item, "Save Unfinished Package", "save_unfinished_package", {}, {}},
    {Kind::Item, "Reset Project", "reset_project", {}, {}},
}};

// The web view's own editing commands, with the platform's standard keys.
static constexpr std::array<MenuEntry, 7> edit_entries{{
    {Kind::Item, "Undo", {}, WEBKIT_EDITING_COMMAND_UNDO, "CmdOrCtrl+Z"},
    {Kind::Item, "Redo", {}, WEBKIT_EDITING_COMMAND_REDO, "CmdOrCtrl+Shift+Z"},
    separator,
    {Kind::Item, "Copy", {}, WEBKIT_EDITING_COMMAND_COPY, "CmdOrCtrl+C"},
    {Kind::Item, "Paste", {}, WEBKIT_EDITING_COMMAND_PASTE, "CmdOrCtrl+V"},
    {Kind::Item, "Cut", {}, WEBKIT_EDITING_COMMAND_CUT, "CmdOrCtrl+X"},
    {Kind::Item, "Select All", {}, WEBKIT_EDITING_COMMAND_SELECT_ALL, "CmdOrCtrl+A"},
}};

static constexpr std::array<MenuEntry, 2> help_entries{{
    {Kind::Item, "Report Bug", "report_bug", {}, {}},
    {Kind::Item, "Discord", "discord", {}, {}},
}};

// The submenus hold spans into the arrays above, which works because those have static storage.
// The order here is the order shown.
static constexpr std::array<Submenu, 4> layout{{
    {"Tessivar By Orlenmoor", application_entries},
    {"File", file_entries},
    {"Edit", edit_entries},
    {"Help", help_entries},
}};

std::span<const Submenu> menu_bar_layout() {
    return layout;
}

std::string edit_action_name(std::string_view editing_command) {
    // "SelectAll" becomes "edit-select-all": action names are lowercase words and dashes.
    std::string name = "edit";
    // Each ASCII capital becomes a dash and its lowercase letter, so "Undo" gives "edit" +
    // "-undo". The first capital supplies the dash after "edit": a command starting in lowercase
    // would be joined to it without one.
    for (char c : editing_command) {
        if (c >= 'A' && c <= 'Z') {
            name.push_back('-');
            name.push_back(static_cast<char>(c - 'A' + 'a'));
        } else {
            name.push_back(c);
        }
    }
    return name;
}

static GObjectPtr<GMenuItem> make_item(const MenuEntry& entry) {
    std::string label(entry.label);
    GObjectPtr<GMenuItem> item;
    // The identifier decides the kind of item: with one, the entry goes to the shared action;
    // without one, its editing command must be set, since the action name is built from it.
    if (!entry.id.empty()) {
        item = GObjectPtr<GMenuItem>::adopt(g_menu_item_new(label.c_str(), nullptr));
        std::string id(entry.id);
        // The new variant is a floating reference that the menu item takes over, so it needs no
        // release here.
        g_menu_item_set_action_and_target_value(item.get(), (std::string("app.") + menu_action).c_str(),
                                                g_variant_new_string(id.c_str()));
    } else {
        auto action = "app." + edit_action_name(entry.editing_command);
        item = GObjectPtr<GMenuItem>::adopt(g_menu_item_new(label.c_str(), action.c_str()));
    }
    if (!entry.accelerator.empty()) {
        std::string accelerator(entry.accelerator);
        // GTK takes key bindings from an attribute named "accel". Under a name of its own the text
        // stays in the model without GTK acting on it.
        g_menu_item_set_attribute(item.get(), accelerator_attribute, "s", accelerator.c_str());
    }
    return item;
}

GObjectPtr<GMenu> build_menu_model() {
    auto bar = GObjectPtr<GMenu>::adopt(g_menu_new());
    for (const Submenu& submenu : layout) {
        auto menu = GObjectPtr<GMenu>::adopt(g_menu_new());
        auto section = GObjectPtr<GMenu>::adopt(g_menu_new());
        for (const MenuEntry& entry : submenu.entries) {
            if (entry.kind == Kind::Separator) {
                // A separator closes the section gathered so far and starts another. The File
                // entries become three sections of 3, 1 and 2 items. The menu keeps its own
                // reference to the section, so replacing the pointer below drops only ours.
                g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
                section = GObjectPtr<GMenu>::adopt(g_menu_new());
                continue;
            }
            auto item = make_item(entry);
            g_menu_append_item(section.get(), item.get());
        }
        // No separator follows the last group, so it is appended here; without this step a submenu
        // would lose its final items, and one without separators would be empty.
        g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(section.get()));
        std::string label(submenu.label);
        g_menu_append_submenu(bar.get(), label.c_str(), G_MENU_MODEL(menu.get()));
    }
    return bar;
}

template <typename Function> static void connect_activate(GSimpleAction* action, Function function) {
    using Stored = std::function<void(GVariant*)>;
    // GObject handlers are plain C functions, so the callable is moved to the heap and passed as
    // their data. The closure owns it from then on, and the destroy callback deletes it once the
    // handler goes away with its action.
    g_signal_connect_data(
        action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant* parameter, gpointer data) {
            (*static_cast<Stored*>(data))(parameter);
        }),
        new Stored(std::move(function)), +[](gpointer data, GClosure*) { delete static_cast<Stored*>(data); },
        GConnectFlags{});
}

void add_menu_actions(GActionMap* map, std::function<void(const std::string& id)> on_menu,
                      std::function<void(const char* editing_command)> on_edit) {
    auto menu = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(menu_action, G_VARIANT_TYPE_STRING));
    connect_activate(menu.get(), [on_menu = std::move(on_menu)](GVariant* parameter) {
        // An activation without a target carries no identifier, so it is ignored.
        if (parameter)
            on_menu(g_variant_get_string(parameter, nullptr));
    });
    g_action_map_add_action(map, G_ACTION(menu.get()));

    for (const MenuEntry& entry : edit_entries) {
        if (entry.kind == Kind::Separator)
            continue;
        auto name = edit_action_name(entry.editing_command);
        auto action = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new(name.c_str(), nullptr));
        const char* command = entry.editing_command.data(); // the WebKit constants are C strings
        // Each edit action keeps its own copy of the callback. The command is captured as a bare
        // pointer, which stays valid because it refers to a string constant and not to the loop's
        // entry.
        connect_activate(action.get(), [on_edit, command](GVariant*) { on_edit(command); });
        g_action_map_add_action(map, G_ACTION(action.get()));
    }
}

// Failures here are only logged: the menu keeps working inside the program without the session
// bus.
static void export_for_automation(GtkApplication* application) {
    g_autoptr(GError) error = nullptr;
    // Kept for the rest of the process: the export lives on this connection.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        log::warn("menu", std::string("menu: no session bus for automation: ") + error->message);
        return;
    }
    if (!g_dbus_connection_export_action_group(bus, automation_object_path, G_ACTION_GROUP(application),
                                               &error)) {
        log::warn("menu", std::string("menu: cannot export the menu actions: ") + error->message);
        return;
    }
    // The newest instance takes the name: an instance still shutting down must not
    // receive the choices meant for the one that just started.
    auto flags = static_cast<GBusNameOwnerFlags>(G_BUS_NAME_OWNER_FLAGS_ALLOW_REPLACEMENT |
                                                 G_BUS_NAME_OWNER_FLAGS_REPLACE);
    // The name is requested after the export, so a client that sees this instance take the name
    // can already reach its actions. The owner id is dropped because nothing here releases the
    // name later.
    g_bus_own_name_on_connection(bus, automation_bus_name, flags, nullptr, nullptr, nullptr, nullptr);
    log::info("menu", std::string("menu: actions exported for automation as ") + automation_bus_name);
}

ErrorOr<void> install_menu_bar(shell::Application& application) {
    GtkApplication* gtk_app = application.gtk_application();
    if (!gtk_app)
        return Error("menu: the application does not exist");

    // Both callbacks hold the application by reference, so it must outlive the actions. The window
    // is looked up at each activation, which makes an edit command do nothing when "main" or its
    // web view is gone.
    add_menu_actions(
        G_ACTION_MAP(gtk_app), [&application](const std::string& id) { application.menu_event(id); },
        [&application](const char* command) {
            if (auto* window = application.window("main"); window && window->web_view())
                webkit_web_view_execute_editing_command(window->web_view(), command);
        });
    auto model = build_menu_model();
    gtk_application_set_menubar(gtk_app, G_MENU_MODEL(model.get()));

    // A missing "main" is not an error, but the native bar is then not switched off and nothing is
    // exported, so the window should exist before this runs.
    if (auto* window = application.window("main")) {
        // A native bar would duplicate the page's menus and push it below 800 pixels.
        if (GTK_IS_APPLICATION_WINDOW(window->gtk_window()))
            gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window->gtk_window()), FALSE);
        if (window->web_view() && webkit_web_view_is_controlled_by_automation(window->web_view()))
            export_for_automation(gtk_app);
    }
    return {};
}

} // namespace tessivar::app
