#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessivar::schemes {

// The policy sent with every page: scripts and styles from the app, images from
// the app, the asset protocol, data and blob addresses, and connections only to
// the bridge and the configured service addresses.
std::string content_security_policy(const std::vector<std::string_view>& service_addresses);

// The scheme, host and port of an address ("https://a.example:8443/x" gives
// "https://a.example:8443"); empty when it is not an http(s) address.
std::string origin_of(std::string_view address);

} // namespace tessivar::schemes
