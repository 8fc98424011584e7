/*
 * Works out the per-user folders and the locale from environment variables, with GLib filling in
 * for the home and download folders. The home folder is settled first because the fallbacks of the
 * others are built on it. Paths are only composed here, neither created nor checked on disk.
 */
#include "platform/Folders.h"

#include <glib.h>

#include <cstdlib>

namespace tessivar::platform {

static std::filesystem::path from_env_or(const char* variable, const std::filesystem::path& fallback) {
    const char* value = std::getenv(variable);
    // Relative values are invalid by the XDG rules and ignored.
    if (value && *value == '/')
        return value;
    return fallback;
}

Folders Folders::resolve(const std::string& identifier) {
    Folders folders;
    const char* home = std::getenv("HOME");
    folders.home = home && *home ? home : g_get_home_dir();
    folders.app_data = from_env_or("XDG_DATA_HOME", folders.home / ".local/share") / identifier;
    folders.app_local_data = folders.app_data;
    folders.log = from_env_or("XDG_STATE_HOME", folders.home / ".local/state") / identifier;
    // GLib reads user-dirs.dirs; without an entry it answers the home folder itself,
    // which must not become a scope root.
    const char* download = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    // An absolute path in the environment wins over GLib's answer; a relative one is passed over
    // like an unset variable.
    if (std::getenv("XDG_DOWNLOAD_DIR") && *std::getenv("XDG_DOWNLOAD_DIR") == '/')
        folders.download = std::getenv("XDG_DOWNLOAD_DIR");
    else if (download && folders.home != download)
        folders.download = download;
    else
        folders.download = folders.home / "Downloads";
    return folders;
}

std::string system_locale() {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        std::string locale = value;
        // A "C" locale names no language, so the search moves on: with LC_ALL=C and
        // LANG=de_DE@euro the answer is "de-DE".
        if (locale == "C" || locale == "POSIX" || locale.starts_with("C."))
            continue;
        // Cutting at the first mark drops both suffixes at once: "ca_ES.UTF-8@valencia" becomes
        // "ca_ES".
        if (auto cut = locale.find_first_of(".@"); cut != std::string::npos)
            locale.erase(cut);
        for (auto& c : locale) {
            if (c == '_')
                c = '-';
        }
        return locale;
    }
    return "en-US";
}

} // namespace tessivar::platform
