/*
 * Works out from the environment and the device folder whether GL is to be left off, and hands
 * that result to GTK through environment variables. The user's own settings are looked at first,
 * then the devices; the GTK minor version only picks which variable carries the flag. The lookup
 * and the folder are passed in, so the decision itself changes no state.
 */
#include "shell/SoftwareGl.h"

#include <gtk/gtk.h>

#include <array>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace tessivar::shell {

// The GDK flag that turns GL off moved from GDK_DEBUG to GDK_DISABLE in GTK 4.16.
static constexpr unsigned gdk_disable_minor = 16;

// A render node (Mesa, amdgpu, i915, nouveau, virtio) or the NVIDIA driver's own device.
static bool has_graphics_device(const std::filesystem::path& devices) {
    std::error_code error;
    // A folder that is missing or cannot be opened gives an end iterator, so the loop is skipped
    // and the NVIDIA check still runs.
    for (const auto& entry : std::filesystem::directory_iterator(devices / "dri", error)) {
        if (entry.path().filename().string().starts_with("renderD"))
            return true;
    }
    for (const auto& entry : std::filesystem::directory_iterator(devices, error)) {
        auto name = entry.path().filename().string();
        // nvidia0 counts, nvidiactl does not; the size check keeps name[6] in range.
        if (name.size() > 6 && name.starts_with("nvidia") &&
            std::isdigit(static_cast<unsigned char>(name[6])))
            return true;
    }
    return false;
}

EnvironmentSettings gl_off_settings(const EnvironmentLookup& lookup, const std::filesystem::path& devices,
                                    unsigned gtk_minor_version) {
    static constexpr std::array<const char*, 3> user_choices{"GSK_RENDERER", "GDK_DEBUG", "GDK_DISABLE"};
    for (const char* name : user_choices) {
        const char* value = lookup(name);
        if (value && *value)
            return {};
    }
    if (has_graphics_device(devices))
        return {};
    if (gtk_minor_version >= gdk_disable_minor)
        return {{"GDK_DISABLE", "gl"}};
    return {{"GDK_DEBUG", "gl-disable"}};
}

bool leave_gl_off_without_gpu() {
    auto settings =
        gl_off_settings([](const char* name) { return std::getenv(name); }, "/dev", gtk_get_minor_version());
    for (const auto& [name, value] : settings)
        setenv(name.c_str(), value.c_str(), 0);
    return !settings.empty();
}

} // namespace tessivar::shell
