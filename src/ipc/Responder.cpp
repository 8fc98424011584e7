/*
 * Passes one reply to the main loop, whichever copy of the responder gives it: copies share a
 * State, and the last one to go rejects the call if none has answered.
 */
#include "ipc/Responder.h"

#include "core/MainLoop.h"

#include <atomic>

namespace tessivar::ipc {

struct Responder::State {
    explicit State(Deliver function) : deliver(std::move(function)) {}
    ~State() {
        if (!done.exchange(true))
            send(Rejection{"The command ended without an answer"});
    }
    void send(Reply reply) {
        post_to_main([deliver = std::move(deliver), reply = std::move(reply)]() mutable {
            deliver(std::move(reply));
        });
    }

    Deliver deliver;
    std::atomic<bool> done{false};
};

Responder::Responder(Deliver deliver) : m_state(std::make_shared<State>(std::move(deliver))) {}

void Responder::answer(Reply reply) const {
    // exchange() lets just the first of several threads through; later answers are dropped without
    // notice.
    if (!m_state || m_state->done.exchange(true))
        return;
    m_state->send(std::move(reply));
}

bool Responder::answered() const {
    return !m_state || m_state->done.load();
}

} // namespace tessivar::ipc
