// The fs command bodies: bytes round-trip exactly, options do what they say,
// and bad input is answered with an error, never a crash.

#include "FsTestSupport.h"

#include "core/TemporaryFile.h"
#include "core/TemporaryName.h"
#include "ipc/CommandRouter.h"
#include "plugins/fs/FsCommands.h"
#include "plugins/fs/FsPlugin.h"
#include "plugins/fs/PickedPaths.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

using namespace tessivar;
using namespace tessivar::plugins;
using fs_testing::FsSandbox;

// The kernel's random source as this test binary sees it: while scripted, every
// byte is 0xa5, so a value drawn from it shows where it came from.
static std::atomic<bool> scripted_random{false};

// Defined in the executable with C linkage, this takes the place of the C library's function for
// callers that are linked to it dynamically. It can be called from any thread, which is why the
// switch it reads is atomic.
extern "C" ssize_t getrandom(void* buffer, size_t length, unsigned int flags) {
    if (scripted_random) {
        std::memset(buffer, 0xa5, length);
        // Reports the whole length as filled, so a caller that loops over short reads is done
        // after one call.
        return static_cast<ssize_t>(length);
    }
    // Goes straight to the kernel, because calling getrandom by name would end up in this function
    // again.
    return ::syscall(SYS_getrandom, buffer, length, flags);
}

namespace {

class FsCommandsTest : public ::testing::Test {
protected:
    // Runs a command body directly on the calling thread, without the router, its access policy or
    // the plugin's workers. Commands therefore have their bare names here, such as read_file, and
    // not the plugin:fs| form.
    ipc::Reply run(std::string_view command, Json args, std::optional<Bytes> body = std::nullopt) {
        return commands.run(command, args, std::move(body));
    }
    std::string app(std::string_view relative = "") const {
        auto path = sandbox.folders.app_data;
        // An empty relative path is handled apart, because joining it would add a trailing slash
        // to the folder's name.
        return relative.empty() ? path.string() : (path / relative).string();
    }
    static Json at(std::string path) { return Json{{"path", std::move(path)}}; }

    // Sends one call through the router and waits on the main loop for its answer.
    static ipc::Reply dispatch(ipc::CommandRouter& router, ipc::Call request,
                               std::string origin = "tessivar://localhost", std::string window = "main") {
        // Shared with the responder, since an answer may still come after the deadline, when this
        // function has already returned.
        auto reply = std::make_shared<std::optional<ipc::Reply>>();
        request.origin = std::move(origin);
        request.window_label = std::move(window);
        request.responder = ipc::Responder([reply](ipc::Reply answer) { *reply = std::move(answer); });
        // The call is moved away here, so origin, window and responder have to be set before.
        router.dispatch(std::move(request));
        // A guard against a hang, not a speed limit.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!reply->has_value() && std::chrono::steady_clock::now() < deadline)
            g_main_context_iteration(nullptr, FALSE);
        // A call that got no answer becomes a rejection with a text of its own, so a timeout shows
        // up in the failure message of the test instead of ending in an empty optional.
        return reply->has_value() ? std::move(**reply) : ipc::Reply(ipc::Rejection{"no answer"});
    }

