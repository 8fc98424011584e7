/*
 * Shows a modal GTK message dialog and reports the choice later through a callback, without
 * blocking. The callback moves into data owned by the response handler, so it stays valid after
 * `show` returns. A response answers it and then destroys the window; if the window goes away
 * without one, releasing the handler answers false instead.
 */
#include "plugins/dialog/MessageDialog.h"

#include "log/Log.h"

#include <exception>
#include <string>
#include <utility>

namespace tessivar::plugins {

namespace {

struct Pending {
    MessageDialog::Done done;

    ~Pending() { finish(false); }
    void finish(bool accepted) {
        if (!done)
            return;
        // Emptied before the call, so the destructor finds nothing left to answer after a normal
        // response.
        auto callback = std::exchange(done, nullptr);
        try {
            callback(accepted);
        } catch (const std::exception& error) {
            log::error("dialog", std::string("dialog: answering a message dialog failed: ") + error.what());
        } catch (...) {
            log::error("dialog", "dialog: answering a message dialog failed");
        }
    }
};

} // namespace

static GtkMessageType message_type(MessageKind kind) {
    switch (kind) {
    case MessageKind::Warning:
        return GTK_MESSAGE_WARNING;
    case MessageKind::Error:
        return GTK_MESSAGE_ERROR;
    case MessageKind::Info:
        break;
    }
    return GTK_MESSAGE_INFO;
}

static void on_response(GtkDialog* dialog, int response, gpointer data) {
    // Only the ok button gives GTK_RESPONSE_OK; cancel, Escape and closing the window carry other
    // ids and count as false.
    static_cast<Pending*>(data)->finish(response == GTK_RESPONSE_OK);
    gtk_window_destroy(GTK_WINDOW(dialog));
}

void MessageDialog::show(GtkWindow* parent, const MessageRequest& request, Done done) {
    // The title is the bold first line when there is one: window titles of
    // dialogs are not shown by every window manager.
    const std::string& primary = request.title.empty() ? request.message : request.title;
    // The "%s" keeps a percent sign in the text from being read as a format directive.
    GtkWidget* widget = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        message_type(request.kind), GTK_BUTTONS_NONE, "%s", primary.c_str());
    if (!request.title.empty()) {
        gtk_window_set_title(GTK_WINDOW(widget), request.title.c_str());
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(widget), "%s", request.message.c_str());
    }
    auto* dialog = GTK_DIALOG(widget);
    // An empty label leaves out the cancel button, which makes a plain message with one button.
    if (!request.cancel_label.empty())
        gtk_dialog_add_button(dialog, request.cancel_label.c_str(), GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(dialog, request.ok_label.c_str(), GTK_RESPONSE_OK);

    g_signal_connect_data(
        widget, "response", G_CALLBACK(on_response), new Pending{std::move(done)},
        [](gpointer data, GClosure*) { delete static_cast<Pending*>(data); }, static_cast<GConnectFlags>(0));
    gtk_window_present(GTK_WINDOW(widget));
}

} // namespace tessivar::plugins
