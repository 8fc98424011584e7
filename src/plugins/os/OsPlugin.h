#pragma once

#include "ipc/Plugin.h"

#include <optional>
#include <string>

namespace tessivar::plugins {

// "os": facts about the operating system for the page. Commands (no arguments):
// arch, exe_extension, family, locale (null when unknown), os_type, platform,
// version. The host name is deliberately not offered.
class OsPlugin final : public ipc::Plugin {
public:
    OsPlugin();

    // The processor architecture the program was built for ("x86_64", "aarch64").
    static std::string_view arch();
    // The distribution's VERSION_ID from os-release, else the kernel release.
    static std::string version();
};

} // namespace tessivar::plugins
