/*
 * Serves text reads and writes on the default display's clipboard. A read is asynchronous: the
 * command returns at once, and a heap copy of the responder travels through GIO to the callback
 * that answers. A write is answered within the command itself.
 */
#include "plugins/clipboard-manager/ClipboardPlugin.h"

#include <gdk/gdk.h>

#include <memory>
#include <stdexcept>

namespace tessivar::plugins {

// Throws instead of returning null, so callers can use the result unchecked; the command's name
// goes into the message.
static GdkClipboard* display_clipboard(const char* command) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        throw std::runtime_error(std::string("clipboard-manager.") + command + ": no display");
    return gdk_display_get_clipboard(display);
}

ClipboardPlugin::ClipboardPlugin() : Plugin("clipboard-manager") {
    add_command("read_text", ipc::RunOn::MainThread, [](ipc::Call& call) {
        GdkClipboard* clipboard = display_clipboard("read_text");
        // The callback owns the responder copy; GIO always calls it exactly once.
        gdk_clipboard_read_text_async(
            clipboard, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                // Taking ownership first frees the copy on both the reject and the resolve path.
                std::unique_ptr<ipc::Responder> responder(static_cast<ipc::Responder*>(data));
                g_autoptr(GError) error = nullptr;
                g_autofree char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, &error);
                // Null can come without an error set, hence the fallback message.
                if (!text) {
                    responder->reject(std::string("clipboard-manager.read_text: ") +
                                      (error ? error->message : "the clipboard holds no text"));
                    return;
                }
                responder->resolve(std::string(text));
            },
            new ipc::Responder(call.responder));
    });
    add_command("write_text", ipc::RunOn::MainThread, [](ipc::Call& call) {
        auto text = call.args.find("text");
        if (text == call.args.end() || !text->is_string())
            throw std::invalid_argument(
                "clipboard-manager.write_text: invalid argument `text`: expected a string");
        // The type check above must come first, since get_ref throws on any other JSON type. The
        // null answer follows only once the text has been handed over.
        gdk_clipboard_set_text(display_clipboard("write_text"), text->get_ref<const std::string&>().c_str());
        call.responder.resolve(nullptr);
    });
}

} // namespace tessivar::plugins
