/*
 * Turns a status, headers and a body into a WebKit scheme response. Text answers become byte
 * bodies, byte bodies become memory streams, and all of them end in finish_stream, which builds
 * the response and finishes the request. A guard around handlers turns exceptions into an answer,
 * and a small helper reads request headers.
 */
#include "schemes/SchemeResponse.h"

#include <libsoup/soup.h>

namespace tessivar::schemes {

void finish_request(WebKitURISchemeRequest* request, int status, std::string_view content_type, Bytes body,
                    const HeaderList& headers) {
    // Taken before the move below, which leaves body without its contents.
    auto size = static_cast<gint64>(body.size());
    // The GBytes points into this vector's storage without copying it. WebKit may read the stream
    // after this function has returned, so the vector lives on the heap until the last reference
    // to the bytes is dropped.
    auto* heap = new Bytes(std::move(body));
    g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
        heap->data(), heap->size(), [](gpointer data) { delete static_cast<Bytes*>(data); }, heap);
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    finish_stream(request, status, content_type, stream, size, headers);
}

void finish_stream(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                   GInputStream* stream, gint64 size, const HeaderList& headers) {
    g_autoptr(WebKitURISchemeResponse) response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    // A string_view need not end in a NUL, which the C functions below require.
    std::string type(content_type);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(soup_headers, "Content-Type", type.c_str());
    for (const auto& [name, value] : headers)
        soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
    // The response takes ownership of soup_headers, so they are not freed here.
    webkit_uri_scheme_response_set_http_headers(response, soup_headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
}

void finish_text(WebKitURISchemeRequest* request, int status, std::string_view text,
                 const HeaderList& headers) {
    finish_request(request, status, "text/plain; charset=utf-8", Bytes(text.begin(), text.end()), headers);
}

void finish_guarded(WebKitURISchemeRequest* request, const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        // The handler must not throw once it has finished the request, or this would finish it a
        // second time.
        finish_text(request, 500, "The request failed");
    }
}

std::string request_header(WebKitURISchemeRequest* request, const char* name) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    if (!headers)
        return {};
    const char* value = soup_message_headers_get_one(headers, name);
    return value ? value : "";
}

} // namespace tessivar::schemes
