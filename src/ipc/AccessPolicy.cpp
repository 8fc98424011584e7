/*
 * Lets a plugin command through only when both the calling page and window pass and the capability
 * allows the key for that window.
 */
#include "ipc/AccessPolicy.h"

namespace tessivar::ipc {

std::string acl_refusal(std::string_view key) {
    std::string message = "Command ";
    message += key;
    message += " not allowed by ACL";
    return message;
}

bool AccessPolicy::is_trusted_caller(std::string_view origin, std::string_view window_label) const {
    return origin == m_app_origin && window_label == "main";
}

std::optional<std::string> AccessPolicy::check_plugin_command(std::string_view key, std::string_view origin,
                                                              std::string_view window_label) const {
    // Both failures give the same text, so a refusal does not tell which test failed.
    if (!is_trusted_caller(origin, window_label) || !m_capability.allows(key, window_label))
        return acl_refusal(key);
    return std::nullopt;
}

} // namespace tessivar::ipc