    // The order of these three members matters: commands is built from the folders of the sandbox
    // and from picked, so both must exist first. The test keeps its own pointer to picked and can
    // add files while commands is in use.
    FsSandbox sandbox;
    std::shared_ptr<PickedPaths> picked = std::make_shared<PickedPaths>();
    FsCommands commands{sandbox.folders, picked};
};

Bytes random_bytes(std::size_t size, unsigned seed) {
    Bytes bytes(size);
    // The generator's sequence is fixed by the C++ standard, so the same seed gives the same bytes
    // on each run and a failure can be repeated.
    std::mt19937_64 random(seed);
    // Written as i + 8 <= size because size - 8 would wrap around for sizes below eight.
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        auto word = random();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    // Fills what the words of eight bytes left over. For 65553 bytes the loop above ends after
    // byte 65551, and this one starts at 65553 - 1 = 65552 and sets that single byte.
    for (std::size_t i = size - size % 8; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(random());
    return bytes;
}

TEST_F(FsCommandsTest, BytesRoundTripExactly) {
    // Four rounds through the values 0 to 255, so zero bytes, line endings and bytes that are not
    // valid UTF-8 are all among them.
    Bytes every_value(256 * 4);
    for (std::size_t i = 0; i < every_value.size(); ++i)
        every_value[i] = static_cast<std::uint8_t>(i);
    // A missing folder fails the write and creates nothing.
    EXPECT_NE(fs_testing::rejection(run("write_file", at(app("art/blob.bin")), every_value)), "");
    EXPECT_FALSE(std::filesystem::exists(app("art")));
    ASSERT_EQ(fs_testing::json(run("mkdir", at(app("art")))), Json(nullptr));

    // The samples go to the same file one after the other. The last one, 65553 bytes, is shorter
    // than the 1 MiB before it, so a write that left the old tail in place would fail the
    // comparison.
    const Bytes samples[] = {Bytes{}, every_value, random_bytes(1 << 20, 1), random_bytes(65536 + 17, 2)};
    for (const auto& bytes : samples) {
        ASSERT_EQ(fs_testing::json(run("write_file", at(app("art/blob.bin")), bytes)), Json(nullptr));
        // The empty sample must come back as zero bytes too, not as a rejection or as null.
        auto read = run("read_file", at(app("art/blob.bin")));
        ASSERT_TRUE(std::holds_alternative<Bytes>(read)) << fs_testing::rejection(read);
        EXPECT_EQ(std::get<Bytes>(read), bytes);
    }
}

TEST_F(FsCommandsTest, HundredMegabyteFileRoundTrips) {
    Bytes bytes = random_bytes(100u << 20, 3);
    ASSERT_EQ(fs_testing::json(run("write_file", at(app("world.mcworld")), bytes)), Json(nullptr));
    EXPECT_EQ(std::filesystem::file_size(app("world.mcworld")), bytes.size());
    auto read = run("read_file", at(app("world.mcworld")));
    ASSERT_TRUE(std::holds_alternative<Bytes>(read)) << fs_testing::rejection(read);
    const Bytes& back = std::get<Bytes>(read);
    // The sizes are asserted first because memcmp reads that many bytes from both buffers.
    ASSERT_EQ(back.size(), bytes.size());
    EXPECT_EQ(std::memcmp(back.data(), bytes.data(), bytes.size()), 0);
}

TEST_F(FsCommandsTest, TextFilesWithBaseFolders) {
    // Mixes characters of two, three and four UTF-8 bytes with both kinds of line ending, none of
    // which may be changed. The text goes in as raw body bytes and comes back as a JSON string.
    std::string text = "Pack Name=Café ✓ 🎮\nline two\r\n";
    Json args{{"path", "logs/2026-03-01.log"}, {"options", {{"baseDir", "AppLocalData"}}}};
    ASSERT_EQ(
        fs_testing::json(run(
            "mkdir", {{"path", "logs"}, {"options", {{"baseDir", "AppLocalData"}, {"recursive", true}}}})),
        Json(nullptr));
    ASSERT_EQ(fs_testing::json(run("write_text_file", args, Bytes(text.begin(), text.end()))), Json(nullptr));
    EXPECT_EQ(fs_testing::json(run("read_text_file", args)), Json(text));
    // Reads the file below app_data although it was written with AppLocalData, so both names must
    // lead to the same folder.
    EXPECT_EQ(FsSandbox::read(sandbox.folders.app_data / "logs/2026-03-01.log"), text);
}

TEST_F(FsCommandsTest, WriteOptions) {
    auto file = app("log.txt");
    auto with = [&](Json options) { return Json{{"path", file}, {"options", std::move(options)}}; };
    auto bytes = [](std::string_view text) { return Bytes(text.begin(), text.end()); };

    // With create set to false a missing file is an error, and the refused write must not leave an
    // empty file behind.
    EXPECT_NE(fs_testing::rejection(run("write_file", with({{"create", false}}), bytes("x"))), "");
    EXPECT_FALSE(std::filesystem::exists(file));
    // Appending to a missing file creates it; the second call then adds to the first, giving "ab".
    EXPECT_EQ(fs_testing::json(run("write_file", with({{"append", true}}), bytes("a"))), Json(nullptr));
    EXPECT_EQ(fs_testing::json(run("write_file", with({{"append", true}}), bytes("b"))), Json(nullptr));
    EXPECT_EQ(FsSandbox::read(file), "ab");
    // createNew insists on a file that does not exist yet, so the existing one is refused and
    // keeps its content.
    EXPECT_NE(fs_testing::rejection(run("write_file", with({{"createNew", true}}), bytes("c"))), "");
    EXPECT_EQ(FsSandbox::read(file), "ab");
    // Without options a write creates or replaces, so nothing of "ab" may remain.
    EXPECT_EQ(fs_testing::json(run("write_file", with(Json::object()), bytes("replaced"))), Json(nullptr));
    EXPECT_EQ(FsSandbox::read(file), "replaced");
}

TEST_F(FsCommandsTest, ReplacingKeepsTheModeAndLeavesNoTemporaryFile) {
    auto file = app("settings.json");
    FsSandbox::write(file, "old");
    // Sets a mode narrower than the usual default, so a replacement that took the default mode
    // instead of the old file's would be noticed.
    std::filesystem::permissions(file, std::filesystem::perms(0600));
    std::string text = "{\"language\":\"en\"}";
    ASSERT_EQ(fs_testing::json(run("write_text_file", at(file), Bytes(text.begin(), text.end()))),
              Json(nullptr));
    EXPECT_EQ(FsSandbox::read(file), text);
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0600));
    // The settings file must be the one entry in the folder; a second entry would be something the
    // replacement left behind.
    auto entries = fs_testing::json(run("read_dir", at(app())));
    ASSERT_EQ(entries.size(), 1u) << entries.dump();
    EXPECT_EQ(entries[0]["name"], "settings.json");
}

TEST_F(FsCommandsTest, PickedFileInAFolderWeMayNotWriteIsRewrittenInPlace) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not bind root";
    auto folder = sandbox.outside / "shared";
    auto file = folder / "pack.zip";
    FsSandbox::write(file, "old");
    // Without write permission on the folder no file can be created in it or renamed into it, but
    // the existing file can still be opened for writing. That leaves rewriting in place as the way
    // to succeed.
    std::filesystem::permissions(folder, std::filesystem::perms(0555));
    // The file lies outside the app's folders, so it is this entry that lets the write through the
    // scope check.
    picked->add_file(file);
    std::string text = "new content";
    auto reply = run("write_file", at(file.string()), Bytes(text.begin(), text.end()));
    // Put back before the reply is looked at, so the sandbox can be removed whatever the command
    // answered.
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    EXPECT_EQ(fs_testing::json(reply), Json(nullptr));
    EXPECT_EQ(FsSandbox::read(file), text);
}

