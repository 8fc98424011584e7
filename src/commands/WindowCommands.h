#pragma once

#include <string>

namespace tessivar::shell {
class Application;
}

namespace tessivar::commands {

// Opens a path with the system's default handler; false on any launcher failure.
bool open_something(const std::string& path);

// Asks for focus on window "main"; nothing when it is gone.
void bring_to_front(shell::Application& application);

} // namespace tessivar::commands
