#include "plugins/log/LogPlugin.h"

#include "log/Log.h"

#include <stdexcept>

namespace tessivar::plugins {

// The target is never written, only filtered on; a bounded copy is enough.
static constexpr std::size_t location_limit = 512;

static log::Level level_argument(const Json& args) {
    auto it = args.find("level");
    if (it == args.end() || !it->is_number_integer())
        throw std::invalid_argument("log.log: invalid argument `level`: expected an integer from 1 to 5");
    auto level = it->get<long long>();
    if (level < 1 || level > 5)
        throw std::invalid_argument("log.log: invalid argument `level`: expected an integer from 1 to 5");
    return static_cast<log::Level>(level);
}

LogPlugin::LogPlugin() : Plugin("log") {
    // On the main thread, so that records keep the order in which the page sent them.
    add_command("log", ipc::RunOn::MainThread, [](ipc::Call& call) {
        auto level = level_argument(call.args);
        auto message = call.args.find("message");
        if (message == call.args.end() || !message->is_string())
            throw std::invalid_argument("log.log: invalid argument `message`: expected a string");

        std::string target = "webview:";
        if (auto location = call.args.find("location"); location != call.args.end() && location->is_string())
            target += location->get_ref<const std::string&>().substr(0, location_limit);
        log::write(level, target, message->get_ref<const std::string&>());
        call.responder.resolve(nullptr);
    });
}

} // namespace tessivar::plugins
