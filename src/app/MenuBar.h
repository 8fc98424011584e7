#pragma once

#include "core/Error.h"
#include "platform/gtk/GObjectPtr.h"

#include <gio/gio.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tessivar::shell {
class Application;
}

namespace tessivar::app {

// One entry of a submenu. A program item has an identifier (what reaches the
// menu hook); a predefined edit item names the web view's editing command instead.
struct MenuEntry {
    enum class Kind { Item, Separator };
    Kind kind{Kind::Item};
    std::string_view label;
    std::string_view id;              // program items
    std::string_view editing_command; // predefined edit items ("Undo", "Copy", ...)
    std::string_view accelerator;     // shown only; never bound (the page owns the keys)
};

struct Submenu {
    std::string_view label;
    std::span<const MenuEntry> entries;
};

// The menu bar from left to right.
std::span<const Submenu> menu_bar_layout();

// Model attributes beside "label" and "action".
inline constexpr const char* accelerator_attribute = "tessivar-accelerator";
// Program items activate "app.menu" with their identifier as the target.
inline constexpr const char* menu_action = "menu";

// The action name of an edit item ("edit-undo", "edit-select-all").
std::string edit_action_name(std::string_view editing_command);

// The menu bar as a GMenu: one submenu per entry of the layout, separators as
// section boundaries.
GObjectPtr<GMenu> build_menu_model();

// Adds the "menu" action (string target) and one action per edit item.
void add_menu_actions(GActionMap* map, std::function<void(const std::string& id)> on_menu,
                      std::function<void(const char* editing_command)> on_edit);

// Installs the actions and the menu bar on the application. The page draws its
// own window bar, so window "main" does not show the native one. With a window
// under automation the actions are also exported on the session bus (see
// automation_bus_name) so end-to-end tests can choose menu items.
ErrorOr<void> install_menu_bar(shell::Application& application);

inline constexpr const char* automation_bus_name = "com.orlenmoor.TessivarByOrlenmoor.Automation";
inline constexpr const char* automation_object_path = "/com/orlenmoor/TessivarByOrlenmoor/menu";

} // namespace tessivar::app
