#pragma once

#include "ipc/AccessPolicy.h"
#include "ipc/Call.h"
#include "ipc/Plugin.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tessivar::ipc {

// Declare, check, dispatch: every call from the page passes through here once,
// on the main thread, and is answered exactly once.
class CommandRouter {
public:
    // The program's own command hook: true when it took the call.
    using CommandHook = std::function<bool(Call&)>;

    explicit CommandRouter(AccessPolicy policy) : m_policy(std::move(policy)) {}

    void set_command_hook(CommandHook hook) { m_command_hook = std::move(hook); }
    // Plugins are kept in registration order.
    void register_plugin(std::unique_ptr<Plugin> plugin);
    Plugin* find_plugin(std::string_view name) const;

    void dispatch(Call call);

    const AccessPolicy& policy() const { return m_policy; }

private:
    AccessPolicy m_policy;
    CommandHook m_command_hook;
    std::vector<std::unique_ptr<Plugin>> m_plugins;
};

} // namespace tessivar::ipc
