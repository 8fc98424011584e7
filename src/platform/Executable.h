#pragma once

#include <filesystem>

namespace tessivar::platform {

// The running program's file, resolved on the first call. Call it once early: after
// an update has replaced the file, /proc/self/exe names the old, deleted one.
const std::filesystem::path& executable_path();

} // namespace tessivar::platform
