/*
 * Downloads a JSON list of game versions and turns it into a BedrockWindowsVersions record. The
 * request goes from the configured base address through http_get and decode_text to
 * parse_bedrock_versions, and a failure comes back as an Error whose first words name the stage.
 * Parsing is strict about the fields it reads: a missing, repeated or wrongly typed one is
 * refused, while unknown fields are ignored. A callback watches the parser for repeated keys,
 * since the finished document no longer shows them.
 */
#include "commands/GameVersions.h"

#include "config/BuildSettings.h"
#include "log/Log.h"
#include "net/Http.h"

#include <optional>

namespace tessivar::commands {

// Fetch covers a missing address or a request that got no response, read a response whose body
// could not be taken in, and parse a body whose content is not accepted.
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
    // A 503 is logged as an error, a 404 as a warning and a 200 or 302 as information.
    auto level = status >= 500 ? log::Level::Error : status >= 400 ? log::Level::Warn : log::Level::Info;
    log::write(level, log_target, "game_versions: request completed with status " + std::to_string(status));
}

static std::string joined_address(std::string_view base_url) {
    std::string address(base_url);
    // Drops every trailing slash, so a base address gives the same result with one, several or
    // none.
    while (address.ends_with('/'))
        address.pop_back();
    address += game_versions_path;
    return address;
}

ErrorOr<BedrockWindowsVersions> fetch_bedrock_windows_versions(std::string_view base_url,
                                                               const FetchTimeouts& timeouts) {
    if (base_url.empty())
        return Error(std::string(fetch_failure) + "no address is configured for the game-version list");
    net::GetRequest request;
    request.url = joined_address(base_url);
    request.connect_timeout = timeouts.connect;
    request.total_timeout = timeouts.total;
    request.max_body_size = max_body_size;

    log::info(log_target, "game_versions: sending request GET " + request.url);
    auto outcome = net::http_get(request);
    if (!outcome.result) {
        const auto& failure = outcome.failure;
        // Once a response has begun there is a status to log, so the completion line is written
        // even though the body failed, and the error counts as reading instead of fetching.
        if (failure.response_started) {
            log_completed(failure.status);
            if (failure.too_large)
                return Error(std::string(read_failure) + "the response is larger than 8 MiB");
            return Error(std::string(read_failure) + failure.cause);
        }
        log::error(log_target, "game_versions: request failed: " + failure.cause);
        return Error(std::string(fetch_failure) + failure.cause);
    }
    log_completed(outcome.result->status);

    // The status is deliberately not looked at: an error page fails when it is parsed.
    auto text = net::decode_text(outcome.result->body, outcome.result->content_type);
    if (text.is_error())
        return Error(std::string(read_failure) + text.error().message());
    return parse_bedrock_versions(text.value());
}

namespace {

// Which record an object of the document is, for the duplicate-key check.
enum class Record { None, File, Windows };

// One open object or array; the stack of frames mirrors the parser's nesting. The last_key of an
// object's frame tells under which key a container that starts now belongs.
struct Frame {
    Record record;
    bool is_object;
    std::string last_key;
    std::vector<std::string> named_keys_seen;
};

} // namespace

// Only the keys that are read later take part in the duplicate check; a repeated unknown key
// passes.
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

// For the number 5 as the stable version the message says: invalid type: integer 5, expected a
// string at windows.stable, with the value and the path in backquotes.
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
            // No open frame means the top of the document. An object is the windows record only
            // directly under the top object's "windows" key; inside an array there, the innermost
            // frame is the array's, whose record is None.
            if (is_object && frames.empty())
                record = Record::File;
            else if (is_object && frames.back().record == Record::File && frames.back().last_key == "windows")
                record = Record::Windows;
            frames.push_back(Frame{record, is_object, {}, {}});
            break;
        }
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            // Each start event pushed one frame, so after this the back of the stack is the
            // enclosing container again.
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
        // Returning false would make the parser drop the value from the document.
        return true;
    };

    Json document;
    try {
        document = Json::parse(text.begin(), text.end(), watch);
    } catch (const Json::parse_error& error) {
        // The repeated key was met earlier in the text than the syntax error, so it is the one
        // reported.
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
    // Both fields are looked up before either type is checked, so a missing "versions" is reported
    // ahead of a "stable" of the wrong type.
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
    // An empty list is accepted. The index points to the wrong element: a number in third place is
    // reported at windows.versions[2].
    for (std::size_t i = 0; i < versions->size(); ++i) {
        const auto& version = (*versions)[i];
        if (!version.is_string())
            return wrong_type(version, "a string", "windows.versions[" + std::to_string(i) + "]");
        record.versions.push_back(version.get<std::string>());
    }
    return record;
}

} // namespace tessivar::commands
