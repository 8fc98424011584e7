#include "StandInServer.h"

#include "crash/Client.h"
#include "crash/Reporting.h"
#include "crash/Spool.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

using namespace tessivar;
using namespace tessivar::crash;
using namespace std::chrono_literals;

namespace {
class CrashClient : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep parallel runs apart. The folder is only named
        // and cleared here, not created, so a test can tell whether the client made its spool.
        m_folder = std::filesystem::temp_directory_path() /
                   ("crash-client-" + std::to_string(getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    ClientOptions options(const std::string& dsn) {
        ClientOptions options;
        options.dsn = dsn;
        options.release = crash_report_release();
        options.before_send = strip_server_name;
        options.spool_folder = m_folder / "crash-spool";
        return options;
    }

    std::filesystem::path m_folder;
};

// A port on which nothing listens: every connection is refused at once.
int closed_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still 0 from the zeroed address, which asks the kernel for a free one;
    // getsockname then reads back its choice. The socket never listens, and closing it leaves the
    // number unused.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Searches values at any depth but not object keys, and only for equal strings: "host" is found in
// {"a":["host"]} but not in {"a":"host1"}.
bool contains_string(const Json& value, const std::string& text) {
    if (value.is_string())
        return value.get<std::string>() == text;
    if (value.is_structured()) {
        for (const auto& item : value)
            if (contains_string(item, text))
                return true;
    }
    return false;
}
} // namespace

TEST_F(CrashClient, WithoutDsnNothingIsSentAndNothingFails) {
    // An absent and a malformed DSN must behave alike: create still returns a usable object, and
    // each call on it does nothing without reporting an error.
    for (const char* dsn : {"", "not a dsn"}) {
        auto client = Client::create(options(dsn));
        EXPECT_FALSE(client->enabled());
        EXPECT_EQ(client->capture_event(Json{{"message", "x"}}), "");
        EXPECT_EQ(client->capture_fatal(Json{{"message", "x"}}), "");
        // A well-formed envelope of header, item header and payload, so the relay cannot be
        // refusing it for its shape.
        std::string envelope = "{}\n{\"type\":\"event\"}\n{}\n";
        EXPECT_FALSE(client
                         ->relay_envelope(std::span(reinterpret_cast<const std::uint8_t*>(envelope.data()),
                                                    envelope.size()))
                         .is_error());
        EXPECT_TRUE(client->flush(10ms));
        client->close();
    }
    // A disabled client must not even create the spool folder.
    EXPECT_FALSE(std::filesystem::exists(m_folder / "crash-spool"));
}

TEST_F(CrashClient, EventsAndTheSessionReachTheServer) {
    StandInServer server;
    auto client = Client::create(options(server.dsn()));
    client->add_breadcrumb(Json{{"message", "clicked"}});
    char host[256] = {};
    // The zeroed buffer and the spared last byte keep the name terminated even if it is cut short.
    gethostname(host, sizeof host - 1);
    // The real host name is put in on purpose, so that its absence later shows that before_send
    // ran.
    auto id = client->capture_event(Json{{"message", "it broke"}, {"server_name", host}});
    EXPECT_EQ(id.size(), 32u);
    client->close();
    ASSERT_TRUE(server.wait_for(3, 5s));

    auto requests = server.requests();
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/api/42/envelope/");
        EXPECT_EQ(request.headers.at("content-type"), "application/x-sentry-envelope");
        EXPECT_NE(request.headers.at("x-sentry-auth").find("sentry_key=0123456789abcdef0123456789abcdef"),
                  std::string::npos);
    }
    auto envelopes = server.envelopes();
    auto events = json_items(envelopes, "event");
    ASSERT_EQ(events.size(), 1u);
    const auto& event = events[0];
    EXPECT_EQ(event["event_id"], id);
    EXPECT_FALSE(event.contains("server_name"));
    // Looks through the whole event, since the name could also come in through the contexts the
    // client adds.
    EXPECT_FALSE(contains_string(event, host)) << "the host name is never sent";
    EXPECT_EQ(event["release"], "app@1.1.0");
    EXPECT_EQ(event["environment"], "production");
    EXPECT_EQ(event["contexts"]["os"]["name"], "Linux");
    EXPECT_TRUE(event["contexts"]["device"].contains("arch"));
    EXPECT_FALSE(event["debug_meta"]["images"].empty());
    EXPECT_EQ(event["breadcrumbs"]["values"][0]["message"], "clicked");

    auto sessions = json_items(envelopes, "session");
    // Start, error count and end. The spool test below counts three envelopes for the same calls,
    // the event's included, so one envelope carries two items.
    ASSERT_EQ(sessions.size(), 3u);
    EXPECT_EQ(sessions[0]["init"], true);
    EXPECT_EQ(sessions[0]["status"], "ok");
    EXPECT_EQ(sessions[1]["errors"], 1);
    EXPECT_EQ(sessions[2]["status"], "exited");
    // The shared sid is what makes the updates one session and not three.
    EXPECT_EQ(sessions[2]["sid"], sessions[0]["sid"]);
    EXPECT_EQ(sessions[2]["attrs"]["release"], "app@1.1.0");
}

