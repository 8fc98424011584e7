/*
 * Maps the folder names used by the page to enumerators, and enumerators to paths for the current
 * user. Some paths are taken straight from the given Folders, some from XDG variables with a
 * fallback below the home folder, and the rest from GLib. Nothing is cached here, so each call
 * reads its source again.
 */
#include "plugins/path/BaseDirectory.h"

#include <glib.h>

#include <array>
#include <cstdlib>
#include <utility>

namespace tessivar::plugins {

// Keep the size equal to the number of entries: with too few, the rest are filled with an empty
// name and the first enumerator, and "" would then parse as AppData.
static constexpr std::array<std::pair<std::string_view, BaseDirectory>, 15> names{{
    {"AppData", BaseDirectory::AppData},
    {"AppLocalData", BaseDirectory::AppLocalData},
    {"AppConfig", BaseDirectory::AppConfig},
    {"AppCache", BaseDirectory::AppCache},
    {"AppLog", BaseDirectory::AppLog},
    {"Cache", BaseDirectory::Cache},
    {"Config", BaseDirectory::Config},
    {"Data", BaseDirectory::Data},
    {"LocalData", BaseDirectory::LocalData},
    {"Desktop", BaseDirectory::Desktop},
    {"Document", BaseDirectory::Document},
    {"Download", BaseDirectory::Download},
    {"Home", BaseDirectory::Home},
    {"Picture", BaseDirectory::Picture},
    {"Temp", BaseDirectory::Temp},
}};

// The match is exact and case-sensitive: "Temp" is found, "temp" is not.
std::optional<BaseDirectory> parse_base_directory(std::string_view name) {
    for (const auto& [text, directory] : names) {
        if (text == name)
            return directory;
    }
    return std::nullopt;
}

// XDG base folders: relative values are invalid by the XDG rules and ignored.
static std::filesystem::path xdg_folder(const char* variable, const std::filesystem::path& fallback) {
    const char* value = std::getenv(variable);
    // Unset, empty and relative values all fail this test and give the fallback.
    if (value && *value == '/')
        return value;
    return fallback;
}

static ErrorOr<std::filesystem::path> special_folder(GUserDirectory directory) {
    const char* path = g_get_user_special_dir(directory);
    if (!path || !*path)
        return Error("unknown path");
    // Copies the text, since GLib keeps ownership of the string it returned.
    return std::filesystem::path(path);
}

ErrorOr<std::filesystem::path> resolve_base_directory(BaseDirectory directory,
                                                      const platform::Folders& folders) {
    // The per-application folders carry the identifier that names the data folder.
    const auto identifier = folders.app_data.filename();
    // No default label, so the compiler can warn when a new enumerator lacks a case.
    switch (directory) {
    case BaseDirectory::AppData:
        return folders.app_data;
    case BaseDirectory::AppLocalData:
        return folders.app_local_data;
    case BaseDirectory::AppConfig:
        // With XDG_CONFIG_HOME unset, home /home/u and an app_data ending in "demo", this is
        // /home/u/.config/demo. An app_data with a trailing slash would have an empty filename and
        // lose that last part.
        return xdg_folder("XDG_CONFIG_HOME", folders.home / ".config") / identifier;
    case BaseDirectory::AppCache:
        return xdg_folder("XDG_CACHE_HOME", folders.home / ".cache") / identifier;
    case BaseDirectory::AppLog:
        return folders.log;
    case BaseDirectory::Cache:
        return xdg_folder("XDG_CACHE_HOME", folders.home / ".cache");
    case BaseDirectory::Config:
        return xdg_folder("XDG_CONFIG_HOME", folders.home / ".config");
    case BaseDirectory::Data:
    case BaseDirectory::LocalData:
        return xdg_folder("XDG_DATA_HOME", folders.home / ".local/share");
    case BaseDirectory::Desktop:
        return special_folder(G_USER_DIRECTORY_DESKTOP);
    case BaseDirectory::Document:
        return special_folder(G_USER_DIRECTORY_DOCUMENTS);
    case BaseDirectory::Download:
        return folders.download;
    case BaseDirectory::Home:
        return folders.home;
    case BaseDirectory::Picture:
        return special_folder(G_USER_DIRECTORY_PICTURES);
    case BaseDirectory::Temp:
        return std::filesystem::path(g_get_tmp_dir());
    }
    // Reached only by a value that is none of the enumerators.
    return Error("unknown path");
}

} // namespace tessivar::plugins
