// The page's end of the file channel, loaded by WebKit into the web process.
//
// The custom-scheme transport hands a response to the page in small pieces, one
// main-loop turn each, which makes large files slow. Here the program, after its
// usual access check, hands over an opened file instead, and the bytes go
// straight between that descriptor and the page's memory. This module decides
// nothing about access: it can only ask the program, which answers for the app's
// own page in window "main" only, and only for whole-file reads and writes.
//
// On the app's main frame the page finds `__TESSIVAR_FILES__` with
//   read(args, resolve(bytes), reject(message, fallBack))
//   write(args, bytes, resolve(), reject(message, fallBack))
// where `args` is the JSON argument object of plugin:fs|read_file or
// plugin:fs|write_file. `fallBack` is true when nothing was read or written yet,
// so the page may take its ordinary path instead (which then reports any refusal).
//
// The reading half is ChannelRead, the writing half ChannelWrite; PageCall holds
// one call of the page until it is answered.

#include "shell/FileChannelProtocol.h"
#include "webext/ChannelRead.h"
#include "webext/ChannelWrite.h"
#include "webext/PageCall.h"

#include <webkit/webkit-web-process-extension.h>

#include <memory>

namespace {

using namespace tessivar;
using namespace tessivar::webext;

void js_read(const char* args, JSCValue* resolve, JSCValue* reject, gpointer data) {
    guarded("read", [&] {
        channel_read(std::make_unique<PageCall>(*static_cast<guint64*>(data), ipc::file_read_command, args,
                                                resolve, reject));
    });
}

void js_write(const char* args, JSCValue* bytes, JSCValue* resolve, JSCValue* reject, gpointer data) {
    guarded("write", [&] {
        channel_write(std::make_unique<PageCall>(*static_cast<guint64*>(data), ipc::file_write_command, args,
                                                 resolve, reject),
                      bytes);
    });
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    // The app's own top document only: frames, and any other document the top
    // frame might show, never see the channel. By now the frame has the address
    // of the document being set up.
    if (!webkit_frame_is_main_frame(frame) || !is_app_page(webkit_frame_get_uri(frame)))
        return;
    guarded("setting up the page", [&] {
        g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
        const guint64 id = webkit_web_page_get_id(page);
        auto page_id = [id] { return handed(std::make_unique<guint64>(id)); };
        auto free_page_id = [](gpointer data) { taken<guint64>(data); };
        g_autoptr(JSCValue) channel = jsc_value_new_object(context, nullptr, nullptr);
        g_autoptr(JSCValue) read =
            jsc_value_new_function(context, "read", G_CALLBACK(js_read), page_id(), free_page_id, G_TYPE_NONE,
                                   3, G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
        g_autoptr(JSCValue) write = jsc_value_new_function(context, "write", G_CALLBACK(js_write), page_id(),
                                                           free_page_id, G_TYPE_NONE, 4, G_TYPE_STRING,
                                                           JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
        jsc_value_object_set_property(channel, "read", read);
        jsc_value_object_set_property(channel, "write", write);
        jsc_context_set_value(context, file_channel::page_global, channel);
    });
}

} // namespace

extern "C" __attribute__((visibility("default"))) void
webkit_web_process_extension_initialize_with_user_data(WebKitWebProcessExtension* extension,
                                                       const GVariant* user_data) {
    auto* data = const_cast<GVariant*>(user_data);
    if (!data || !g_variant_is_of_type(data, G_VARIANT_TYPE_STRING))
        return;
    guarded("starting", [&] {
        set_extension(extension, g_variant_get_string(data, nullptr));
        g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                         G_CALLBACK(on_window_object_cleared), nullptr);
    });
}