TEST_F(FsCommandsTest, ExistsAndTheForbiddenPathMessage) {
    EXPECT_EQ(fs_testing::json(run("exists", at(app()))), Json(true));
    // The parent is missing as well, and that still is a plain false, not an error.
    EXPECT_EQ(fs_testing::json(run("exists", at(app("missing/deeper")))), Json(false));
    auto documents = (sandbox.home / "Documents/secret.txt").string();
    // The file really exists, so the refusals below come from the scope and not from a missing
    // file. exists must refuse as well, since a true or false would tell the page what lies
    // outside.
    FsSandbox::write(documents, "secret");
    EXPECT_EQ(fs_testing::rejection(run("read_file", at(documents))), "forbidden path: " + documents);
    EXPECT_EQ(fs_testing::rejection(run("exists", at(documents))), "forbidden path: " + documents);
    // A refused write leaves nothing behind.
    auto outside = (sandbox.outside / "planted.txt").string();
    EXPECT_EQ(fs_testing::rejection(run("write_file", at(outside), Bytes{'x'})),
              "forbidden path: " + outside);
    EXPECT_FALSE(std::filesystem::exists(outside));
}

TEST_F(FsCommandsTest, FolderListingAndMetadata) {
    FsSandbox::write(app("Projects/p1/project.json"), "{}");
    FsSandbox::write(app("Projects/notes.txt"), "12345");
    // The target is relative and so is resolved against the folder of the link, Projects.
    std::filesystem::create_symlink("notes.txt", app("Projects/link"));

    auto entries = fs_testing::json(run("read_dir", at(app("Projects"))));
    ASSERT_TRUE(entries.is_array());
    // Collected by name because a directory listing has no fixed order.
    std::map<std::string, Json> by_name;
    for (const auto& entry : entries)
        by_name[entry["name"]] = entry;
    ASSERT_EQ(by_name.size(), 3u);
    EXPECT_EQ(by_name["p1"],
              (Json{{"name", "p1"}, {"isDirectory", true}, {"isFile", false}, {"isSymlink", false}}));
    EXPECT_EQ(by_name["notes.txt"]["isFile"], true);
    // The listing describes the link itself, so it is neither a file nor a folder, although its
    // target is a file.
    EXPECT_EQ(by_name["link"]["isSymlink"], true);
    EXPECT_EQ(by_name["link"]["isFile"], false);

    // stat follows the link, so it reports a file and the 5 bytes of notes.txt; lstat further down
    // stays at the link.
    auto info = fs_testing::json(run("stat", at(app("Projects/link"))));
    EXPECT_EQ(info["isFile"], true);
    EXPECT_EQ(info["size"], 5);
    EXPECT_TRUE(info["mtime"].is_number_integer());
    auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    // The tolerance is 60000 ms, one minute. It also pins the unit: a time in seconds would be
    // smaller by a factor of a thousand and fail.
    EXPECT_NEAR(info["mtime"].get<double>(), static_cast<double>(now_ms), 60'000.0);
    auto link_info = fs_testing::json(run("lstat", at(app("Projects/link"))));
    EXPECT_EQ(link_info["isSymlink"], true);
    EXPECT_EQ(fs_testing::json(run("stat", at(app("Projects"))))["isDirectory"], true);

    EXPECT_EQ(fs_testing::json(run("size", at(app("Projects/notes.txt")))), 5);
    // A folder's size is the sum of its files; the link is not counted again.
    EXPECT_EQ(fs_testing::json(run("size", at(app("Projects")))), 7);
}

TEST_F(FsCommandsTest, CopyRenameTruncateCreate) {
    FsSandbox::write(app("a.txt"), "content");
    EXPECT_EQ(fs_testing::json(run("copy_file", {{"fromPath", app("a.txt")}, {"toPath", app("b.txt")}})),
              Json(nullptr));
    EXPECT_EQ(FsSandbox::read(app("b.txt")), "content");
    EXPECT_EQ(
        fs_testing::json(
            run("copy_file", {{"fromPath", "a.txt"},
                              {"toPath", "c.txt"},
                              {"options", {{"fromPathBaseDir", "AppData"}, {"toPathBaseDir", "AppData"}}}})),
        Json(nullptr));
    EXPECT_EQ(FsSandbox::read(app("c.txt")), "content");

    std::filesystem::create_directories(app("Marketing Art"));
    EXPECT_EQ(fs_testing::json(
                  run("rename", {{"oldPath", app("b.txt")}, {"newPath", app("Marketing Art/final.txt")}})),
              Json(nullptr));
    EXPECT_FALSE(std::filesystem::exists(app("b.txt")));
    EXPECT_EQ(FsSandbox::read(app("Marketing Art/final.txt")), "content");

    // A length of 3 cuts "content" to "con", and leaving the length out, as in the next call,
    // means zero.
    EXPECT_EQ(fs_testing::json(run("truncate", {{"path", app("a.txt")}, {"len", 3}})), Json(nullptr));
    EXPECT_EQ(FsSandbox::read(app("a.txt")), "con");
    EXPECT_EQ(fs_testing::json(run("truncate", at(app("a.txt")))), Json(nullptr));
    EXPECT_EQ(FsSandbox::read(app("a.txt")), "");

    // The file already holds "content" from the copy above, so create has to empty an existing
    // file and not merely accept it.
    EXPECT_EQ(fs_testing::json(run("create", at(app("c.txt")))), Json(nullptr));
    EXPECT_EQ(FsSandbox::read(app("c.txt")), "");

    // Neither end of a copy or a move may lie outside.
    auto outside = (sandbox.outside / "x.txt").string();
    // The message names the end that lies outside, although the other end is allowed.
    EXPECT_EQ(fs_testing::rejection(run("copy_file", {{"fromPath", app("a.txt")}, {"toPath", outside}})),
              "forbidden path: " + outside);
    EXPECT_EQ(fs_testing::rejection(run("rename", {{"oldPath", app("a.txt")}, {"newPath", outside}})),
              "forbidden path: " + outside);
    EXPECT_TRUE(std::filesystem::exists(app("a.txt")));
}

TEST_F(FsCommandsTest, MkdirAndRemove) {
    EXPECT_NE(fs_testing::rejection(run("mkdir", at(app("Projects/p1/out")))), "") << "parents are missing";
    EXPECT_EQ(fs_testing::json(
                  run("mkdir", {{"path", app("Projects/p1/out")}, {"options", {{"recursive", true}}}})),
              Json(nullptr));
    EXPECT_EQ(fs_testing::json(
                  run("mkdir", {{"path", app("Projects/p1/out")}, {"options", {{"recursive", true}}}})),
              Json(nullptr))
        << "an existing folder is fine when recursive";
    // Without recursive an existing folder is an error, unlike in the call before.
    EXPECT_NE(fs_testing::rejection(run("mkdir", at(app("Projects/p1/out")))), "");
    FsSandbox::write(app("Projects/p1/out/Content/x.json"), "{}");

    EXPECT_NE(fs_testing::rejection(run("remove", at(app("Projects/p1")))), "") << "not empty";
    EXPECT_NE(fs_testing::rejection(run("remove", at(app("Projects/missing")))), "");

    // Removing a link that points outside removes the link, not its target.
    FsSandbox::write(sandbox.outside / "keep/file.txt", "keep");
    // The link sits two levels below the removed folder, so the recursive removal meets it on its
    // way down and must unlink it there without descending.
    std::filesystem::create_directory_symlink(sandbox.outside / "keep", app("Projects/p1/out/keep"));
    EXPECT_EQ(
        fs_testing::json(run("remove", {{"path", app("Projects/p1")}, {"options", {{"recursive", true}}}})),
        Json(nullptr));
    EXPECT_FALSE(std::filesystem::exists(app("Projects/p1")));
    EXPECT_EQ(FsSandbox::read(sandbox.outside / "keep/file.txt"), "keep");
}

TEST_F(FsCommandsTest, RangeReads) {
    FsSandbox::write(app("a.bin"), "0123456789");
    // Turns a reply into text that shows its kind: read bytes appear as they are, a rejection in
    // angle brackets. An empty range can thus not be mistaken for a refused one.
    auto range = [&](Json options) {
        auto reply = run("read_file", {{"path", app("a.bin")}, {"options", std::move(options)}});
        auto* bytes = std::get_if<Bytes>(&reply);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<" + fs_testing::rejection(reply) + ">";
    };
    EXPECT_EQ(range({{"offset", 2}, {"length", 3}}), "234");
    // Two of the hundred bytes asked for exist, since the file has ten; a range is cut at the end
    // of the file.
    EXPECT_EQ(range({{"offset", 8}, {"length", 100}}), "89");
    // Starting beyond the end is an empty read and not an error.
    EXPECT_EQ(range({{"offset", 50}, {"length", 3}}), "");
    EXPECT_EQ(range({{"offset", 4}}), "456789");
    // A negative offset must be refused, neither counted from the end nor turned into a huge
    // unsigned number.
    EXPECT_NE(range({{"offset", -1}}), "");
    EXPECT_EQ(range({{"offset", -1}}).front(), '<');
}

// The parts of one file, as the page sends them: {"chunk": {"id", "offset", "total"}}.
static Json part(const std::string& path, std::string id, std::uint64_t offset, std::uint64_t total) {
    // The id ties the parts of one write together, and each part repeats the total, so whichever
    // comes first can start the write.
    return {{"path", path},
            {"options", {{"chunk", {{"id", std::move(id)}, {"offset", offset}, {"total", total}}}}}};
}

TEST_F(FsCommandsTest, ChunkedWriteReplacesTheFileOnlyOnceComplete) {
    auto file = app("world.mcworld");
    FsSandbox::write(file, "old content");
    Bytes content = random_bytes(3000, 4);
    auto slice = [&](std::size_t from, std::size_t to) {
        return Bytes(content.begin() + from, content.begin() + to);
    };
    const std::string id = "0123456789abcdef";

    // Each part answers whether it completed the file.
    EXPECT_EQ(fs_testing::json(run("write_file", part(file, id, 2000, 3000), slice(2000, 3000))),
              Json(false));
    EXPECT_EQ(fs_testing::json(run("write_file", part(file, id, 0, 3000), slice(0, 1000))), Json(false));
    // Until the last part the old file stays whole, and the parts wait in a file
    // of no name that the folder does not show.
    EXPECT_EQ(FsSandbox::read(file), "old content");
    EXPECT_EQ(fs_testing::json(run("read_dir", at(app()))).size(), 1u);
    EXPECT_EQ(fs_testing::json(run("write_file", part(file, id, 1000, 3000), slice(1000, 2000))), Json(true));
    auto written = FsSandbox::read(file);
    EXPECT_EQ(written, std::string(content.begin(), content.end()));
    EXPECT_EQ(fs_testing::json(run("read_dir", at(app()))).size(), 1u) << "no temporary file is left";
}

TEST_F(FsCommandsTest, ChunkedWritePartsFromSeveralWorkersAtOnce) {
    auto file = app("big.bin");
    // Eight parts of 1 MiB each. The pieces fit together without gaps, so every thread writes a
    // range of its own in the same file.
    const std::size_t piece = 1 << 20, pieces = 8;
    Bytes content = random_bytes(piece * pieces, 5);
    std::vector<std::thread> workers;
    // Sized before the threads start, so each one stores its result in its own element without a
    // lock and the vector never moves under them.
    std::vector<std::string> errors(pieces);
    for (std::size_t i = 0; i < pieces; ++i) {
        // The index is captured by value because the loop changes it while the thread runs. The
        // rest is captured by reference and outlives the threads, which are joined below.
        workers.emplace_back([&, i] {
            Bytes body(content.begin() + i * piece, content.begin() + (i + 1) * piece);
            errors[i] = fs_testing::rejection(
                commands.run("write_file", part(file, "parallel-write-1", i * piece, content.size()), body));
        });
    }
    for (auto& worker : workers)
        worker.join();
    // Which thread completes the file depends on timing, so the test asks that no part was refused
    // and does not look for a particular true.
    for (const auto& error : errors)
        EXPECT_EQ(error, "");
    auto read = run("read_file", at(file));
    ASSERT_TRUE(std::holds_alternative<Bytes>(read));
    EXPECT_EQ(std::get<Bytes>(read), content);
}

TEST_F(FsCommandsTest, ChunkedWriteRefusesPartsThatDoNotFit) {
    auto file = app("x.bin");
    Bytes four{1, 2, 3, 4};
    // Five characters are too few for an id, and in the next call slashes and dots are refused, so
    // an id cannot form a path.
    EXPECT_NE(fs_testing::rejection(run("write_file", part(file, "short", 0, 8), four)), "");
    EXPECT_NE(fs_testing::rejection(run("write_file", part(file, "../../etc/passwd", 0, 8), four)), "");
    // Four bytes from offset 6 would end at 10, beyond the total of 8. The next part even starts
    // beyond it, at 9.
    EXPECT_NE(fs_testing::rejection(run("write_file", part(file, "id-000001", 6, 8), four)), "");
    EXPECT_NE(fs_testing::rejection(run("write_file", part(file, "id-000002", 9, 8), four)), "");
    Json negative = part(file, "id-000003", 0, 8);
    // Set by hand because the helper takes unsigned offsets and would wrap a negative one.
    negative["options"]["chunk"]["offset"] = -4;
    EXPECT_NE(fs_testing::rejection(run("write_file", negative, four)), "");
    Json appended = part(file, "id-000004", 0, 8);
    // Appending contradicts parts that each have a fixed place, so the combination is refused.
    appended["options"]["append"] = true;
    EXPECT_NE(fs_testing::rejection(run("write_file", appended, four)), "");

    // Overlapping parts, or a part for another size, are refused and finish nothing.
    EXPECT_EQ(fs_testing::json(run("write_file", part(file, "id-000005", 0, 8), four)), Json(false));
    // The bytes 2 to 5 overlap the 0 to 3 that have arrived. The part after this one would fit at
    // offset 4 but announces 9 bytes in total instead of 8.
    EXPECT_NE(fs_testing::rejection(run("write_file", part(file, "id-000005", 2, 8), four)), "");
    EXPECT_NE(fs_testing::rejection(run("write_file", part(file, "id-000005", 4, 9), four)), "");
    EXPECT_FALSE(std::filesystem::exists(file));
    // The right second half still completes the write, so the refused parts have neither ended it
    // nor been counted.
    EXPECT_EQ(fs_testing::json(run("write_file", part(file, "id-000005", 4, 8), four)), Json(true));
    EXPECT_EQ(FsSandbox::read(file), std::string("\1\2\3\4\1\2\3\4"));

    // Every part is checked against the scope.
    auto outside = (sandbox.outside / "x.bin").string();
    EXPECT_EQ(fs_testing::rejection(run("write_file", part(outside, "id-000006", 0, 4), four)),
              "forbidden path: " + outside);
    // Checks the whole folder, so a temporary file left next to the refused target would be found
    // too.
    EXPECT_TRUE(std::filesystem::is_empty(sandbox.outside));
}

TEST_F(FsCommandsTest, ChunkedWriteRefusesAbsurdTotals) {
    auto file = app("huge.bin");
    Bytes ten(10, 7);
    // Reads the folder itself instead of asking read_dir, so the count does not depend on what the
    // command chooses to show.
    auto count = [&] {
        auto entries = std::filesystem::directory_iterator(sandbox.folders.app_data);
        return std::distance(std::filesystem::begin(entries), std::filesystem::end(entries));
    };
    auto before = count();
    // Ten bytes announcing gigabytes would only reserve a sparse file on disk.
    EXPECT_NE(
        fs_testing::rejection(run("write_file", part(file, "id-000010", 0, std::uint64_t(4) << 30), ten)),
        "");
    EXPECT_NE(
        fs_testing::rejection(run("write_file", part(file, "id-000011", 0, std::uint64_t(1) << 40), ten)),
        "");
    EXPECT_EQ(count(), before) << "no temporary part is left";
}

TEST_F(FsCommandsTest, AnUnfinishedChunkedWriteHoldsOnlyWhatArrived) {
    // Where the file system has no unnamed files the parts wait in a named one.
    TemporaryFile::use_named_files_only(true);
    auto file = app("world.mcworld");
    Bytes first = random_bytes(4096, 6);
    // The first part of a 64 MiB file: a crash now leaves 4 KiB behind, not 64 MiB.
    auto answer = fs_testing::json(run("write_file", part(file, "growing-write", 0, 64 << 20), first));
    // The switch is shared by the whole process, so it is set back before the first assertion; a
    // failing one would otherwise leave it on for the tests that follow.
    TemporaryFile::use_named_files_only(false);
    EXPECT_EQ(answer, Json(false));
    std::vector<std::filesystem::path> temporaries;
    for (const auto& entry : std::filesystem::directory_iterator(app()))
        temporaries.push_back(entry.path());
    // The single entry is the waiting part, which also shows that the target does not exist before
    // the write is complete.
    ASSERT_EQ(temporaries.size(), 1u);
    EXPECT_TRUE(is_temporary_name(temporaries[0].filename().string())) << temporaries[0];
    EXPECT_EQ(std::filesystem::file_size(temporaries[0]), first.size());
}

TEST_F(FsCommandsTest, SpecialFilesAreNotRead) {
    // A named pipe would hold a worker until someone writes to it.
    auto pipe = app("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const char* command : {"read_file", "read_text_file"}) {
        auto refusal = fs_testing::rejection(run(command, at(pipe)));
        EXPECT_NE(refusal.find("not a regular file"), std::string::npos) << command << ": " << refusal;
    }
    // A read with a range is checked as well, so that it cannot get round the check made for whole
    // files.
    Json range = at(pipe);
    range["options"] = {{"offset", 0}, {"length", 4}};
    EXPECT_NE(fs_testing::rejection(run("read_file", range)).find("not a regular file"), std::string::npos);
}

TEST_F(FsCommandsTest, BadInputIsAnErrorReply) {
    // Far longer than Linux allows for a file name or a path, so the system refuses it.
    const std::string huge(100'000, 'a');
    // Each entry is a command with arguments it must refuse: arguments that are no object, values
    // of the wrong type, paths that cannot be used, missing files and an unknown command. The path
    // with a zero byte is built with an explicit length, because otherwise the string would end
    // before the zero.
    const std::pair<const char*, Json> calls[] = {
        {"read_file", Json::array({app("x")})},
        {"read_file", Json("path")},
        {"read_file", Json(nullptr)},
        {"read_file", Json(42)},
        {"read_file", Json::object()},
        {"read_file", {{"path", 42}}},
        {"read_file", {{"path", Json::array({"a"})}}},
        {"read_file", {{"path", ""}}},
        {"read_file", {{"path", app() + "/" + huge}}},
        {"read_file", {{"path", app() + std::string("/a\0b", 4)}}},
        {"read_file", {{"path", app("x")}, {"options", "AppData"}}},
        {"read_file", {{"path", "x"}, {"options", {{"baseDir", "Nowhere"}}}}},
        {"read_file", {{"path", "x"}, {"options", {{"baseDir", 1}}}}},
        {"read_file", {{"path", app("settings.json")}, {"options", {{"baseDir", "AppData"}}}}},
        {"read_file", {{"path", "settings.json"}}},
        {"read_file", {{"path", app()}}},
        {"read_dir", {{"path", app("missing")}}},
        {"mkdir", {{"path", app("d")}, {"options", {{"recursive", "yes"}}}}},
        {"remove", {{"path", app("d")}, {"options", {{"recursive", 1}}}}},
        {"truncate", {{"path", app("x")}, {"len", -1}}},
        {"truncate", {{"path", app("x")}, {"len", "3"}}},
        {"copy_file", {{"fromPath", app("x")}}},
        {"rename", {{"oldPath", app("x")}, {"newPath", nullptr}}},
        {"write_file", {{"path", app("x")}}}, // no body
        {"write_file", {{"path", app("x")}, {"data", Json::array({1, 2, 3})}}},
        {"read_text_file_lines", {{"path", app("x")}}},
    };
    for (const auto& [command, args] : calls) {
        auto reply = run(command, args);
        // Cut to 200 characters, so the huge path does not fill the failure message.
        EXPECT_NE(fs_testing::rejection(reply), "") << command << " " << args.dump().substr(0, 200);
    }
    // The message carries the full plugin:fs| name, although the command was run by its bare one.
    EXPECT_EQ(fs_testing::rejection(run("read_file", {{"path", 42}})),
              "invalid argument `path` for command `plugin:fs|read_file`: expected a string, found number");
    EXPECT_EQ(fs_testing::rejection(run("read_file", {{"path", "x"}, {"options", {{"baseDir", "Nowhere"}}}})),
              "unknown base directory: Nowhere");
    // Several calls above name this file, among them writes without a body, and none may have
    // created it.
    EXPECT_FALSE(std::filesystem::exists(app("x")));
}

TEST_F(FsCommandsTest, PluginAnswersFromItsWorkers) {
    FsSandbox::write(app("settings.json"), "{\"debug\":false}");
    ipc::CommandRouter router(ipc::AccessPolicy(config::Capability::main(), "tessivar://localhost"));
    // The plugin gets the same folders and the same picked list as the fixture's own commands, so
    // files prepared by a test are visible to both.
    router.register_plugin(std::make_unique<FsPlugin>(sandbox.folders, picked));

    auto call = [&](std::string command, Json args, std::optional<Bytes> body = std::nullopt) {
        ipc::Call request;
        request.command = std::move(command);
        request.args = std::move(args);
        request.body = std::move(body);
        return dispatch(router, std::move(request));
    };

    EXPECT_EQ(fs_testing::json(call("plugin:fs|read_text_file", at(app("settings.json")))),
              Json("{\"debug\":false}"));
    // A zero and a 255 would be lost or changed if the body were treated as text on its way
    // through the router.
    EXPECT_EQ(fs_testing::json(call("plugin:fs|write_file", at(app("b.bin")), Bytes{0, 255})), Json(nullptr));
    auto bytes = call("plugin:fs|read_file", at(app("b.bin")));
    ASSERT_TRUE(std::holds_alternative<Bytes>(bytes));
    EXPECT_EQ(std::get<Bytes>(bytes), (Bytes{0, 255}));
    // The two messages come from different stages: watch passes the access policy but has no
    // implementation, while hostname is stopped by the policy.
    EXPECT_EQ(fs_testing::rejection(call("plugin:fs|watch", at(app()))),
              "Command plugin:fs|watch is not implemented");
    EXPECT_EQ(fs_testing::rejection(call("plugin:fs|hostname", at(app()))),
              "Command plugin:fs|hostname not allowed by ACL");
}

// The file channel: the same scope check, an opened file in place of the bytes.
// Its calls pass the router, as they do in the program.
class FileChannelTest : public FsCommandsTest {
protected:
    // The base class is complete when this body runs, so the sandbox and the picked list can be
    // handed to the plugin.
    FileChannelTest() { router.register_plugin(std::make_unique<FsPlugin>(sandbox.folders, picked)); }

    ipc::Reply channel(std::string_view command, Json args, ipc::FileRequest request) {
        ipc::Call call;
        call.command = "plugin:fs|" + std::string(command);
        call.args = std::move(args);
        // Having a file request is what sends a call over the file channel; the same command
        // without one answers with the bytes themselves.
        call.file_request = std::move(request);
        return dispatch(router, std::move(call));
    }
    ipc::Reply open_write(const std::string& path, std::uint64_t size, Json options = Json::object()) {
        return channel("write_file", {{"path", path}, {"options", std::move(options)}},
                       {ipc::FileRequest::Step::Open, size, {}});
    }
    ipc::Reply finish(const std::string& path, const std::string& token,
                      ipc::FileRequest::Step step = ipc::FileRequest::Step::Commit) {
        // The size is zero because it was announced on opening; the token tells which open write
        // is meant.
        return channel("write_file", at(path), {step, 0, token});
    }
    static std::string leftovers(const std::filesystem::path& folder) {
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names += entry.path().filename().string() + " ";
        return names;
    }

    // Lives in the derived class and is destroyed before the base's sandbox, so the plugin goes
    // before the folders it works on.
    ipc::CommandRouter router{ipc::AccessPolicy(config::Capability::main(), "tessivar://localhost")};
};

TEST_F(FileChannelTest, AReadHandsOverTheOpenedFile) {
    FsSandbox::write(app("world.mcworld"), "world bytes");
    auto reply = channel("read_file", at(app("world.mcworld")), {});
    auto* opened = std::get_if<ipc::OpenedFile>(&reply);
    ASSERT_TRUE(opened) << fs_testing::rejection(reply);
    EXPECT_EQ(opened->size, 11u);
    char buffer[32] = {};
    // Reads at an explicit offset, so the result does not depend on where the descriptor stands.
    // The buffer is zeroed and larger than the 11 bytes, which keeps the text terminated for the
    // comparison.
    EXPECT_EQ(::pread(opened->descriptor->fd(), buffer, sizeof buffer, 0), 11);
    EXPECT_STREQ(buffer, "world bytes");

    FsSandbox::write(sandbox.outside / "secret", "no");
    struct Case {
        std::string command;
        Json args;
        std::string error;
    };
    // The expected texts are fragments searched for in the rejection, so the rest of the wording
    // may change. The allowed file is used for the last three cases, so those refusals come from
    // the option or the command and not from the path.
    for (const auto& [command, args, error] : {
             Case{"read_file", at((sandbox.outside / "secret").string()), "forbidden path"},
             Case{"read_file", at(app()), "cannot read"},
             Case{"read_file", {{"path", app("world.mcworld")}, {"options", {{"offset", 2}}}}, "whole files"},
             Case{"read_text_file", at(app("world.mcworld")), "not available on the file channel"},
             Case{"remove", at(app("world.mcworld")), "not available on the file channel"},
         }) {
        EXPECT_NE(fs_testing::rejection(channel(command, args, {})).find(error), std::string::npos)
            << command << " " << args.dump();
    }
    EXPECT_TRUE(std::filesystem::exists(app("world.mcworld")));
}

TEST_F(FileChannelTest, AWriteReplacesTheFileOnlyWhenCommittedWhole) {
    FsSandbox::write(app("project.json"), "old");
    auto reply = open_write(app("project.json"), 5);
    auto* opened = std::get_if<ipc::OpenedFile>(&reply);
    ASSERT_TRUE(opened) << fs_testing::rejection(reply);
    // The bytes go straight into the opened file and not through a command, so the commit is the
    // first moment the plugin can judge them.
    ASSERT_EQ(::pwrite(opened->descriptor->fd(), "new!!", 5, 0), 5);
    // Until the commit the old content stays, and a token names its own target only.
    EXPECT_EQ(FsSandbox::read(app("project.json")), "old");
    // A token used with the wrong path is refused but not used up, since the right path still
    // succeeds with it below.
    EXPECT_NE(fs_testing::rejection(finish(app("other.json"), opened->token)), "");
    EXPECT_EQ(fs_testing::json(finish(app("project.json"), opened->token)), Json(nullptr));
    EXPECT_EQ(FsSandbox::read(app("project.json")), "new!!");
    // A token is used once.
    EXPECT_NE(fs_testing::rejection(finish(app("project.json"), opened->token)), "");

    // Fewer bytes than announced, or an abandoned write, keep the old file.
    for (auto step : {ipc::FileRequest::Step::Commit, ipc::FileRequest::Step::Abandon}) {
        // Announces ten bytes, and three are written below. The commit must notice the difference,
        // while abandoning asks for no complete file.
        auto short_reply = open_write(app("project.json"), 10);
        auto* short_write = std::get_if<ipc::OpenedFile>(&short_reply);
        ASSERT_TRUE(short_write);
        ASSERT_EQ(::pwrite(short_write->descriptor->fd(), "cut", 3, 0), 3);
        auto answer = finish(app("project.json"), short_write->token, step);
        if (step == ipc::FileRequest::Step::Commit) {
            EXPECT_NE(fs_testing::rejection(answer).find("could not be written completely"),
                      std::string::npos);
        }
        EXPECT_EQ(FsSandbox::read(app("project.json")), "new!!");
    }
    // Neither the committed write nor the two that failed or were given up may leave a file beside
    // the target.
    EXPECT_EQ(leftovers(app()), "project.json ");
}

TEST_F(FileChannelTest, AWriteTokenComesFromTheSystemsRandomSource) {
    // Scripted just while the write is opened, and switched off before the assertion, so a failure
    // cannot leave predictable bytes to later tests.
    scripted_random = true;
    auto reply = open_write(app("project.json"), 5);
    scripted_random = false;
    auto* opened = std::get_if<ipc::OpenedFile>(&reply);
    ASSERT_TRUE(opened) << fs_testing::rejection(reply);
    std::string expected;
    // Sixteen bytes, each written as two hexadecimal digits, make a token of 32 characters. A
    // token from another source, or one mixed with other data, would differ.
    for (int byte = 0; byte < 16; ++byte)
        expected += "a5";
    EXPECT_EQ(opened->token, expected);
    // Ends the write that is still open; its answer does not matter here.
    finish(app("project.json"), opened->token, ipc::FileRequest::Step::Abandon);
}

TEST_F(FileChannelTest, AWriteIsRefusedWhereTheOrdinaryOneWouldBe) {
    struct Case {
        std::string path;
        Json options;
        std::string error;
    };
    // The part in the last case is valid in itself, with an id of eight characters and one byte at
    // offset 0 of 1. It is therefore refused for being a part, not for being a wrong one.
    for (const auto& [path, options, error] : {
             Case{(sandbox.outside / "x.bin").string(), Json::object(), "forbidden path"},
             Case{app("missing/x.bin"), Json::object(), "cannot create"},
             Case{app("x.bin"), {{"append", true}}, "only replaces whole files"},
             Case{app("x.bin"), {{"createNew", true}}, "only replaces whole files"},
             Case{app("x.bin"),
                  {{"chunk", {{"id", "abcdefgh"}, {"offset", 0}, {"total", 1}}}},
                  "sends no parts"},
         }) {
        EXPECT_NE(fs_testing::rejection(open_write(path, 1, options)).find(error), std::string::npos)
            << path << " " << options.dump();
    }
    EXPECT_FALSE(std::filesystem::exists(sandbox.outside / "x.bin"));
    // An empty listing shows that the refusals came before any temporary file was left in the
    // folder.
    EXPECT_EQ(leftovers(app()), "");
}

TEST_F(FileChannelTest, OnlyWholeFileReadsAndReplacingWritesPassTheRouter) {
    FsSandbox::write(app("a.bin"), "a");
    // Options the page spells out at their defaults are a whole-file write still.
    auto reply = open_write(app("a.bin"), 1, {{"append", false}, {"createNew", false}, {"create", true}});
    auto* opened = std::get_if<ipc::OpenedFile>(&reply);
    ASSERT_TRUE(opened) << fs_testing::rejection(reply);
    // Gives the write up, so the file keeps its "a" for the check at the end.
    finish(app("a.bin"), opened->token, ipc::FileRequest::Step::Abandon);

    struct Case {
        std::string command;
        Json args;
        ipc::FileRequest::Step step;
        std::string error;
    };
    // These messages are compared in full. The first two cases use a step that a read does not
    // have and a command that is not meant for file requests; the other two are options of the
    // wrong type.
    for (const auto& [command, args, step, error] : {
             Case{"plugin:fs|read_file", at(app("a.bin")), ipc::FileRequest::Step::Commit,
                  "Command plugin:fs|read_file is not available on the file channel"},
             Case{"package_pack",
                  {{"path", app()}, {"finalFilePath", app("p.zip")}},
                  ipc::FileRequest::Step::Open,
                  "Command package_pack is not available on the file channel"},
             // A value of the wrong type is the command's to name.
             Case{"plugin:fs|write_file",
                  {{"path", app("a.bin")}, {"options", {{"append", "yes"}}}},
                  ipc::FileRequest::Step::Open,
                  "invalid argument `append` for command `plugin:fs|write_file`: expected a boolean, found "
                  "string"},
             Case{"plugin:fs|read_file",
                  {{"path", app("a.bin")}, {"options", {{"length", "all"}}}},
                  ipc::FileRequest::Step::Open,
                  "invalid argument `length` for command `plugin:fs|read_file`: expected a whole number of "
                  "bytes, "
                  "0 or more"},
         }) {
        // Built by hand instead of with channel, which would put plugin:fs| in front of
        // package_pack and always sends the fixture's own kind of name.
        ipc::Call call;
        call.command = command;
        call.args = args;
        call.file_request = ipc::FileRequest{step, 1, "token"};
        EXPECT_EQ(fs_testing::rejection(dispatch(router, std::move(call))), error)
            << command << " " << args.dump();
    }
    EXPECT_FALSE(std::filesystem::exists(app("p.zip")));
    EXPECT_EQ(FsSandbox::read(app("a.bin")), "a");
}

TEST_F(FileChannelTest, CallersOutsideTheAppAreRefusedBeforeAnythingOpens) {
    FsSandbox::write(app("a.bin"), "a");
    // Hides the fixture's router of the same name, so the calls below go to this one.
    ipc::CommandRouter router(ipc::AccessPolicy(config::Capability::main(), "tessivar://localhost"));
    router.register_plugin(std::make_unique<FsPlugin>(sandbox.folders, picked));
    auto call = [&](std::string origin, std::string window) {
        ipc::Call request;
        request.command = "plugin:fs|read_file";
        request.args = at(app("a.bin"));
        request.file_request = ipc::FileRequest{};
        return dispatch(router, std::move(request), std::move(origin), std::move(window));
    };
    // The accepted call comes first. Each refused one then changes a single value, the origin or
    // the window, so the refusal can be put down to that value.
    EXPECT_TRUE(std::holds_alternative<ipc::OpenedFile>(call("tessivar://localhost", "main")));
    EXPECT_EQ(fs_testing::rejection(call("https://example.com", "main")),
              "Command plugin:fs|read_file not allowed by ACL");
    EXPECT_EQ(fs_testing::rejection(call("tessivar://localhost", "other")),
              "Command plugin:fs|read_file not allowed by ACL");
}

} // namespace
