/*
 * Takes a DSN string apart, checks each part against a small character set, and later joins the
 * parts into the upload URL and the authentication header. parse() works from left to right,
 * cutting each part off `rest`, and stops at the first one it refuses. The two builders escape
 * nothing, so they depend on those checks: a character newly allowed there reaches the URL or the
 * header as it is.
 */
#include "crash/Dsn.h"

#include <algorithm>
#include <cctype>

namespace tessivar::crash {

static bool is_token(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
    });
}

// Checks characters only, not structure. The colon and brackets let a port and a bracketed IPv6
// address through.
static bool is_host(std::string_view text) {
    if (text.empty())
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == ':' || c == '[' ||
               c == ']';
    });
}

// Accepts empty text, which is the prefix of a DSN with no path before its project.
static bool is_path(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '/' ||
               c == '~';
    });
}

ErrorOr<Dsn> Dsn::parse(std::string_view text) {
    Dsn dsn;
    dsn.m_text = std::string(text);
    auto scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos)
        return Error("crash.dsn: no scheme");
    dsn.m_scheme = std::string(text.substr(0, scheme_end));
    if (dsn.m_scheme != "https" && dsn.m_scheme != "http")
        return Error("crash.dsn: the scheme must be https or http");
    auto rest = text.substr(scheme_end + 3);

    auto at = rest.find('@');
    if (at == std::string_view::npos)
        return Error("crash.dsn: no public key");
    auto user = rest.substr(0, at);
    rest = rest.substr(at + 1);
    // Splits at the first colon. A second one stays in the secret and is refused by is_token(), as
    // is an empty secret after a trailing colon.
    if (auto colon = user.find(':'); colon != std::string_view::npos) {
        dsn.m_secret_key = std::string(user.substr(colon + 1));
        user = user.substr(0, colon);
        if (!is_token(dsn.m_secret_key))
            return Error("crash.dsn: the secret key is not a plain token");
    }
    if (!is_token(user))
        return Error("crash.dsn: the public key is not a plain token");
    dsn.m_public_key = std::string(user);

    auto slash = rest.find('/');
    if (slash == std::string_view::npos)
        return Error("crash.dsn: no project");
    auto host = rest.substr(0, slash);
    if (!is_host(host))
        return Error("crash.dsn: the host is not valid");
    dsn.m_host = std::string(host);

    auto path = rest.substr(slash);
    // Stops at one character, so the leading slash stays and rfind() below finds one. "/base/42/"
    // becomes "/base/42", giving project "42" and prefix "/base"; "/42" gives an empty prefix, and
    // a bare "/" an empty project, which is refused.
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    auto last = path.rfind('/');
    auto project = path.substr(last + 1);
    if (!is_token(project))
        return Error("crash.dsn: the project is not a plain token");
    auto prefix = path.substr(0, last);
    if (!is_path(prefix) || prefix.find("..") != std::string_view::npos)
        return Error("crash.dsn: the path is not valid");
    dsn.m_project_id = std::string(project);
    dsn.m_path = std::string(prefix);
    return dsn;
}

std::string Dsn::envelope_url() const {
    return m_scheme + "://" + m_host + m_path + "/api/" + m_project_id + "/envelope/";
}

std::string Dsn::auth_header(std::string_view client) const {
    std::string header =
        "Sentry sentry_version=7, sentry_client=" + std::string(client) + ", sentry_key=" + m_public_key;
    if (!m_secret_key.empty())
        header += ", sentry_secret=" + m_secret_key;
    return header;
}

} // namespace tessivar::crash
