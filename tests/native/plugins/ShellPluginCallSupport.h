/*
 * Lets a test send a command through the router and get the answer as a return value. The call is
 * dispatched, then the default main context is run until the responder has stored a reply or the
 * time is up. Two helpers read the message or the JSON value from that reply.
 */
#pragma once

#include "ipc/CommandRouter.h"
#include "schemes/AppScheme.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace tessivar::testing {

// One call through the router, waited for on the main context.
inline ipc::Reply call_through(ipc::CommandRouter& router, std::string command, Json args = Json::object(),
                               std::string origin = schemes::app_origin, std::string label = "main") {
    // Shared with the responder, so an answer arriving after the timeout still writes to live
    // memory.
    auto reply = std::make_shared<std::optional<ipc::Reply>>();
    ipc::Call call;
    call.command = std::move(command);
    call.args = std::move(args);
    call.origin = std::move(origin);
    call.window_label = std::move(label);
    call.responder = ipc::Responder([reply](ipc::Reply answer) { *reply = std::move(answer); });
    router.dispatch(std::move(call));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Iterating without blocking lets the deadline be checked even when no event arrives. An
    // answer given during dispatch skips the loop.
    while (!reply->has_value() && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    if (!reply->has_value())
        return ipc::Rejection{"test: no answer within 60 s"};
    return std::move(**reply);
}

inline std::string rejection_of(const ipc::Reply& reply) {
    auto* rejected = std::get_if<ipc::Rejection>(&reply);
    return rejected ? rejected->message : "";
}

inline Json value_of(const ipc::Reply& reply) {
    auto* value = std::get_if<Json>(&reply);
    // A rejection turns into a string with its message, which then shows up in the failed
    // comparison.
    return value ? *value : Json("<not a JSON answer: " + rejection_of(reply) + ">");
}

} // namespace tessivar::testing
