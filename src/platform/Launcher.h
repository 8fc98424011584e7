#pragma once

#include <string>

namespace tessivar::platform {

// Opens a path or address with the desktop's default handler and waits for the
// launcher to end. True when it ended with status 0. Never goes through a shell.
bool open_with_system(const std::string& path_or_url);

} // namespace tessivar::platform
