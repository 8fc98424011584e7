/*
 * Sets the malloc thresholds by mallopt for the running process and through GLIBC_TUNABLES for its
 * children, because glibc reads that variable only at program start.
 */
#include "shell/FrameMemory.h"

#include <malloc.h>

#include <cstdlib>
#include <string>

namespace tessivar::shell {

EnvironmentSettings frame_memory_settings(const EnvironmentLookup& lookup) {
    const char* own = lookup("GLIBC_TUNABLES");
    if (own && *own)
        return {};
    // Values are in bytes, 33554432 (32 << 20) and 67108864 (64 << 20), with a colon between the
    // two tunables.
    return {{"GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=" + std::to_string(frame_mmap_threshold) +
                                   ":glibc.malloc.trim_threshold=" + std::to_string(frame_trim_threshold)}};
}

void keep_frame_buffers_in_heap() {
    auto settings = frame_memory_settings([](const char* name) { return std::getenv(name); });
    if (settings.empty())
        return;
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(frame_mmap_threshold));
    ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(frame_trim_threshold));
    for (const auto& [name, value] : settings)
        setenv(name.c_str(), value.c_str(), 0);
}

} // namespace tessivar::shell
