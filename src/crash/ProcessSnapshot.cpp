/*
 * Stops another process's threads with ptrace and copies its state out through process_vm_readv
 * and /proc. capture() drives the work: it lists the threads, seizes and stops them, reads the
 * memory map, and uses that map to place the stack, code and ELF reads. The crashed thread is
 * moved to the front early and the later lists keep that order, so checking the front element
 * tells whether it got through a step. Losing another thread, a stack or an image makes the
 * snapshot smaller, while losing the crashed thread fails the capture. Stopped threads resume when
 * the local Attachment is destroyed on return.
 */
#include "crash/ProcessSnapshot.h"

#include "core/FileDescriptor.h"

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

namespace tessivar::crash {

namespace {
// One parsed line of the target's maps file. The range is half-open, so `end` is the first address
// past it, and `offset` is the place in the mapped file where the range begins.
struct Mapping {
    std::uint64_t start{0};
    std::uint64_t end{0};
    std::uint64_t offset{0};
    std::string permissions;
    std::string path;
};

// Every thread stays stopped while it is attached and is let go on every path out.
class Attachment {
public:
    ~Attachment() {
        // The last argument of PTRACE_DETACH is the signal to deliver as the thread resumes; 0
        // delivers none.
        for (auto [tid, signal_number] : m_stopped)
            ptrace(PTRACE_DETACH, tid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal_number)));
    }
    void stopped(pid_t tid, int pending_signal) { m_stopped.emplace_back(tid, pending_signal); }

private:
    std::vector<std::pair<pid_t, int>> m_stopped;
};
} // namespace

// Counted upwards from the stack pointer, towards the callers' frames, because the x86-64 stack
// grows down.
static constexpr std::size_t stack_bytes = 64 * 1024;
// x86-64 System V code may keep live data up to 128 bytes below the stack pointer without moving
// it, so stack copies start that much lower.
static constexpr std::size_t red_zone = 128;
// Taken on each side of the instruction pointer, so at most 512 bytes in all.
static constexpr std::size_t code_window = 256;
static constexpr std::size_t max_proc_file = 1024 * 1024;

// Reads to end of file because /proc files do not report a usable size. A failed open gives empty
// bytes and a failed read gives what came before it, so callers cannot tell either from a short
// file.
static Bytes read_file(const std::string& path) {
    Bytes bytes;
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.is_open())
        return bytes;
    std::uint8_t buffer[16384];
    // The bound is checked before each read and a chunk is kept whole, so the result can pass 1
    // MiB by less than one 16 KiB buffer.
    while (bytes.size() < max_proc_file) {
        auto got = file.read_some(buffer);
        if (got.is_error() || got.value() == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + got.value());
    }
    return bytes;
}

static std::string read_text(const std::string& path) {
    auto bytes = read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// Succeeds only when the whole range arrives. process_vm_readv may stop early at an unmapped page
// and return a smaller count; that counts as failure, and `out` may then be partly filled.
static bool read_memory(pid_t pid, std::uint64_t address, void* out, std::size_t size) {
    iovec local{out, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    auto n = process_vm_readv(pid, &local, 1, &remote, 1, 0);
    return n == static_cast<ssize_t>(size);
}

static std::vector<Mapping> parse_maps(const std::string& text) {
    std::vector<Mapping> mappings;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        Mapping mapping;
        unsigned long long start = 0, end = 0, offset = 0;
        char permissions[8] = {};
        int consumed = 0;
        // The device and inode are matched but not counted, so four conversions are a full match.
        // %n records where the inode ended, and the path is cut from there by hand because %s
        // would stop at its first space. Anonymous mappings end up with an empty path.
        if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %*s %*s%n", &start, &end, permissions, &offset,
                        &consumed) < 4)
            continue;
        mapping.start = start;
        mapping.end = end;
        mapping.offset = offset;
        mapping.permissions = permissions;
        auto path = line.substr(static_cast<std::size_t>(consumed));
        auto first = path.find_first_not_of(' ');
        mapping.path = first == std::string::npos ? std::string() : path.substr(first);
        mappings.push_back(std::move(mapping));
    }
    return mappings;
}

