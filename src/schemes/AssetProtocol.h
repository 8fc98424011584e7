#pragma once

#include <webkit/webkit.h>

#include <filesystem>

namespace tessivar::schemes {

inline constexpr const char* asset_scheme = "asset";

// Serves stored files of the application data folder to the page
// ("asset://localhost/<absolute path>"); anything that resolves outside it is refused.
void handle_asset_request(const std::filesystem::path& app_data, WebKitURISchemeRequest* request);

// True when the path, resolved through symbolic links, lies inside the folder.
bool is_inside_folder(const std::filesystem::path& folder, const std::filesystem::path& path);

} // namespace tessivar::schemes
