/*
 * Drives commands from call to reply: argument decoding, name lookup, access rules, path scopes
 * and the work itself. Most tests use the Dispatch fixture, which runs a whole Application against
 * a temporary home folder. They send calls through its router and then turn the GLib main loop
 * until the replies have been collected in a vector. Work on different threads may finish in any
 * order, so tests with several calls in flight mostly compare sets or counts rather than
 * positions. The last tests use a router, a plugin or a helper directly, without an Application.
 */
#include "commands/CommandTable.h"
#include "commands/ListingPages.h"
#include "commands/WindowCommands.h"
#include "config/ApplicationContext.h"
#include "ipc/CommandRouter.h"
#include "plugins/fs/PickedPaths.h"
#include "shell/Application.h"
#include "shell/FileChannel.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>

using namespace tessivar;

namespace {

// Throws on an unknown name, so a misspelt command fails its test instead of decoding against the
// wrong arguments.
const commands::CommandSpec& spec(std::string_view name) {
    for (const auto& entry : commands::command_table()) {
        if (entry.name == name)
            return entry;
    }
    throw std::runtime_error("no such command");
}

// An empty result means that the arguments were accepted.
std::string decode_error(std::string_view name, const Json& args) {
    auto result = ipc::Arguments::decode(name, spec(name).args, args);
    return result.is_error() ? result.error().message() : "";
}

// Waits on the main loop until every reply has arrived.
std::vector<ipc::Reply> pump_until(std::vector<ipc::Reply>& replies, std::size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The iteration does not block, so the deadline is checked on every turn. When time runs out
    // the function returns with fewer replies, which is why callers assert the size before they
    // index.
    while (replies.size() < count && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, FALSE);
    return replies;
}

// Fills in the origin and window label the access rules accept; tests of refusals overwrite one of
// them. The responder holds a reference to the vector, so the vector must outlive the call and its
// reply.
ipc::Call make_call(std::string command, Json args, std::vector<ipc::Reply>& replies) {
    ipc::Call call;
    call.command = std::move(command);
    call.args = std::move(args);
    call.origin = "tessivar://localhost";
    call.window_label = "main";
    call.responder = ipc::Responder([&replies](ipc::Reply reply) { replies.push_back(std::move(reply)); });
    return call;
}

// Gives an empty string for a successful reply, so comparing with "" checks for success.
std::string rejection(const ipc::Reply& reply) {
    auto* r = std::get_if<ipc::Rejection>(&reply);
    return r ? r->message : "";
}

} // namespace

// Compared as a sequence, so the order counts too. Commands such as list_folder and edit_lang_file
// are dispatched below but do not belong in this table.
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
    // Complete but for deleteFile, so the error can only name that key.
    const Json base = {{"filePath", "/a.zip"}, {"fileTargetPath", "/out"}};
    EXPECT_EQ(decode_error("decompress_zip_file", base),
              "invalid argument `deleteFile` for command `decompress_zip_file`: missing required key");
    // The text "true" is not converted to a boolean; the type must match exactly.
    Json as_text = base;
    as_text["deleteFile"] = "true";
    EXPECT_EQ(
        decode_error("decompress_zip_file", as_text),
        "invalid argument `deleteFile` for command `decompress_zip_file`: expected a boolean, found string");
    // The first bad key in table order is the one named.
    EXPECT_NE(decode_error("decompress_zip_file", Json::object()).find("`filePath`"), std::string::npos);
    EXPECT_NE(decode_error("package_pack", {{"path", "/p"}, {"finalFilePath", 3}}).find("`finalFilePath`"),
              std::string::npos);
    // Here excludedFiles is the list [1]: the right container with the wrong kind of element,
    // which must be rejected as well.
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
    // Values are read by their position in the command's argument list, not by key: 3 is
    // pathToReplace, whose null counts as absent, and 2 is deleteFile.
    EXPECT_FALSE(decoded.value().optional_string(3));
    EXPECT_FALSE(decoded.value().boolean(2));

    auto copy = ipc::Arguments::decode("copy_folder_command", spec("copy_folder_command").args,
                                       {{"sourcePath", "/s"}, {"targetPath", "/t"}});
    ASSERT_FALSE(copy.is_error());
    EXPECT_FALSE(copy.value().optional_string(2) || copy.value().optional_string(3) ||
                 copy.value().optional_string(4));
}

