#pragma once

#include "config/ApplicationContext.h"

#include <filesystem>
#include <string>

// GTK 4 takes a window's icon by name from the icon theme only (on X11 it becomes
// the window's _NET_WM_ICON; on Wayland the compositor reads the desktop entry
// of the app id). The compiled-in picture is therefore installed as a named icon
// below the application data folder and that folder added to the theme.
namespace tessivar::shell {

// The name the window's icon goes by in the icon theme.
inline constexpr const char* window_icon_name = "com.orlenmoor.TessivarByOrlenmoor";

// Where the icon theme folder lies below the application data folder.
std::filesystem::path window_icon_theme_dir(const std::filesystem::path& app_data);

// Writes the picture as "<theme dir>/hicolor/32x32/apps/<name>.png" unless that file
// already holds it, and adds the theme dir to the default display's icon theme.
// False (with a log line) when the file cannot be written; the window then keeps
// the theme's generic icon.
bool install_window_icon(const config::WindowIcon& pixels, const std::filesystem::path& app_data);

} // namespace tessivar::shell
