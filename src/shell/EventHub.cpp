/*
 * Keeps page callback ids and native observers by event name, and turns one emit into observer
 * calls followed by one script per callback. One mutex guards both tables and the event counter,
 * and emit holds it only while copying. A page reload empties the callback table alone.
 */
#include "shell/EventHub.h"

#include <vector>

namespace tessivar::shell {

void EventHub::listen(const std::string& event, long handler) {
    std::lock_guard lock(m_mutex);
    m_listeners[event].insert(handler);
}

void EventHub::unlisten(const std::string& event, long handler) {
    std::lock_guard lock(m_mutex);
    if (auto it = m_listeners.find(event); it != m_listeners.end()) {
        it->second.erase(handler);
        // has_listeners only looks for the key, so an emptied set must go with its last handler.
        if (it->second.empty())
            m_listeners.erase(it);
    }
}

void EventHub::observe(const std::string& event, Observer observer) {
    std::lock_guard lock(m_mutex);
    m_observers.emplace(event, std::move(observer));
}

bool EventHub::has_listeners(const std::string& event) {
    std::lock_guard lock(m_mutex);
    return m_listeners.contains(event);
}

void EventHub::forget_all() {
    std::lock_guard lock(m_mutex);
    m_listeners.clear();
}

// Handler 3, event "saved", id 7 and payload true end in
// __dispatch(3,{"event":"saved","id":7,"payload":true}); invalid UTF-8 is replaced instead of
// throwing.
std::string EventHub::delivery_script(long handler, const std::string& event, long event_id,
                                      const Json& payload) {
    // JSON text is a valid script expression; ASCII escapes keep line separators harmless.
    Json message = {{"event", event}, {"id", event_id}, {"payload", payload}};
    return "window.__TESSIVAR_SHELL__&&window.__TESSIVAR_SHELL__.__dispatch(" + std::to_string(handler) +
           "," + message.dump(-1, ' ', true, Json::error_handler_t::replace) + ");";
}

void EventHub::emit(const std::string& event, const Json& payload) {
    std::vector<long> handlers;
    std::vector<Observer> observers;
    long event_id;
    {
        std::lock_guard lock(m_mutex);
        event_id = m_next_event_id++;
        if (auto it = m_listeners.find(event); it != m_listeners.end())
            handlers.assign(it->second.begin(), it->second.end());
        for (auto [it, end] = m_observers.equal_range(event); it != end; ++it)
            observers.push_back(it->second);
    }
    // With the mutex released, an observer may call back into the hub without deadlock; changes it
    // makes do not affect this delivery.
    for (auto& observer : observers)
        observer(payload);
    if (!m_run_script)
        return;
    for (long handler : handlers)
        m_run_script(delivery_script(handler, event, event_id, payload));
}

} // namespace tessivar::shell
