#pragma once

#include "core/Error.h"
#include "core/Json.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tessivar::commands {

// The Windows section of the public game-version list.
struct BedrockWindowsVersions {
    std::string stable;
    std::vector<std::string> versions;

    // {"stable": ..., "versions": [...]}
    Json to_json() const;
};

// Where the list lies below the host's base address.
inline constexpr std::string_view game_versions_path = "/Bedrock-OSS/BDS-Versions/main/versions.json";

struct FetchTimeouts {
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds total{30'000};
};

// Fetches the list from the build setting's base address.
ErrorOr<BedrockWindowsVersions> get_bedrock_windows_versions();

// Fetches the list below base_url and reads its Windows section. The error text is
// the command's rejection and starts with one of:
//   "Failed to fetch Minecraft versions: " no response (empty address, name
//       resolution, connection, certificate, timeout before the response);
//   "Failed to read Minecraft versions: "  the body broke off, is too large or is
//       not valid text in its character set;
//   "Failed to parse Minecraft versions: " the body is not the expected JSON,
//       whatever the status (error pages land here).
ErrorOr<BedrockWindowsVersions> fetch_bedrock_windows_versions(std::string_view base_url,
                                                               const FetchTimeouts& timeouts = {});

// Reads the document's "windows" record; other keys are ignored, a named key given
// twice is an error. The error text starts with "Failed to parse Minecraft versions: ".
ErrorOr<BedrockWindowsVersions> parse_bedrock_versions(std::string_view text);

} // namespace tessivar::commands