TEST_F(CrashClient, RateLimitedCategoriesAreHeldBack) {
    StandInServer server;
    // The header's fields are seconds, categories and scope: errors are barred for 60 seconds, and
    // sessions are not named.
    server.answer_with(429, {{"X-Sentry-Rate-Limits", "60:error:organization"}});
    auto client = Client::create(options(server.dsn()));
    // The session start draws the 429, so the limit arrives before any event exists. The server
    // then turns to 200, which leaves the remembered limit as the reason the event is missing.
    ASSERT_TRUE(server.wait_for(1, 5s));
    server.answer_with(200);
    client->capture_event(Json{{"message", "held back"}});
    client->close();
    // Three requests still arrive without the event, because the session updates go on.
    ASSERT_TRUE(server.wait_for(3, 5s));
    auto envelopes = server.envelopes();
    EXPECT_TRUE(json_items(envelopes, "event").empty());
    auto sessions = json_items(envelopes, "session");
    ASSERT_FALSE(sessions.empty());
    EXPECT_EQ(sessions.back()["status"], "exited") << "other categories still go out";
    EXPECT_TRUE(Spool(m_folder / "crash-spool").pending().empty()) << "a refusal is not retried";
}

TEST_F(CrashClient, RetryAfterHoldsBackEverything) {
    StandInServer server;
    // Names no category, so it holds back sessions as well as events.
    server.answer_with(429, {{"Retry-After", "60"}});
    auto client = Client::create(options(server.dsn()));
    ASSERT_TRUE(server.wait_for(1, 5s));
    client->capture_event(Json{{"message", "held back"}});
    client->close();
    // Expects the wait to run out: neither the event nor the session end may follow the first
    // request.
    EXPECT_FALSE(server.wait_for(2, 300ms));
}

TEST_F(CrashClient, UnsentReportsWaitInTheSpoolForTheNextStart) {
    std::string id;
    {
        // The local variable hides the fixture's method of the same name, hence this->.
        auto options = this->options(
            "http://0123456789abcdef0123456789abcdef@127.0.0.1:" + std::to_string(closed_port()) + "/42");
        auto client = Client::create(options);
        id = client->capture_event(Json{{"message", "offline"}});
        client->close();
    }
    // Read only after the first client is closed and destroyed, so nothing is still writing to the
    // folder.
    auto spooled = Spool(m_folder / "crash-spool").pending();
    ASSERT_EQ(spooled.size(), 3u) << "session start, event, session end";

    StandInServer server;
    auto options = this->options(server.dsn());
    // Keeps the second client from adding session envelopes of its own, so the three requests are
    // the spooled ones.
    options.auto_session_tracking = false;
    auto client = Client::create(options);
    ASSERT_TRUE(server.wait_for(3, 5s));
    auto events = json_items(server.envelopes(), "event");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event_id"], id);
    client->close();
    EXPECT_TRUE(Spool(m_folder / "crash-spool").pending().empty()) << "sent envelopes leave the spool";
}

TEST_F(CrashClient, ShutdownFlushIsBoundedByTheTimeout) {
    // A server that takes connections and never answers.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Nothing calls accept, yet the kernel completes connections into the backlog, so the client
    // connects and then waits for an answer that never comes.
    ASSERT_EQ(listen(listener, 16), 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

    auto options = this->options("http://key@127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/42");
    auto client = Client::create(options);
    client->capture_event(Json{{"message", "slow network"}});
    // Only close is timed. The lower bound shows that it waited for the network and the upper one
    // that it gave up. The listener stays open until after the measurement, because refused
    // connections would end the wait early.
    auto start = std::chrono::steady_clock::now();
    client->close();
    auto took = std::chrono::steady_clock::now() - start;
    close(listener);
    EXPECT_LT(took, 4s);
    EXPECT_GE(took, 1900ms);
    EXPECT_EQ(Spool(m_folder / "crash-spool").pending().size(), 3u) << "nothing queued is lost";
}

TEST_F(CrashClient, KeepsTheNewestHundredBreadcrumbs) {
    // Breadcrumbs are kept even by a client without a DSN, so no server is needed.
    auto client = Client::create(options(""));
    for (int i = 0; i < 150; ++i)
        client->add_breadcrumb(Json{{"message", "crumb " + std::to_string(i)}});
    // Must be ignored, not stored: one more entry would push out "crumb 50" and become the last.
    // Of the 150 valid ones the first 50 are dropped, which leaves 50 to 149.
    client->add_breadcrumb(Json("not an object"));
    auto crumbs = client->breadcrumbs();
    ASSERT_EQ(crumbs.size(), 100u);
    EXPECT_EQ(crumbs.front()["message"], "crumb 50");
    EXPECT_EQ(crumbs.back()["message"], "crumb 149");
    // The caller gave no timestamp, so add_breadcrumb filled it in.
    EXPECT_TRUE(crumbs.back().contains("timestamp"));
}
