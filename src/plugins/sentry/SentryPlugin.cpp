/*
 * Turns two page commands into calls on the crash client they share. Each handler checks the
 * presence, type and size of its argument first, so bad input throws whether or not there is a
 * client. With a null client the relay step is skipped and the call still resolves with null.
 */
#include "plugins/sentry/SentryPlugin.h"

#include <span>
#include <stdexcept>
#include <string>

namespace tessivar::plugins {

static void relay_breadcrumb(crash::Client* client, ipc::Call& call) {
    auto it = call.args.find("breadcrumb");
    if (it == call.args.end() || !it->is_object())
        throw std::invalid_argument("sentry.breadcrumb: invalid argument `breadcrumb`: expected an object");
    // Measured on the compact text. The replace handler substitutes invalid UTF-8, where the
    // default one would make dump() throw an error of its own. Exactly 16384 bytes still pass.
    if (it->dump(-1, ' ', false, Json::error_handler_t::replace).size() > SentryPlugin::max_breadcrumb_bytes)
        throw std::invalid_argument("sentry.breadcrumb: the breadcrumb is larger than 16 KiB");
    if (client)
        client->add_breadcrumb(*it);
    call.responder.resolve(nullptr);
}

static void relay_envelope(crash::Client* client, ipc::Call& call) {
    // Raw bytes in the body, or the envelope text as a JSON string.
    std::span<const std::uint8_t> bytes;
    auto it = call.args.find("envelope");
    // A body wins over the argument. Either way the span only borrows the call's bytes, so it is
    // valid no longer than they are.
    if (call.body) {
        bytes = *call.body;
    } else if (it != call.args.end() && it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        bytes = {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    } else {
        throw std::invalid_argument(
            "sentry.envelope: invalid argument `envelope`: expected bytes or a string");
    }
    if (bytes.size() > SentryPlugin::max_envelope_bytes)
        throw std::invalid_argument("sentry.envelope: the envelope is larger than 1 MiB");
    if (client) {
        auto relayed = client->relay_envelope(bytes);
        if (relayed.is_error())
            throw std::invalid_argument("sentry.envelope: " + relayed.error().message());
    }
    call.responder.resolve(nullptr);
}

SentryPlugin::SentryPlugin(std::shared_ptr<crash::Client> client) : Plugin("sentry") {
    // Each lambda holds its own shared_ptr copy, which keeps the raw pointer given to the handler
    // valid while the command exists.
    add_command("breadcrumb", ipc::RunOn::Worker,
                [client](ipc::Call& call) { relay_breadcrumb(client.get(), call); });
    add_command("envelope", ipc::RunOn::Network,
                [client](ipc::Call& call) { relay_envelope(client.get(), call); });
}

} // namespace tessivar::plugins
