#include "commands/GameVersions.h"

#include "config/BuildSettings.h"
#include "log/Log.h"

#include <curl/curl.h>
#include <glib.h>

#include <memory>
#include <mutex>
#include <optional>

namespace tessivar::commands {

static constexpr std::string_view fetch_failure = "Failed to fetch Minecraft versions: ";
static constexpr std::string_view read_failure = "Failed to read Minecraft versions: ";
static constexpr std::string_view parse_failure = "Failed to parse Minecraft versions: ";

// The list is a few kilobytes; anything far larger is not the list.
static constexpr std::size_t max_body_size = 8 * 1024 * 1024;

Json BedrockWindowsVersions::to_json() const {
    return Json{{"stable", stable}, {"versions", versions}};
}

ErrorOr<BedrockWindowsVersions> get_bedrock_windows_versions() {
    return fetch_bedrock_windows_versions(build::game_versions_base_url);
}

static constexpr std::string_view log_target = "game_versions";

static void log_completed(long status) {
    auto level = status >= 500 ? log::Level::Error : status >= 400 ? log::Level::Warn : log::Level::Info;
    log::write(level, log_target, "game_versions: request completed with status " + std::to_string(status));
}

static void ensure_curl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

// What the transfer saw, filled in by curl's callbacks.
struct Transfer {
    std::string body;
    bool too_large{false};
    long status{0};
    bool location_seen{false};
    // True once the headers of the response that is read (not a redirect being
    // followed) are complete: a failure after that point broke off the body.
    bool response_started{false};
};

} // namespace

static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        transfer.status = 0;
        transfer.location_seen = false;
        transfer.response_started = false;
        auto space = line.find(' ');
        if (space != std::string_view::npos)
            transfer.status = std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
    } else if (line.size() >= 9 && g_ascii_strncasecmp(line.data(), "location:", 9) == 0) {
        transfer.location_seen = true;
    } else if (line == "\r\n" || line == "\n") {
        bool informational = transfer.status >= 100 && transfer.status < 200;
        bool redirected = transfer.status >= 300 && transfer.status < 400 && transfer.location_seen;
        transfer.response_started = !informational && !redirected;
    }
    return size * count;
}

static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    if (transfer.body.size() + bytes > max_body_size) {
        transfer.too_large = true;
        return 0;
    }
    transfer.body.append(data, bytes);
    return bytes;
}

// The charset parameter of a Content-Type value, lower-cased; "" when none is named.
static std::string charset_of(const char* content_type) {
    if (!content_type)
        return {};
    g_autofree char* lowered = g_ascii_strdown(content_type, -1);
    std::string_view value(lowered);
    auto at = value.find("charset=");
    if (at == std::string_view::npos)
        return {};
    value.remove_prefix(at + 8);
    if (value.starts_with('"')) {
        value.remove_prefix(1);
        value = value.substr(0, value.find('"'));
    } else {
        value = value.substr(0, value.find_first_of("; \t"));
    }
    return std::string(value);
}

// The body as UTF-8 text, decoded with the character set the response names.
static ErrorOr<std::string> decode_body(const std::string& body, const std::string& charset) {
    if (charset.empty() || charset == "utf-8" || charset == "utf8") {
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
    return std::string(converted, written);
}

static std::string joined_address(std::string_view base_url) {
    std::string address(base_url);
    while (address.ends_with('/'))
        address.pop_back();
    address += game_versions_path;
    return address;
}

ErrorOr<BedrockWindowsVersions> fetch_bedrock_windows_versions(std::string_view base_url,
                                                               const FetchTimeouts& timeouts) {
    if (base_url.empty())
        return Error(std::string(fetch_failure) + "no address is configured for the game-version list");
    ensure_curl();
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return Error(std::string(fetch_failure) + "cannot create an HTTP client");

    auto address = joined_address(base_url);
    bool secure = address.starts_with("https://");
    Transfer transfer;
    char error_text[CURL_ERROR_SIZE] = {};
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leaves HTTPS once the address uses it.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.total.count()));
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);

    log::info(log_target, "game_versions: sending request GET " + address);
    CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) {
        std::string cause = error_text[0] ? error_text : curl_easy_strerror(code);
        if (transfer.response_started) {
            log_completed(transfer.status);
            if (transfer.too_large)
                return Error(std::string(read_failure) + "the response is larger than 8 MiB");
            return Error(std::string(read_failure) + cause);
        }
        log::error(log_target, "game_versions: request failed: " + cause);
        return Error(std::string(fetch_failure) + cause);
    }

    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    log_completed(status);

    // The status is deliberately not looked at: an error page fails when it is parsed.
    const char* content_type = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &content_type);
    auto text = decode_body(transfer.body, charset_of(content_type));
    if (text.is_error())
        return Error(std::string(read_failure) + text.error().message());
    return parse_bedrock_versions(text.value());
}

