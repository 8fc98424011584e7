/*
 * Runs the folder copy command on small trees built in a temporary directory and compares what
 * lands in the target with what was put in the source. A test writes files below source(), calls
 * copy() or the command itself, and then reads the traces of the run: the returned reason, the
 * collected log records, the captured standard error and the target tree. The log sink lives
 * outside the fixture, so it is installed before each test and removed after it. The expectations
 * cover skipped names, pack folder mapping, links, targets inside the source and copies that fail
 * part way.
 */
#include "ZipFixtures.h"

#include "commands/CopyLog.h"
#include "commands/CopyUtils.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tessivar;
using namespace tessivar::testing;
using commands::copy_folder_command;

namespace fs = std::filesystem;

namespace {

class CopyFolder : public ::testing::Test {
protected:
    void SetUp() override {
        use_test_home();
        // The lambda holds this and writes into records, so it may stay installed only while the
        // fixture lives.
        commands::set_copy_log_sink([this](commands::CopyLogLevel level, const std::string& message) {
            records.push_back({level, message});
        });
    }
    // An empty function takes the place of the lambda. A sink left installed would push into the
    // records of a fixture that no longer exists.
    void TearDown() override { commands::set_copy_log_sink({}); }

    std::string source() const { return dir / "source"; }
    std::string target() const { return dir / "target"; }

    // Runs the command on the fixed source and target and reduces its result to a bool, leaving
    // the details in printed and reason. Both are overwritten by the next call, while records
    // keeps growing through a test. It has no parameter for excluded folders, so a test that needs
    // them calls the command itself.
    bool copy(std::optional<std::string> prefix = std::nullopt, std::optional<std::string> bp = std::nullopt,
              std::optional<std::string> rp = std::nullopt) {
        ::testing::internal::CaptureStderr();
        auto result = copy_folder_command(source(), target(), prefix, bp, rp);
        printed = ::testing::internal::GetCapturedStderr();
        // A success empties reason, so the message of an earlier failed call in the same test
        // cannot be taken for a new one.
        reason = result.is_error() ? result.error().message() : "";
        return !result.is_error();
    }

    // Lists what lies below root as relative paths, with "/" added to folders, so a file
    // "deep/build" and a folder "deep/build/" are different entries. A missing root gives the same
    // empty set as an empty folder, which is why tests about an uncreated target use exists()
    // instead.
    static std::set<std::string> tree(const std::string& root) {
        std::set<std::string> found;
        if (!fs::exists(root))
            return found;
        // The iterator does not descend into linked folders by default, but is_directory() does
        // follow links. A link to a folder would thus be listed with a slash and without its
        // content.
        for (const auto& item : fs::recursive_directory_iterator(root)) {
            auto relative = fs::relative(item.path(), root).string();
            found.insert(item.is_directory() ? relative + "/" : relative);
        }
        return found;
    }

    TempDir dir;
    // Filled by the sink in the order the messages arrive; a test that looks at the first entry
    // checks the size before it does so.
    std::vector<std::pair<commands::CopyLogLevel, std::string>> records;
    std::string printed; // standard error
    std::string reason;  // the command's answer when it failed
};

TEST_F(CopyFolder, AMissingSourceFailsWithItsReasonAndOneWarning) {
    EXPECT_FALSE(copy());
    EXPECT_EQ(reason, "Source path does not exist: " + source());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, commands::CopyLogLevel::Warn);
    EXPECT_EQ(records[0].second, "Source path does not exist: " + source());
    // With a sink installed the warning reaches records alone and is not repeated on standard
    // error.
    EXPECT_EQ(printed, "");
    EXPECT_FALSE(exists(target()));
}

// Success does not imply that the target exists: with nothing to copy, the command reports no
// error and creates no folder.
TEST_F(CopyFolder, AnEmptySourceLeavesTheTargetUncreated) {
    fs::create_directories(source());
    EXPECT_TRUE(copy());
    EXPECT_FALSE(exists(target()));
}

