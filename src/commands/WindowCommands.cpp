/*
 * Thin wrappers that pass a path to the platform launcher and present the application's main
 * window if it exists.
 */
#include "commands/WindowCommands.h"

#include "platform/Launcher.h"
#include "shell/Application.h"

namespace tessivar::commands {

bool open_something(const std::string& path) {
    return platform::open_with_system(path);
}

void bring_to_front(shell::Application& application) {
    if (auto* window = application.window("main"))
        window->present();
}

} // namespace tessivar::commands
