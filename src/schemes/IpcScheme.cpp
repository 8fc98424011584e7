#include "schemes/IpcScheme.h"

#include "config/AssetTable.h"
#include "platform/gtk/GObjectPtr.h"
#include "schemes/SchemeResponse.h"

#include <memory>

namespace tessivar::schemes {

// Any page may send a call and read the answer: the access check decides, from
// the Origin the webview sets and the calling view, and a caller other than the
// app's own pages in window "main" only ever reads its refusal text.
static HeaderList cors_headers() {
    return {{"Access-Control-Allow-Origin", "*"},
            {"Access-Control-Allow-Methods", "POST"},
            {"Access-Control-Allow-Headers", "Content-Type, Tessivar-Args"}};
}

// Bounds what one request may hold in memory; larger files travel as parts of a
// chunked write, each far below this.
static constexpr std::size_t max_request_body = std::size_t(64) << 20;

// Reads the request body to its end on the main loop without blocking it.
struct BodyReader {
    GObjectPtr<WebKitURISchemeRequest> request;
    GObjectPtr<GInputStream> stream;
    Bytes body;
    std::function<void(WebKitURISchemeRequest*, Bytes)> done;

    static void start(std::unique_ptr<BodyReader> reader) {
        auto* raw = reader.release();
        g_input_stream_read_bytes_async(raw->stream.get(), 1 << 20, G_PRIORITY_DEFAULT, nullptr, on_chunk,
                                        raw);
    }

    static void on_chunk(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<BodyReader> reader(static_cast<BodyReader*>(data));
        g_autoptr(GError) error = nullptr;
        g_autoptr(GBytes) chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
        if (!chunk) {
            finish_text(reader->request.get(), 400, "The request body could not be read", cors_headers());
            return;
        }
        gsize size = 0;
        auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk, &size));
        if (size == 0) {
            auto* request = reader->request.get();
            reader->done(request, std::move(reader->body));
            return;
        }
        if (reader->body.size() + size > max_request_body) {
            finish_text(reader->request.get(), 413,
                        "The request body is larger than 64 MiB; a large file is sent in parts",
                        cors_headers());
            return;
        }
        reader->body.insert(reader->body.end(), bytes, bytes + size);
        start(std::move(reader));
    }
};

void IpcScheme::handle(WebKitURISchemeRequest* request) {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (g_strcmp0(method, "OPTIONS") == 0) {
        finish_request(request, 204, "text/plain", {}, cors_headers());
        return;
    }
    if (g_strcmp0(method, "POST") != 0) {
        finish_text(request, 405, "Commands are sent with POST", cors_headers());
        return;
    }
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (!stream) {
        dispatch_body(request, {});
        return;
    }
    auto reader = std::make_unique<BodyReader>();
    reader->request = GObjectPtr<WebKitURISchemeRequest>::ref(request);
    reader->stream = GObjectPtr<GInputStream>::adopt(stream);
    reader->done = [this](WebKitURISchemeRequest* r, Bytes body) { dispatch_body(r, std::move(body)); };
    BodyReader::start(std::move(reader));
}

void IpcScheme::dispatch_body(WebKitURISchemeRequest* request, Bytes body) {
    g_autoptr(GUri) uri =
        g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri || g_strcmp0(g_uri_get_host(uri), "localhost") != 0) {
        finish_text(request, 404, "Not found", cors_headers());
        return;
    }
    ipc::Call call;
    call.command = config::percent_decode_path(g_uri_get_path(uri));
    if (call.command.starts_with('/'))
        call.command.erase(0, 1);
    call.origin = request_header(request, "Origin");
    call.window_label = m_label_of(webkit_uri_scheme_request_get_web_view(request));

    std::string content_type = request_header(request, "Content-Type");
    try {
        if (content_type.starts_with("application/octet-stream")) {
            std::string args = request_header(request, "Tessivar-Args");
            if (!args.empty())
                call.args = Json::parse(config::percent_decode_path(args));
            call.body = std::move(body);
        } else if (!body.empty()) {
            call.args = Json::parse(body.begin(), body.end());
        }
    } catch (const Json::exception&) {
        finish_text(request, 400, "The command arguments are not valid JSON", cors_headers());
        return;
    }

    auto held = GObjectPtr<WebKitURISchemeRequest>::ref(request);
    call.responder = ipc::Responder([held](ipc::Reply reply) {
        auto* r = held.get();
        if (auto* value = std::get_if<Json>(&reply)) {
            std::string text = value->dump(-1, ' ', false, Json::error_handler_t::replace);
            finish_request(r, 200, "application/json", Bytes(text.begin(), text.end()), cors_headers());
        } else if (auto* bytes = std::get_if<Bytes>(&reply)) {
            finish_request(r, 200, "application/octet-stream", std::move(*bytes), cors_headers());
        } else if (auto* rejection = std::get_if<ipc::Rejection>(&reply)) {
            finish_text(r, 400, rejection->message, cors_headers());
        } else {
            // Opened files go to the file channel only; this call never asks for one.
            finish_text(r, 500, "The command answered in a form this transport cannot carry", cors_headers());
        }
    });
    // A dispatch that throws drops the call, and its responder then rejects it.
    try {
        m_dispatch(std::move(call));
    } catch (...) {
    }
}

} // namespace tessivar::schemes
