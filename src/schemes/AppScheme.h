#pragma once

#include "config/AssetTable.h"

#include <webkit/webkit.h>

namespace tessivar::schemes {

inline constexpr const char* app_scheme = "tessivar";
inline constexpr const char* app_origin = "tessivar://localhost";

// Serves the embedded user interface. Requests for another host fail closed.
void handle_app_request(const config::AssetTable& table, WebKitURISchemeRequest* request);

} // namespace tessivar::schemes
