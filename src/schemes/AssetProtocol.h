#pragma once

#include <webkit/webkit.h>

#include "core/FileDescriptor.h"
#include "core/Json.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace tessivar::schemes {

inline constexpr const char* asset_scheme = "asset";

// Serves stored files of the application data folder to the page
// ("asset://localhost/<absolute path>"); anything that resolves outside it is refused.
void handle_asset_request(const std::filesystem::path& app_data, WebKitURISchemeRequest* request);

struct AssetAnswer {
    int status;
    FileDescriptor file; // the file opened for reading, when status is 200
    std::uint64_t size{0};
    std::string_view mime;

    AssetAnswer(int code) : status(code) {}
};

// The answer for a decoded request path: 200 with a regular file opened, 403
// outside the folder or for a path holding a NUL, 404 for what is missing, is
// not a regular file, or is named with a trailing "/", "." or "..".
AssetAnswer answer_asset_path(const std::filesystem::path& app_data, const std::filesystem::path& path);

// True when the path, resolved through symbolic links, lies inside the folder.
bool is_inside_folder(const std::filesystem::path& folder, const std::filesystem::path& path);

} // namespace tessivar::schemes