TEST_F(CopyFolder, CopiesContentAndSkipsByName) {
    struct Case {
        const char* path;
        bool copied;
    };
    // Matching is case-sensitive: "README.md" and "backup.zip" are skipped while "readme.md" and
    // "backup.ZIP" are copied. "x.DS_Store.bak" shows that a pattern may also match in the middle
    // of a name. For the database files the place counts too, so "LOCK" is skipped in world/db but
    // kept in world.
    const Case cases[] = {
        {"world/level.dat", true},
        {"world/level.dat_old", false},
        {"world/world_behavior_pack_history.json", false},
        {"world/world_resource_pack_history.json", false},
        {".mcattributes", false},
        {"README.md", false},
        {"readme.md", true},
        {".git/config", false},
        {"deep/er/.hidden", false},
        {"x.DS_Store.bak", false},
        {"__MACOSX/._a", false},
        {"scripts/main.ts", false},
        {"scripts/types.d.ts", false},
        {"scripts/main.js", true},
        {"backup.zip", false},
        {"backup.ZIP", true},
        {"old.rar", false},
        {"folder.zip/inside.txt", false}, // a folder matching a pattern, with its content
        {"build/out.txt", false},
        {"deep/target/x.txt", false},
        {"deep/node_modules/y.js", false},
        {"deep/build", true}, // a file named like a skipped folder
        {"world/db/LOCK", false},
        {"world/db/lost/000012.ldb", false},
        {"world/db/CURRENT", true},
        {"world/db/000005.ldb", true},
        {"world/LOCK", true},           // a lock outside the database is the creator's
        {"world/lost/notes.txt", true}, // as is a "lost" folder elsewhere
        {"world/db/LOCK.txt", true},
    };
    // Each file holds its own path as content, so a later read can tell that the right file
    // arrived and not merely one with the right name.
    for (const auto& c : cases)
        write_file(source() + "/" + c.path, c.path);
    ASSERT_TRUE(copy());
    auto copied = tree(target());
    for (const auto& c : cases)
        EXPECT_EQ(copied.contains(c.path), c.copied) << c.path;
    EXPECT_EQ(read_file(target() + "/world/level.dat"), "world/level.dat");
    // A skipped folder must not be left behind as an empty one either, which the loop over file
    // paths would not notice.
    EXPECT_FALSE(copied.contains("build/"));
    EXPECT_FALSE(copied.contains(".git/"));
    EXPECT_FALSE(copied.contains("world/db/lost/"));
    EXPECT_EQ(printed, "");
}

// An entry whose own name contains a pack's name gets that pack's kind folder inserted before it,
// and the rule is applied again at each level below. "MyRP/MyBP-notes.txt" matches twice and
// becomes "resource_packs/MyRP/behavior_packs/MyBP-notes.txt", while "textures/a.png" inside MyRP
// matches nothing by itself and simply follows its parent.
TEST_F(CopyFolder, PackFoldersAreMappedAtEveryLevel) {
    write_file(source() + "/MyBP/manifest.json", "bp");
    write_file(source() + "/MyRP/textures/a.png", "rp");
    write_file(source() + "/MyRP/MyBP-notes.txt", "both names"); // own name holds the BP's name
    write_file(source() + "/other/MyRP.txt", "rp again");
    // This name contains both pack names. It is expected below behavior_packs only, so the
    // behavior pack is tested first.
    write_file(source() + "/MyBP_MyRP.txt", "bp wins");
    ASSERT_TRUE(copy(std::nullopt, std::string("MyBP"), std::string("MyRP")));
    EXPECT_EQ(tree(target()), (std::set<std::string>{
                                  "behavior_packs/",
                                  "behavior_packs/MyBP/",
                                  "behavior_packs/MyBP/manifest.json",
                                  "resource_packs/",
                                  "resource_packs/MyRP/",
                                  "resource_packs/MyRP/textures/",
                                  "resource_packs/MyRP/textures/a.png",
                                  "resource_packs/MyRP/behavior_packs/",
                                  "resource_packs/MyRP/behavior_packs/MyBP-notes.txt",
                                  "other/",
                                  "other/resource_packs/",
                                  "other/resource_packs/MyRP.txt",
                                  "behavior_packs/MyBP_MyRP.txt",
                              }));
}

