/*
 * Performs one blocking GET with libcurl and decodes a received body to UTF-8. While the transfer
 * runs, curl hands each header line and body chunk to two callbacks, which record what they see in
 * a Transfer on the caller's stack and may break the transfer off. Afterwards http_get turns that
 * record into either a result or a failure. Decoding is a separate step that callers apply to the
 * body and content type.
 */
#include "net/Http.h"

#include <curl/curl.h>
#include <glib.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace tessivar::net {

// curl's global set-up must be done before the first handle is made; call_once lets concurrent
// first requests wait for it.
static void ensure_curl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

// What the transfer saw, filled in by curl's callbacks.
struct Transfer {
    const GetRequest* request{nullptr};
    std::string body;
    std::size_t received{0};
    bool too_large{false};
    bool stopped{false};
    long status{0};
    bool location_seen{false};
    std::optional<std::uint64_t> length;
    // True once the headers of the response that is read (not a redirect being
    // followed) are complete: a failure after that point broke off the body.
    bool response_started{false};
};

} // namespace

static bool header_named(std::string_view line, std::string_view name) {
    // The size test comes first because curl's header data is not null-terminated. The name
    // includes its colon, so a longer header name with the same beginning does not match.
    return line.size() > name.size() && g_ascii_strncasecmp(line.data(), name.data(), name.size()) == 0;
}

static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    // Each response of a redirect chain, and each interim 1xx answer, begins with its own status
    // line, so what the previous one left is reset here.
    if (line.starts_with("HTTP/")) {
        transfer.status = 0;
        transfer.location_seen = false;
        transfer.response_started = false;
        transfer.length.reset();
        // In "HTTP/1.1 404 Not Found" the three characters after the first space give 404.
        auto space = line.find(' ');
        if (space != std::string_view::npos)
            transfer.status = std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
    } else if (header_named(line, "location:")) {
        transfer.location_seen = true;
    } else if (header_named(line, "content-length:")) {
        // For "Content-Length: 1234" the value begins after 15 characters; strtoull skips the
        // blank and stops at the line end. Without digits the length stays unset.
        std::string value(line.substr(15));
        char* end = nullptr;
        auto parsed = std::strtoull(value.c_str(), &end, 10);
        if (end != value.c_str())
            transfer.length = parsed;
    } else if (line == "\r\n" || line == "\n") {
        // The blank line ends a header block. A 100 or a 302 with a Location is passed over, while
        // a 304 without one is the answer itself.
        bool informational = transfer.status >= 100 && transfer.status < 200;
        bool redirected = transfer.status >= 300 && transfer.status < 400 && transfer.location_seen;
        transfer.response_started = !informational && !redirected;
        if (transfer.response_started && transfer.request->on_response &&
            !transfer.request->on_response(transfer.status, transfer.length)) {
            transfer.stopped = true;
            // Returning less than the size offered makes curl abort, so stopping shows up as a
            // failed transfer with the flag set.
            return 0;
        }
    }
    return size * count;
}

static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    // Checked before the chunk is stored or passed on. A body of exactly max_body_size is
    // accepted; the chunk that would exceed it is refused whole, though on_body may already have
    // had earlier ones.
    if (transfer.received + bytes > transfer.request->max_body_size) {
        transfer.too_large = true;
        return 0;
    }
    transfer.received += bytes;
    if (transfer.request->on_body) {
        if (!transfer.request->on_body(std::string_view(data, bytes))) {
            transfer.stopped = true;
            return 0;
        }
        return bytes;
    }
    transfer.body.append(data, bytes);
    return bytes;
}

GetOutcome http_get(const GetRequest& request) {
    GetOutcome outcome;
    if (request.url.empty()) {
        outcome.failure.cause = "no address is configured";
        return outcome;
    }
    ensure_curl();
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        outcome.failure.cause = "cannot create an HTTP client";
        return outcome;
    }
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl_slist_free_all);
    // Appending returns the head of the list, which is usually the pointer passed in. Releasing it
    // first keeps reset() from freeing the list still in use.
    for (const auto& header : request.headers)
        headers.reset(curl_slist_append(headers.release(), header.c_str()));

    bool secure = request.url.starts_with("https://");
    Transfer transfer;
    transfer.request = &request;
    char error_text[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its timeouts, which would not suit a process with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count()));
    if (request.stall_timeout.count() > 0) {
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_timeout.count()));
    }
    if (headers)
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

    // Blocks until the transfer ends, so the request, the Transfer and the error buffer outlive
    // every callback.
    CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) {
        outcome.failure.response_started = transfer.response_started;
        outcome.failure.too_large = transfer.too_large;
        outcome.failure.stopped = transfer.stopped;
        outcome.failure.status = transfer.status;
        // curl leaves the buffer empty for some errors; the general text for the code then stands
        // in.
        outcome.failure.cause = error_text[0] ? error_text : curl_easy_strerror(code);
        return outcome;
    }

    // An error status such as 404 also arrives here, because curl is not told to fail on it.
    // Callers must look at the status.
    GetResult result;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
    const char* content_type = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &content_type);
    // The string belongs to the curl handle, so it is copied before the handle is cleaned up.
    if (content_type)
        result.content_type = content_type;
    // Empty when on_body took the chunks.
    result.body = std::move(transfer.body);
    outcome.result = std::move(result);
    return outcome;
}

// The charset parameter of a Content-Type value, lower-cased; "" when none is named.
static std::string charset_of(const std::string& content_type) {
    if (content_type.empty())
        return {};
    g_autofree char* lowered = g_ascii_strdown(content_type.c_str(), -1);
    std::string_view value(lowered);
    auto at = value.find("charset=");
    if (at == std::string_view::npos)
        return {};
    // Eight is the length of "charset=". From "text/html; charset="ISO-8859-1"" this ends with
    // iso-8859-1; a missing closing quote takes the rest of the value.
    value.remove_prefix(at + 8);
    if (value.starts_with('"')) {
        value.remove_prefix(1);
        value = value.substr(0, value.find('"'));
    } else {
        value = value.substr(0, value.find_first_of("; \t"));
    }
    return std::string(value);
}

ErrorOr<std::string> decode_text(const std::string& body, const std::string& content_type) {
    auto charset = charset_of(content_type);
    if (charset.empty() || charset == "utf-8" || charset == "utf8") {
        // With an explicit length GLib also rejects zero bytes, so such a body is an error here.
        if (!g_utf8_validate(body.data(), static_cast<gssize>(body.size()), nullptr))
            return Error("stream did not contain valid UTF-8");
        return body;
    }
    g_autoptr(GError) error = nullptr;
    gsize written = 0;
    g_autofree char* converted = g_convert(body.data(), static_cast<gssize>(body.size()), "UTF-8",
                                           charset.c_str(), nullptr, &written, &error);
    if (!converted) {
        if (g_error_matches(error, G_CONVERT_ERROR, G_CONVERT_ERROR_NO_CONVERSION))
            return Error("unsupported character set \"" + charset + "\"");
        return Error("stream did not contain valid " + charset);
    }
    // Uses the reported length, so a zero byte in the converted text does not cut it short.
    return std::string(converted, written);
}

} // namespace tessivar::net
