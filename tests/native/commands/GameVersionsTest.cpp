#include "commands/GameVersions.h"
#include "support/HttpStandIn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace tessivar;
using namespace tessivar::testing;
using namespace std::chrono_literals;

namespace {

// The two sections name different stable versions, so reading the wrong one would show in the
// result.
const std::string good_document = R"({
  "linux": {"stable": "1.20.0", "versions": ["1.20.0"]},
  "windows": {"stable": "1.21.0", "preview": "1.22.0-beta", "versions": ["1.20.0", "1.21.0"]}
})";

// For the cases where a limit has to pass; every other case gets limits no
// busy machine reaches, so that only the behaviour under test decides.
const commands::FetchTimeouts short_timeouts{500ms, 800ms};
const commands::FetchTimeouts generous_timeouts{30s, 60s};

} // namespace

TEST(GameVersions, ReadsTheWindowsSectionOfTheList) {
    StandInServer server(answer(200, "application/json; charset=utf-8", good_document));
    // The base address ends in a slash here and in none of the other tests; the request line
    // checked below must hold a single slash either way.
    auto result = commands::fetch_bedrock_windows_versions(server.base_url() + "/", generous_timeouts);
    ASSERT_FALSE(result.is_error()) << result.error().message();
    EXPECT_TRUE(server.request().starts_with("GET /Bedrock-OSS/BDS-Versions/main/versions.json HTTP/1.1\r\n"))
        << server.request();
    // The preview field of the source document must not appear in the output.
    EXPECT_EQ(result.value().to_json().dump(), R"({"stable":"1.21.0","versions":["1.20.0","1.21.0"]})");
}

TEST(GameVersions, TheStatusIsNotLookedAt) {
    // A list served with an error status is still the list; an error page fails at parsing.
    StandInServer with_list(answer(500, "application/json", good_document));
    auto listed = commands::fetch_bedrock_windows_versions(with_list.base_url(), generous_timeouts);
    ASSERT_FALSE(listed.is_error()) << listed.error().message();
    EXPECT_EQ(listed.value().stable, "1.21.0");

    // The HTML page gets as far as the parser, so the failure carries the parse prefix and not the
    // fetch one, despite the 404.
    StandInServer error_page(answer(404, "text/html", "<html><body>404: Not Found</body></html>"));
    auto failed = commands::fetch_bedrock_windows_versions(error_page.base_url(), generous_timeouts);
    ASSERT_TRUE(failed.is_error());
    EXPECT_TRUE(failed.error().message().starts_with("Failed to parse Minecraft versions: syntax error") ||
                failed.error().message().starts_with("Failed to parse Minecraft versions: parse error"))
        << failed.error().message();
}

TEST(GameVersions, DecodesTheBodyWithTheNamedCharacterSet) {
    // The character set is quoted, and the quotes must not become part of its name. The byte 0xE9
    // is é in ISO-8859-1 but is not valid UTF-8 at this place, so reading the body undecoded could
    // not succeed.
    StandInServer server(answer(200, "application/json; charset=\"ISO-8859-1\"",
                                "{\"windows\":{\"stable\":\"caf\xe9\",\"versions\":[]}}"));
    auto result = commands::fetch_bedrock_windows_versions(server.base_url(), generous_timeouts);
    ASSERT_FALSE(result.is_error()) << result.error().message();
    // The UTF-8 form of the same é: one byte has become two.
    EXPECT_EQ(result.value().stable, "caf\xc3\xa9");
    EXPECT_TRUE(result.value().versions.empty());
}

// The prefix depends on how far the exchange got. Without any answer it is a fetch failure; once
// the headers have arrived and the body cannot be completed or decoded, it is a read failure.
TEST(GameVersions, FailuresCarryTheirPrefix) {
    const std::string fetch = "Failed to fetch Minecraft versions: ";
    const std::string read = "Failed to read Minecraft versions: ";
    struct Case {
        const char* name;
        StandInServer::Handler handler;
        std::string prefix;
        bool waits_for_a_limit{false};
    };
    const Case cases[] = {
        {"never answers", [](int, const std::atomic<bool>& stopping) { wait_until_stopped(stopping); }, fetch,
         true},
        {"closes without answering", [](int, const std::atomic<bool>&) {}, fetch},
        {"body breaks off",
         [](int fd, const std::atomic<bool>&) {
             // Promises 1000 bytes, sends five and returns, so the body ends early.
             send_all(fd, head(200, "application/json", 1000) + "{\"win");
         },
         read},
        {"body stalls",
         [](int fd, const std::atomic<bool>& stopping) {
             // Sends the same five bytes but keeps the connection open, so only a time limit can
             // end the read.
             send_all(fd, head(200, "application/json", 1000) + "{\"win");
             wait_until_stopped(stopping);
         },
         read, true},
        {"not UTF-8", answer(200, "application/json", "{\"windows\": \"\xff\xfe\"}"), read},
        {"unknown character set", answer(200, "application/json; charset=no-such-set", good_document), read},
        {"too large", answer(200, "application/json", std::string(9 * 1024 * 1024, ' ')), read},
    };
    // The oversized body is 9 MiB of blanks. Had it been let through to the parser, the prefix
    // would be the parse one, so the read prefix shows that its size stopped it.
    for (const auto& c : cases) {
        StandInServer server(c.handler);
        // A case that waits ends because its limit passed: the stand-in would never let it end otherwise.
        auto result = commands::fetch_bedrock_windows_versions(
            server.base_url(), c.waits_for_a_limit ? short_timeouts : generous_timeouts);
        ASSERT_TRUE(result.is_error()) << c.name;
        EXPECT_TRUE(result.error().message().starts_with(c.prefix))
            << c.name << ": " << result.error().message();
        // Something has to follow the prefix, so an error with an empty cause fails here.
        EXPECT_GT(result.error().message().size(), c.prefix.size()) << c.name << ": no cause";
    }
}