// A pack name with "/" is compared with the path from the source root, and only its last part is
// kept: "packs/Behaviour/manifest.json" becomes "behavior_packs/Behaviour/manifest.json".
// "packs/Behaviours" merely begins with the same letters, and "other/packs/Behaviour" does not
// start at the root, so both stay where they are.
TEST_F(CopyFolder, NestedPackFoldersMoveUpToTheirKindFolders) {
    write_file(source() + "/package.json", "{}");
    write_file(source() + "/packs/Behaviour/manifest.json", "bp");
    write_file(source() + "/packs/Behaviour/scripts/main.js", "js");
    write_file(source() + "/packs/Resource/textures/a.png", "rp");
    write_file(source() + "/packs/Behaviours/a.txt", "not the pack");
    write_file(source() + "/other/packs/Behaviour/b.txt", "not the pack either");
    ASSERT_TRUE(copy(std::nullopt, std::string("packs/Behaviour"), std::string("packs/Resource")));
    auto copied = tree(target());
    for (const char* path :
         {"behavior_packs/Behaviour/manifest.json", "behavior_packs/Behaviour/scripts/main.js",
          "resource_packs/Resource/textures/a.png", "package.json", "packs/Behaviours/a.txt",
          "other/packs/Behaviour/b.txt"})
        EXPECT_TRUE(copied.contains(path)) << path;
    // The folder "packs/" itself still exists in the target because of "packs/Behaviours/a.txt",
    // so only the two moved folders are checked for absence.
    EXPECT_FALSE(copied.contains("packs/Behaviour/"));
    EXPECT_FALSE(copied.contains("packs/Resource/"));
    EXPECT_EQ(read_file(target() + "/behavior_packs/Behaviour/scripts/main.js"), "js");
}

TEST_F(CopyFolder, AnExcludedFolderIsLeftOutWithEverythingInIt) {
    write_file(source() + "/behavior_packs/BP/manifest.json", "bp");
    write_file(source() + "/skin_packs/SP/manifest.json", "sp");
    write_file(source() + "/skin_packs/SP/texts/en_US.lang", "sp");
    write_file(source() + "/skin_packs/SP2/a.png", "another pack");
    write_file(source() + "/other/skin_packs/SP/b.txt", "same name elsewhere");
    // The excluded path is counted from the source root and ends in "/". That keeps
    // "skin_packs/SP2/" and "other/skin_packs/SP/" in the copy. The prefix "Content/" occurs in
    // none of these names and changes nothing.
    ASSERT_FALSE(copy_folder_command(source(), target(), std::string("Content/"), std::nullopt, std::nullopt,
                                     {"skin_packs/SP/"})
                     .is_error());
    EXPECT_EQ(tree(target()), (std::set<std::string>{
                                  "behavior_packs/", "behavior_packs/BP/", "behavior_packs/BP/manifest.json",
                                  "skin_packs/", "skin_packs/SP2/", "skin_packs/SP2/a.png", "other/",
                                  "other/skin_packs/", "other/skin_packs/SP/", "other/skin_packs/SP/b.txt"}));
}

// The prefix is cut from the start of an entry's own name, for folders as well as files:
// "pre_world/pre_level.dat" becomes "world/level.dat". "x_pre.txt" keeps its name because the text
// stands elsewhere in it.
TEST_F(CopyFolder, APrefixIsRemovedFromOwnNamesAtAnyDepth) {
    write_file(source() + "/pre_world/pre_level.dat", "1");
    write_file(source() + "/keep/pre_x.txt", "2");
    write_file(source() + "/keep/x_pre.txt", "3");
    write_file(source() + "/a/b.txt", "4");
    ASSERT_TRUE(copy(std::string("pre_")));
    EXPECT_EQ(tree(target()), (std::set<std::string>{"world/", "world/level.dat", "keep/", "keep/x.txt",
                                                     "keep/x_pre.txt", "a/", "a/b.txt"}));
    // A prefix with "/" never matches a single name.
    fs::remove_all(target());
    ASSERT_TRUE(copy(std::string("pre_world/")));
    EXPECT_TRUE(exists(target() + "/pre_world/pre_level.dat"));
}

TEST_F(CopyFolder, ANameThatIsNotUtf8EndsTheCopy) {
    // The byte 0xff cannot occur in UTF-8. The escape ends at the dot, which is no hexadecimal
    // digit. The reason is expected to carry the name with the raw byte unchanged.
    write_file(source() + "/bad\xff.txt", "x");
    EXPECT_FALSE(copy());
    EXPECT_EQ(reason, source() + "/bad\xff.txt: file name is not valid UTF-8");
}

