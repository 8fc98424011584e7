#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace tessivar::testing {

// Makes a fresh folder under the temporary directory and points HOME and the XDG
// folders into it, so a test run never touches the real home. Returns the folder,
// or "" when it cannot be made; removing it is the caller's.
inline std::string make_private_home(std::string_view prefix) {
    std::string root = (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    if (!mkdtemp(root.data()))
        return {};
    for (const char* name :
         {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"}) {
        auto folder = std::filesystem::path(root) / name;
        std::filesystem::create_directories(folder);
        setenv(name, folder.c_str(), 1);
    }
    return root;
}

} // namespace tessivar::testing
