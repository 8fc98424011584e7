/*
 * Resolves the /proc/self/exe link once, in a static initialised on first use; if that fails, the
 * link's own path is kept instead.
 */
#include "platform/Executable.h"

#include <system_error>

namespace tessivar::platform {

const std::filesystem::path& executable_path() {
    static const std::filesystem::path path = [] {
        std::error_code error;
        auto resolved = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::filesystem::path("/proc/self/exe") : resolved;
    }();
    return path;
}

} // namespace tessivar::platform
