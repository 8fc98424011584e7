#include "ipc/CommandRouter.h"

namespace tessivar::ipc {

void CommandRouter::register_plugin(std::unique_ptr<Plugin> plugin) {
    m_plugins.push_back(std::move(plugin));
}

Plugin* CommandRouter::find_plugin(std::string_view name) const {
    for (const auto& plugin : m_plugins) {
        if (plugin->name() == name)
            return plugin.get();
    }
    return nullptr;
}

void CommandRouter::dispatch(Call call) {
    const std::string command = call.command;
    if (command.starts_with("plugin:")) {
        if (auto refusal = m_policy.check_plugin_command(command, call.origin, call.window_label)) {
            call.responder.reject(*refusal);
            return;
        }
        auto bar = command.find('|');
        std::string_view plugin_name = std::string_view(command).substr(7, bar - 7);
        std::string_view name = bar == std::string::npos ? "" : std::string_view(command).substr(bar + 1);
        if (Plugin* plugin = find_plugin(plugin_name)) {
            Responder responder = call.responder;
            if (plugin->handle(name, std::move(call)))
                return;
            responder.reject("Command " + command + " is not implemented");
            return;
        }
        call.responder.reject("Command " + command + " is not implemented");
        return;
    }

    if (!m_policy.is_trusted_caller(call.origin, call.window_label)) {
        call.responder.reject(acl_refusal(command));
        return;
    }
    if (m_command_hook && m_command_hook(call))
        return;
    call.responder.reject("Command " + command + " not found");
}

} // namespace tessivar::ipc
