#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessivar::config {

// A path pattern of a file-system scope: a folder variable, then "/" and a glob.
struct ScopeEntry {
    std::string_view path;
};

// The one capability, "main-capability": which plugin commands window "main"
// may call from the app's own pages, and where the file-system commands may go.
class Capability {
public:
    static const Capability& main();

    std::string_view identifier() const { return "main-capability"; }
    std::string_view window_pattern() const { return "main"; }

    // True when the key ("plugin:fs|read_file") is granted to the window.
    bool allows(std::string_view command_key, std::string_view window_label) const;

    std::span<const std::string_view> allowed_keys() const;
    // The allow entries that apply to a file-system command: the plugin's global
    // scope, then the command scope of its grant where it has one.
    std::vector<ScopeEntry> fs_allow_scope(std::string_view command) const;
    std::span<const ScopeEntry> asset_protocol_scope() const;
};

// Matches a window label against a glob pattern ("*" any run, "?" one character).
bool window_pattern_matches(std::string_view pattern, std::string_view label);

} // namespace tessivar::config
