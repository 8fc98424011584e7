#pragma once

#include "core/Json.h"

#include <webkit/webkit.h>

#include <functional>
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

// The same with a body read from `stream` as WebKit asks for it.
void finish_stream(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                   GInputStream* stream, gint64 size, const HeaderList& headers = {});

void finish_text(WebKitURISchemeRequest* request, int status, std::string_view text,
                 const HeaderList& headers = {});

// Runs a handler that finishes the request itself; whatever it throws is answered
// with status 500 instead of unwinding into WebKit.
void finish_guarded(WebKitURISchemeRequest* request, const std::function<void()>& handler);

// The value of a request header, or empty.
std::string request_header(WebKitURISchemeRequest* request, const char* name);

} // namespace tessivar::schemes
