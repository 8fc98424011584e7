/*
 * Encodes a raw picture as PNG, keeps it on disk in the folder layout of an icon theme, and tells
 * GTK the folder and the icon's name. The PNG is first compared with the file an earlier start may
 * have left, so an unchanged picture costs a read and no write. The result speaks of the file
 * only: the default icon name is set either way.
 */
#include "shell/WindowIcon.h"
#include "log/Log.h"

#include <gtk/gtk.h>

#include <cstring>
#include <system_error>

namespace tessivar::shell {

std::filesystem::path window_icon_theme_dir(const std::filesystem::path& app_data) {
    return app_data / "icons";
}

static GBytes* encode_png(const config::WindowIcon& pixels) {
    // Borrows the pixels without a copy, which holds because the PNG is finished before this
    // function returns.
    g_autoptr(GBytes) data = g_bytes_new_static(pixels.data(), pixels.size());
    // A row is 32 * 4 = 128 bytes, so the picture must hold 32 * 128 = 4096.
    g_autoptr(GdkTexture) texture = gdk_memory_texture_new(32, 32, GDK_MEMORY_R8G8B8A8, data, 32 * 4);
    return gdk_texture_save_to_png_bytes(texture);
}

static bool holds(const std::filesystem::path& file, GBytes* png) {
    g_autofree char* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(file.c_str(), &contents, &length, nullptr))
        return false;
    gsize expected = 0;
    const void* bytes = g_bytes_get_data(png, &expected);
    return length == expected && std::memcmp(contents, bytes, length) == 0;
}

bool install_window_icon(const config::WindowIcon& pixels, const std::filesystem::path& app_data) {
    auto theme_dir = window_icon_theme_dir(app_data);
    auto file = theme_dir / "hicolor" / "32x32" / "apps" / (std::string(window_icon_name) + ".png");
    g_autoptr(GBytes) png = encode_png(pixels);
    bool written = true;
    if (!holds(file, png)) {
        std::error_code failure;
        std::filesystem::create_directories(file.parent_path(), failure);
        gsize length = 0;
        const auto* bytes = static_cast<const char*>(g_bytes_get_data(png, &length));
        g_autoptr(GError) error = nullptr;
        // Written to a temporary file and renamed, so a reader never sees half a picture.
        if (failure || !g_file_set_contents(file.c_str(), bytes, static_cast<gssize>(length), &error)) {
            // When creating the folders failed the write was not tried, so error is null and
            // failure has the reason.
            log::warn("window", "window icon: cannot write " + file.string() + ": " +
                                    (error ? error->message : failure.message()));
            written = false;
        }
    }
    // Also after a failed write: an earlier start may have left the file in place.
    if (GdkDisplay* display = gdk_display_get_default()) {
        // Before GTK has opened a display there is no theme to extend.
        GtkIconTheme* theme = gtk_icon_theme_get_for_display(display);
        gtk_icon_theme_add_search_path(theme, theme_dir.c_str());
    }
    gtk_window_set_default_icon_name(window_icon_name);
    return written;
}

} // namespace tessivar::shell
