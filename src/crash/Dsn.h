#pragma once

#include "core/Error.h"

#include <string>
#include <string_view>

namespace tessivar::crash {

// A Sentry-protocol DSN: "<scheme>://<public key>[:<secret>]@<host>[:<port>][/<path>]/<project>".
class Dsn {
public:
    // Only http and https; the key and the project must be plain tokens so that
    // nothing from the DSN can reach a header or a URL unescaped.
    static ErrorOr<Dsn> parse(std::string_view text);

    const std::string& text() const { return m_text; }
    const std::string& public_key() const { return m_public_key; }
    const std::string& project_id() const { return m_project_id; }
    const std::string& host() const { return m_host; }

    // "<scheme>://<host>[:<port>][/<path>]/api/<project>/envelope/"
    std::string envelope_url() const;
    // The X-Sentry-Auth header value for a client named `client`.
    std::string auth_header(std::string_view client) const;

private:
    std::string m_text;
    std::string m_scheme;
    std::string m_public_key;
    std::string m_secret_key;
    std::string m_host; // with the port, as written
    std::string m_path; // "" or "/prefix"
    std::string m_project_id;
};

} // namespace tessivar::crash
