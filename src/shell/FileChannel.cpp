/*
 * Turns a web-process message into an ipc::Call and its later reply back into a message. The
 * message name picks the step, the parameters are checked against that step's shape, and the
 * dispatch function gets the call with a responder attached. Input that fails these checks is
 * refused here, before any dispatch.
 */
#include "shell/FileChannel.h"

#include "platform/gtk/GObjectPtr.h"
#include "shell/FileChannelProtocol.h"

#include <gio/gunixfdlist.h>

namespace tessivar::shell {

std::string FileChannel::origin_of(const char* uri) {
    if (!uri)
        return {};
    g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
    if (!parsed || !g_uri_get_host(parsed) || !*g_uri_get_host(parsed))
        return {};
    std::string origin = std::string(g_uri_get_scheme(parsed)) + "://" + g_uri_get_host(parsed);
    if (g_uri_get_port(parsed) != -1)
        origin += ":" + std::to_string(g_uri_get_port(parsed));
    return origin;
}

static void send_refusal(WebKitUserMessage* message, const std::string& text) {
    webkit_user_message_send_reply(
        message, webkit_user_message_new(file_channel::refused_reply, g_variant_new("(s)", text.c_str())));
}

// Picks the reply message by the alternative the variant holds; one with no branch here still gets
// a refusal, so the sender is not left waiting.
static void send_reply(WebKitUserMessage* message, ipc::Reply reply) {
    if (auto* opened = std::get_if<ipc::OpenedFile>(&reply)) {
        g_autoptr(GUnixFDList) fds = g_unix_fd_list_new();
        // Appending can fail, for example at the process's descriptor limit; a refusal then goes
        // out, so an opened reply does not arrive without its file.
        g_autoptr(GError) error = nullptr;
        // The list holds a duplicate; ours closes with the reply.
        if (!opened->descriptor || g_unix_fd_list_append(fds, opened->descriptor->fd(), &error) < 0) {
            send_refusal(message, "the file could not be handed over");
            return;
        }
        webkit_user_message_send_reply(
            message,
            webkit_user_message_new_with_fd_list(
                file_channel::opened_reply,
                g_variant_new("(ts)", static_cast<guint64>(opened->size), opened->token.c_str()), fds));
        return;
    }
    if (auto* value = std::get_if<Json>(&reply)) {
        std::string text = value->dump(-1, ' ', false, Json::error_handler_t::replace);
        webkit_user_message_send_reply(
            message, webkit_user_message_new(file_channel::done_reply, g_variant_new("(s)", text.c_str())));
        return;
    }
    if (auto* rejection = std::get_if<ipc::Rejection>(&reply)) {
        send_refusal(message, rejection->message);
        return;
    }
    send_refusal(message, "the command answered in a form the file channel cannot carry");
}

// False leaves a message with a foreign name to other handlers. Once the name matches the result
// is true, even for a refusal.
bool FileChannel::handle(WebKitWebView* view, WebKitUserMessage* message) {
    const char* name = webkit_user_message_get_name(message);
    ipc::FileRequest request;
    if (g_strcmp0(name, file_channel::open_message) == 0)
        request.step = ipc::FileRequest::Step::Open;
    else if (g_strcmp0(name, file_channel::commit_message) == 0)
        request.step = ipc::FileRequest::Step::Commit;
    else if (g_strcmp0(name, file_channel::abandon_message) == 0)
        request.step = ipc::FileRequest::Step::Abandon;
    else
        return false;

    GVariant* parameters = webkit_user_message_get_parameters(message);
    const bool open = request.step == ipc::FileRequest::Step::Open;
    // g_variant_get needs a format that matches the value, so the type is checked first. Opening
    // carries a 64-bit size as its third field, the other steps a token string.
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(open ? "(sst)" : "(sss)"))) {
        send_refusal(message, "malformed file channel message");
        return true;
    }
    const char* command = nullptr;
    const char* args = nullptr;
    if (open) {
        guint64 size = 0;
        // The & makes these pointers borrow from the parameters; they must not be freed or outlive
        // them.
        g_variant_get(parameters, "(&s&st)", &command, &args, &size);
        request.size = size;
    } else {
        const char* token = nullptr;
        g_variant_get(parameters, "(&s&s&s)", &command, &args, &token);
        request.token = token;
    }
    // Which commands and options the channel carries is the router's to check, with the access.
    ipc::Call call;
    call.command = command;
    try {
        call.args = Json::parse(args);
    } catch (const Json::exception&) {
        send_refusal(message, "The command arguments are not valid JSON");
        return true;
    }
    call.file_request = std::move(request);
    // What the view shows stands for the Origin header of a scheme request: the
    // extension speaks for the main frame only, which never leaves the app's origin.
    call.origin = origin_of(webkit_web_view_get_uri(view));
    call.window_label = m_label_of(view);
    // The responder may run after this function has returned, so it keeps its own reference to the
    // message it answers.
    auto held = GObjectPtr<WebKitUserMessage>::ref(message);
    call.responder = ipc::Responder([held](ipc::Reply reply) { send_reply(held.get(), std::move(reply)); });
    try {
        m_dispatch(std::move(call));
    } catch (...) {
    }
    return true;
}

} // namespace tessivar::shell