// Gives each test a fresh application whose home, data and state folders lie in a temporary
// folder, so files a test creates cannot leak into the next one.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        m_home = std::filesystem::temp_directory_path() / ("tessivar-dispatch-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_home);
        // The variables must be set before the context is built, because the folders are worked
        // out from them. The tests rely on the app's data folder lying under m_home/data.
        setenv("HOME", m_home.c_str(), 1);
        setenv("XDG_DATA_HOME", (m_home / "data").c_str(), 1);
        setenv("XDG_STATE_HOME", (m_home / "state").c_str(), 1);
        m_context = config::build_application_context();
        // Installed before the application is made from the builder. The hook shares m_picked with
        // the fixture, so a folder a test adds later counts for calls made after that.
        m_builder.invoke_handler(commands::command_hook(m_picked));
        m_app = std::make_unique<shell::Application>(m_context, m_builder, shell::RunOptions{});
    }
    void TearDown() override {
        // The application goes first, while its folders still exist and before the builder and
        // context it was made from.
        m_app.reset();
        std::filesystem::remove_all(m_home);
    }

    std::filesystem::path m_home;
    std::shared_ptr<plugins::PickedPaths> m_picked = std::make_shared<plugins::PickedPaths>();
    config::ApplicationContext m_context;
    shell::Builder m_builder;
    // Held by pointer so that it can be created after the environment is set and destroyed before
    // the files are removed.
    std::unique_ptr<shell::Application> m_app;
};

TEST_F(Dispatch, MatchesNamesExactly) {
    std::vector<ipc::Reply> replies;
    for (const char* name : {"Package_pack", "package_pack ", "PACKAGE_PACK", "package"})
        m_app->router().dispatch(make_call(name, Json::object(), replies));
    pump_until(replies, 4);
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(rejection(replies[0]), "Command Package_pack not found");
    // The two spaces are right: the first belongs to the name "package_pack " that was asked for,
    // which is neither trimmed nor matched loosely.
    EXPECT_EQ(rejection(replies[1]), "Command package_pack  not found");
}

TEST_F(Dispatch, ConcurrentAsynchronousCallsAreEachAnswered) {
    std::vector<ipc::Reply> replies;
    m_app->router().dispatch(make_call("get_session_uuid", Json::object(), replies));
    m_app->router().dispatch(make_call("get_session_uuid", Json::object(), replies));
    // Lacks finalFilePath, so a rejection is mixed in with the two successful calls.
    m_app->router().dispatch(make_call("package_pack", {{"path", "/p"}}, replies));
    pump_until(replies, 3);
    ASSERT_EQ(replies.size(), 3u);
    // The replies may arrive in any order, so they are counted by kind instead of by position.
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
    // This call has all its arguments and gets as far as the path check. The next one lacks
    // `names` and is rejected for that, although its path is just as much outside the scope.
    m_app->router().dispatch(make_call("list_archive", {{"path", "/etc/passwd"}}, replies));
    m_app->router().dispatch(make_call("read_archive_texts", {{"path", "/etc/passwd"}}, replies));
    pump_until(replies, 2);
    ASSERT_EQ(replies.size(), 2u);
    std::set<std::string> answers{rejection(replies[0]), rejection(replies[1])};
    EXPECT_TRUE(answers.contains("forbidden path: /etc/passwd"));
    EXPECT_TRUE(
        answers.contains("invalid argument `names` for command `read_archive_texts`: missing required key"));
}