// An entry that is neither file, folder nor link ends the copy with an error, unlike a link, which
// is left out with a warning while the copy goes on.
TEST_F(CopyFolder, AFileThatCannotBeReadEndsTheCopy) {
    write_file(source() + "/a.txt", "a");
    // A named pipe must not stall the copy: it is no file to copy.
    ASSERT_EQ(::mkfifo((source() + "/pipe").c_str(), 0600), 0);
    EXPECT_FALSE(copy());
    EXPECT_EQ(reason, source() + "/pipe: not a regular file");
}

TEST_F(CopyFolder, OnlyLinksToFilesInsideTheSourceAreCopied) {
    // A skin pack as an attacker would hand it over: links to a private folder and key.
    write_file(dir / "home/.ssh/id_rsa", "PRIVATE KEY");
    write_file(source() + "/a.txt", "a");
    write_file(source() + "/sub/b.txt", "b");
    // The first argument is what the link points to, the second is the link that gets created.
    fs::create_directory_symlink(dir / "home/.ssh", source() + "/extra");
    fs::create_symlink(dir / "home/.ssh/id_rsa", source() + "/notes.txt");
    // The text of this link begins with the source path, yet its ".." parts lead out:
    // source/sub/../.. is the temporary directory, and home lies below that. Comparing the
    // unresolved text with the source path would accept it.
    fs::create_symlink(source() + "/sub/../../home/.ssh/id_rsa", source() + "/climbing.txt");
    // A relative link target is resolved from the folder holding the link, so this one leads to
    // source/a.txt and is the one link expected to be copied.
    fs::create_symlink("a.txt", source() + "/alias.txt");
    // A link to a folder is left out even when the folder lies inside the source. Otherwise the
    // next link, which leads back to the source itself, would make the walk endless.
    fs::create_directory_symlink(source() + "/sub", source() + "/inner");
    fs::create_directory_symlink(source(), source() + "/loop");
    fs::create_symlink(dir / "nowhere", source() + "/dangling");
    ASSERT_TRUE(copy()) << printed;
    EXPECT_EQ(tree(target()), (std::set<std::string>{"a.txt", "alias.txt", "sub/", "sub/b.txt"}));
    // The target receives an ordinary file with the linked content, so the copy does not depend on
    // the source staying in place.
    EXPECT_FALSE(fs::is_symlink(target() + "/alias.txt"));
    EXPECT_EQ(read_file(target() + "/alias.txt"), "a");

    // Each link left out is named.
    std::set<std::string> named;
    for (const auto& [level, message] : records) {
        EXPECT_EQ(level, commands::CopyLogLevel::Warn) << message;
        // The name is taken from behind the last "/", which relies on each message ending with the
        // path of the link.
        named.insert(message.substr(message.rfind('/') + 1));
    }
    EXPECT_EQ(named,
              (std::set<std::string>{"extra", "notes.txt", "climbing.txt", "inner", "loop", "dangling"}));
}

// A link standing where the copy needs a folder ends the copy, because files created below it
// would land in "outside". A link standing where a file goes is replaced instead, as a later test
// shows.
TEST_F(CopyFolder, NothingIsWrittenThroughALinkInsideTheTarget) {
    write_file(source() + "/evil/authorized_keys", "key");
    write_file(source() + "/ok.txt", "ok");
    fs::create_directories(dir / "outside");
    fs::create_directories(target());
    fs::create_directory_symlink(dir / "outside", target() + "/evil");
    EXPECT_FALSE(copy());
    EXPECT_TRUE(fs::is_empty(dir / "outside"));
    EXPECT_NE(reason.find("a symbolic link in the target folder is not written through"), std::string::npos)
        << reason;
}

TEST_F(CopyFolder, ATargetInsideTheSourceIsRefused) {
    write_file(source() + "/a.txt", "a");
    // Covers a target below the source and the source itself. The tree check after the loop shows
    // that the refusal comes before anything is created: "sub/" does not appear.
    for (auto inside : {source() + "/sub/copy", source()}) {
        auto copied = copy_folder_command(source(), inside, std::nullopt, std::nullopt, std::nullopt);
        ASSERT_TRUE(copied.is_error()) << inside;
        EXPECT_TRUE(copied.error().message().starts_with("the target folder")) << copied.error().message();
    }
    EXPECT_EQ(tree(source()), std::set<std::string>{"a.txt"});

    // Reached through a link inside the source, the copy does not descend into its own output.
    fs::create_directories(target());
    fs::create_directory_symlink(target(), source() + "/to-target");
    ASSERT_TRUE(copy());
    EXPECT_EQ(tree(target()), std::set<std::string>{"a.txt"});
}

