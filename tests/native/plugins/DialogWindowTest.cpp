// The GTK dialogs themselves: every way a dialog ends answers exactly once, and a
// cancelled dialog answers "nothing chosen". Needs a display: CTest runs it under
// scripts/with-display.sh.

#include "PrivateHomeSupport.h"
#include "plugins/dialog/FileDialog.h"
#include "plugins/dialog/MessageDialog.h"

#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

using namespace tessivar::plugins;

namespace {

// Spins the main loop until `done` holds or the time is up.
template <typename Predicate>
bool spin_until(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    auto deadline = std::chrono::steady_clock::now() + limit;
    // FALSE makes an iteration return at once when nothing is pending, so the predicate and the
    // deadline are checked again even if no event arrives.
    while (!done() && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    // Asks once more, so a predicate that came true in the last iteration still counts. It can
    // therefore run again after it has held and must give the same answer then.
    return done();
}

void spin_for(std::chrono::milliseconds time) {
    spin_until([] { return false; }, time);
}

// The first shown toplevel of the given type, or null.
GtkWindow* find_toplevel(GType type) {
    GListModel* toplevels = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        auto* window = static_cast<GtkWindow*>(g_list_model_get_item(toplevels, i));
        g_object_unref(window); // the list keeps its own reference
        // The type check accepts subclasses too, so asking for the plain window type would also
        // match the fixture's visible parent.
        if (G_TYPE_CHECK_INSTANCE_TYPE(window, type) && gtk_widget_get_visible(GTK_WIDGET(window)))
            return window;
    }
    return nullptr;
}

class DialogWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = GTK_WINDOW(gtk_window_new());
        gtk_window_present(parent);
    }
    void TearDown() override {
        gtk_window_destroy(parent);
        // Lets the loop work off what the destroyed parent leaves pending, so that it does not run
        // into the next test.
        spin_for(std::chrono::milliseconds(100));
    }

    MessageRequest confirm_request() const {
        MessageRequest request;
        request.message = "Are you sure you would like to close the app?";
        request.title = "Tessivar By Orlenmoor";
        request.ok_label = "Close";
        request.cancel_label = "Cancel";
        return request;
    }

    GtkWindow* parent{nullptr};
};

TEST_F(DialogWindowTest, MessageDialogAnswersOnceForEachEnding) {
    // Zero is no GTK response here but marks the case where the dialog is destroyed without one.
    const std::pair<const char*, int> endings[] = {
        {"ok", GTK_RESPONSE_OK},
        {"cancel", GTK_RESPONSE_CANCEL},
        {"window closed", GTK_RESPONSE_DELETE_EVENT},
        {"destroyed", 0},
    };
    for (const auto& [what, response] : endings) {
        // Held by shared pointers that the callback copies, so an answer arriving after a failed
        // assertion has left the test still writes to live memory.
        auto calls = std::make_shared<int>(0);
        auto answer = std::make_shared<std::optional<bool>>();
        MessageDialog::show(parent, confirm_request(), [calls, answer](bool accepted) {
            ++*calls;
            *answer = accepted;
        });
        GtkWindow* dialog = nullptr;
        ASSERT_TRUE(spin_until([&] { return (dialog = find_toplevel(GTK_TYPE_MESSAGE_DIALOG)) != nullptr; }))
            << what;
        EXPECT_STREQ(gtk_window_get_title(dialog), "Tessivar By Orlenmoor");
        EXPECT_TRUE(gtk_window_get_modal(dialog));
        EXPECT_EQ(gtk_window_get_transient_for(dialog), parent);
        if (response == 0)
            gtk_window_destroy(dialog);
        else
            gtk_dialog_response(GTK_DIALOG(dialog), response);
        ASSERT_TRUE(spin_until([&] { return answer->has_value(); })) << what;
        // OK is the one ending that counts as accepted; cancel, closing and the zero of the
        // destroyed case must all answer false.
        EXPECT_EQ(**answer, response == GTK_RESPONSE_OK) << what;
        // The old dialog has to be gone before the next round, or find_toplevel could return it
        // instead of the new one. The wait also gives its teardown the chance to answer a second
        // time, which the count below would show.
        spin_until([&] { return find_toplevel(GTK_TYPE_MESSAGE_DIALOG) == nullptr; });
        EXPECT_EQ(*calls, 1) << what;
    }
}

