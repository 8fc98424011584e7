#include "StandInServer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tessivar;
using namespace std::chrono_literals;

extern char** environ;

namespace {

struct Outcome {
    int status{0};
    std::string output;
};

class CrashNative : public testing::Test {
protected:
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("crash-native-" + std::to_string(getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder / "home");
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Runs the test build with its own DSN; the sanitizer leaves the fatal
    // signals to the program's handler, and no core file is written.
    Outcome run(const std::string& dsn, const std::string& mode) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            std::string_view text(*entry);
            if (text.starts_with("ASAN_OPTIONS=") || text.starts_with("HOME=") || text.starts_with("XDG_"))
                continue;
            environment.emplace_back(text);
        }
        environment.push_back("ASAN_OPTIONS=detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_abort=0:"
                              "handle_sigill=0:handle_sigfpe=0:handle_sigtrap=0:allow_user_segv_handler=1");
        environment.push_back("HOME=" + (m_folder / "home").string());
        environment.push_back("XDG_DATA_HOME=" + (m_folder / "data").string());
        environment.push_back("XDG_STATE_HOME=" + (m_folder / "state").string());
        environment.push_back("NO_PROXY=127.0.0.1");
        environment.push_back("no_proxy=127.0.0.1");
        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = CRASH_TEST_APP;
        std::string spool = (m_folder / "crash-spool").string();
        std::vector<char*> argv = {program.data(), const_cast<char*>(dsn.c_str()), spool.data(),
                                   const_cast<char*>(mode.c_str()), nullptr};
        auto output_path = m_folder / "output.txt";

        pid_t pid = fork();
        if (pid == 0) {
            rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        Outcome outcome;
        waitpid(pid, &outcome.status, 0);
        std::ifstream file(output_path);
        std::stringstream text;
        text << file.rdbuf();
        outcome.output = text.str();
        return outcome;
    }

    std::filesystem::path m_folder;
};

const crash::Envelope* envelope_with(const std::vector<crash::Envelope>& envelopes, const std::string& type) {
    for (const auto& envelope : envelopes) {
        for (const auto& item : envelope.items())
            if (item.type() == type)
                return &envelope;
    }
    return nullptr;
}

std::string run_lldb(const std::filesystem::path& dump) {
    std::string command = "lldb --batch --core '" + dump.string() + "' -o 'thread list' -o 'bt' 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (auto n = std::fread(buffer, 1, sizeof buffer, pipe))
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

bool have_lldb() {
    return std::system("command -v lldb >/dev/null 2>&1") == 0;
}

} // namespace

TEST_F(CrashNative, SegfaultSendsMinidumpWithFatalEventAndCrashedSession) {
    StandInServer server;
    auto outcome = run(server.dsn(), "segv");
    ASSERT_TRUE(WIFSIGNALED(outcome.status)) << outcome.status;
    EXPECT_EQ(WTERMSIG(outcome.status), SIGSEGV) << "the program still dies of its signal";
    EXPECT_EQ(outcome.output, "handler=1\n");
    ASSERT_TRUE(server.wait_for(2, 30s));

    auto envelopes = server.envelopes();
    const auto* crash = envelope_with(envelopes, "event");
    ASSERT_NE(crash, nullptr);
    EXPECT_EQ(json_items(envelopes, "event").size(), 1u) << "one report per crash";

    Json event;
    const Bytes* dump = nullptr;
    Json crashed_session;
    for (const auto& item : crash->items()) {
        if (item.type() == "event")
            event = Json::parse(item.payload.begin(), item.payload.end());
        if (item.type() == "attachment") {
            EXPECT_EQ(item.header["attachment_type"], "event.minidump");
            EXPECT_EQ(item.header["filename"], "minidump.dmp");
            dump = &item.payload;
        }
        if (item.type() == "session")
            crashed_session = Json::parse(item.payload.begin(), item.payload.end());
    }
    EXPECT_EQ(crash->header()["event_id"], event["event_id"]);
    EXPECT_EQ(event["level"], "fatal");
    EXPECT_FALSE(event.contains("server_name"));
    EXPECT_EQ(event["release"], "app@1.1.0");
    const auto& exception = event["exception"]["values"][0];
    EXPECT_EQ(exception["type"], "SIGSEGV");
    EXPECT_EQ(exception["mechanism"]["meta"]["signal"]["number"], SIGSEGV);
    EXPECT_EQ(exception["mechanism"]["handled"], false);
    EXPECT_EQ(event["breadcrumbs"]["values"].back()["message"], "before the end");
    bool program_listed = false;
    for (const auto& image : event["debug_meta"]["images"]) {
        if (image["code_file"] == CRASH_TEST_APP) {
            program_listed = true;
            EXPECT_FALSE(image.value("code_id", std::string()).empty());
        }
    }
    EXPECT_TRUE(program_listed) << "the crashed program's images, with build ids";

    ASSERT_TRUE(crashed_session.is_object());
    EXPECT_EQ(crashed_session["status"], "crashed");
    EXPECT_GE(crashed_session["errors"].get<int>(), 1);
    auto sessions = json_items(envelopes, "session");
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0]["sid"], sessions[1]["sid"])
        << "the program's own session is the one marked crashed";

    ASSERT_NE(dump, nullptr);
    ASSERT_GT(dump->size(), 4096u);
    EXPECT_EQ(std::string(dump->begin(), dump->begin() + 4), "MDMP");
    if (!have_lldb())
        GTEST_SKIP() << "lldb is not installed";
    auto path = m_folder / "minidump.dmp";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(dump->data()), static_cast<std::streamsize>(dump->size()));
    auto lldb = run_lldb(path);
    EXPECT_NE(lldb.find("stop reason = signal SIGSEGV"), std::string::npos) << lldb;
    EXPECT_NE(lldb.find("crash_here"), std::string::npos) << "the crashing frame resolves: " << lldb;
    EXPECT_NE(lldb.find("thread #3"), std::string::npos) << "the waiting threads are listed: " << lldb;
    EXPECT_NE(lldb.find("main"), std::string::npos) << "the stack unwinds to main: " << lldb;
}

