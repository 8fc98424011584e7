/*
 * Answers what the pages may do: which plugin commands a window may call, and which path patterns
 * apply to the file-system commands and the asset protocol. The answers come from constant tables,
 * so the Capability object has no data of its own and they do not change during a run. A command
 * passes when its key is listed and the window label matches the pattern. Path patterns are handed
 * out as written, with folder variables such as $APPDATA still in them; nothing here expands or
 * matches them.
 */
#include "config/Capability.h"

#include <algorithm>
#include <array>

namespace tessivar::config {

// The allowed command keys, by plugin.
static constexpr std::array<std::string_view, 145> allowed{
    // app
    "plugin:app|bundle_type",
    "plugin:app|identifier",
    "plugin:app|name",
    "plugin:app|version",
    "plugin:app|shell_version",
    // clipboard-manager
    "plugin:clipboard-manager|read_image",
    "plugin:clipboard-manager|read_text",
    "plugin:clipboard-manager|write_image",
    "plugin:clipboard-manager|write_text",
    // dialog
    "plugin:dialog|ask",
    "plugin:dialog|confirm",
    "plugin:dialog|message",
    "plugin:dialog|open",
    "plugin:dialog|save",
    // event
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",
    // fs
    "plugin:fs|copy_file",
    "plugin:fs|create",
    "plugin:fs|exists",
    "plugin:fs|fstat",
    "plugin:fs|ftruncate",
    "plugin:fs|lstat",
    "plugin:fs|mkdir",
    "plugin:fs|open",
    "plugin:fs|read",
    "plugin:fs|read_dir",
    "plugin:fs|read_file",
    "plugin:fs|read_text_file",
    "plugin:fs|read_text_file_lines",
    "plugin:fs|read_text_file_lines_next",
    "plugin:fs|remove",
    "plugin:fs|rename",
    "plugin:fs|seek",
    "plugin:fs|size",
    "plugin:fs|stat",
    "plugin:fs|truncate",
    "plugin:fs|unwatch",
    "plugin:fs|watch",
    "plugin:fs|write",
    "plugin:fs|write_file",
    "plugin:fs|write_text_file",
    // log
    "plugin:log|log",
    // menu
    "plugin:menu|append",
    "plugin:menu|create_default",
    "plugin:menu|get",
    "plugin:menu|insert",
    "plugin:menu|is_checked",
    "plugin:menu|is_enabled",
    "plugin:menu|items",
    "plugin:menu|new",
    "plugin:menu|popup",
    "plugin:menu|prepend",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp",
    "plugin:menu|set_checked",
    "plugin:menu|set_enabled",
    "plugin:menu|set_icon",
    "plugin:menu|set_text",
    "plugin:menu|text",
    // os
    "plugin:os|arch",
    "plugin:os|exe_extension",
    "plugin:os|family",
    "plugin:os|locale",
    "plugin:os|os_type",
    "plugin:os|platform",
    "plugin:os|version",
    // path
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",
    // process
    "plugin:process|exit",
    "plugin:process|restart",
    // resources
    "plugin:resources|close",
    // sentry
    "plugin:sentry|breadcrumb",
    "plugin:sentry|envelope",
    // shell
    "plugin:shell|open",
    // tray
    "plugin:tray|get_by_id",
    "plugin:tray|new",
    "plugin:tray|remove_by_id",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",
    // updater
    "plugin:updater|check",
    "plugin:updater|download",
    "plugin:updater|download_and_install",
    "plugin:updater|install",
    // webview
    "plugin:webview|get_all_webviews",
    "plugin:webview|internal_toggle_devtools",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    // window
    "plugin:window|available_monitors",
    "plugin:window|close",
    "plugin:window|current_monitor",
    "plugin:window|cursor_position",
    "plugin:window|get_all_windows",
    "plugin:window|hide",
    "plugin:window|inner_position",
    "plugin:window|inner_size",
    "plugin:window|internal_toggle_maximize",
    "plugin:window|is_always_on_top",
    "plugin:window|is_closable",
    "plugin:window|is_decorated",
    "plugin:window|is_enabled",
    "plugin:window|is_focused",
    "plugin:window|is_fullscreen",
    "plugin:window|is_maximizable",
    "plugin:window|is_maximized",
    "plugin:window|is_minimizable",
    "plugin:window|is_minimized",
    "plugin:window|is_resizable",
    "plugin:window|is_visible",
    "plugin:window|maximize",
    "plugin:window|minimize",
    "plugin:window|monitor_from_point",
    "plugin:window|outer_position",
    "plugin:window|outer_size",
    "plugin:window|primary_monitor",
    "plugin:window|scale_factor",
    "plugin:window|set_decorations",
    "plugin:window|set_focus",
    "plugin:window|set_fullscreen",
    "plugin:window|set_size",
    "plugin:window|show",
    "plugin:window|start_dragging",
    "plugin:window|theme",
    "plugin:window|title",
    "plugin:window|toggle_maximize",
    "plugin:window|unmaximize",
    "plugin:window|unminimize",
};

// Global scope of the fs plugin, in its written order (repeats included).
static constexpr std::array<ScopeEntry, 23> fs_global_scope{{
    {"$APPDATA"},         {"$APPDATA/*"},    {"$APPDATA"},        {"$APPDATA/**"},     {"$APPDATA"},
    {"$APPDATA"},         {"$APPDATA/**"},   {"$APPLOCALDATA"},   {"$APPLOCALDATA/*"}, {"$APPLOCALDATA"},
    {"$APPLOCALDATA/**"}, {"$APPLOCALDATA"}, {"$APPLOCALDATA/*"}, {"$APPLOCALDATA"},   {"$APPLOCALDATA/**"},
    {"$APPDATA"},         {"$APPDATA/**"},   {"$DOWNLOAD"},       {"$DOWNLOAD/**"},    {"$APPDATA"},
    {"$APPDATA/**"},      {"$APPDATA"},      {"$APPDATA/*"},
}};

// Command scope 1, attached to fs open, write and write_file.
static constexpr std::array<ScopeEntry, 4> command_scope_1{{
    {"$APPDATA/**/**"},
    {"$DOWNLOAD/**/**"},
    {"$APPDATA/Projects/**"},
    {"$APPDATA/logs/**"},
}};

// Independent of the fs lists above: a folder added there does not become readable through the
// asset protocol, nor the other way round. $DOWNLOAD, which the fs scope has, is absent here.
static constexpr std::array<ScopeEntry, 2> asset_scope{{{"$APPDATA/**/**"}, {"$APPDATA/Projects/**"}}};

const Capability& Capability::main() {
    // Built on the first call and kept until the process exits, so a stored pointer to it, such as
    // the one in ApplicationContext, stays valid.
    static const Capability capability;
    return capability;
}

// Compares from the front by recursion and must use up both strings, so "main" does not match
// "main2". There is no escape: a * or ? in the pattern is always a wildcard. Characters compare by
// byte and with case, and ? takes one byte, not one multi-byte character.
bool window_pattern_matches(std::string_view pattern, std::string_view label) {
    if (pattern.empty())
        return label.empty();
    if (pattern.front() == '*') {
        // Tries each length the star could cover, from nothing to the whole label. The inclusive
        // bound is what lets "main*" match "main". With "m*n" against "main", the star is tried as
        // nothing, then "a", then "ai", which leaves "n" to match "n".
        for (std::size_t skip = 0; skip <= label.size(); ++skip) {
            if (window_pattern_matches(pattern.substr(1), label.substr(skip)))
                return true;
        }
        return false;
    }
    // Has to come before the next test, since front() is undefined on an empty view.
    if (label.empty())
        return false;
    if (pattern.front() == '?' || pattern.front() == label.front())
        return window_pattern_matches(pattern.substr(1), label.substr(1));
    return false;
}

// The key is compared whole, plugin prefix included: "plugin:fs|read_file" is granted, "read_file"
// alone is refused. Whatever is not listed is refused, so a new plugin command needs an entry in
// allowed and a larger array size. The pattern in use has no wildcard, so just the label "main"
// passes.
bool Capability::allows(std::string_view command_key, std::string_view window_label) const {
    if (std::find(allowed.begin(), allowed.end(), command_key) == allowed.end())
        return false;
    return window_pattern_matches(window_pattern(), window_label);
}

// A view of static data, valid for the whole run.
std::span<const std::string_view> Capability::allowed_keys() const {
    return allowed;
}

// Unlike allows, this takes the bare command name, without "plugin:fs|". The commands open, write
// and write_file get 23 + 4 = 27 entries and others get 23, repeats kept. An unknown name gets the
// global scope too, so a result here does not mean that the command is granted.
std::vector<ScopeEntry> Capability::fs_allow_scope(std::string_view command) const {
    std::vector<ScopeEntry> scope(fs_global_scope.begin(), fs_global_scope.end());
    if (command == "open" || command == "write" || command == "write_file")
        scope.insert(scope.end(), command_scope_1.begin(), command_scope_1.end());
    return scope;
}

std::span<const ScopeEntry> Capability::asset_protocol_scope() const {
    return asset_scope;
}

} // namespace tessivar::config
