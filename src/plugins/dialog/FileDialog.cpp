/*
 * Shows a native GTK file chooser and returns at once; the answer comes later through a callback.
 * The request is turned into chooser settings while `show` runs, and the callback outlives it in
 * data held by the response handler. When the user responds, the chosen files become local paths,
 * the callback gets them, and the dialog's reference is dropped. Cancelling, accepting nothing
 * that has a local path and losing the dialog all arrive as an empty list.
 */
#include "plugins/dialog/FileDialog.h"

#include "log/Log.h"
#include "platform/gtk/GObjectPtr.h"

#include <exception>
#include <string>
#include <utility>

namespace tessivar::plugins {

namespace {

// Owned by the dialog's response handler; freed with it, answering "cancelled"
// if the dialog was finalized without a response.
struct Pending {
    FileDialog::Done done;

    ~Pending() { finish({}); }
    void finish(std::vector<std::string> paths) {
        if (!done)
            return;
        // Cleared before the call, so neither a nested `finish` nor the destructor that follows
        // can answer a second time.
        auto callback = std::exchange(done, nullptr);
        // GTK's C code calls into here, and an exception must not unwind through it or out of the
        // destructor.
        try {
            callback(std::move(paths));
        } catch (const std::exception& error) {
            log::error("dialog", std::string("dialog: answering a file dialog failed: ") + error.what());
        } catch (...) {
            log::error("dialog", "dialog: answering a file dialog failed");
        }
    }
};

} // namespace

static std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
    std::vector<std::string> paths;
    // The list and each item come with a reference of their own, which the smart pointers take
    // over and release.
    auto files = GObjectPtr<GListModel>::adopt(gtk_file_chooser_get_files(chooser));
    if (!files)
        return paths;
    guint count = g_list_model_get_n_items(files.get());
    for (guint i = 0; i < count; ++i) {
        auto file = GObjectPtr<GFile>::adopt(G_FILE(g_list_model_get_item(files.get(), i)));
        // Only local files can be opened by the fs plugin; remote locations are left out.
        g_autofree char* path = file ? g_file_get_path(file.get()) : nullptr;
        if (path)
            paths.emplace_back(path);
    }
    return paths;
}

static void on_response(GtkNativeDialog* dialog, int response, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    std::vector<std::string> paths;
    if (response == GTK_RESPONSE_ACCEPT)
        paths = chosen_paths(GTK_FILE_CHOOSER(dialog));
    pending->finish(std::move(paths));
    // Drops the reference taken when the dialog was made; the handler and
    // `pending` are released with it once this emission ends.
    g_object_unref(dialog);
}

static void apply_default_path(GtkFileChooser* chooser, const FileDialogRequest& request) {
    const std::string& path = request.default_path;
    if (path.empty())
        return;
    // A relative path such as "world.mcworld" can only suggest a name to save under; the open
    // modes ignore it.
    if (!g_path_is_absolute(path.c_str())) {
        if (request.mode == FileDialogMode::Save)
            gtk_file_chooser_set_current_name(chooser, path.c_str());
        return;
    }
    auto file = GObjectPtr<GFile>::adopt(g_file_new_for_path(path.c_str()));
    // A path that does not exist reports G_FILE_TYPE_UNKNOWN, and a link to a folder counts as a
    // folder.
    GFileType type = g_file_query_file_type(file.get(), G_FILE_QUERY_INFO_NONE, nullptr);
    if (type == G_FILE_TYPE_DIRECTORY) {
        gtk_file_chooser_set_current_folder(chooser, file.get(), nullptr);
        return;
    }
    // The file to save need not exist yet, so folder and name are set apart:
    // "/tmp/t/world.mcworld" opens /tmp/t with world.mcworld filled in. If that folder is missing,
    // the name is still suggested.
    if (request.mode == FileDialogMode::Save) {
        auto folder = GObjectPtr<GFile>::adopt(g_file_get_parent(file.get()));
        if (folder &&
            g_file_query_file_type(folder.get(), G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_DIRECTORY)
            gtk_file_chooser_set_current_folder(chooser, folder.get(), nullptr);
        g_autofree char* name = g_file_get_basename(file.get());
        if (name)
            gtk_file_chooser_set_current_name(chooser, name);
        return;
    }
    if (type != G_FILE_TYPE_UNKNOWN)
        gtk_file_chooser_set_file(chooser, file.get(), nullptr);
}

void FileDialog::show(GtkWindow* parent, const FileDialogRequest& request, Done done) {
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* accept = "_Open";
    if (request.mode == FileDialogMode::OpenFolder) {
        action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
        accept = "_Select";
    } else if (request.mode == FileDialogMode::Save) {
        action = GTK_FILE_CHOOSER_ACTION_SAVE;
        accept = "_Save";
    }
    // This reference belongs to the caller, not to the parent window, so the dialog lives until
    // `on_response` drops it.
    GtkFileChooserNative* native = gtk_file_chooser_native_new(
        request.title.empty() ? nullptr : request.title.c_str(), parent, action, accept, "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    auto* chooser = GTK_FILE_CHOOSER(native);
    if (request.mode != FileDialogMode::Save)
        gtk_file_chooser_set_select_multiple(chooser, request.multiple);
    gtk_file_chooser_set_create_folders(chooser, request.can_create_directories);

    if (request.mode != FileDialogMode::OpenFolder) {
        for (const auto& filter : request.filters) {
            GtkFileFilter* gtk_filter = gtk_file_filter_new();
            gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
            for (const auto& extension : filter.extensions) {
                // A suffix is matched literally after a dot, so "*" has to be a pattern; it then
                // also admits names without a dot.
                if (extension == "*")
                    gtk_file_filter_add_pattern(gtk_filter, "*");
                else
                    gtk_file_filter_add_suffix(gtk_filter, extension.c_str());
            }
            // The chooser takes its own reference.
            gtk_file_chooser_add_filter(chooser, gtk_filter);
            g_object_unref(gtk_filter);
        }
    }
    apply_default_path(chooser, request);

    g_signal_connect_data(
        native, "response", G_CALLBACK(on_response), new Pending{std::move(done)},
        [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, static_cast<GConnectFlags>(0));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

} // namespace tessivar::plugins
