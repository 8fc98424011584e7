/*
 * Runs the second process that reports a crash of the program that started it. run() checks the
 * channel, then reads messages in a loop: scope messages update a local Scope, and a crash report
 * goes with that Scope to handle_crash(), after which the process ends. handle_crash() first
 * copies the crashed process, then releases it, and only then builds and uploads the event, the
 * minidump and the closed session. The scope has to arrive before the crash, since nothing more is
 * read from the channel once a report is accepted.
 */
#include "crash/HandlerProcess.h"

#include "core/FileDescriptor.h"
#include "crash/ChannelMessages.h"
#include "crash/Client.h"
#include "crash/CrashHandler.h"
#include "crash/Identifiers.h"
#include "crash/MinidumpWriter.h"
#include "crash/ProcessSnapshot.h"
#include "crash/Reporting.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>

namespace tessivar::crash {

namespace {
// The program's state as last received. Breadcrumbs and session are kept apart from the config
// because later messages update them one at a time.
struct Scope {
    Json config = Json::object();
    std::deque<Json> breadcrumbs;
    std::optional<Json> session;
};
} // namespace

static constexpr std::size_t max_breadcrumbs = 100;
static constexpr std::chrono::seconds upload_timeout{30};

// An empty result means the arguments do not ask for the handler, and the caller can go on as the
// normal program. Otherwise the value is the result of the handler: 1 for a bad descriptor or
// channel, 0 after a normal end. Descriptors below 3 are refused as they are the standard streams.
std::optional<int> HandlerProcess::run_if_requested(int argc, char** argv) {
    if (argc != 3 || std::string_view(argv[1]) != CrashHandler::process_flag)
        return std::nullopt;
    char* end = nullptr;
    long fd = std::strtol(argv[2], &end, 10);
    if (!end || *end != '\0' || fd < 3 || fd > 65535)
        return 1;
    return run(static_cast<int>(fd));
}

// The channel must be the socket pair our parent made: a Unix SOCK_SEQPACKET
// socket whose peer is the parent, running as our user.
static std::optional<pid_t> verified_peer(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
        return std::nullopt;
    int value = 0;
    socklen_t length = sizeof value;
    if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &value, &length) != 0 || value != AF_UNIX)
        return std::nullopt;
    // getsockopt() overwrites the length with the size it used, so it is set again before each
    // call.
    length = sizeof value;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &value, &length) != 0 || value != SOCK_SEQPACKET)
        return std::nullopt;
    ucred credentials{};
    length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    // For a socket pair these are the credentials of the process that created it. If the parent
    // has already died, getppid() names another process and the check fails.
    if (credentials.pid != getppid() || credentials.uid != getuid())
        return std::nullopt;
    return credentials.pid;
}

// Applies one message to the scope. A config replaces the earlier config, while its breadcrumbs
// are appended to those already held; text that is not a JSON object and unknown kinds change
// nothing.
static void read_scope(Scope& scope, std::string_view text) {
    Json message = Json::parse(text, nullptr, false);
    if (!message.is_object())
        return;
    // value() throws on a non-string; a malformed message is simply ignored.
    auto kind_it = message.find("kind");
    if (kind_it == message.end() || !kind_it->is_string())
        return;
    auto kind = kind_it->get<std::string>();
    if (kind == "config") {
        scope.config = message;
        if (message.contains("session"))
            scope.session = message["session"];
        if (message.contains("breadcrumbs") && message["breadcrumbs"].is_array()) {
            for (auto& crumb : message["breadcrumbs"])
                scope.breadcrumbs.push_back(crumb);
        }
    } else if (kind == "breadcrumb" && message.contains("breadcrumb")) {
        scope.breadcrumbs.push_back(message["breadcrumb"]);
    } else if (kind == "session" && message.contains("session")) {
        scope.session = message["session"];
    }
    // The oldest go first: with 100 held, the 101st pushes out the first.
    while (scope.breadcrumbs.size() > max_breadcrumbs)
        scope.breadcrumbs.pop_front();
}

