#pragma once

#include "core/Error.h"
#include "shell/Application.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tessivar::app {

// Registers the plugins in their order, then the setup, menu and command hooks.
shell::Builder get_app_builder(shell::Builder builder);

// The setup hook: stores the application data folder, installs the menus,
// switches window "main" to the overlay title bar and starts the session task.
ErrorOr<void> setup_application(shell::Application& application);

// Turns a chosen menu item into a window action or a "menu-action" event.
void handle_menu_event(shell::Application& application, const std::string& id);

// The application data folder, set once by the setup hook.
const std::optional<std::filesystem::path>& app_data_handle();

} // namespace tessivar::app