TEST_F(Dispatch, ListsALargeFolderInPagesTakenByCursor) {
    const auto pack = m_home / "data" / "TessivarByOrlenmoor" / "pack";
    std::filesystem::create_directories(pack / "textures");
    // More files than the page size, so one page cannot hold them all.
    const std::size_t files = commands::ListingPages::page_names + 100;
    for (std::size_t index = 0; index < files; ++index)
        std::ofstream(pack / "textures" / (std::to_string(index) + ".png"));
    // Each call gets a vector of its own, so waiting for one reply is enough. If none arrives in
    // time, at(0) throws and the test fails.
    auto call = [&](Json args) {
        std::vector<ipc::Reply> replies;
        m_app->router().dispatch(make_call("list_folder", std::move(args), replies));
        pump_until(replies, 1);
        EXPECT_EQ(rejection(replies.at(0)), "");
        return std::get<Json>(replies.at(0));
    };
    // The path is checked, and the listing found, in its canonical form.
    auto page = call({{"path", pack.string() + "/"}});
    std::size_t names = page["names"].size();
    // The total is one more than the files because the folder "textures" is listed too. The first
    // page must hold less than that, or the cursor loop would never run and prove nothing.
    ASSERT_LT(names, files + 1);
    while (!page["next"].is_null()) {
        // Asks for the next page through "textures/..", another spelling of the same folder, which
        // must still find the listing begun above.
        page = call({{"path", (pack / "textures" / "..").string()}, {"cursor", page["next"]}});
        names += page["names"].size();
    }
    EXPECT_EQ(names, files + 1);
    EXPECT_EQ(page["total"], files + 1);
    // The kinds form a string, whose final character must mark a file here.
    EXPECT_EQ(page["kinds"].get<std::string>().back(), 'f');
}

TEST_F(Dispatch, RefusesCallersOutsideTheAppOrWindowMain) {
    std::vector<ipc::Reply> replies;
    // The command is answered for the app's own origin, so the foreign origin alone causes this
    // refusal. The second call has the right origin and a granted key, but comes from another
    // window.
    auto remote = make_call("get_session_uuid", Json::object(), replies);
    remote.origin = "https://example.com";
    m_app->router().dispatch(std::move(remote));
    auto other = make_call("plugin:event|listen", {{"event", "x"}, {"handler", 1}}, replies);
    other.window_label = "other";
    m_app->router().dispatch(std::move(other));
    pump_until(replies, 2);
    ASSERT_EQ(replies.size(), 2u);
    // Read by position, so this relies on the refusals arriving in the order the calls were sent.
    EXPECT_EQ(rejection(replies[0]), "Command get_session_uuid not allowed by ACL");
    EXPECT_EQ(rejection(replies[1]), "Command plugin:event|listen not allowed by ACL");
}

