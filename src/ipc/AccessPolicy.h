#pragma once

#include "config/Capability.h"

#include <optional>
#include <string>
#include <string_view>

namespace tessivar::ipc {

// The shell's access check, made before any command runs.
class AccessPolicy {
public:
    AccessPolicy(const config::Capability& capability, std::string app_origin)
        : m_capability(capability), m_app_origin(std::move(app_origin)) {}

    // Every call, own command or plugin command: only the app's own pages in window "main".
    bool is_trusted_caller(std::string_view origin, std::string_view window_label) const;

    // A refusal text for a plugin command key, or nothing when it may run.
    std::optional<std::string> check_plugin_command(std::string_view key, std::string_view origin,
                                                    std::string_view window_label) const;

    const config::Capability& capability() const { return m_capability; }

private:
    const config::Capability& m_capability;
    std::string m_app_origin;
};

std::string acl_refusal(std::string_view key);

} // namespace tessivar::ipc