static const char* signal_name(int number) {
    switch (number) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    }
    return "SIGNAL";
}

// The same code number means different things for different signals (SEGV_MAPERR and BUS_ADRALN
// are both 1), so the signal is compared too. SI_USER and SI_TKILL tell who sent the signal and
// apply to any. A null result makes crash_event() leave the name out.
static const char* code_name(int number, int code) {
    if (number == SIGSEGV && code == SEGV_MAPERR)
        return "SEGV_MAPERR";
    if (number == SIGSEGV && code == SEGV_ACCERR)
        return "SEGV_ACCERR";
    if (number == SIGBUS && code == BUS_ADRALN)
        return "BUS_ADRALN";
    if (number == SIGBUS && code == BUS_ADRERR)
        return "BUS_ADRERR";
    if (number == SIGBUS && code == BUS_OBJERR)
        return "BUS_OBJERR";
    if (number == SIGFPE && code == FPE_INTDIV)
        return "FPE_INTDIV";
    if (number == SIGFPE && code == FPE_FLTDIV)
        return "FPE_FLTDIV";
    if (number == SIGILL && code == ILL_ILLOPC)
        return "ILL_ILLOPC";
    if (code == SI_USER)
        return "SI_USER";
    if (code == SI_TKILL)
        return "SI_TKILL";
    return nullptr;
}

// Builds the event from the report alone; the snapshot adds only the list of loaded images, which
// is empty when it is null.
static Json crash_event(const channel::CrashReport& report, const ProcessSnapshot* snapshot) {
    char address[24];
    std::snprintf(address, sizeof address, "0x%llx", static_cast<unsigned long long>(report.fault_address));
    const char* name = signal_name(report.signal_number);
    const char* code = code_name(report.signal_number, report.signal_code);
    Json signal{{"number", report.signal_number}, {"code", report.signal_code}, {"name", name}};
    if (code)
        signal["code_name"] = code;
    std::string value = std::string(strsignal(report.signal_number));
    // Only for these two signals is the address added to the text: a SIGSEGV with fault address 16
    // ends in " at 0x10".
    if (report.signal_number == SIGSEGV || report.signal_number == SIGBUS)
        value += std::string(" at ") + address;
    Json exception{{"type", name},
                   {"value", value},
                   {"thread_id", report.tid},
                   {"mechanism",
                    {{"type", "signalhandler"},
                     {"handled", false},
                     {"synthetic", true},
                     {"meta", {{"signal", signal}}}}}};
    Json event{
        {"level", "fatal"}, {"platform", "native"}, {"exception", {{"values", Json::array({exception})}}}};
    // The crashed process's images, not ours.
    event["debug_meta"] = Json{{"images", snapshot ? debug_images(snapshot->modules) : Json::array()}};
    return event;
}

