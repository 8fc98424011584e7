#pragma once

// Messages on the private channel between the program and its crash-handler
// process: an inherited SOCK_SEQPACKET socket pair, one message per datagram.

#include <signal.h>
#include <sys/types.h>
#include <sys/ucontext.h>

#include <cstdint>

namespace tessivar::crash::channel {

inline constexpr std::uint32_t magic = 0x54435248; // "TCRH"

enum class Kind : std::uint32_t {
    Scope = 1, // program -> handler: JSON text (config, breadcrumb, session)
    Crash = 2, // program -> handler: CrashReport, sent from the signal handler
    Done = 3,  // handler -> program: the dump is taken, the program may die
};

struct Header {
    std::uint32_t magic;
    Kind kind;
};

// Filled in place by the signal handler: plain data, no pointers followed.
struct CrashReport {
    Header header;
    pid_t pid;
    pid_t tid;
    int signal_number;
    int signal_code;
    std::uint64_t fault_address;
    siginfo_t info;
    ucontext_t context;
#if defined(__x86_64__)
    // The floating-point state lives outside ucontext_t; a copy of it.
    struct _libc_fpstate fpstate;
#endif
    std::uint32_t has_fpstate;
};

// The largest scope message; a bigger one is not sent.
inline constexpr std::size_t max_scope_message = 64 * 1024;
// The program waits this long for the dump before it dies anyway.
inline constexpr int dump_timeout_ms = 15000;

} // namespace tessivar::crash::channel
