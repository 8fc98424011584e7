#include "crash/CrashHandler.h"

#include "crash/ChannelMessages.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

namespace tessivar::crash {

static constexpr int handled_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};

namespace {
// Everything the signal handler needs, allocated before it can run.
struct HandlerState {
    std::atomic<int> fd{-1};
    std::atomic<pid_t> owner{0};
    std::atomic<bool> fatal_reported{false};
    struct sigaction previous[NSIG];
    channel::CrashReport report;
    channel::Header reply;
};
} // namespace

static HandlerState g_state;

static pid_t current_tid() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

static long monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

static void restore_previous_handlers() {
    for (int signal_number : handled_signals)
        sigaction(signal_number, &g_state.previous[signal_number], nullptr);
}

// Hands the crash to the handler process and waits until it has read what it needs.
static void hand_over(int signal_number, siginfo_t* info, void* raw_context, pid_t tid) {
    int fd = g_state.fd.load();
    if (fd < 0)
        return;
    auto& report = g_state.report;
    report.header = {channel::magic, channel::Kind::Crash};
    report.pid = static_cast<pid_t>(syscall(SYS_getpid));
    report.tid = tid;
    report.signal_number = signal_number;
    report.signal_code = info ? info->si_code : 0;
    report.fault_address = info ? reinterpret_cast<std::uint64_t>(info->si_addr) : 0;
    if (info)
        std::memcpy(&report.info, info, sizeof report.info);
    report.has_fpstate = 0;
    if (raw_context) {
        auto* context = static_cast<ucontext_t*>(raw_context);
        std::memcpy(&report.context, context, sizeof report.context);
#if defined(__x86_64__)
        if (context->uc_mcontext.fpregs) {
            std::memcpy(&report.fpstate, context->uc_mcontext.fpregs, sizeof report.fpstate);
            report.has_fpstate = 1;
        }
#endif
    }
    // The handler process may only read us while we are dumpable.
    prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    long deadline = monotonic_ms() + channel::dump_timeout_ms;
    // A channel full of scope updates drains as the handler reads; a handler that
    // is stuck must not keep the crashed program alive forever.
    while (true) {
        long left = deadline - monotonic_ms();
        pollfd writable{fd, POLLOUT, 0};
        int ready = left > 0 ? poll(&writable, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0 || !(writable.revents & POLLOUT))
            return;
        auto sent = send(fd, &report, sizeof report, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (sent != static_cast<ssize_t>(sizeof report))
            return;
        break;
    }
    while (true) {
        long left = deadline - monotonic_ms();
        if (left <= 0)
            return;
        pollfd wait{fd, POLLIN, 0};
        int ready = poll(&wait, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        auto n = recv(fd, &g_state.reply, sizeof g_state.reply, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // The answer, an end of file or an error: either way the wait is over.
        return;
    }
}

static void on_fatal_signal(int signal_number, siginfo_t* info, void* raw_context) {
    int saved_errno = errno;
    pid_t tid = current_tid();
    pid_t expected = 0;
    if (g_state.owner.compare_exchange_strong(expected, tid)) {
        bool after_reported_fatal =
            g_state.fatal_reported.load() && (signal_number == SIGABRT || signal_number == SIGTRAP);
        if (!after_reported_fatal)
            hand_over(signal_number, info, raw_context, tid);
    } else if (expected != tid) {
        // Another thread is being dumped; the process ends when that is done.
        timespec pause{channel::dump_timeout_ms / 1000 + 1, 0};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
    restore_previous_handlers();
    // A hardware fault repeats when the instruction runs again, now under the
    // previous action; anything else (abort, a trap, a signal sent by someone)
    // is raised again.
    bool repeats = info && info->si_code > 0 && signal_number != SIGTRAP && signal_number != SIGABRT;
    if (!repeats)
        syscall(SYS_tgkill, syscall(SYS_getpid), tid, signal_number);
    errno = saved_errno;
}

void CrashHandler::note_fatal_reported() {
    g_state.fatal_reported = true;
}

void CrashHandler::ensure_alternate_stack() {
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_sp)
        return;
    // A guard page below the stack turns its own overflow into a clean kill.
    constexpr std::size_t size = 64 * 1024;
    long page = sysconf(_SC_PAGESIZE);
    void* memory = mmap(nullptr, size + static_cast<std::size_t>(page), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    mprotect(memory, static_cast<std::size_t>(page), PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(memory) + page;
    stack.ss_size = size;
    if (sigaltstack(&stack, nullptr) != 0)
        munmap(memory, size + static_cast<std::size_t>(page));
}

static ErrorOr<void> send_scope(int fd, const Json& message) {
    auto text = message.dump(-1, ' ', false, Json::error_handler_t::replace);
    if (text.size() + sizeof(channel::Header) > channel::max_scope_message)
        return Error("crash.handler: a scope message is too large");
    std::string datagram(sizeof(channel::Header), '\0');
    channel::Header header{channel::magic, channel::Kind::Scope};
    std::memcpy(datagram.data(), &header, sizeof header);
    datagram += text;
    // Never block a program thread on the handler: a full channel drops the update.
    if (send(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0)
        return Error(std::string("crash.handler: ") + std::strerror(errno));
    return {};
}

// Starts "/proc/self/exe --crash-handler <fd>"; an error when the exec failed.
static ErrorOr<pid_t> start_process(int child_fd) {
    char executable[PATH_MAX];
    auto length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0)
        return Error("crash.handler: the executable cannot be named");
    executable[length] = '\0';
    std::string fd_text = std::to_string(child_fd);
    char* argv[] = {executable, const_cast<char*>(CrashHandler::process_flag), fd_text.data(), nullptr};

    // A close-on-exec pipe tells whether the exec worked without any waiting.
    int status_pipe[2];
    if (pipe2(status_pipe, O_CLOEXEC) != 0)
        return Error(std::string("crash.handler: ") + std::strerror(errno));
    pid_t pid = fork();
    if (pid < 0) {
        int code = errno;
        close(status_pipe[0]);
        close(status_pipe[1]);
        return Error(std::string("crash.handler: ") + std::strerror(code));
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        sigset_t all;
        sigemptyset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        fcntl(child_fd, F_SETFD, 0);
        execv("/proc/self/exe", argv);
        int code = errno;
        (void)!write(status_pipe[1], &code, sizeof code);
        _exit(127);
    }
    close(status_pipe[1]);
    int child_errno = 0;
    ssize_t n;
    do {
        n = read(status_pipe[0], &child_errno, sizeof child_errno);
    } while (n < 0 && errno == EINTR);
    close(status_pipe[0]);
    if (n > 0) {
        waitpid(pid, nullptr, 0);
        return Error(std::string("crash.handler: ") + std::strerror(child_errno));
    }
    return pid;
}

ErrorOr<std::unique_ptr<CrashHandler>> CrashHandler::install(const std::shared_ptr<Client>& client) {
#if !defined(__x86_64__)
    (void)client;
    return Error("crash.handler: minidumps are written for x86_64 only");
#else
    if (!client || !client->enabled())
        return Error("crash.handler: crash reporting is off");
    if (g_state.fd.load() >= 0)
        return Error("crash.handler: already installed");

    int fds[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0)
        return Error(std::string("crash.handler: ") + std::strerror(errno));
    auto started = start_process(fds[1]);
    close(fds[1]);
    if (started.is_error()) {
        close(fds[0]);
        return started.release_error();
    }
    pid_t pid = started.value();
    // Under Yama's restricted ptrace only a named process may attach to us.
    prctl(PR_SET_PTRACER, static_cast<unsigned long>(pid), 0, 0, 0);

    const auto& options = client->options();
    Json config{{"kind", "config"},
                {"dsn", options.dsn},
                {"release", options.release},
                {"environment", options.environment},
                {"spool_folder", options.spool_folder.string()},
                {"breadcrumbs", client->breadcrumbs()}};
    if (auto session = client->session_snapshot())
        config["session"] = *session;
    // The breadcrumbs may not all fit in one message; the newest are kept.
    while (config.dump(-1, ' ', false, Json::error_handler_t::replace).size() >
               channel::max_scope_message - 1024 &&
           !config["breadcrumbs"].empty())
        config["breadcrumbs"].erase(0);
    if (auto sent = send_scope(fds[0], config); sent.is_error()) {
        close(fds[0]);
        waitpid(pid, nullptr, 0);
        return sent.release_error();
    }

    std::unique_ptr<CrashHandler> handler(new CrashHandler(client, pid, fds[0]));
    ensure_alternate_stack();
    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal_number : handled_signals)
        sigaddset(&action.sa_mask, signal_number);
    g_state.owner = 0;
    g_state.fd = fds[0];
    for (int signal_number : handled_signals)
        sigaction(signal_number, &action, &g_state.previous[signal_number]);

    int fd = fds[0];
    client->set_scope_listener([fd](const Json& message) { (void)send_scope(fd, message); });
    return handler;
#endif
}

CrashHandler::CrashHandler(std::shared_ptr<Client> client, pid_t pid, int fd)
    : m_client(std::move(client)), m_pid(pid), m_fd(fd) {}

CrashHandler::~CrashHandler() {
    m_client->set_scope_listener(nullptr);
    if (g_state.fd.load() == m_fd) {
        restore_previous_handlers();
        g_state.fd = -1;
    }
    shutdown(m_fd, SHUT_RDWR);
    close(m_fd);
    // The handler process ends on the end of file; reap it without hanging on it.
    for (int i = 0; i < 50; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) != 0)
            return;
        usleep(2000);
    }
}

} // namespace tessivar::crash