// The call is destroyed at the end of its inner block without being answered or dispatched. Its
// responder must then reject, or a page would wait for ever.
TEST_F(Dispatch, AResponderDroppedUnansweredRejects) {
    std::vector<ipc::Reply> replies;
    { auto call = make_call("anything", Json::object(), replies); }
    pump_until(replies, 1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(rejection(replies[0]), "The command ended without an answer");
}

TEST_F(Dispatch, PathArgumentsStayInsideTheFileSystemScope) {
    // A page script's attempts: copy the user's keys into the data folder, unpack
    // or delete any archive, overwrite any file, hand anything to the launcher.
    const std::string data = (m_home / "data" / "TessivarByOrlenmoor").string();
    const std::string ssh = (m_home / ".ssh").string();
    const std::string secret = (m_home / "documents" / "private.zip").string();
    std::filesystem::create_directories(ssh);
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(m_home / "documents");
    std::ofstream(ssh + "/id_rsa") << "PRIVATE KEY";
    std::ofstream(secret) << "not even a zip";
    struct Case {
        const char* command;
        Json args;
        std::string refused; // the path named in "forbidden path: ..."
    };
    // Where a command takes two paths, the other one lies inside the data folder, so the refusal
    // must come from the path named. That path is reported as it was given: data + "/../../.ssh"
    // climbs from the data folder to m_home and ends at the .ssh folder, yet the message keeps the
    // dots.
    const Case cases[] = {
        {"copy_folder_command", {{"sourcePath", ssh}, {"targetPath", data + "/Projects/p/out"}}, ssh},
        {"copy_folder_command", {{"sourcePath", data}, {"targetPath", ssh + "/copy"}}, ssh + "/copy"},
        {"decompress_zip_file",
         {{"filePath", secret}, {"fileTargetPath", data + "/x"}, {"deleteFile", true}},
         secret},
        {"decompress_addon_zip_file",
         {{"filePath", data + "/a.zip"}, {"fileTargetPath", "/tmp/elsewhere"}, {"deleteFile", false}},
         "/tmp/elsewhere"},
        {"package_pack", {{"path", data}, {"finalFilePath", ssh + "/id_rsa"}}, ssh + "/id_rsa"},
        {"package_pack", {{"path", ssh}, {"finalFilePath", data + "/leak.zip"}}, ssh},
        {"package_pack",
         {{"path", data + "/../../.ssh"}, {"finalFilePath", data + "/leak.zip"}},
         data + "/../../.ssh"},
        {"open_something", {{"path", "/etc/passwd"}}, "/etc/passwd"},
        {"open_something", {{"path", "steam://run/1"}}, "steam://run/1"},
        {"open_something", {{"path", "javascript:alert(1)"}}, "javascript:alert(1)"},
        {"open_something", {{"path", "Projects"}}, "Projects"},
        {"edit_lang_file",
         {{"path", ssh + "/id_rsa"},
          {"edits", Json::array({{{"keys", {"x"}}, {"line", "x=1"}, {"whenMissing", "end"}}})}},
         ssh + "/id_rsa"},
        // A cursor reads only a listing held for a path that passes the check again.
        {"list_folder", {{"path", ssh}, {"cursor", "1:1"}}, ssh},
        {"list_archive", {{"path", secret}, {"cursor", "1:1"}}, secret},
    };
    std::vector<ipc::Reply> replies;
    for (const auto& c : cases)
        m_app->router().dispatch(make_call(c.command, c.args, replies));
    pump_until(replies, std::size(cases));
    ASSERT_EQ(replies.size(), std::size(cases));
    // Multisets, because the replies come in any order and some paths are refused more than once:
    // the .ssh folder is named by three cases and must be counted three times.
    std::multiset<std::string> expected, got;
    for (const auto& c : cases)
        expected.insert("forbidden path: " + c.refused);
    for (const auto& reply : replies)
        got.insert(rejection(reply));
    EXPECT_EQ(got, expected);
    // The refusal must come before any side effect. The archive was sent with deleteFile set and
    // the key file was named as an output, yet both must be untouched.
    EXPECT_TRUE(std::filesystem::exists(secret));
    EXPECT_EQ((std::stringstream() << std::ifstream(ssh + "/id_rsa").rdbuf()).str(), "PRIVATE KEY");
    // The first case names a target below this folder, so its absence shows that no target was
    // created ahead of the check.
    EXPECT_FALSE(std::filesystem::exists(data + "/Projects"));
    EXPECT_FALSE(std::filesystem::exists(data + "/leak.zip"));

    // What the user picked in a dialog joins the scope, as for the fs plugin.
    m_picked->add_folder(ssh);
    // Emptied so that waiting for one reply means the new one. The call repeats the first case
    // unchanged; only the picked folder makes it succeed.
    replies.clear();
    m_app->router().dispatch(make_call(
        "copy_folder_command", {{"sourcePath", ssh}, {"targetPath", data + "/Projects/p/out"}}, replies));
    pump_until(replies, 1);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(std::get<Json>(replies[0]), Json(true));
}

TEST_F(Dispatch, ArchiveAndFolderCommandsRejectWithTheirReason) {
    const std::string data = (m_home / "data" / "TessivarByOrlenmoor").string();
    std::filesystem::create_directories(data + "/Projects/p/out");
    // A folder with an archive's name, so package_pack fails when it opens its output file.
    std::filesystem::create_directories(data + "/a-folder.zip");
    std::ofstream(data + "/corrupt.zip") << "not an archive";
    const std::pair<const char*, Json> calls[] = {
        {"decompress_zip_file",
         {{"filePath", data + "/corrupt.zip"}, {"fileTargetPath", data + "/x"}, {"deleteFile", true}}},
        {"decompress_addon_zip_file",
         {{"filePath", data + "/corrupt.zip"}, {"fileTargetPath", data + "/x"}, {"deleteFile", false}}},
        {"copy_folder_command", {{"sourcePath", data + "/missing"}, {"targetPath", data + "/x"}}},
        {"package_pack", {{"path", data + "/Projects/p/out"}, {"finalFilePath", data + "/a-folder.zip"}}},
    };
    std::vector<ipc::Reply> replies;
    for (const auto& [command, args] : calls) {
        m_app->router().dispatch(make_call(command, args, replies));
        // Waits for each reply before the next call, so replies[i] belongs to calls[i]. The target
        // is worked out after dispatch returns, so the reply must arrive through the main loop and
        // not during dispatch.
        pump_until(replies, replies.size() + 1);
    }
    ASSERT_EQ(replies.size(), std::size(calls));
    // Only the start is compared; the detail after the colon is left open.
    EXPECT_TRUE(rejection(replies[0]).starts_with("Error reading archive " + data + "/corrupt.zip: "))
        << rejection(replies[0]);
    EXPECT_TRUE(rejection(replies[1]).starts_with("Error reading archive " + data + "/corrupt.zip: "))
        << rejection(replies[1]);
    EXPECT_EQ(rejection(replies[2]), "Source path does not exist: " + data + "/missing");
    EXPECT_EQ(rejection(replies[3]),
              "Error opening existing zip file " + data + "/a-folder.zip: Is a directory");
    // The first call asked for the archive to be deleted, but a failed extraction must leave it in
    // place.
    EXPECT_TRUE(std::filesystem::exists(data + "/corrupt.zip"));
}

TEST_F(Dispatch, EditLangFileEditsAStagedFileAndRefusesMalformedEdits) {
    const auto texts = m_home / "data" / "TessivarByOrlenmoor" / "Projects" / "p" / "out" / "texts";
    std::filesystem::create_directories(texts);
    std::ofstream(texts / "en_US.lang") << "pack.name=Old\nitem.a=A\n";
    // A complete edit: replace the line whose key is pack.name, and say where the line goes if no
    // such key is found.
    const Json name = {{"keys", {"pack.name"}}, {"line", "pack.name=New"}, {"whenMissing", "start"}};
    std::vector<ipc::Reply> replies;
    // One valid list, one whose edit has no whenMissing, and one holding a string where an object
    // is expected.
    for (const auto& edits : {Json::array({name}), Json::array({{{"keys", {"a"}}, {"line", "a=1"}}}),
                              Json::array({"pack.name=New"})})
        m_app->router().dispatch(make_call(
            "edit_lang_file", {{"path", (texts / "en_US.lang").string()}, {"edits", edits}}, replies));
    // The edit is valid but the file does not exist, which is answered with false and is not a
    // rejection.
    m_app->router().dispatch(
        make_call("edit_lang_file",
                  {{"path", (texts / "fr_FR.lang").string()}, {"edits", Json::array({name})}}, replies));
    pump_until(replies, 4);
    ASSERT_EQ(replies.size(), 4u);
    std::multiset<std::string> answers;
    for (const auto& reply : replies) {
        auto* value = std::get_if<Json>(&reply);
        answers.insert(value ? value->dump() : rejection(reply));
    }
    const std::string invalid = "invalid argument `edits` for command `edit_lang_file`: ";
    // Both kinds of answer are turned into text, so results and rejections can be compared in one
    // multiset whatever order they arrive in.
    EXPECT_EQ(answers, (std::multiset<std::string>{
                           "true", "false", invalid + "an edit's `whenMissing` must be \"start\" or \"end\"",
                           invalid + "expected a list of objects, found array"}));
    // The matching line was replaced where it stood and the other kept; neither malformed request
    // changed anything.
    EXPECT_EQ((std::stringstream() << std::ifstream(texts / "en_US.lang").rdbuf()).str(),
              "pack.name=New\nitem.a=A\n");
}

TEST_F(Dispatch, OpenSomethingOpensOnlyExistingPathsInsideTheScopes) {
    auto folder = m_home / "bin";
    std::filesystem::create_directories(folder);
    {
        std::ofstream script(folder / "xdg-open");
        // Appends one line per argument, because two launches are expected and both must stay on
        // record.
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" << (folder / "opened").string() << "\"\nexit 0\n";
    }
    // Without the execute bit the search along PATH would pass over the script.
    std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
    std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The folder goes in front, so this script is found before a real xdg-open.
    setenv("PATH", (folder.string() + ":" + old_path).c_str(), 1);

    const auto logs = m_home / "data" / "TessivarByOrlenmoor" / "logs";
    const auto native_logs = m_home / "state" / "TessivarByOrlenmoor";
    std::filesystem::create_directories(logs);
    std::filesystem::create_directories(native_logs);
    std::vector<ipc::Reply> replies;
    for (const auto& path : {logs.string() + "/", native_logs.string(), (logs / "missing.txt").string()})
        m_app->router().dispatch(make_call("open_something", {{"path", path}}, replies));
    pump_until(replies, 3);
    // Restored once the replies are in and before the assertion, which would leave the test early
    // and keep the changed PATH for later tests.
    setenv("PATH", old_path.c_str(), 1);
    ASSERT_EQ(replies.size(), 3u);
    std::multiset<Json> answers;
    // A rejection holds no Json, so std::get would throw and fail the test: even the missing path
    // must be answered with false.
    for (const auto& reply : replies)
        answers.insert(std::get<Json>(reply));
    EXPECT_EQ(answers, (std::multiset<Json>{Json(true), Json(true), Json(false)}));
    std::ifstream opened(folder / "opened");
    std::multiset<std::string> lines;
    for (std::string line; std::getline(opened, line);)
        lines.insert(line);
    // The missing path is absent, so the launcher was never started for it. The logs folder was
    // sent with a trailing slash and arrives without one.
    EXPECT_EQ(lines, (std::multiset<std::string>{logs.string(), native_logs.string()}));
}

TEST(OpenSomething, AnswersTheLauncherExitStatus) {
    // A stand-in launcher on PATH: exit 0 for an existing path, 2 otherwise; it
    // also records its arguments so an option-like path can be checked.
    auto folder =
        std::filesystem::temp_directory_path() / ("tessivar-launcher-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        std::ofstream script(folder / "xdg-open");
        // Overwrites the record at each launch, so it holds the arguments of the latest one only.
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
    // An absolute path starts with a slash, so the launcher cannot take a name such as "--help"
    // for an option.
    EXPECT_TRUE(std::filesystem::path(first).is_absolute()) << first;

    setenv("PATH", old_path.c_str(), 1);
    std::filesystem::remove_all(folder);
}

namespace {

// Takes the name "os" because the capability grants arch, platform and version under it. Calls to
// it pass the access rules, so the rejections come from the command bodies or from a missing
// command. One body throws on a worker thread and the other returns on the main thread without
// answering.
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
    // Waits for the worker's reply first, so it is certain to be replies[0].
    pump_until(replies, 1);
    router.dispatch(make_call("plugin:os|platform", Json::object(), replies));
    router.dispatch(make_call("plugin:os|version", Json::object(), replies));
    pump_until(replies, 3);
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(rejection(replies[0]), "disk on fire");
    EXPECT_EQ(rejection(replies[1]), "The command ended without an answer");
    // The key is granted but this plugin never added it, so the message differs from an access
    // refusal.
    EXPECT_EQ(rejection(replies[2]), "Command plugin:os|version is not implemented");
}

namespace {

// Commands of every blocking kind that wait until released, and one file call.
class SlowPlugin final : public ipc::Plugin {
public:
    // Each command body keeps its own copy of the shared future, so a single release wakes all of
    // them.
    explicit SlowPlugin(std::shared_future<void> released) : Plugin("slow") {
        for (auto [name, where] :
             {std::pair{"launch", ipc::RunOn::Launcher}, std::pair{"fetch", ipc::RunOn::Network},
              std::pair{"other", ipc::RunOn::Worker}}) {
            add_command(name, where, [released](ipc::Call& call) {
                released.wait();
                call.responder.resolve(nullptr);
            });
        }
        // Never waits, so only a lack of free threads could delay it.
        add_command("read", ipc::RunOn::Files, [](ipc::Call& call) { call.responder.resolve("read"); });
    }
};

} // namespace

// Fills the launcher, network and worker kinds with calls that cannot finish, then checks that a
// file call still gets through. It would fail if file calls shared threads with any of those
// kinds.
TEST(WorkerPools, LaunchersAndLookUpsThatHangNeverHoldBackFileCalls) {
    std::promise<void> release;
    SlowPlugin plugin(release.get_future().share());
    // More waiting calls of each kind than any pool has threads.
    std::vector<ipc::Reply> stuck;
    for (int i = 0; i < 24; ++i) {
        // Handed straight to the plugin, so no router or access rule is involved. 24 rounds of
        // three commands make the 72 calls expected at the end.
        for (const char* name : {"launch", "fetch", "other"})
            ASSERT_TRUE(plugin.handle(name, make_call(name, Json::object(), stuck)));
    }
    // Kept apart from the stuck replies, so an answer here can only be the file call's.
    std::vector<ipc::Reply> read;
    ASSERT_TRUE(plugin.handle("read", make_call("read", Json::object(), read)));

    // A guard against a hang, not a speed limit.
    auto pump = [](auto done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            g_main_context_iteration(nullptr, FALSE);
    };
    pump([&] { return !read.empty(); });
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(std::get<Json>(read[0]), "read");
    // Shows that the other calls were still waiting when the file call was answered, so it did not
    // merely come after them.
    EXPECT_TRUE(stuck.empty());

    // Lets every waiting body go on. All 72 must then answer, so none was dropped while it was
    // queued.
    release.set_value();
    pump([&] { return stuck.size() == 72; });
    EXPECT_EQ(stuck.size(), 72u);
}

TEST(FileChannel, TheOriginOfAViewIsItsSchemeHostAndPort) {
    // What the view shows stands for the Origin header, so anything but the app's page must differ.
    for (auto [uri, origin] : {
             // Path, query and fragment are cut off, while a port stays. The host is compared
             // whole, so "localhost.example" does not pass for "localhost". Text with no scheme
             // and host to take gives an empty origin, which matches no page.
             std::pair{"tessivar://localhost/", "tessivar://localhost"},
             std::pair{"tessivar://localhost/project/1?x=2#y", "tessivar://localhost"},
             std::pair{"tessivar://localhost.example/", "tessivar://localhost.example"},
             std::pair{"https://localhost:8443/", "https://localhost:8443"},
             std::pair{"about:blank", ""},
             std::pair{"not a uri", ""},
         }) {
        EXPECT_EQ(shell::FileChannel::origin_of(uri), origin) << uri;
    }
    // A null address is accepted and gives the same empty origin.
    EXPECT_EQ(shell::FileChannel::origin_of(nullptr), "");
}