// The result points into `mappings`, so it holds only while that vector is left unchanged.
static const Mapping* mapping_at(const std::vector<Mapping>& mappings, std::uint64_t address) {
    for (const auto& mapping : mappings) {
        if (address >= mapping.start && address < mapping.end)
            return &mapping;
    }
    return nullptr;
}

// Copies [from, to) cut to the single mapping that holds `from`, without running on into a
// neighbour. With a mapping that ends at 0x8000, a request for 0x7f80 to 0x17f80 gives 0x80 bytes.
// Empty bytes mean that nothing was read.
static MemoryBlock read_block(pid_t pid, const std::vector<Mapping>& mappings, std::uint64_t from,
                              std::uint64_t to) {
    MemoryBlock block;
    const Mapping* mapping = mapping_at(mappings, from);
    if (!mapping || mapping->permissions.empty() || mapping->permissions[0] != 'r')
        return block;
    to = std::min(to, mapping->end);
    if (to <= from)
        return block;
    block.bytes.resize(static_cast<std::size_t>(to - from));
    if (!read_memory(pid, from, block.bytes.data(), block.bytes.size())) {
        block.bytes.clear();
        return block;
    }
    block.address = from;
    return block;
}

// Parses the ELF headers in the target's memory rather than the file on disk, so it works for the
// vdso too, which has no file.
static std::optional<LoadedImage> read_image(pid_t pid, const Mapping& mapping) {
    Elf64_Ehdr header;
    if (!read_memory(pid, mapping.start, &header, sizeof header))
        return std::nullopt;
    // The entry size must match because the table is read straight into an array of Elf64_Phdr.
    // The count limit keeps that array to 256 entries, 14336 bytes.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 || header.e_phnum > 256)
        return std::nullopt;
    std::vector<Elf64_Phdr> program_headers(header.e_phnum);
    if (!read_memory(pid, mapping.start + header.e_phoff, program_headers.data(),
                     program_headers.size() * sizeof(Elf64_Phdr)))
        return std::nullopt;

    std::uint64_t low = UINT64_MAX;
    std::uint64_t high = 0;
    for (const auto& program : program_headers) {
        if (program.p_type != PT_LOAD)
            continue;
        // Rounded down to a 4 KiB page because mappings start on page boundaries: a segment at
        // 0x400040 gives 0x400000.
        low = std::min<std::uint64_t>(low, program.p_vaddr & ~std::uint64_t{0xfff});
        high = std::max<std::uint64_t>(high, program.p_vaddr + program.p_memsz);
    }
    if (low == UINT64_MAX)
        return std::nullopt;
    LoadedImage image;
    image.base = mapping.start;
    image.size = high - low;
    image.path = mapping.path == "[vdso]" ? "linux-vdso.so.1" : mapping.path;
    // Turns link-time addresses into run-time ones. A library with `low` 0 mapped at
    // 0x7f0000000000 has that value as its bias; a program linked and mapped at 0x400000 has 0.
    std::uint64_t bias = mapping.start - low;
    for (const auto& program : program_headers) {
        if (program.p_type != PT_NOTE || program.p_memsz == 0)
            continue;
        // The size comes from the target's memory, so it is capped before allocating. Unreadable
        // notes are skipped, and an image without a build id is still returned.
        Bytes notes(std::min<std::size_t>(program.p_memsz, 64 * 1024));
        if (!read_memory(pid, bias + program.p_vaddr, notes.data(), notes.size()))
            continue;
        if (auto id = find_build_id(notes)) {
            image.build_id = std::move(*id);
            break;
        }
    }
    return image;
}

// A task folder that cannot be opened gives an empty list, which capture() then reports as the
// crashed thread being absent.
static std::vector<pid_t> list_threads(pid_t pid) {
    std::vector<pid_t> threads;
    auto folder = "/proc/" + std::to_string(pid) + "/task";
    DIR* directory = opendir(folder.c_str());
    if (!directory)
        return threads;
    while (auto* entry = readdir(directory)) {
        char* end = nullptr;
        long tid = std::strtol(entry->d_name, &end, 10);
        if (end && *end == '\0' && tid > 0)
            threads.push_back(static_cast<pid_t>(tid));
    }
    closedir(directory);
    return threads;
}

