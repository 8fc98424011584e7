#pragma once

#include "core/Json.h"

#include <webkit/webkit.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessivar::schemes {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Finishes a scheme request with a status, a media type, headers and a body.
// Must run on the main thread.
void finish_request(WebKitURISchemeRequest* request, int status, std::string_view content_type, Bytes body,
                    const HeaderList& headers = {});

void finish_text(WebKitURISchemeRequest* request, int status, std::string_view text,
                 const HeaderList& headers = {});

// The value of a request header, or empty.
std::string request_header(WebKitURISchemeRequest* request, const char* name);

} // namespace tessivar::schemes
