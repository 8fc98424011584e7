#include "ipc/CommandRouter.h"

#include "ipc/Arguments.h"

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

// True when option `key` is given as the boolean that is not its default. A
// value of another type is left to the command, which names the type it expected.
static bool asks_for(const Json& options, std::string_view key, bool default_value) {
    auto it = options.find(key);
    return it != options.end() && it->is_boolean() && it->get<bool>() != default_value;
}

// The file channel hands over an opened file, so it carries whole files only: a
// read of the whole file, opened and nothing more, and a write that replaces
// the file. The refusal of anything else; the command checks the rest.
static std::optional<std::string> file_channel_refusal(const Call& call) {
    const FileRequest& request = *call.file_request;
    const bool reads = call.command == file_read_command && request.step == FileRequest::Step::Open;
    if (!reads && call.command != file_write_command)
        return "Command " + call.command + " is not available on the file channel";
    auto options = call.args.is_object() ? call.args.find("options") : call.args.end();
    if (options == call.args.end() || !options->is_object())
        return std::nullopt;
    if (reads) {
        for (const char* key : {"offset", "length"}) {
            if (auto it = options->find(key); it != options->end() && it->is_number())
                return argument_error(call.command, "options", "the file channel reads whole files only");
        }
        return std::nullopt;
    }
    if (asks_for(*options, "append", false) || asks_for(*options, "createNew", false) ||
        asks_for(*options, "create", true))
        return argument_error(call.command, "options", "the file channel only replaces whole files");
    if (options->contains("chunk"))
        return argument_error(call.command, "chunk", "the file channel sends no parts");
    return std::nullopt;
}

void CommandRouter::dispatch(Call call) {
    const std::string command = call.command;
    if (call.file_request) {
        if (auto refusal = file_channel_refusal(call)) {
            call.responder.reject(*refusal);
            return;
        }
    }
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
