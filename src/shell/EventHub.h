#pragma once

#include "core/Json.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace tessivar::shell {

// Page listeners by event name, and delivery of events to them. Listeners belong
// to the current page: a reload forgets them.
class EventHub {
public:
    // Evaluates a script in the page; set by the window that shows it.
    using ScriptRunner = std::function<void(const std::string&)>;

    // Hears an event on the native side, whoever emits it (the page included).
    using Observer = std::function<void(const Json& payload)>;

    void set_script_runner(ScriptRunner runner) { m_run_script = std::move(runner); }

    // Observers are the shell's own: a page reload keeps them.
    void observe(const std::string& event, Observer observer);
    bool has_listeners(const std::string& event);

    void listen(const std::string& event, long handler);
    void unlisten(const std::string& event, long handler);
    void forget_all();

    // Delivers to every listener of the event; call on the main thread.
    void emit(const std::string& event, const Json& payload);

    // The script that hands one event to one page callback (for tests).
    static std::string delivery_script(long handler, const std::string& event, long event_id,
                                       const Json& payload);

private:
    std::mutex m_mutex;
    std::map<std::string, std::set<long>> m_listeners;
    std::multimap<std::string, Observer> m_observers;
    long m_next_event_id{1};
    ScriptRunner m_run_script;
};

} // namespace tessivar::shell
