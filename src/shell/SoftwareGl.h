#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tessivar::shell {

// Without a graphics device, GL in GTK and in the web process is Mesa's software
// rasteriser: it draws a window that only hosts a web view no faster than the
// plain path, yet compiles shaders and clears buffers for most of a second at
// start, in both processes. GL is then left off before GTK starts; the user's own
// renderer setting always wins.

using EnvironmentLookup = std::function<const char*(const char*)>;
using EnvironmentSettings = std::vector<std::pair<std::string, std::string>>;

// The settings that leave GL off, or none when `devices` (the /dev folder) holds a
// graphics device or the user chose a renderer or GDK's debug or disable flags.
EnvironmentSettings gl_off_settings(const EnvironmentLookup& lookup, const std::filesystem::path& devices,
                                    unsigned gtk_minor_version);

// Applies gl_off_settings for this machine; true when GL was left off. Call it
// before any thread starts, since it changes the environment.
bool leave_gl_off_without_gpu();

} // namespace tessivar::shell
