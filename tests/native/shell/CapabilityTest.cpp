/*
 * Pins down what the main capability grants: which plugin commands, to which window, and on which
 * paths. The expected commands are kept as one string per plugin and expanded into full keys, then
 * compared with the capability in both directions, so an extra key fails as surely as a missing
 * one. Scopes are compared as ordered lists. A change to the capability therefore needs the same
 * change in the tables here.
 */
#include "config/Capability.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace tessivar;

namespace {

// The allow-list as the product grants it, written out by plugin: adding or
// dropping a single command in the capability fails the comparison below.
struct PluginCommands {
    const char* plugin;
    // Command names separated by spaces. Where a list is split over several literals, each piece
    // but the last ends in a space, or two names would fuse into one.
    const char* commands;
};

constexpr PluginCommands granted[] = {
    {"app", "bundle_type identifier name version shell_version"},
    {"clipboard-manager", "read_image read_text write_image write_text"},
    {"dialog", "ask confirm message open save"},
    {"event", "emit emit_to listen unlisten"},
    {"fs",
     "copy_file create exists fstat ftruncate lstat mkdir open read read_dir read_file read_text_file "
     "read_text_file_lines read_text_file_lines_next remove rename seek size stat truncate unwatch watch "
     "write write_file write_text_file"},
    {"log", "log"},
    {"menu",
     "append create_default get insert is_checked is_enabled items new popup prepend remove remove_at "
     "set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
     "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text"},
    {"os", "arch exe_extension family locale os_type platform version"},
    {"path", "basename dirname extname is_absolute join normalize resolve resolve_directory"},
    {"process", "exit restart"},
    {"resources", "close"},
    {"sentry", "breadcrumb envelope"},
    {"shell", "open"},
    {"tray", "get_by_id new remove_by_id set_icon set_icon_as_template set_menu set_show_menu_on_left_click "
             "set_temp_dir_path set_title set_tooltip set_visible"},
    {"updater", "check download download_and_install install"},
    {"webview", "get_all_webviews internal_toggle_devtools webview_position webview_size"},
    {"window",
     "available_monitors close current_monitor cursor_position get_all_windows hide inner_position "
     "inner_size internal_toggle_maximize is_always_on_top is_closable is_decorated is_enabled "
     "is_focused is_fullscreen is_maximizable is_maximized is_minimizable is_minimized is_resizable "
     "is_visible maximize minimize monitor_from_point outer_position outer_size primary_monitor "
     "scale_factor set_decorations set_focus set_fullscreen set_size show start_dragging theme title "
     "toggle_maximize unmaximize unminimize"},
};

// Expands the table into the form the capability uses: plugin "log" with command "log" gives
// "plugin:log|log".
std::set<std::string> granted_keys() {
    std::set<std::string> keys;
    for (const auto& [plugin, commands] : granted) {
        std::istringstream words(commands);
        for (std::string command; words >> command;)
            keys.insert("plugin:" + std::string(plugin) + "|" + command);
    }
    return keys;
}

// Copies the paths in their listed order and keeps repeats, so callers can compare them as exact
// sequences.
std::vector<std::string> paths_of(const auto& entries) {
    std::vector<std::string> paths;
    for (const auto& entry : entries)
        paths.emplace_back(entry.path);
    return paths;
}

// Compared as a sequence, so order and repeats count: dropping just one of the several "$APPDATA"
// entries fails the scope test.
const std::vector<std::string> fs_global_scope{
    "$APPDATA",         "$APPDATA/*",    "$APPDATA",        "$APPDATA/**",     "$APPDATA",
    "$APPDATA",         "$APPDATA/**",   "$APPLOCALDATA",   "$APPLOCALDATA/*", "$APPLOCALDATA",
    "$APPLOCALDATA/**", "$APPLOCALDATA", "$APPLOCALDATA/*", "$APPLOCALDATA",   "$APPLOCALDATA/**",
    "$APPDATA",         "$APPDATA/**",   "$DOWNLOAD",       "$DOWNLOAD/**",    "$APPDATA",
    "$APPDATA/**",      "$APPDATA",      "$APPDATA/*",
};

// Extra entries for the commands open, write and write_file, expected after the global ones.
const std::vector<std::string> command_scope{"$APPDATA/**/**", "$DOWNLOAD/**/**", "$APPDATA/Projects/**",
                                             "$APPDATA/logs/**"};

} // namespace

TEST(Capability, AllowsExactlyTheGrantedCommandsAndEachOnce) {
    const auto& capability = config::Capability::main();
    // Kept as a list first, since a set alone would swallow the repeated keys this test looks for.
    std::vector<std::string> listed(capability.allowed_keys().begin(), capability.allowed_keys().end());
    std::set<std::string> unique(listed.begin(), listed.end());
    EXPECT_EQ(unique.size(), listed.size()) << "a key is listed twice";

    const auto expected = granted_keys();
    for (const auto& key : expected)
        EXPECT_TRUE(unique.contains(key)) << key << " is missing";
    for (const auto& key : unique)
        EXPECT_TRUE(expected.contains(key)) << key << " is granted but should not be";
    // Being listed is not enough: allows() must also say yes for the window "main".
    for (const auto& key : expected)
        EXPECT_TRUE(capability.allows(key, "main")) << key;
}

TEST(Capability, RefusesNeighboursOfGrantedKeysAndOtherWindows) {
    const auto& capability = config::Capability::main();
    // Near misses of granted keys: a trailing space, other letter case, an empty command, no
    // "plugin:" prefix, an extra part. The key get_session_uuid is no plugin command, so it is
    // refused here even though the router answers it.
    for (const char* key :
         {"plugin:window|set_title", "plugin:window|set_position", "plugin:window|set_min_size",
          "plugin:window|set_always_on_top", "plugin:os|hostname", "plugin:fs|read_file ",
          "plugin:FS|read_file", "plugin:fs|Read_file", "plugin:fs|", "plugin:fs", "fs|read_file",
          "plugin:fs|read_file|x", "get_session_uuid", ""})
        EXPECT_FALSE(capability.allows(key, "main")) << '"' << key << '"';
    // The key itself is granted, so only the label can cause the refusal. The match is exact, with
    // no trimming, no case folding and no prefix match.
    for (const char* label : {"", "Main", "main2", "other", " main"})
        EXPECT_FALSE(capability.allows("plugin:window|title", label)) << '"' << label << '"';
}

TEST(Capability, ScopesTheFileSystemAndStoredFilesAsWritten) {
    const auto& capability = config::Capability::main();
    EXPECT_EQ(capability.identifier(), "main-capability");
    EXPECT_EQ(capability.window_pattern(), "main");

    // The global entries come first and the command's own follow; the reverse order would fail.
    auto with_command_scope = fs_global_scope;
    with_command_scope.insert(with_command_scope.end(), command_scope.begin(), command_scope.end());
    for (const char* command : {"open", "write", "write_file"})
        EXPECT_EQ(paths_of(capability.fs_allow_scope(command)), with_command_scope) << command;
    // Only a sample of the other commands, which must see the global scope with nothing added.
    // Note that write_text_file is among them although write_file is not.
    for (const char* command : {"read_file", "write_text_file", "exists", "remove", "read_dir", "copy_file"})
        EXPECT_EQ(paths_of(capability.fs_allow_scope(command)), fs_global_scope) << command;

    EXPECT_EQ(paths_of(capability.asset_protocol_scope()),
              (std::vector<std::string>{"$APPDATA/**/**", "$APPDATA/Projects/**"}));
}