// The failure is reported twice with different paths: the log names the folder that could not be
// made, while the returned reason names the first file that needed it.
TEST_F(CopyFolder, FoldersThatCannotBeCreatedAreLoggedAndTheCopyStopsAtTheFile) {
    write_file(source() + "/blocked/inside.txt", "x");
    write_file(target() + "/blocked", "a file where a folder should be");
    EXPECT_FALSE(copy());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].first, commands::CopyLogLevel::Error);
    EXPECT_TRUE(records[0].second.starts_with("Error creating directory " + target() + "/blocked: "))
        << records[0].second;
    EXPECT_TRUE(reason.starts_with(target() + "/blocked/inside.txt: ")) << reason;
}

TEST_F(CopyFolder, ExistingFilesAreReplacedAndLinksInTheWayAreNotFollowed) {
    write_file(source() + "/a.txt", "new");
    write_file(source() + "/link.txt", "not through the link");
    // The old content is far longer than the new three bytes, so a write that did not drop the old
    // content would leave a visible tail of x.
    write_file(target() + "/a.txt", std::string(5000, 'x'));
    write_file(dir / "outside.txt", "untouched");
    fs::create_symlink(dir / "outside.txt", target() + "/link.txt");
    ASSERT_TRUE(copy());
    EXPECT_EQ(read_file(target() + "/a.txt"), "new");
    EXPECT_EQ(read_file(dir / "outside.txt"), "untouched");
    // Together with the check before it, this proves that the link was replaced by a file: were it
    // still a link, both paths would read the same text.
    EXPECT_EQ(read_file(target() + "/link.txt"), "not through the link");
}

// Many files in many folders, copied on several threads: each arrives whole,
// byte for byte, in the folder the walk chose for it, and nothing else does.
TEST_F(CopyFolder, ATreeOfManyFilesArrivesFileByFile) {
    std::map<std::string, std::string> expected;
    for (int pack = 0; pack < 3; ++pack) {
        const std::string rp = "RP" + std::to_string(pack) + "/textures/";
        for (int i = 0; i < 120; ++i) {
            // Mixes three kinds of size: 1 MiB plus 17 bytes for i = 0, 40 and 80, empty files for
            // the other multiples of 7, and small ones otherwise, such as 137 bytes for i = 1. The
            // order of the conditions matters for i = 0, which fits both tests.
            const std::size_t size = i % 40 == 0 ? (1 << 20) + 17 : i % 7 == 0 ? 0 : 100 + i * 37;
            std::string relative = rp +
                                   (i % 3 == 0   ? "blocks/"
                                    : i % 3 == 1 ? "items/deep/er/"
                                                 : "") +
                                   "t" + std::to_string(i) + ".png";
            // Since i stays below 1000, pack * 1000 + i gives each file its own seed, so content
            // delivered to the wrong path shows up.
            expected[relative] = random_bytes(size, static_cast<std::uint32_t>(pack * 1000 + i));
            write_file(source() + "/" + relative, expected[relative]);
        }
        write_file(source() + "/" + rp + ".hidden", "left out");
    }
    // The comment inside the JSON would be lost if the manifest were parsed and written anew, so
    // it has to arrive unchanged.
    const std::string manifest = "{ // a comment\n \"format_version\": 2 }";
    write_file(source() + "/BP/manifest.json", manifest);
    expected["behavior_packs/BP/manifest.json"] = manifest;
    // "none" occurs in no path of this tree, so the RP folders stay at the top while BP moves
    // below behavior_packs.
    ASSERT_TRUE(copy(std::nullopt, std::string("BP"), std::string("none"))) << printed;

    std::map<std::string, std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(target())) {
        if (!item.is_directory())
            found[fs::relative(item.path(), target()).string()] = read_file(item.path());
    }
    // Equal sizes plus the presence of each expected path make the two sets the same, so a stray
    // ".hidden" would be noticed here.
    EXPECT_EQ(found.size(), expected.size());
    for (const auto& [path, content] : expected) {
        ASSERT_TRUE(found.contains(path)) << path;
        // Comparing inside EXPECT_TRUE keeps a failure from printing up to a megabyte of binary
        // data.
        EXPECT_TRUE(found[path] == content) << path;
    }
}

