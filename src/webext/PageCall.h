#pragma once

#include "core/FileDescriptor.h"
#include "platform/gtk/GObjectPtr.h"

#include <webkit/webkit-web-process-extension.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

namespace tessivar::webext {

// The extension's own state, set once when WebKit loads it (main thread only).
void set_extension(WebKitWebProcessExtension* extension, std::string app_origin);
// True for an address of the app's own pages.
bool is_app_page(const char* uri);

// One call from the page: its callbacks, and what it holds until it is answered.
// It is answered exactly once; one dropped unanswered (something failed on the
// way) rejects, so that no promise of the page is left pending. Main thread only.
class PageCall {
public:
    PageCall(guint64 page_id, const char* command, const char* args, JSCValue* resolve, JSCValue* reject);
    ~PageCall();
    PageCall(const PageCall&) = delete;
    PageCall& operator=(const PageCall&) = delete;
    PageCall(PageCall&&) = delete;
    PageCall& operator=(PageCall&&) = delete;

    const std::string& command() const { return m_command; }
    const std::string& args() const { return m_args; }
    guint64 page_id() const { return m_page_id; }
    JSCContext* context() const { return jsc_value_get_context(m_resolve.get()); }

    // Resolves the page's promise, with `value` or with nothing.
    void resolve(JSCValue* value = nullptr);
    // Rejects it; `fall_back` tells the page that nothing was read or written
    // yet, so that it may take its ordinary path instead.
    void fail(const std::string& message, bool fall_back);

    // Takes the descriptor, size and token of an "opened" reply; false when the
    // reply is not one.
    bool take_opened(WebKitUserMessage* reply);

    GObjectPtr<JSCValue> data; // the Uint8Array written, or the one being read into
    FileDescriptor file;       // the file the program opened for the call
    std::uint64_t size{0};
    std::string token;

private:
    guint64 m_page_id;
    std::string m_command;
    std::string m_args;
    GObjectPtr<JSCValue> m_resolve;
    GObjectPtr<JSCValue> m_reject;
    bool m_answered{false};
};

// What `send_to_program` hands back: the call, and the program's reply, or no
// reply and why not.
using ReplyHandler = void (*)(std::unique_ptr<PageCall> call, WebKitUserMessage* reply, const char* error);

// Sends the message `name` with `parameters` (a floating GVariant, taken over)
// to the program for `call`, as long as the call's page still shows the app;
// `on_reply` gets the call back with the answer, or at once with the error
// "the page is gone".
void send_to_program(std::unique_ptr<PageCall> call, const char* name, GVariant* parameters,
                     ReplyHandler on_reply);

// Hands an owner to a GLib callback that runs exactly once, which takes it
// back with `taken`; until then nothing else holds it.
template <typename T> gpointer handed(std::unique_ptr<T> owner) {
    return owner.release();
}
template <typename T> std::unique_ptr<T> taken(gpointer data) {
    return std::unique_ptr<T>(static_cast<T*>(data));
}

// Runs the body of a callback from WebKit or GLib: whatever it throws ends here
// as a line on standard error, and what it owned is answered or freed on the way.
template <typename Body> void guarded(const char* where, Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "file channel: %s failed: %s\n", where, error.what());
    } catch (...) {
        std::fprintf(stderr, "file channel: %s failed\n", where);
    }
}

} // namespace tessivar::webext
