#include "crash/Reporting.h"
#include "crash/Dsn.h"
#include "crash/Envelope.h"
#include "crash/LoadedImages.h"
#include "crash/RateLimits.h"
#include "crash/Session.h"
#include "crash/Spool.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

using namespace tessivar;
using namespace tessivar::crash;

TEST(CrashReporting, StripServerNameRemovesOnlyTheServerName) {
    struct Case {
        const char* name;
        Json event;
    };
    Json rich{{"event_id", "0123456789abcdef0123456789abcdef"},
              {"server_name", "host"},
              {"level", "error"},
              {"tags", {{"server_name", "kept: a tag is not the event's server name"}}},
              {"contexts", {{"os", {{"name", "Linux"}}}}},
              {"extra", {{"logMessage", "[packaging] failed"}}}};
    Case cases[] = {
        {"with a server name", Json{{"server_name", "machine.local"}, {"message", "boom"}}},
        {"without a server name", Json{{"message", "boom"}}},
        {"with an empty server name", Json{{"server_name", ""}}},
        {"with a null server name", Json{{"server_name", nullptr}, {"level", "fatal"}}},
        {"every other field", rich},
        {"an empty event", Json::object()},
    };
    for (auto& test : cases) {
        SCOPED_TRACE(test.name);
        Json expected = test.event;
        expected.erase("server_name");
        auto result = strip_server_name(test.event);
        ASSERT_TRUE(result.has_value()) << "no event is dropped";
        EXPECT_FALSE(result->contains("server_name"));
        EXPECT_EQ(*result, expected);
    }
}

TEST(CrashReporting, ReleaseIsAppAtVersionAndStable) {
    const auto& first = crash_report_release();
    EXPECT_EQ(first, "app@1.1.0");
    EXPECT_EQ(first.size(), 9u);
    EXPECT_EQ(&first, &crash_report_release()) << "computed once";
}

