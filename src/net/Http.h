#pragma once

#include "core/Error.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivar::net {

// One GET over libcurl: http and https only, certificates always verified, a
// redirect never leaves HTTPS once the address uses it.
struct GetRequest {
    std::string url;
    std::vector<std::string> headers;
    std::chrono::milliseconds connect_timeout{10'000};
    // Zero: no limit on the whole transfer (large downloads); the stall limit below still applies.
    std::chrono::milliseconds total_timeout{30'000};
    // Fails a transfer that moves less than 1 byte per second for this long; zero: off.
    std::chrono::seconds stall_timeout{0};
    std::size_t max_body_size{8 * 1024 * 1024};
    // Once the headers of the answer that is read are in: its status and announced length.
    // Returning false stops the transfer.
    std::function<bool(long status, std::optional<std::uint64_t> length)> on_response;
    // Receives the body instead of GetResult::body; returning false stops the transfer.
    std::function<bool(std::string_view chunk)> on_body;
};

struct GetResult {
    long status{0};
    std::string content_type;
    std::string body;
};

struct GetFailure {
    // True when the answer's headers were in: the body broke off, rather than no answer came.
    bool response_started{false};
    bool too_large{false};
    // A callback returned false.
    bool stopped{false};
    long status{0};
    std::string cause;
};

// The result, or why there is none.
struct GetOutcome {
    std::optional<GetResult> result;
    GetFailure failure;
};

GetOutcome http_get(const GetRequest& request);

// The body as UTF-8 text, decoded with the charset that the Content-Type names.
ErrorOr<std::string> decode_text(const std::string& body, const std::string& content_type);

} // namespace tessivar::net
