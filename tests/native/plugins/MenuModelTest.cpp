// The native menu bar as a model and its actions, without a display.
#include "app/MenuBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tessivar;

namespace {

// Gives "" both for a missing attribute and for one that is not a string. GLib hands over an
// allocated copy, which g_autofree releases after the returned std::string has been built from it.
std::string string_attribute(GMenuModel* model, int index, const char* name) {
    g_autofree char* value = nullptr;
    if (!g_menu_model_get_item_attribute(model, index, name, "s", &value))
        return "";
    return value;
}

// A submenu flattened: each item as "label|action|target|accelerator", and "---"
// between sections.
std::vector<std::string> flatten(GMenuModel* submenu) {
    std::vector<std::string> rows;
    // The direct entries of a submenu are sections, and the items sit one level below them. The
    // separator row is added before every section but the first, so three sections of 3, 1 and 2
    // items give 8 rows.
    for (int s = 0; s < g_menu_model_get_n_items(submenu); ++s) {
        // The link comes back as a new reference, which g_autoptr drops at the end of each round.
        g_autoptr(GMenuModel) section = g_menu_model_get_item_link(submenu, s, G_MENU_LINK_SECTION);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // here and the null section is skipped below.
        EXPECT_NE(section, nullptr) << "entry " << s << " of a submenu is not a section";
        if (!section)
            continue;
        if (s > 0)
            rows.push_back("---");
        for (int i = 0; i < g_menu_model_get_n_items(section); ++i) {
            std::string row = string_attribute(section, i, G_MENU_ATTRIBUTE_LABEL) + "|" +
                              string_attribute(section, i, G_MENU_ATTRIBUTE_ACTION) + "|" +
                              string_attribute(section, i, G_MENU_ATTRIBUTE_TARGET) + "|" +
                              string_attribute(section, i, app::accelerator_attribute);
            rows.push_back(row);
        }
    }
    return rows;
}

} // namespace

TEST(MenuModel, FourSubmenusWithTheirItemsInOrder) {
    auto bar = app::build_menu_model();
    GMenuModel* model = G_MENU_MODEL(bar.get());
    // Fatal on a mismatch, since the loop below runs over exactly four indices.
    ASSERT_EQ(g_menu_model_get_n_items(model), 4);

    const std::vector<std::string> labels{"Tessivar By Orlenmoor", "File", "Edit", "Help"};
    // Menu commands share the one action app.menu and differ by their target, while each editing
    // command has an action of its own and so an empty target column. An empty last column means
    // that the item shows no accelerator.
    const std::vector<std::vector<std::string>> expected{
        {
            "Settings|app.menu|settings|CmdOrCtrl+,",
            "Check for Updates|app.menu|check_updates|",
            "Hide|app.menu|hide|CmdOrCtrl+H",
            "Show|app.menu|show|",
            "Quit|app.menu|quit|CmdOrCtrl+Q",
        },
        {
            "Export File|app.menu|export_file|CmdOrCtrl+E",
            "Import File|app.menu|import_file|CmdOrCtrl+I",
            "Save File|app.menu|save_file|CmdOrCtrl+S",
            "---",
            "Open Project Folder|app.menu|open_project_folder|CmdOrCtrl+Shift+I",
            "---",
            "Save Unfinished Package|app.menu|save_unfinished_package|",
            "Reset Project|app.menu|reset_project|",
        },
        {
            "Undo|app.edit-undo||CmdOrCtrl+Z",
            "Redo|app.edit-redo||CmdOrCtrl+Shift+Z",
            "---",
            "Copy|app.edit-copy||CmdOrCtrl+C",
            "Paste|app.edit-paste||CmdOrCtrl+V",
            "Cut|app.edit-cut||CmdOrCtrl+X",
            "Select All|app.edit-select-all||CmdOrCtrl+A",
        },
        {
            "Report Bug|app.menu|report_bug|",
            "Discord|app.menu|discord|",
        },
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(string_attribute(model, i, G_MENU_ATTRIBUTE_LABEL), labels[static_cast<std::size_t>(i)]);
        g_autoptr(GMenuModel) submenu = g_menu_model_get_item_link(model, i, G_MENU_LINK_SUBMENU);
        // Stops the test here, because flatten would pass a null submenu on to GLib.
        ASSERT_NE(submenu, nullptr);
        EXPECT_EQ(flatten(submenu), expected[static_cast<std::size_t>(i)])
            << labels[static_cast<std::size_t>(i)];
    }
}

TEST(MenuModel, NoItemCarriesAGtkAccelerator) {
    // A bound accelerator would take the key from the page, which handles its own shortcuts.
    auto bar = app::build_menu_model();
    GMenuModel* model = G_MENU_MODEL(bar.get());
    for (int i = 0; i < g_menu_model_get_n_items(model); ++i) {
        g_autoptr(GMenuModel) submenu = g_menu_model_get_item_link(model, i, G_MENU_LINK_SUBMENU);
        for (int s = 0; s < g_menu_model_get_n_items(submenu); ++s) {
            g_autoptr(GMenuModel) section = g_menu_model_get_item_link(submenu, s, G_MENU_LINK_SECTION);
            // GTK reads "accel" to bind a key, whereas the rows above take their shortcut text
            // from app::accelerator_attribute. A missing attribute reads as "", so the comparison
            // holds when nothing is bound.
            for (int k = 0; k < g_menu_model_get_n_items(section); ++k)
                EXPECT_EQ(string_attribute(section, k, "accel"), "");
        }
    }
}

TEST(MenuModel, ActionsReachTheMenuHookOrTheEditingCommands) {
    g_autoptr(GSimpleActionGroup) group = g_simple_action_group_new();
    std::vector<std::string> chosen;
    std::vector<std::string> edited;
    // Both hooks capture the vectors by reference, so the vectors must outlive the last activation
    // below.
    app::add_menu_actions(
        G_ACTION_MAP(group), [&](const std::string& id) { chosen.push_back(id); },
        [&](const char* command) { edited.push_back(command); });

    // Every action the model names exists.
    auto bar = app::build_menu_model();
    for (const auto& submenu : app::menu_bar_layout()) {
        for (const auto& entry : submenu.entries) {
            if (entry.kind == app::MenuEntry::Kind::Separator)
                continue;
            // An entry with an id goes through the shared "menu" action; one without an id is an
            // editing command, and its action name is derived from that command. Separators have
            // no action and are skipped above.
            auto name = entry.id.empty() ? app::edit_action_name(entry.editing_command) : std::string("menu");
            EXPECT_TRUE(g_action_group_has_action(G_ACTION_GROUP(group), name.c_str())) << name;
        }
    }

    // The group knows its actions by bare name; the "app." in the model is the prefix under which
    // a group gets attached. The id travels as the string parameter, and the new variant is
    // floating, so nothing has to be released here.
    for (const char* id : {"quit", "save_file", "hide"})
        g_action_group_activate_action(G_ACTION_GROUP(group), "menu", g_variant_new_string(id));
    // These actions take no parameter, hence the null.
    for (const char* action :
         {"edit-undo", "edit-redo", "edit-copy", "edit-paste", "edit-cut", "edit-select-all"})
        g_action_group_activate_action(G_ACTION_GROUP(group), action, nullptr);

    // Activation runs the hooks synchronously, so no main loop is needed before comparing. Equal
    // vectors also prove that no call reached the wrong hook and that the order was kept.
    EXPECT_EQ(chosen, (std::vector<std::string>{"quit", "save_file", "hide"}));
    EXPECT_EQ(edited, (std::vector<std::string>{"Undo", "Redo", "Copy", "Paste", "Cut", "SelectAll"}));
}
