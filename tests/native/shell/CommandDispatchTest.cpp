#include "commands/CommandTable.h"
#include "commands/WindowCommands.h"
#include "config/ApplicationContext.h"
#include "ipc/CommandRouter.h"
#include "shell/Application.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

using namespace tessivar;

namespace {

const commands::CommandSpec& spec(std::string_view name) {
    for (const auto& entry : commands::command_table()) {
        if (entry.name == name)
            return entry;
    }
    throw std::runtime_error("no such command");
}

std::string decode_error(std::string_view name, const Json& args) {
    auto result = ipc::Arguments::decode(name, spec(name).args, args);
    return result.is_error() ? result.error().message() : "";
}

// Waits on the main loop until every reply has arrived.
std::vector<ipc::Reply> pump_until(std::vector<ipc::Reply>& replies, std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (replies.size() < count && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    return replies;
}

ipc::Call make_call(std::string command, Json args, std::vector<ipc::Reply>& replies) {
    ipc::Call call;
    call.command = std::move(command);
    call.args = std::move(args);
    call.origin = "tessivar://localhost";
    call.window_label = "main";
    call.responder = ipc::Responder([&replies](ipc::Reply reply) { replies.push_back(std::move(reply)); });
    return call;
}

std::string rejection(const ipc::Reply& reply) {
    auto* r = std::get_if<ipc::Rejection>(&reply);
    return r ? r->message : "";
}

} // namespace

TEST(CommandTable, HoldsTheNineCommands) {
    std::vector<std::string_view> names;
    for (const auto& entry : commands::command_table())
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"package_pack", "decompress_zip_file",
                                                    "decompress_addon_zip_file", "copy_folder_command",
                                                    "open_something", "bring_to_front", "get_session_uuid",
                                                    "get_device_unique_id", "get_bedrock_windows_versions"}));
}

TEST(CommandTable, DecodesArgumentsStrictlyInTableOrder) {
    const Json base = {{"filePath", "/a.zip"}, {"fileTargetPath", "/out"}};
    EXPECT_EQ(decode_error("decompress_zip_file", base),
              "invalid argument `deleteFile` for command `decompress_zip_file`: missing required key");
    Json as_text = base;
    as_text["deleteFile"] = "true";
    EXPECT_EQ(
        decode_error("decompress_zip_file", as_text),
        "invalid argument `deleteFile` for command `decompress_zip_file`: expected a boolean, found string");
    // The first bad key in table order is the one named.
    EXPECT_NE(decode_error("decompress_zip_file", Json::object()).find("`filePath`"), std::string::npos);
    EXPECT_NE(decode_error("package_pack", {{"path", "/p"}, {"finalFilePath", 3}}).find("`finalFilePath`"),
              std::string::npos);
    EXPECT_NE(decode_error("package_pack", {{"path", "/p"}, {"finalFilePath", "/f"}, {"excludedFiles", {1}}})
                  .find("`excludedFiles`"),
              std::string::npos);
    // A non-object argument is missing every key.
    EXPECT_NE(decode_error("open_something", Json::array()).find("`path`"), std::string::npos);
}

TEST(CommandTable, NullOptionalsAreAbsentAndExtraKeysIgnored) {
    Json args = {{"filePath", "/a.zip"},
                 {"fileTargetPath", "/out"},
                 {"deleteFile", false},
                 {"pathToReplace", nullptr},
                 {"unused", 42}};
    auto decoded = ipc::Arguments::decode("decompress_zip_file", spec("decompress_zip_file").args, args);
    ASSERT_FALSE(decoded.is_error());
    EXPECT_FALSE(decoded.value().optional_string(3));
    EXPECT_FALSE(decoded.value().boolean(2));

    auto copy = ipc::Arguments::decode("copy_folder_command", spec("copy_folder_command").args,
                                       {{"sourcePath", "/s"}, {"targetPath", "/t"}});
    ASSERT_FALSE(copy.is_error());
    EXPECT_FALSE(copy.value().optional_string(2) || copy.value().optional_string(3) ||
                 copy.value().optional_string(4));
}

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        m_home = std::filesystem::temp_directory_path() / ("tessivar-dispatch-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_home);
        setenv("HOME", m_home.c_str(), 1);
        setenv("XDG_DATA_HOME", (m_home / "data").c_str(), 1);
        setenv("XDG_STATE_HOME", (m_home / "state").c_str(), 1);
        m_context = config::build_application_context();
        m_builder.invoke_handler(commands::dispatch_command);
        m_app = std::make_unique<shell::Application>(m_context, m_builder, shell::RunOptions{});
    }
    void TearDown() override {
        m_app.reset();
        std::filesystem::remove_all(m_home);
    }

    std::filesystem::path m_home;
    config::ApplicationContext m_context;
    shell::Builder m_builder;
    std::unique_ptr<shell::Application> m_app;
};

TEST_F(Dispatch, MatchesNamesExactly) {
    std::vector<ipc::Reply> replies;
    for (const char* name : {"Package_pack", "package_pack ", "PACKAGE_PACK", "package"})
        m_app->router().dispatch(make_call(name, Json::object(), replies));
    pump_until(replies, 4);
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(rejection(replies[0]), "Command Package_pack not found");
    EXPECT_EQ(rejection(replies[1]), "Command package_pack  not found");
}

