#pragma once

#include "core/Error.h"
#include "platform/Folders.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace tessivar::plugins {

// The named folders a page may start a path from, spelled on the wire as their
// enumerator names ("AppData", "Download", ...).
enum class BaseDirectory {
    AppData,      // the application data folder
    AppLocalData, // the local application data folder (the same folder on Linux)
    AppConfig,    // ${XDG_CONFIG_HOME:-~/.config}/<identifier>
    AppCache,     // ${XDG_CACHE_HOME:-~/.cache}/<identifier>
    AppLog,       // the native log folder
    Cache,
    Config,
    Data,
    LocalData,
    Desktop,
    Document,
    Download,
    Home,
    Picture,
    Temp,
};

std::optional<BaseDirectory> parse_base_directory(std::string_view name);

// Where the folder lies for this user. Errors: "unknown path" when the desktop
// names no such folder (no XDG entry for Desktop, Document or Picture).
ErrorOr<std::filesystem::path> resolve_base_directory(BaseDirectory directory,
                                                      const platform::Folders& folders);

} // namespace tessivar::plugins