TEST(GameVersions, ARefusedConnectionOrNoAddressFailsToFetch) {
    int port = 0;
    {
        // A port that was just free and nobody listens on.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port is left at zero, which lets the kernel pick a free one when the socket is
        // bound.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
        // Reads back which port the kernel chose. listen() is never called, so connecting to it is
        // refused.
        ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port = ntohs(address.sin_port);
        close(fd);
    }
    auto refused =
        commands::fetch_bedrock_windows_versions("http://127.0.0.1:" + std::to_string(port), short_timeouts);
    ASSERT_TRUE(refused.is_error());
    EXPECT_TRUE(refused.error().message().starts_with("Failed to fetch Minecraft versions: "))
        << refused.error().message();

    auto unset = commands::fetch_bedrock_windows_versions("", short_timeouts);
    ASSERT_TRUE(unset.is_error());
    EXPECT_EQ(unset.error().message(),
              "Failed to fetch Minecraft versions: no address is configured for the game-version list");
}

// Strictness covers only the fields that are read. A repeated key inside "extra" and a "preview"
// of any shape are accepted, while a repeated "windows" or "stable" is an error.
TEST(GameVersions, ParsesOnlyTheExpectedShape) {
    struct Case {
        std::string document;
        std::string error; // "" for success; else a part of the cause
    };
    const Case cases[] = {
        {R"({"windows": {"stable": "1.0", "versions": []}, "extra": {"a": 1, "a": 2}})", ""},
        {R"({"windows": {"stable": "1.0", "versions": [], "preview": [1, {"x": null}]}})", ""},
        {R"({"linux": {"stable": "1.0", "versions": []}})", "missing field `windows`"},
        {R"({"windows": {"versions": []}})", "missing field `stable`"},
        {R"({"windows": {"stable": "1.0"}})", "missing field `versions`"},
        {R"([1, 2])", "invalid type: sequence, expected struct BedrockVersionsFile"},
        {R"({"windows": "1.0"})", "invalid type: string \"1.0\", expected struct BedrockWindowsVersions"},
        {R"({"windows": {"stable": 1, "versions": []}})", "invalid type: integer `1`, expected a string"},
        {R"({"windows": {"stable": "1", "versions": "1"}})", "expected a sequence"},
        {R"({"windows": {"stable": "1", "versions": ["1", null]}})",
         "invalid type: null, expected a string at "
         "`windows.versions[1]`"},
        {R"({"windows": {"stable": "1", "stable": "2", "versions": []}})", "duplicate field `stable`"},
        {R"({"windows": {"stable": "1", "versions": []}, "windows": {}})", "duplicate field `windows`"},
        {R"({"windows": {"stable": "1", "versions": [)", "line 1, column"},
        {"", "unexpected end of input"},
    };
    for (const auto& c : cases) {
        auto result = commands::parse_bedrock_versions(c.document);
        if (c.error.empty()) {
            // The message is built only when the expectation fails, so error() is not called on a
            // successful result.
            EXPECT_FALSE(result.is_error()) << c.document << ": " << result.error().message();
            continue;
        }
        ASSERT_TRUE(result.is_error()) << c.document;
        const auto& message = result.error().message();
        EXPECT_TRUE(message.starts_with("Failed to parse Minecraft versions: ")) << message;
        EXPECT_NE(message.find(c.error), std::string::npos) << message;
        // The JSON library puts "json.exception" into its own messages; that part must be stripped
        // before the text is shown.
        EXPECT_EQ(message.find("json.exception"), std::string::npos) << message;
    }
}