// Monotonic, so that a change of the wall clock cannot shorten or stretch the wait in capture().
static long monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// When ptrace stops it, the crashed thread has already moved on from the fault, so its general
// registers are replaced by those saved with the signal. Fields not set here, such as fs_base,
// keep their PTRACE_GETREGS values, so this must run after that call.
static void apply_signal_context(ThreadSnapshot& thread, const channel::CrashReport& report) {
#if defined(__x86_64__)
    const auto& g = report.context.uc_mcontext.gregs;
    auto& r = thread.registers;
    r.r8 = static_cast<unsigned long long>(g[REG_R8]);
    r.r9 = static_cast<unsigned long long>(g[REG_R9]);
    r.r10 = static_cast<unsigned long long>(g[REG_R10]);
    r.r11 = static_cast<unsigned long long>(g[REG_R11]);
    r.r12 = static_cast<unsigned long long>(g[REG_R12]);
    r.r13 = static_cast<unsigned long long>(g[REG_R13]);
    r.r14 = static_cast<unsigned long long>(g[REG_R14]);
    r.r15 = static_cast<unsigned long long>(g[REG_R15]);
    r.rdi = static_cast<unsigned long long>(g[REG_RDI]);
    r.rsi = static_cast<unsigned long long>(g[REG_RSI]);
    r.rbp = static_cast<unsigned long long>(g[REG_RBP]);
    r.rbx = static_cast<unsigned long long>(g[REG_RBX]);
    r.rdx = static_cast<unsigned long long>(g[REG_RDX]);
    r.rax = static_cast<unsigned long long>(g[REG_RAX]);
    r.rcx = static_cast<unsigned long long>(g[REG_RCX]);
    r.rsp = static_cast<unsigned long long>(g[REG_RSP]);
    r.rip = static_cast<unsigned long long>(g[REG_RIP]);
    r.eflags = static_cast<unsigned long long>(g[REG_EFL]);
    // This slot packs several 16-bit selectors with cs lowest: 0x002b000000000033 gives 0x33.
    r.cs = static_cast<unsigned long long>(g[REG_CSGSFS]) & 0xffff;
    // Without a saved floating-point state, the values from PTRACE_GETFPREGS stay.
    if (report.has_fpstate)
        std::memcpy(&thread.float_registers, &report.fpstate,
                    std::min(sizeof thread.float_registers, sizeof report.fpstate));
#else
    (void)thread;
    (void)report;
#endif
}

