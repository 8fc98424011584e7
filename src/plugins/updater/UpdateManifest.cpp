/*
 * Builds the address of an update check, reads the JSON answer and orders version numbers.
 * parse_manifest() and compare_versions() share parse_version(), so a version accepted in a
 * manifest can also be compared. Failures are returned as values: an Error for a manifest, an
 * absent result for a comparison. A caller must therefore tell "cannot be compared" from "equal".
 */
#include "plugins/updater/UpdateManifest.h"

#include "core/Json.h"

#include <cctype>
#include <vector>

namespace tessivar::plugins::updater {

static std::string percent_encode(std::string_view value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps isalnum() and the table index in range for bytes from 0x80 up.
    // Anything outside the unreserved characters becomes two hex digits: '/' is 0x2F and gives
    // "%2F".
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

static void replace_all(std::string& text, std::string_view placeholder, const std::string& value) {
    // The search goes on behind the inserted value, so a value that contained the placeholder
    // could not loop forever.
    for (auto at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

std::string fill_endpoint(std::string_view endpoint, std::string_view target,
                          std::string_view current_version, std::string_view arch) {
    std::string address(endpoint);
    // Encoding also turns braces into "%7B" and "%7D", so a value filled in here cannot form a
    // placeholder for the next calls.
    replace_all(address, "{{target}}", percent_encode(target));
    replace_all(address, "{{current_version}}", percent_encode(current_version));
    replace_all(address, "{{arch}}", percent_encode(arch));
    return address;
}

namespace {

struct Version {
    std::vector<unsigned long long> core;
    std::vector<std::string> prerelease;
};

} // namespace

static bool all_digits(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Yields one part more than there are separators, empty ones included: "1..2" gives "1", "" and
// "2", and an empty text gives one empty part. parse_version() relies on this to refuse stray
// dots. The parts are views into text.
static std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        auto at = text.find(separator, start);
        parts.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

static std::optional<Version> parse_version(std::string_view text) {
    if (text.starts_with('v'))
        text.remove_prefix(1);
    // Build metadata goes first, so that a '-' inside it is not taken for the start of a
    // pre-release: "1.2.0+a-b" is read as 1.2.0.
    text = text.substr(0, text.find('+'));
    Version version;
    auto dash = text.find('-');
    auto core = text.substr(0, dash);
    for (auto part : split(core, '.')) {
        // At most 18 digits always fit an unsigned long long, so stoull() below cannot throw.
        // Leading zeros are refused, but a lone "0" is fine.
        if (!all_digits(part) || part.size() > 18 || (part.size() > 1 && part[0] == '0'))
            return std::nullopt;
        version.core.push_back(std::stoull(std::string(part)));
    }
    if (version.core.size() != 3)
        return std::nullopt;
    if (dash != std::string_view::npos) {
        // Only the first '-' separates: "1.2.0-rc-1" has the single identifier "rc-1". A trailing
        // '-' or '.' leaves an empty part and makes the version invalid.
        for (auto part : split(text.substr(dash + 1), '.')) {
            if (part.empty())
                return std::nullopt;
            for (char c : part)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
                    return std::nullopt;
            version.prerelease.emplace_back(part);
        }
    }
    return version;
}

// Numbers are compared by length and then as text, which needs no conversion and cannot overflow:
// "9" comes before "10". A number sorts before a name, and two names are compared byte by byte.
static int compare_identifiers(const std::string& left, const std::string& right) {
    bool left_numeric = all_digits(left);
    bool right_numeric = all_digits(right);
    if (left_numeric && right_numeric) {
        if (left.size() != right.size())
            return left.size() < right.size() ? -1 : 1;
        return left.compare(right) < 0 ? -1 : left == right ? 0 : 1;
    }
    if (left_numeric != right_numeric)
        return left_numeric ? -1 : 1;
    return left.compare(right) < 0 ? -1 : left == right ? 0 : 1;
}

std::optional<int> compare_versions(std::string_view left, std::string_view right) {
    auto a = parse_version(left);
    auto b = parse_version(right);
    if (!a || !b)
        return std::nullopt;
    // parse_version() accepts exactly three core numbers, so the fixed bound is within both
    // vectors.
    for (std::size_t i = 0; i < 3; ++i)
        if (a->core[i] != b->core[i])
            return a->core[i] < b->core[i] ? -1 : 1;
    // With equal cores, the side without a pre-release is the newer one: 1.2.0-rc.1 against 1.2.0
    // gives -1.
    if (a->prerelease.empty() || b->prerelease.empty()) {
        if (a->prerelease.empty() == b->prerelease.empty())
            return 0;
        return a->prerelease.empty() ? 1 : -1;
    }
    for (std::size_t i = 0; i < a->prerelease.size() && i < b->prerelease.size(); ++i)
        if (int order = compare_identifiers(a->prerelease[i], b->prerelease[i]); order != 0)
            return order;
    // All shared identifiers are equal, so the longer list is newer: 1.2.0-rc comes before
    // 1.2.0-rc.1.
    if (a->prerelease.size() == b->prerelease.size())
        return 0;
    return a->prerelease.size() < b->prerelease.size() ? -1 : 1;
}

// An optional field that is missing or null becomes an empty text. A required field that is null
// fails as not being a text, and any other type is an error in both cases.
static ErrorOr<std::string> text_field(const Json& document, const char* name, bool required) {
    auto it = document.find(name);
    if (it == document.end() || (!required && it->is_null())) {
        if (required)
            return Error(std::string("the update manifest has no `") + name + "`");
        return std::string();
    }
    if (!it->is_string())
        return Error(std::string("the update manifest's `") + name + "` is not a text");
    return it->get<std::string>();
}

ErrorOr<UpdateManifest> parse_manifest(std::string_view text) {
    // The last argument turns exceptions off: broken JSON comes back as a discarded value, which
    // must be tested before anything else.
    Json document = Json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded())
        return Error("the update manifest is not valid JSON");
    if (!document.is_object())
        return Error("the update manifest is not a JSON object");
    UpdateManifest manifest;
    manifest.version = TRY(text_field(document, "version", true));
    manifest.url = TRY(text_field(document, "url", true));
    manifest.signature = TRY(text_field(document, "signature", true));
    manifest.notes = TRY(text_field(document, "notes", false));
    manifest.date = TRY(text_field(document, "pub_date", false));
    if (!parse_version(manifest.version))
        return Error("the update manifest's version \"" + manifest.version + "\" is not a semantic version");
    // Stored without the prefix because the updater compares this text with the signed version,
    // from which it strips a 'v' as well.
    if (manifest.version.starts_with('v'))
        manifest.version.erase(0, 1);
    if (!manifest.url.starts_with("https://") && !manifest.url.starts_with("http://"))
        return Error("the update manifest's address is not an http or https address");
    if (manifest.signature.empty())
        return Error("the update manifest's signature is empty");
    return manifest;
}

} // namespace tessivar::plugins::updater
