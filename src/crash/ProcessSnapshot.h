#pragma once

#include "core/Error.h"
#include "core/Json.h"
#include "crash/ChannelMessages.h"
#include "crash/LoadedImages.h"

#include <sys/types.h>
#include <sys/user.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tessivar::crash {

struct MemoryBlock {
    std::uint64_t address{0};
    Bytes bytes;
};

struct ThreadSnapshot {
    pid_t tid{0};
    user_regs_struct registers{};
    user_fpregs_struct float_registers{};
    MemoryBlock stack;
};

// What the crash-handler process reads of a crashed process while its threads
// are stopped under ptrace: registers, stacks, the mapped images and a few
// /proc files. The crashing thread's registers come from its signal context.
struct ProcessSnapshot {
    pid_t pid{0};
    pid_t crashed_tid{0};
    int signal_number{0};
    int signal_code{0};
    std::uint64_t fault_address{0};
    std::vector<ThreadSnapshot> threads; // the crashed thread first
    std::vector<MemoryBlock> memory;     // code around the crashing instruction
    std::vector<LoadedImage> modules;
    std::string maps;
    std::string status;
    std::string cmdline;
    Bytes auxv;

    // `pid` comes from the channel's peer credentials, never from the report.
    static ErrorOr<ProcessSnapshot> capture(pid_t pid, const channel::CrashReport& report);
};

} // namespace tessivar::crash
