#pragma once

#include "ipc/Reply.h"

#include <functional>
#include <memory>

namespace tessivar::ipc {

// Answers one call exactly once, from any thread; the answer is delivered on the
// main loop. A responder that is dropped unanswered rejects the call, so no page
// promise is ever left pending.
class Responder {
public:
    using Deliver = std::function<void(Reply)>;

    explicit Responder(Deliver deliver);
    Responder() = default;

    void resolve(Json value) const { answer(std::move(value)); }
    void resolve_bytes(Bytes bytes) const { answer(std::move(bytes)); }
    void reject(std::string message) const { answer(Rejection{std::move(message)}); }
    void answer(Reply reply) const;

    bool answered() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tessivar::ipc
