/*
 * Lets the page subscribe to application events and raise them through IPC commands. Each command
 * checks its arguments, passes them to the application's events on the main thread and then
 * resolves the call. Bad arguments throw before anything is registered or sent. The commands keep
 * a reference to the application, which must outlive them.
 */
#include "plugins/event/EventPlugin.h"

#include "shell/Application.h"

#include <stdexcept>

namespace tessivar::plugins {

static std::string event_name(const Json& args) {
    auto it = args.find("event");
    if (it == args.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        throw std::invalid_argument("invalid argument `event`: expected a non-empty string");
    // Names are plain identifiers: letters, digits, "-", "/", ":" and "_".
    for (char c : it->get_ref<const std::string&>()) {
        // The cast matters for bytes above 127: as a negative char they would be undefined input
        // to `isalnum`. "app/file:open" passes, "file open" does not.
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' || c == '_'))
            throw std::invalid_argument("invalid argument `event`: not a valid event name");
    }
    return it->get<std::string>();
}

static long handler_id(const Json& args, const char* key) {
    auto it = args.find(key);
    // A number written as 5.0 parses as floating point and is refused.
    if (it == args.end() || !it->is_number_integer())
        throw std::invalid_argument(std::string("invalid argument `") + key + "`: expected an integer");
    return it->get<long>();
}

EventPlugin::EventPlugin(shell::Application& application) : Plugin("event") {
    add_command("listen", ipc::RunOn::MainThread, [&application](ipc::Call& call) {
        // The id given by the page doubles as the result of the call; `unlisten` takes its id as
        // "eventId".
        auto id = handler_id(call.args, "handler");
        application.events().listen(event_name(call.args), id);
        call.responder.resolve(id);
    });
    add_command("unlisten", ipc::RunOn::MainThread, [&application](ipc::Call& call) {
        application.events().unlisten(event_name(call.args), handler_id(call.args, "eventId"));
        call.responder.resolve(nullptr);
    });
    auto emit = [&application](ipc::Call& call) {
        // A missing payload is emitted as null.
        auto payload = call.args.contains("payload") ? call.args["payload"] : Json(nullptr);
        application.events().emit(event_name(call.args), payload);
        call.responder.resolve(nullptr);
    };
    add_command("emit", ipc::RunOn::MainThread, emit);
    // There is one window, so every target reaches the same listeners.
    add_command("emit_to", ipc::RunOn::MainThread, emit);
}

} // namespace tessivar::plugins