// A failure among many files ends the copy with that file's error, and what was
// copied is whole: a pipe in the middle of a folder, a file the disk refuses.
TEST_F(CopyFolder, AFailureMidWayLeavesOnlyWholeFiles) {
    for (int i = 0; i < 200; ++i)
        write_file(source() + "/a/f" + std::to_string(i) + ".json", random_bytes(3000 + i, i));
    ASSERT_EQ(::mkfifo((source() + "/a/pipe").c_str(), 0600), 0);
    EXPECT_FALSE(copy());
    EXPECT_EQ(reason, source() + "/a/pipe: not a regular file");
    // How many files arrived before the failure is left open, as the order of copying is not
    // fixed. Those that did arrive must equal their source.
    for (const auto& item : fs::directory_iterator(target() + "/a"))
        EXPECT_TRUE(read_file(item.path()) == read_file(source() + "/a/" + item.path().filename().string()))
            << item.path();

    // A file cut off by the disk (here a file size limit) is removed, not left half-written.
    fs::remove_all(source());
    fs::remove_all(target());
    write_file(source() + "/small.txt", "small");
    write_file(source() + "/db/big.ldb", random_bytes(3 << 20, 5));
    // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
    // write fail with an error that the command can report.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit drops to 1 MiB, below the 3 MiB file. The hard limit stays, so the old
    // value can be restored without privileges.
    const rlimit lowered{1 << 20, limit.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &lowered);
    // The result is kept until the limit and the signal handler are back, because both apply to
    // the whole test process and would affect whatever runs next.
    bool copied = copy();
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(copied);
    EXPECT_TRUE(reason.starts_with(target() + "/db/big.ldb: ")) << reason;
    EXPECT_FALSE(fs::exists(target() + "/db/big.ldb"));
}

TEST_F(CopyFolder, LargeFilesAreCopiedWhole) {
    std::string big = random_bytes(9 << 20, 3);
    write_file(source() + "/db/big.ldb", big);
    ASSERT_TRUE(copy());
    EXPECT_TRUE(read_file(target() + "/db/big.ldb") == big);
}

} // namespace

// Copies a 1 MiB file onto a file system of 256 KiB, so the write must run out of space. Where
// such a disk cannot be mounted, the test is skipped with the reason given.
TEST_F(CopyFolder, AFullDiskAnswersIt) {
    SmallDisk disk(dir / "small", 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.refusal();
    write_file(source() + "/pack/big.bin", random_bytes(1 << 20, 4));
    auto copied = copy_folder_command(source(), dir / "small/out", std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(copied.is_error());
    EXPECT_TRUE(copied.error().message().ends_with("No space left on device")) << copied.error().message();
    // A file cut off half-way is not left as if it had been copied.
    EXPECT_FALSE(exists(dir / "small/out/pack/big.bin"));
}

TEST_F(CopyFolder, BuildAndTargetFoldersTravelInsidePacksOnly) {
    struct Case {
        const char* path;
        bool copied;
    };
    // The packs here are folders with a manifest.json at their top. Below them "build" and
    // "target" are kept at any depth, "node_modules" is not. "build/RP/manifest.json" is left out
    // although it looks like a pack, because the skipped folder around it is met first.
    const Case cases[] = {
        {"RP/manifest.json", true},
        {"RP/textures/build/a.png", true},
        {"RP/textures/target/b.png", true},
        {"RP/textures/blocks/build/c.png", true},
        {"RP/build/d.png", true},
        {"RP/textures/node_modules/e.png", false}, // never read by the game, inside a pack or not
        {"repo/behavior_packs/BP/manifest.json", true},
        {"repo/behavior_packs/BP/functions/target/f.mcfunction", true},
        // The same names outside every pack are a repository's build output.
        {"build/RP/manifest.json", false},
        {"target/out.txt", false},
        {"repo/build/g.txt", false},
        {"repo/node_modules/h.js", false},
    };
    for (const auto& c : cases)
        write_file(source() + "/" + c.path, c.path);
    ASSERT_TRUE(copy()) << reason;
    auto copied = tree(target());
    for (const auto& c : cases)
        EXPECT_EQ(copied.contains(c.path), c.copied) << c.path;
}
