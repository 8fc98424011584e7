#pragma once

#include "shell/SoftwareGl.h"

#include <cstddef>

namespace tessivar::shell {

// Without GL every frame of the window is drawn on the processor, in this process
// and in the web process, into buffers of a few MiB. glibc gives a buffer of that
// size a mapping of its own and unmaps it when it is freed, so each frame faults
// its pages in afresh; in a virtual machine that costs more than the drawing, and
// every answer to the page waits behind it. These settings keep such buffers in
// the heap for the next frame, holding at most `frame_trim_threshold` spare.

inline constexpr std::size_t frame_mmap_threshold = std::size_t(32) << 20; // glibc's largest
inline constexpr std::size_t frame_trim_threshold = std::size_t(64) << 20;

// The environment that carries the settings to the web processes, or none when
// the user set glibc's tunables already.
EnvironmentSettings frame_memory_settings(const EnvironmentLookup& lookup);

// Applies the settings to this process and, through the environment, to the
// processes it starts. Call it before any thread starts.
void keep_frame_buffers_in_heap();

} // namespace tessivar::shell