TEST_F(CrashNative, AbortIsReportedWithMinidump) {
    StandInServer server;
    auto outcome = run(server.dsn(), "abort");
    ASSERT_TRUE(WIFSIGNALED(outcome.status));
    EXPECT_EQ(WTERMSIG(outcome.status), SIGABRT);
    ASSERT_TRUE(server.wait_for(2, 30s));
    auto envelopes = server.envelopes();
    auto events = json_items(envelopes, "event");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["exception"]["values"][0]["type"], "SIGABRT");
    const auto* crash = envelope_with(envelopes, "attachment");
    ASSERT_NE(crash, nullptr);
}

TEST_F(CrashNative, UncaughtExceptionIsOneFatalEvent) {
    StandInServer server;
    auto outcome = run(server.dsn(), "terminate");
    ASSERT_TRUE(WIFSIGNALED(outcome.status));
    EXPECT_EQ(WTERMSIG(outcome.status), SIGABRT);
    ASSERT_TRUE(server.wait_for(2, 30s));
    // The abort that follows the report is not reported a second time.
    EXPECT_FALSE(server.wait_for(3, 1500ms));
    auto envelopes = server.envelopes();
    auto events = json_items(envelopes, "event");
    ASSERT_EQ(events.size(), 1u);
    const auto& exception = events[0]["exception"]["values"][0];
    EXPECT_EQ(events[0]["level"], "fatal");
    EXPECT_EQ(exception["type"], "std::runtime_error");
    EXPECT_EQ(exception["value"], "the test asked for it");
    EXPECT_FALSE(exception["stacktrace"]["frames"].empty());
    auto sessions = json_items(envelopes, "session");
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[1]["status"], "crashed");
}

TEST_F(CrashNative, FatalGLibMessageIsOneFatalEvent) {
    StandInServer server;
    auto outcome = run(server.dsn(), "glib-error");
    ASSERT_TRUE(WIFSIGNALED(outcome.status)) << "GLib ends the process after a fatal message";
    EXPECT_FALSE(server.wait_for(3, 1500ms));
    auto events = json_items(server.envelopes(), "event");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["level"], "fatal");
    EXPECT_EQ(events[0]["exception"]["values"][0]["type"], "TestDomain fatal error");
    EXPECT_EQ(events[0]["exception"]["values"][0]["value"], "glib says no");
}

TEST_F(CrashNative, FatalStopReachesTheServerBeforeExitCode101) {
    StandInServer server;
    auto outcome = run(server.dsn(), "fatal-stop");
    ASSERT_TRUE(WIFEXITED(outcome.status));
    EXPECT_EQ(WEXITSTATUS(outcome.status), 101);
    // Everything arrived before the process ended: no waiting needed.
    auto envelopes = server.envelopes();
    auto events = json_items(envelopes, "event");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["level"], "fatal");
    EXPECT_EQ(events[0]["exception"]["values"][0]["value"],
              "Failed to setup app: error encountered during setup hook: test");
    EXPECT_FALSE(events[0].contains("server_name"));
    auto sessions = json_items(envelopes, "session");
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[1]["status"], "crashed");
}

TEST_F(CrashNative, NormalExitEndsTheSessionExited) {
    for (const char* mode : {"exit", "exit-call"}) {
        SCOPED_TRACE(mode);
        StandInServer server;
        auto outcome = run(server.dsn(), mode);
        ASSERT_TRUE(WIFEXITED(outcome.status));
        EXPECT_EQ(WEXITSTATUS(outcome.status), 0);
        auto envelopes = server.envelopes();
        EXPECT_TRUE(json_items(envelopes, "event").empty());
        auto sessions = json_items(envelopes, "session");
        ASSERT_EQ(sessions.size(), 2u) << "flushed before the process ended";
        EXPECT_EQ(sessions[0]["status"], "ok");
        EXPECT_EQ(sessions[1]["status"], "exited");
        EXPECT_EQ(sessions[1]["sid"], sessions[0]["sid"]);
    }
}

TEST_F(CrashNative, WithoutDsnThereIsNoHandlerAndNoReport) {
    StandInServer server;
    auto outcome = run("", "exit");
    ASSERT_TRUE(WIFEXITED(outcome.status));
    EXPECT_EQ(WEXITSTATUS(outcome.status), 0);
    EXPECT_EQ(outcome.output, "handler=0\n");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CrashNative, HandlerProcessRefusesAnythingButItsChannel) {
    for (const char* fd : {"0", "1", "99", "-1", "x"}) {
        SCOPED_TRACE(fd);
        std::string command =
            std::string(CRASH_TEST_APP) + " --crash-handler " + fd + " </dev/null >/dev/null";
        EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
    }
}