ErrorOr<ProcessSnapshot> ProcessSnapshot::capture(pid_t pid, const channel::CrashReport& report) {
    ProcessSnapshot snapshot;
    snapshot.pid = pid;
    snapshot.crashed_tid = report.tid;
    snapshot.signal_number = report.signal_number;
    snapshot.signal_code = report.signal_code;
    snapshot.fault_address = report.fault_address;

    auto threads = list_threads(pid);
    // This also ties the reported tid to `pid`, since another process's thread is not in this task
    // folder.
    if (std::find(threads.begin(), threads.end(), report.tid) == threads.end())
        return Error("crash.snapshot: the crashed thread is not a thread of the peer");
    // The crashed thread first: it is the one the dump is about.
    std::stable_partition(threads.begin(), threads.end(), [&](pid_t tid) { return tid == report.tid; });

    Attachment attachment;
    std::vector<pid_t> seized;
    for (pid_t tid : threads) {
        // PTRACE_SEIZE attaches without stopping the thread. PTRACE_INTERRUPT then asks for the
        // stop, which the waitpid loop below confirms. A thread that cannot be seized, for
        // instance because it has just exited, is passed over.
        if (ptrace(PTRACE_SEIZE, tid, nullptr, nullptr) != 0)
            continue;
        ptrace(PTRACE_INTERRUPT, tid, nullptr, nullptr);
        seized.push_back(tid);
    }
    if (seized.empty() || seized.front() != report.tid)
        return Error(std::string("crash.snapshot: cannot attach: ") + std::strerror(errno));

    // One deadline for all threads together: three seconds in total, not for each.
    long deadline = monotonic_ms() + 3000;
    std::vector<pid_t> stopped;
    for (pid_t tid : seized) {
        while (true) {
            int status = 0;
            // __WALL covers threads made by clone, and WNOHANG keeps the call from blocking past
            // the deadline.
            pid_t got = waitpid(tid, &status, __WALL | WNOHANG);
            if (got == tid && WIFSTOPPED(status)) {
                // A signal that stopped the thread on its way in is handed back on detach.
                bool event_stop = (status >> 16) == PTRACE_EVENT_STOP;
                // Status 0x80057f has 0x80, PTRACE_EVENT_STOP, in its upper part, so 0 is stored.
                // Status 0x0f7f has 0 there, so signal 15 is stored for delivery.
                attachment.stopped(tid, event_stop ? 0 : WSTOPSIG(status));
                stopped.push_back(tid);
                break;
            }
            // A wait error, an exit or the deadline ends the wait; the thread is then not in
            // `stopped` and its registers are not read.
            if (got < 0 || (got == tid && !WIFSTOPPED(status)) || monotonic_ms() > deadline)
                break;
            usleep(1000);
        }
    }

    // Read after the stops, so that the stopped threads cannot change the layout between this and
    // the memory reads.
    snapshot.maps = read_text("/proc/" + std::to_string(pid) + "/maps");
    auto mappings = parse_maps(snapshot.maps);
    for (pid_t tid : stopped) {
        ThreadSnapshot thread;
        thread.tid = tid;
        if (ptrace(PTRACE_GETREGS, tid, nullptr, &thread.registers) != 0)
            continue;
        ptrace(PTRACE_GETFPREGS, tid, nullptr, &thread.float_registers);
        if (tid == report.tid)
            apply_signal_context(thread, report);
        // Taken after the signal context is applied, so the crashed thread's stack is copied from
        // the point of the fault. The test keeps a tiny stack pointer from wrapping below zero,
        // and a thread with an unreadable stack is kept with an empty block.
        std::uint64_t sp = thread.registers.rsp;
        if (sp > red_zone)
            thread.stack = read_block(pid, mappings, sp - red_zone, sp + stack_bytes);
        snapshot.threads.push_back(std::move(thread));
    }
    if (snapshot.threads.empty() || snapshot.threads.front().tid != report.tid)
        return Error("crash.snapshot: the crashed thread could not be read");

    // The range is clamped at 0, so a jump through a null pointer does not wrap round. An
    // instruction at 0x401200 asks for 0x401100 to 0x401300.
    std::uint64_t pc = snapshot.threads.front().registers.rip;
    if (auto code = read_block(pid, mappings, pc > code_window ? pc - code_window : 0, pc + code_window);
        !code.bytes.empty())
        snapshot.memory.push_back(std::move(code));

    // One file is usually mapped in several pieces, and the piece at offset 0 holds the ELF
    // header. A path is marked as seen only once its image was read, so a failed piece leaves a
    // later one its chance.
    std::set<std::string> seen;
    for (const auto& mapping : mappings) {
        bool file = !mapping.path.empty() && mapping.path.front() == '/';
        if ((!file && mapping.path != "[vdso]") || mapping.offset != 0 || seen.count(mapping.path))
            continue;
        if (mapping.permissions.empty() || mapping.permissions[0] != 'r')
            continue;
        if (auto image = read_image(pid, mapping)) {
            seen.insert(mapping.path);
            snapshot.modules.push_back(std::move(*image));
        }
    }

    auto base = "/proc/" + std::to_string(pid);
    snapshot.status = read_text(base + "/status");
    snapshot.cmdline = read_text(base + "/cmdline");
    snapshot.auxv = read_file(base + "/auxv");
    return snapshot;
}

} // namespace tessivar::crash