TEST_F(Dispatch, ConcurrentAsynchronousCallsAreEachAnswered) {
    std::vector<ipc::Reply> replies;
    m_app->router().dispatch(make_call("get_session_uuid", Json::object(), replies));
    m_app->router().dispatch(make_call("get_session_uuid", Json::object(), replies));
    m_app->router().dispatch(make_call("package_pack", {{"path", "/p"}}, replies));
    pump_until(replies, 3);
    ASSERT_EQ(replies.size(), 3u);
    std::size_t strings = 0, rejected = 0;
    for (const auto& reply : replies) {
        if (auto* value = std::get_if<Json>(&reply); value && value->is_string())
            ++strings;
        if (rejection(reply).find("`finalFilePath`") != std::string::npos)
            ++rejected;
    }
    EXPECT_EQ(strings, 2u);
    EXPECT_EQ(rejected, 1u);
}

TEST_F(Dispatch, AnswersTheArchiveReadingCommandsWithinTheScopeOnly) {
    std::vector<ipc::Reply> replies;
    m_app->router().dispatch(make_call("list_archive", {{"path", "/etc/passwd"}}, replies));
    m_app->router().dispatch(make_call("read_archive_texts", {{"path", "/etc/passwd"}}, replies));
    pump_until(replies, 2);
    ASSERT_EQ(replies.size(), 2u);
    std::set<std::string> answers{rejection(replies[0]), rejection(replies[1])};
    EXPECT_TRUE(answers.contains("forbidden path: /etc/passwd"));
    EXPECT_TRUE(
        answers.contains("invalid argument `names` for command `read_archive_texts`: missing required key"));
}

TEST_F(Dispatch, RefusesCallersOutsideTheAppOrWindowMain) {
    std::vector<ipc::Reply> replies;
    auto remote = make_call("get_session_uuid", Json::object(), replies);
    remote.origin = "https://example.com";
    m_app->router().dispatch(std::move(remote));
    auto other = make_call("plugin:event|listen", {{"event", "x"}, {"handler", 1}}, replies);
    other.window_label = "other";
    m_app->router().dispatch(std::move(other));
    pump_until(replies, 2);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(rejection(replies[0]), "Command get_session_uuid not allowed by ACL");
    EXPECT_EQ(rejection(replies[1]), "Command plugin:event|listen not allowed by ACL");
}

TEST_F(Dispatch, AResponderDroppedUnansweredRejects) {
    std::vector<ipc::Reply> replies;
    { auto call = make_call("anything", Json::object(), replies); }
    pump_until(replies, 1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(rejection(replies[0]), "The command ended without an answer");
}

TEST(OpenSomething, AnswersTheLauncherExitStatus) {
    // A stand-in launcher on PATH: exit 0 for an existing path, 2 otherwise; it
    // also records its arguments so an option-like path can be checked.
    auto folder =
        std::filesystem::temp_directory_path() / ("tessivar-launcher-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        std::ofstream script(folder / "xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (folder / "args").string()
               << "\"\n[ -e \"$1\" ] && exit 0\nexit 2\n";
    }
    std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder.string() + ":" + old_path).c_str(), 1);

    EXPECT_TRUE(commands::open_something(folder.string()));
    EXPECT_FALSE(commands::open_something((folder / "missing").string()));
    EXPECT_FALSE(commands::open_something(""));
    EXPECT_FALSE(commands::open_something("--help"));
    std::ifstream args(folder / "args");
    std::string first;
    std::getline(args, first);
    EXPECT_TRUE(std::filesystem::path(first).is_absolute()) << first;

    setenv("PATH", old_path.c_str(), 1);
    std::filesystem::remove_all(folder);
}

namespace {

class ThrowingPlugin final : public ipc::Plugin {
public:
    ThrowingPlugin() : Plugin("os") {
        add_command("arch", ipc::RunOn::Worker, [](ipc::Call&) { throw std::runtime_error("disk on fire"); });
        add_command("platform", ipc::RunOn::MainThread, [](ipc::Call&) { /* forgets to answer */ });
    }
};

} // namespace

TEST(Router, ABodyThatThrowsOrForgetsToAnswerRejectsTheCall) {
    ipc::CommandRouter router(ipc::AccessPolicy(config::Capability::main(), "tessivar://localhost"));
    router.register_plugin(std::make_unique<ThrowingPlugin>());
    std::vector<ipc::Reply> replies;
    router.dispatch(make_call("plugin:os|arch", Json::object(), replies));
    pump_until(replies, 1);
    router.dispatch(make_call("plugin:os|platform", Json::object(), replies));
    router.dispatch(make_call("plugin:os|version", Json::object(), replies));
    pump_until(replies, 3);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(rejection(replies[0]), "disk on fire");
    EXPECT_EQ(rejection(replies[1]), "The command ended without an answer");
    EXPECT_EQ(rejection(replies[2]), "Command plugin:os|version is not implemented");
}