// What a file dialog answered, kept apart from the test's stack in case it comes late.
struct FileAnswer {
    int calls{0};
    std::optional<std::vector<std::string>> paths;
};

std::shared_ptr<FileAnswer> show_file_dialog(GtkWindow* parent, const FileDialogRequest& request) {
    auto answer = std::make_shared<FileAnswer>();
    FileDialog::show(parent, request, [answer](std::vector<std::string> paths) {
        ++answer->calls;
        answer->paths = std::move(paths);
    });
    return answer;
}

TEST_F(DialogWindowTest, SaveDialogAnswersTheChosenPath) {
    // HOME must be set by now, because a path cannot be built from the null that getenv returns
    // otherwise.
    auto folder = std::filesystem::path(std::getenv("HOME")) / "Downloads";
    std::filesystem::create_directories(folder);
    FileDialogRequest request;
    request.mode = FileDialogMode::Save;
    request.default_path = (folder / "MyCoolPack.zip").string();
    request.filters = {{"Zip File", {"zip"}}};
    auto answer = show_file_dialog(parent, request);
    GtkWindow* dialog = nullptr;
    ASSERT_TRUE(
        spin_until([&] { return (dialog = find_toplevel(GTK_TYPE_FILE_CHOOSER_DIALOG)) != nullptr; }));
    // The chooser checks the typed name against its folder, which loads first.
    spin_for(std::chrono::milliseconds(500));
    // Activating the real button takes the chooser's own way of accepting a name, which a response
    // sent by hand would skip.
    GtkWidget* save = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    ASSERT_NE(save, nullptr);
    gtk_widget_activate(save);
    ASSERT_TRUE(spin_until([&] { return answer->paths.has_value(); }));
    ASSERT_EQ(answer->paths->size(), 1u);
    EXPECT_EQ(std::filesystem::path(answer->paths->front()), folder / "MyCoolPack.zip");
}

TEST_F(DialogWindowTest, CancelledOpenDialogAnswersNothingOnce) {
    FileDialogRequest request;
    request.mode = FileDialogMode::OpenFolder;
    request.title = "Import";
    auto answer = show_file_dialog(parent, request);
    GtkWindow* dialog = nullptr;
    ASSERT_TRUE(
        spin_until([&] { return (dialog = find_toplevel(GTK_TYPE_FILE_CHOOSER_DIALOG)) != nullptr; }));
    EXPECT_STREQ(gtk_window_get_title(dialog), "Import");
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(spin_until([&] { return answer->paths.has_value(); }));
    // An empty list is the cancelled answer, while an optional without a value means that no
    // answer has come yet.
    EXPECT_TRUE(answer->paths->empty());
    // A second answer would come after the first, so the loop runs on a little before the calls
    // are counted.
    spin_for(std::chrono::milliseconds(200));
    EXPECT_EQ(answer->calls, 1);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Never the real home folder; GTK's own file chooser, not a portal.
    std::string root = tessivar::testing::make_private_home("tessivar-dialog-");
    if (root.empty())
        return 1;
    // Both variables are set before GTK is initialised, so that it finds them when it starts.
    setenv("GTK_USE_PORTAL", "0", 1);
    setenv("GTK_A11Y", "none", 1);
    if (!gtk_init_check())
        return 1;
    int status = RUN_ALL_TESTS();
    // The overload with an error code does not throw, so a failed clean-up cannot change the test
    // result.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return status;
}