TEST(CrashReporting, DsnParsing) {
    struct Case {
        const char* text;
        const char* envelope_url; // null: refused
    };
    Case cases[] = {
        {"https://0123456789abcdef0123456789abcdef@o1.ingest.example.com/42",
         "https://o1.ingest.example.com/api/42/envelope/"},
        {"https://key@example.com:8443/prefix/path/7",
         "https://example.com:8443/prefix/path/api/7/envelope/"},
        {"http://key:secret@127.0.0.1:9000/3/", "http://127.0.0.1:9000/api/3/envelope/"},
        {"ftp://key@example.com/1", nullptr},
        {"https://example.com/1", nullptr},
        {"https://key@example.com", nullptr},
        {"https://@example.com/1", nullptr},
        {"https://ke y@example.com/1", nullptr},
        {"https://key\r\nX-Injected: 1@example.com/1", nullptr},
        {"https://key@exa mple.com/1", nullptr},
        {"https://key@example.com/../1", nullptr},
        {"https://key@example.com/1?x=1", nullptr},
        {"", nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        auto dsn = Dsn::parse(test.text);
        if (!test.envelope_url) {
            EXPECT_TRUE(dsn.is_error());
            continue;
        }
        ASSERT_FALSE(dsn.is_error()) << dsn.error().message();
        EXPECT_EQ(dsn.value().envelope_url(), test.envelope_url);
    }
    auto dsn = Dsn::parse("http://pub:sec@127.0.0.1/5").release_value();
    EXPECT_EQ(
        dsn.auth_header("tessivar.native/1.1.0"),
        "Sentry sentry_version=7, sentry_client=tessivar.native/1.1.0, sentry_key=pub, sentry_secret=sec");
}

TEST(CrashReporting, EnvelopeRoundTripAndStrictParsing) {
    Envelope envelope(Json{{"event_id", "abc"}});
    envelope.add_json_item("event", Json{{"message", "line\nbreak"}});
    Bytes binary = {0, '\n', 0xff, '\n', 7};
    envelope.add_attachment("minidump.dmp", "event.minidump", binary);
    auto bytes = envelope.serialize();
    auto parsed = Envelope::parse(bytes);
    ASSERT_FALSE(parsed.is_error()) << parsed.error().message();
    ASSERT_EQ(parsed.value().items().size(), 2u);
    EXPECT_EQ(parsed.value().header()["event_id"], "abc");
    EXPECT_EQ(parsed.value().items()[1].payload, binary);
    EXPECT_EQ(parsed.value().items()[1].header["attachment_type"], "event.minidump");
    EXPECT_EQ(parsed.value().items()[0].category(), "error");

    auto parse_text = [](std::string text) {
        return Envelope::parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    // Items without a length run to the end of their line.
    auto implicit = parse_text("{}\n{\"type\":\"event\"}\n{\"a\":1}\n{\"type\":\"session\"}\n{\"b\":2}");
    ASSERT_FALSE(implicit.is_error());
    ASSERT_EQ(implicit.value().items().size(), 2u);
    EXPECT_EQ(
        std::string(implicit.value().items()[1].payload.begin(), implicit.value().items()[1].payload.end()),
        "{\"b\":2}");

    EXPECT_TRUE(parse_text("").is_error());
    EXPECT_TRUE(parse_text("not json\n").is_error());
    EXPECT_TRUE(parse_text("{}\n[1]\n").is_error());
    EXPECT_TRUE(parse_text("{}\n{\"length\":2}\nab\n").is_error()) << "an item needs a type";
    EXPECT_TRUE(parse_text("{}\n{\"type\":\"event\",\"length\":99}\nab\n").is_error());
    EXPECT_TRUE(parse_text("{}\n{\"type\":\"event\",\"length\":-1}\nab\n").is_error());
}

TEST(CrashReporting, RateLimitAnswers) {
    using namespace std::chrono_literals;
    auto now = RateLimits::Clock::now();
    {
        RateLimits limits;
        limits.update(429, "60:error;transaction:organization, 10::project", std::nullopt, now);
        EXPECT_TRUE(limits.is_limited("error", now + 30s));
        EXPECT_TRUE(limits.is_limited("transaction", now + 30s));
        EXPECT_TRUE(limits.is_limited("session", now + 5s)) << "an empty category list names every category";
        EXPECT_FALSE(limits.is_limited("session", now + 11s));
        EXPECT_FALSE(limits.is_limited("error", now + 61s));
    }
    {
        RateLimits limits;
        limits.update(429, std::nullopt, "7", now);
        EXPECT_TRUE(limits.is_limited("attachment", now + 6s));
        EXPECT_FALSE(limits.is_limited("attachment", now + 8s));
    }
    {
        RateLimits limits;
        limits.update(429, std::nullopt, std::nullopt, now);
        EXPECT_TRUE(limits.is_limited("error", now + 59s)) << "a bare 429 holds everything back for a minute";
    }
    {
        // The header counts on a successful answer too; garbage groups are ignored.
        RateLimits limits;
        limits.update(200, "nonsense, 30:session:key", std::nullopt, now);
        EXPECT_TRUE(limits.is_limited("session", now + 10s));
        EXPECT_FALSE(limits.is_limited("error", now + 10s));
        limits.update(200, std::nullopt, std::nullopt, now);
        EXPECT_TRUE(limits.is_limited("session", now + 10s)) << "a plain answer lifts nothing early";
    }
}

TEST(CrashReporting, SessionUpdates) {
    auto session = Session::start("app@1.1.0", "production");
    auto now = std::chrono::system_clock::now();
    auto first = session.update(now);
    EXPECT_EQ(first["init"], true);
    EXPECT_EQ(first["status"], "ok");
    EXPECT_EQ(first["attrs"]["release"], "app@1.1.0");
    session.record_error();
    session.end(Session::Status::Crashed);
    auto last = session.update(now);
    EXPECT_EQ(last["init"], false);
    EXPECT_EQ(last["status"], "crashed");
    EXPECT_EQ(last["errors"], 1);
    EXPECT_EQ(last["sid"], first["sid"]);

    // The handler process rebuilds the session from the snapshot it was sent.
    auto open = Session::start("app@1.1.0", "production");
    open.update(now);
    auto copy = Session::from_snapshot(open.snapshot());
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->id(), open.id());
    EXPECT_FALSE(copy->ended());
    EXPECT_EQ(copy->update(now)["init"], false);
    EXPECT_FALSE(Session::from_snapshot(Json{{"sid", ""}}).has_value());
}

TEST(CrashReporting, SpoolIsBoundedOldestFirst) {
    auto folder = std::filesystem::temp_directory_path() / ("crash-spool-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    Spool spool(folder, Spool::Limits{3, 1000});
    for (int i = 0; i < 5; ++i) {
        Bytes envelope(100, static_cast<std::uint8_t>('a' + i));
        ASSERT_FALSE(spool.store(envelope).is_error());
    }
    auto pending = spool.pending();
    ASSERT_EQ(pending.size(), 3u) << "the count bound keeps the newest";
    EXPECT_EQ(spool.read(pending.front())->front(), 'c');
    EXPECT_EQ(spool.read(pending.back())->front(), 'e');

    ASSERT_FALSE(spool.store(Bytes(950, 'z')).is_error());
    pending = spool.pending();
    ASSERT_EQ(pending.size(), 1u) << "the size bound drops the oldest";
    EXPECT_TRUE(spool.store(Bytes(1001, 'x')).is_error()) << "larger than the whole spool";
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    std::filesystem::remove_all(folder);
}

TEST(CrashReporting, LoadedImagesCarryBuildIds) {
    auto images = loaded_images_of_self();
    ASSERT_FALSE(images.empty());
    char path[4096];
    auto length = readlink("/proc/self/exe", path, sizeof path - 1);
    ASSERT_GT(length, 0);
    std::string executable(path, static_cast<std::size_t>(length));
    bool found = false;
    for (const auto& image : images) {
        if (image.path != executable)
            continue;
        found = true;
        EXPECT_FALSE(image.build_id.empty()) << "the build gives every executable a GNU build id";
        EXPECT_GT(image.size, 0u);
    }
    EXPECT_TRUE(found);

    Bytes id = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
                0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11};
    EXPECT_EQ(code_id_of(id), "0102030405060708090a0b0c0d0e0f1011");
    EXPECT_EQ(debug_id_of(id), "04030201-0605-0807-090a-0b0c0d0e0f10");
}
