#include "StandInServer.h"

#include "crash/Client.h"
#include "crash/Reporting.h"
#include "plugins/sentry/SentryPlugin.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <thread>

using namespace tessivar;
using namespace std::chrono_literals;

namespace {

ipc::Reply call_plugin(ipc::Plugin& plugin, const std::string& command, Json args,
                       std::optional<Bytes> body = std::nullopt) {
    std::optional<ipc::Reply> reply;
    ipc::Call call;
    call.command = "plugin:sentry|" + command;
    call.args = std::move(args);
    call.body = std::move(body);
    call.responder = ipc::Responder([&reply](ipc::Reply answer) { reply = std::move(answer); });
    EXPECT_TRUE(plugin.handle(command, std::move(call)));
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!reply && std::chrono::steady_clock::now() < deadline) {
        if (!g_main_context_iteration(nullptr, FALSE))
            std::this_thread::sleep_for(1ms);
    }
    if (!reply)
        return ipc::Rejection{"no answer"};
    return *reply;
}

std::string rejection_of(const ipc::Reply& reply) {
    auto* rejection = std::get_if<ipc::Rejection>(&reply);
    return rejection ? rejection->message : std::string();
}

std::shared_ptr<crash::Client> relay_client(const std::string& dsn) {
    crash::ClientOptions options;
    options.dsn = dsn;
    options.release = crash::crash_report_release();
    options.before_send = crash::strip_server_name;
    options.auto_session_tracking = false;
    return crash::Client::create(options);
}

// What the page's reporter hands over: an event naming a host and another DSN.
std::string page_envelope(const std::string& message) {
    Json event{{"event_id", "fedcba9876543210fedcba9876543210"},
               {"message", message},
               {"server_name", "creators-laptop.local"},
               {"platform", "javascript"},
               {"tags", {{"errorSource", "packaging"}}}};
    Json header{{"event_id", "fedcba9876543210fedcba9876543210"},
                {"dsn", "https://ffffffffffffffffffffffffffffffff@elsewhere.example/9"}};
    auto payload = event.dump();
    return header.dump() + "\n" + Json{{"type", "event"}, {"length", payload.size()}}.dump() + "\n" +
           payload + "\n";
}

} // namespace

TEST(CrashRelay, PageEnvelopesReachOurServerWithoutHostName) {
    StandInServer server;
    auto client = relay_client(server.dsn());
    plugins::SentryPlugin plugin(client);

    auto as_string = call_plugin(plugin, "envelope", Json{{"envelope", page_envelope("as text")}});
    EXPECT_TRUE(std::holds_alternative<Json>(as_string)) << rejection_of(as_string);
    auto text = page_envelope("as bytes") + Json{{"type", "session"}}.dump() + "\n" +
                Json{{"sid", "page"}, {"status", "ok"}}.dump() + "\n";
    auto as_bytes = call_plugin(plugin, "envelope", Json::object(), Bytes(text.begin(), text.end()));
    EXPECT_TRUE(std::holds_alternative<Json>(as_bytes)) << rejection_of(as_bytes);
    ASSERT_TRUE(server.wait_for(2, 5s));

    auto envelopes = server.envelopes();
    ASSERT_EQ(envelopes.size(), 2u);
    for (const auto& envelope : envelopes)
        EXPECT_EQ(envelope.header()["dsn"], server.dsn()) << "our DSN, whatever the page wrote";
    EXPECT_TRUE(json_items(envelopes, "session").empty()) << "the native session is the only one";
    auto events = json_items(envelopes, "event");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["message"], "as text");
    EXPECT_EQ(events[1]["message"], "as bytes");
    for (const auto& event : events) {
        EXPECT_FALSE(event.contains("server_name"));
        EXPECT_EQ(event["tags"]["errorSource"], "packaging") << "the rest is unchanged";
        EXPECT_EQ(event["platform"], "javascript");
    }
    client->close();
}

TEST(CrashRelay, RefusesWhatItCannotRelay) {
    StandInServer server;
    auto client = relay_client(server.dsn());
    plugins::SentryPlugin plugin(client);

    std::string large = page_envelope(std::string(plugins::SentryPlugin::max_envelope_bytes, 'x'));
    EXPECT_NE(
        rejection_of(call_plugin(plugin, "envelope", Json{{"envelope", large}})).find("larger than 1 MiB"),
        std::string::npos);
    EXPECT_NE(rejection_of(call_plugin(plugin, "envelope", Json{{"envelope", "not an envelope"}}))
                  .find("sentry.envelope:"),
              std::string::npos);
    EXPECT_NE(rejection_of(call_plugin(plugin, "envelope", Json{{"envelope", 42}})).find("`envelope`"),
              std::string::npos);
    EXPECT_NE(rejection_of(call_plugin(plugin, "envelope", Json::object())).find("`envelope`"),
              std::string::npos);

    Json crumb{{"category", "navigation"}, {"message", "to /art"}};
    EXPECT_TRUE(std::holds_alternative<Json>(call_plugin(plugin, "breadcrumb", Json{{"breadcrumb", crumb}})));
    EXPECT_EQ(client->breadcrumbs().back()["message"], "to /art") << "page breadcrumbs join the native scope";
    Json huge{{"message", std::string(plugins::SentryPlugin::max_breadcrumb_bytes, 'y')}};
    EXPECT_NE(rejection_of(call_plugin(plugin, "breadcrumb", Json{{"breadcrumb", huge}})).find("16 KiB"),
              std::string::npos);
    EXPECT_NE(
        rejection_of(call_plugin(plugin, "breadcrumb", Json{{"breadcrumb", "text"}})).find("`breadcrumb`"),
        std::string::npos);
    EXPECT_EQ(client->breadcrumbs().size(), 1u);

    client->close();
    EXPECT_TRUE(server.requests().empty()) << "nothing refused was sent";
}

TEST(CrashRelay, WithoutClientEverythingIsAcceptedAndDropped) {
    plugins::SentryPlugin plugin(nullptr);
    EXPECT_TRUE(std::holds_alternative<Json>(
        call_plugin(plugin, "envelope", Json{{"envelope", page_envelope("nowhere to go")}})));
    EXPECT_TRUE(std::holds_alternative<Json>(
        call_plugin(plugin, "breadcrumb", Json{{"breadcrumb", Json{{"message", "dropped"}}}})));
}
