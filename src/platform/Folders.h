#pragma once

#include <filesystem>
#include <string>

namespace tessivar::platform {

// Per-user folders of the application, from the XDG base directories.
struct Folders {
    std::filesystem::path app_data;       // ${XDG_DATA_HOME:-~/.local/share}/TessivarByOrlenmoor
    std::filesystem::path app_local_data; // the same folder
    std::filesystem::path log;            // ${XDG_STATE_HOME:-~/.local/state}/TessivarByOrlenmoor
    std::filesystem::path download;       // XDG download folder, else ~/Downloads
    std::filesystem::path home;

    static Folders resolve(const std::string& identifier);
};

// The system locale in the "xx-YY" form ("es_ES.UTF-8" becomes "es-ES"); "en-US" when unset.
std::string system_locale();

} // namespace tessivar::platform