namespace {

// Which record an object of the document is, for the duplicate-key check.
enum class Record { None, File, Windows };

struct Frame {
    Record record;
    bool is_object;
    std::string last_key;
    std::vector<std::string> named_keys_seen;
};

} // namespace

static bool is_named_key(Record record, const std::string& key) {
    if (record == Record::File)
        return key == "windows";
    if (record == Record::Windows)
        return key == "stable" || key == "versions";
    return false;
}

// How a wrong value is described: its kind, with the value where it is short.
static std::string describe(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::boolean:
        return "boolean `" + value.dump() + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
        return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
        return "string " + value.dump();
    case Json::value_t::array:
        return "sequence";
    default:
        return "map";
    }
}

static Error wrong_type(const Json& value, std::string_view expected, std::string_view where) {
    std::string text = std::string(parse_failure) + "invalid type: " + describe(value) + ", expected " +
                       std::string(expected);
    if (!where.empty())
        text += " at `" + std::string(where) + "`";
    return Error(std::move(text));
}

static Error missing_field(std::string_view name) {
    return Error(std::string(parse_failure) + "missing field `" + std::string(name) + "`");
}

ErrorOr<BedrockWindowsVersions> parse_bedrock_versions(std::string_view text) {
    std::vector<Frame> frames;
    std::optional<std::string> duplicate;
    Json::parser_callback_t watch = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start: {
            bool is_object = event == Json::parse_event_t::object_start;
            Record record = Record::None;
            if (is_object && frames.empty())
                record = Record::File;
            else if (is_object && frames.back().record == Record::File && frames.back().last_key == "windows")
                record = Record::Windows;
            frames.push_back(Frame{record, is_object, {}, {}});
            break;
        }
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            frames.pop_back();
            break;
        case Json::parse_event_t::key: {
            auto& frame = frames.back();
            frame.last_key = parsed.get<std::string>();
            if (!is_named_key(frame.record, frame.last_key))
                break;
            for (const auto& seen : frame.named_keys_seen) {
                if (seen == frame.last_key && !duplicate)
                    duplicate = frame.last_key;
            }
            frame.named_keys_seen.push_back(frame.last_key);
            break;
        }
        case Json::parse_event_t::value:
            break;
        }
        return true;
    };

    Json document;
    try {
        document = Json::parse(text.begin(), text.end(), watch);
    } catch (const Json::parse_error& error) {
        if (duplicate)
            return Error(std::string(parse_failure) + "duplicate field `" + *duplicate + "`");
        // Drop the library's "[json.exception.parse_error.101] " tag; the rest names
        // the problem with its line and column.
        std::string_view message = error.what();
        if (auto tag_end = message.find("] "); message.starts_with('[') && tag_end != std::string_view::npos)
            message.remove_prefix(tag_end + 2);
        return Error(std::string(parse_failure) + std::string(message));
    }
    if (duplicate)
        return Error(std::string(parse_failure) + "duplicate field `" + *duplicate + "`");

    if (!document.is_object())
        return wrong_type(document, "struct BedrockVersionsFile", "");
    auto windows = document.find("windows");
    if (windows == document.end())
        return missing_field("windows");
    if (!windows->is_object())
        return wrong_type(*windows, "struct BedrockWindowsVersions", "windows");
    auto stable = windows->find("stable");
    if (stable == windows->end())
        return missing_field("stable");
    auto versions = windows->find("versions");
    if (versions == windows->end())
        return missing_field("versions");
    if (!stable->is_string())
        return wrong_type(*stable, "a string", "windows.stable");
    if (!versions->is_array())
        return wrong_type(*versions, "a sequence", "windows.versions");

    BedrockWindowsVersions record;
    record.stable = stable->get<std::string>();
    for (std::size_t i = 0; i < versions->size(); ++i) {
        const auto& version = (*versions)[i];
        if (!version.is_string())
            return wrong_type(version, "a string", "windows.versions[" + std::to_string(i) + "]");
        record.versions.push_back(version.get<std::string>());
    }
    return record;
}

} // namespace tessivar::commands