static void handle_crash(int fd, pid_t peer, const channel::CrashReport& report, const Scope& scope) {
    // Stays empty when the capture fails. The event is then still sent, but without a minidump or
    // images.
    std::optional<ProcessSnapshot> snapshot;
    auto captured = ProcessSnapshot::capture(peer, report);
    if (captured.is_error())
        std::fprintf(stderr, "%s\n", captured.error().message().c_str());
    else
        snapshot = captured.release_value();

    // The crashed program may now die; everything else works on our copy.
    channel::Header done{channel::magic, channel::Kind::Done};
    // Sent after a failed capture too, or the crashed program would wait until its own deadline.
    // It must not move above the capture, because the process may be gone as soon as it reads
    // this.
    send(fd, &done, sizeof done, MSG_NOSIGNAL);

    ClientOptions options;
    options.dsn = scope.config.value("dsn", std::string());
    // The fallbacks apply when the config lacks a key, as when the crash comes before any config
    // message was read.
    options.release = scope.config.value("release", crash_report_release());
    options.environment = scope.config.value("environment", std::string("production"));
    options.spool_folder = scope.config.value("spool_folder", std::string());
    // The session reported below is the crashed program's, rebuilt from its snapshot.
    options.auto_session_tracking = false;
    options.send_spooled = false;
    options.before_send = strip_server_name;
    options.shutdown_timeout = upload_timeout;
    auto client = Client::create(std::move(options));
    if (!client->enabled())
        return;
    for (const auto& crumb : scope.breadcrumbs)
        client->add_breadcrumb(crumb);

    // May yield no event. The minidump is then left out as well, as it is only attached next to an
    // event, but the session can still be sent.
    auto event = client->prepare_event(crash_event(report, snapshot ? &*snapshot : nullptr));
    auto id = event ? event->value("event_id", std::string()) : std::string();
    Envelope envelope = client->new_envelope(id);
    if (event) {
        envelope.add_json_item("event", *event);
        if (snapshot)
            envelope.add_attachment("minidump.dmp", "event.minidump", MinidumpWriter::write(*snapshot));
    }
    if (scope.session) {
        // A session that already ended, or a snapshot that cannot be read, is left out. The error
        // and the end are recorded before update() so that the item it returns is built from the
        // final state.
        if (auto session = Session::from_snapshot(*scope.session); session && !session->ended()) {
            session->record_error();
            session->end(Session::Status::Crashed);
            envelope.add_json_item("session", session->update(std::chrono::system_clock::now()));
        }
    }
    if (!envelope.items().empty())
        client->send_envelope(std::move(envelope));
    // Called before the process ends, with upload_timeout set above as the client's shutdown
    // timeout.
    client->close();
}

int HandlerProcess::run(int fd) {
    auto peer = verified_peer(fd);
    if (!peer)
        return 1;
    // The flag was cleared so that the channel could survive the exec into this process; setting
    // it again keeps the descriptor out of any program started from here.
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    prctl(PR_SET_NAME, "crash-handler", 0, 0, 0);
    // Writing to a closed connection then returns an error and does not kill the process in the
    // middle of a report.
    signal(SIGPIPE, SIG_IGN);

    Scope scope;
    // Larger than either kind of message. A datagram that does not fit is cut to the buffer size,
    // so the spare bytes let an overlong crash report show up as a wrong size below.
    std::vector<std::uint8_t> buffer(std::max(sizeof(channel::CrashReport), channel::max_scope_message) + 64);
    while (true) {
        // The socket keeps message boundaries, so one call returns one whole message; zero means
        // the other side closed.
        auto n = retry_interrupted([&] { return recv(fd, buffer.data(), buffer.size(), 0); });
        // The program ended without a crash: nothing to do.
        if (n <= 0)
            return 0;
        // Also keeps the subtraction of the header size below from wrapping around.
        if (static_cast<std::size_t>(n) < sizeof(channel::Header))
            continue;
        channel::Header header;
        std::memcpy(&header, buffer.data(), sizeof header);
        if (header.magic != channel::magic)
            continue;
        if (header.kind == channel::Kind::Scope) {
            read_scope(scope, std::string_view(reinterpret_cast<const char*>(buffer.data()) + sizeof header,
                                               static_cast<std::size_t>(n) - sizeof header));
            continue;
        }
        // The size must match exactly, since the bytes are copied over a whole CrashReport.
        if (header.kind != channel::Kind::Crash ||
            static_cast<std::size_t>(n) != sizeof(channel::CrashReport))
            continue;
        auto report = std::make_unique<channel::CrashReport>();
        std::memcpy(report.get(), buffer.data(), sizeof *report);
        // A forked child of the program inherits the channel and the signal handlers and would
        // report its own pid. Such a report is skipped, and the loop goes on serving the parent.
        if (report->pid != *peer)
            continue;
        handle_crash(fd, *peer, *report, scope);
        return 0;
    }
}

} // namespace tessivar::crash
