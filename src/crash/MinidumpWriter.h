#pragma once

#include "core/Json.h"
#include "crash/ProcessSnapshot.h"

namespace tessivar::crash {

// Writes a snapshot as a Microsoft minidump (x86_64, Linux platform): system
// info, misc info with the process id, the thread list with contexts and stacks,
// the module list with ELF build ids as CodeView records, the memory list, the
// exception stream with the signal, and the Linux /proc streams.
class MinidumpWriter {
public:
    static Bytes write(const ProcessSnapshot& snapshot);
};

} // namespace tessivar::crash
