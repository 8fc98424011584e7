#pragma once

#include "ipc/Plugin.h"

namespace tessivar::shell {
class Application;
}

namespace tessivar::plugins {

// listen, unlisten, emit and emit_to: page listeners of application events.
class EventPlugin final : public ipc::Plugin {
public:
    explicit EventPlugin(shell::Application& application);
};

} // namespace tessivar::plugins
