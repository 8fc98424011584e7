/*
 * Builds the page's content security policy as one string, in which only the connect-src directive
 * varies with the input. Each configured service address is first cut down to its scheme, host and
 * port, and an address that gives no usable origin adds nothing to the list.
 */
#include "schemes/ContentSecurityPolicy.h"

namespace tessivar::schemes {

std::string origin_of(std::string_view address) {
    std::string_view scheme;
    if (address.starts_with("https://"))
        scheme = "https://";
    else if (address.starts_with("http://"))
        scheme = "http://";
    else
        return {};
    auto rest = address.substr(scheme.size());
    auto end = rest.find_first_of("/?#");
    auto authority = rest.substr(0, end);
    // User information never belongs in a policy.
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    if (authority.empty())
        return {};
    // A space would end the source and a ";" would open a new directive, so one character outside
    // this set rejects the whole address.
    for (char c : authority) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
        if (!allowed)
            return {};
    }
    return std::string(scheme) + std::string(authority);
}

std::string content_security_policy(const std::vector<std::string_view>& service_addresses) {
    std::string connect =
        "connect-src 'self' tessivar://localhost ipc://localhost asset://localhost data: blob:";
    for (auto address : service_addresses) {
        auto origin = origin_of(address);
        if (!origin.empty())
            connect += " " + origin;
    }
    return "default-src 'self' tessivar://localhost; "
           "script-src 'self' tessivar://localhost; "
           "style-src 'self' tessivar://localhost 'unsafe-inline'; "
           "img-src 'self' tessivar://localhost asset://localhost data: blob:; "
           "font-src 'self' tessivar://localhost data:; "
           "media-src 'self' tessivar://localhost asset://localhost data: blob:; "
           "worker-src 'self' tessivar://localhost blob:; " +
           connect + "; object-src 'none'; base-uri 'self'; form-action 'none'; frame-src 'none'";
}

} // namespace tessivar::schemes
