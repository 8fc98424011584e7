/*
 * Keeps one call of the page until one of its two callbacks has run, and exchanges messages with
 * the program for it. send_to_program packs the call and its handler into a Pending, which on_sent
 * takes back when the answer comes; the handler then owns the call and gets either a reply or an
 * error text. The extension and the app's origin are shared by all calls and must be set before
 * the first message.
 */
#include "webext/PageCall.h"

#include "shell/FileChannelProtocol.h"

#include <gio/gunixfdlist.h>

#include <utility>

namespace tessivar::webext {

static WebKitWebProcessExtension* g_extension = nullptr;
static std::string g_app_origin;

void set_extension(WebKitWebProcessExtension* extension, std::string app_origin) {
    g_extension = extension;
    g_app_origin = std::move(app_origin);
}

bool is_app_page(const char* uri) {
    // An empty origin would match an empty address or one that starts with a slash, so nothing
    // passes until set_extension has run.
    if (!uri || g_app_origin.empty())
        return false;
    std::string_view text(uri);
    // With an origin ending in "main", "main/x" passes and "mainly/x" does not.
    return text == g_app_origin || text.starts_with(g_app_origin + "/");
}

PageCall::PageCall(guint64 page_id, const char* command, const char* args, JSCValue* resolve,
                   JSCValue* reject)
    : m_page_id(page_id), m_command(command), m_args(args ? args : ""),
      m_resolve(GObjectPtr<JSCValue>::ref(resolve)), m_reject(GObjectPtr<JSCValue>::ref(reject)) {}

PageCall::~PageCall() {
    guarded("dropping a call",
            [this] { fail("the file channel stopped before the call was answered", false); });
}

void PageCall::resolve(JSCValue* value) {
    // Marked before the page's function runs, so a second answer, even one made from inside it,
    // does nothing.
    if (std::exchange(m_answered, true))
        return;
    g_autoptr(JSCValue) ignored =
        value ? jsc_value_function_call(m_resolve.get(), JSC_TYPE_VALUE, value, G_TYPE_NONE)
              : jsc_value_function_call(m_resolve.get(), G_TYPE_NONE);
}

void PageCall::fail(const std::string& message, bool fall_back) {
    if (std::exchange(m_answered, true))
        return;
    g_autoptr(JSCValue) ignored = jsc_value_function_call(m_reject.get(), G_TYPE_STRING, message.c_str(),
                                                          G_TYPE_BOOLEAN, fall_back, G_TYPE_NONE);
}

bool PageCall::take_opened(WebKitUserMessage* reply) {
    GVariant* parameters = webkit_user_message_get_parameters(reply);
    GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
    if (g_strcmp0(webkit_user_message_get_name(reply), file_channel::opened_reply) != 0 || !parameters ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ts)")) || !fds ||
        g_unix_fd_list_get_length(fds) != 1)
        return false;
    guint64 opened_size = 0;
    const char* opened_token = nullptr;
    // The & borrows the text from the reply's parameters, so opened_token is not freed here.
    g_variant_get(parameters, "(t&s)", &opened_size, &opened_token);
    // The list keeps its own descriptor; this is a duplicate of it.
    file = FileDescriptor(g_unix_fd_list_get(fds, 0, nullptr));
    size = opened_size;
    token = opened_token;
    return file.is_open();
}

namespace {

// A message on its way to the program, and who gets the answer.
struct Pending {
    std::unique_ptr<PageCall> call;
    ReplyHandler on_reply;
};

} // namespace

static void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
    auto pending = taken<Pending>(data);
    guarded("a reply of the program", [&] {
        g_autoptr(GError) error = nullptr;
        g_autoptr(WebKitUserMessage) reply =
            webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
        if (!reply) {
            pending->on_reply(std::move(pending->call), nullptr,
                              error ? error->message : "the program did not answer");
            return;
        }
        // A refusal reaches the handler as a null reply with a text, so handlers need no case for
        // it. The text belongs to the reply and lasts only for the handler's run.
        if (g_strcmp0(webkit_user_message_get_name(reply), file_channel::refused_reply) == 0) {
            const char* message = nullptr;
            GVariant* parameters = webkit_user_message_get_parameters(reply);
            if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)")))
                g_variant_get(parameters, "(&s)", &message);
            pending->on_reply(std::move(pending->call), nullptr, message ? message : "refused");
            return;
        }
        pending->on_reply(std::move(pending->call), reply, nullptr);
    });
}

void send_to_program(std::unique_ptr<PageCall> call, const char* name, GVariant* parameters,
                     ReplyHandler on_reply) {
    // Built before the page is checked, so the floating parameters have an owner on the early
    // return too.
    auto message = GObjectPtr<WebKitUserMessage>::adopt(
        WEBKIT_USER_MESSAGE(g_object_ref_sink(webkit_user_message_new(name, parameters))));
    WebKitWebPage* page =
        g_extension ? webkit_web_process_extension_get_page(g_extension, call->page_id()) : nullptr;
    // Asked again on every message: a page that no longer shows the app speaks for nobody.
    if (!page || !is_app_page(webkit_web_page_get_uri(page))) {
        // Here the handler runs before send_to_program returns; otherwise on_sent calls it later.
        on_reply(std::move(call), nullptr, "the page is gone");
        return;
    }
    auto pending = std::make_unique<Pending>(Pending{std::move(call), on_reply});
    webkit_web_page_send_message_to_view(page, message.get(), nullptr, on_sent, handed(std::move(pending)));
}

} // namespace tessivar::webext
