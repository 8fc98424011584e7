#pragma once

#include "core/Error.h"

#include <optional>
#include <string>
#include <string_view>

namespace tessivar::plugins::updater {

// The endpoint with {{target}}, {{current_version}} and {{arch}} filled in; the values
// are percent-encoded so that none can change the address beyond its own path segment.
std::string fill_endpoint(std::string_view endpoint, std::string_view target,
                          std::string_view current_version, std::string_view arch);

// What the update service announces.
struct UpdateManifest {
    std::string version;
    std::string notes;
    std::string date; // RFC 3339, "" when not given
    std::string url;
    std::string signature; // the minisign signature file in base64
};

// Outside input: a JSON object with "version", "url" and "signature" as texts, and
// optional "notes" and "pub_date" texts; the version must be a semantic version and
// the address http or https. Anything else is refused.
ErrorOr<UpdateManifest> parse_manifest(std::string_view text);

// Semantic-version order, pre-releases before their release; build metadata ignored.
// Absent when either text is not a semantic version ("v" prefix allowed).
std::optional<int> compare_versions(std::string_view left, std::string_view right);

} // namespace tessivar::plugins::updater
