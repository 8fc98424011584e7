#pragma once

#include <webkit/webkit.h>

#include "core/Json.h"

#include <filesystem>
#include <string_view>

namespace tessivar::schemes {

inline constexpr const char* asset_scheme = "asset";

// Serves stored files of the application data folder to the page
// ("asset://localhost/<absolute path>"); anything that resolves outside it is refused.
void handle_asset_request(const std::filesystem::path& app_data, WebKitURISchemeRequest* request);

struct AssetAnswer {
    int status;
    Bytes bytes;
    std::string_view mime;
};

// The answer for a decoded request path: 200 with a regular file's bytes, 403
// outside the folder, 404 for what is missing or not a regular file.
AssetAnswer answer_asset_path(const std::filesystem::path& app_data, const std::filesystem::path& path);

// True when the path, resolved through symbolic links, lies inside the folder.
bool is_inside_folder(const std::filesystem::path& folder, const std::filesystem::path& path);

} // namespace tessivar::schemes
