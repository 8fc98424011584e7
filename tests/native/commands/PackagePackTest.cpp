/*
 * Packs a staging folder into a zip through package_pack and reads the result back, with the
 * program's own reader and with outside tools where they are installed. The tests cover what goes
 * in and under which names, the order and the options of the entries, links, and files of sizes
 * around the point where compression is split up. Others make the packing fail and check that the
 * earlier package stays whole with no temporary beside it. The last test goes below the command
 * and hands files straight to the PackageWriter pipeline, where a file is checked again when it is
 * opened.
 */
#include "ZipFixtures.h"

#include "archive/ZipReader.h"
#include "archive/ZipWriter.h"
#include "commands/PackageWriter.h"
#include "commands/ZipUtils.h"
#include "core/FileDescriptor.h"

#include <gtest/gtest.h>

#include <map>

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace tessivar;
using namespace tessivar::testing;
using commands::package_pack;

namespace fs = std::filesystem;

namespace {

// Each test has a folder of its own with the staging tree and the package side by side. The
// staging folder is not created here: it comes into being with the first file a test writes, and a
// test that packs before that sees it missing.
class PackagePack : public ::testing::Test {
protected:
    void SetUp() override { use_test_home(); }

    std::string staging() const { return dir / "out"; }
    std::string package() const { return dir / "package.zip"; }

    // Without arguments the caller's own skip lists are absent and the built-in rules alone apply.
    // The reason is cleared on success, so it belongs to the latest call.
    bool pack(std::optional<std::vector<std::string>> folders = std::nullopt,
              std::optional<std::vector<std::string>> files = std::nullopt) {
        auto packed = package_pack(staging(), package(), folders, files);
        reason = packed.is_error() ? packed.error().message() : "";
        return !packed.is_error();
    }

    // Names in the archive's order. A package that does not open is recorded as a failure here and
    // gives an empty list, so a test that expects no entries cannot pass by it.
    std::vector<std::string> entry_names() const {
        auto reader = archive::ZipReader::open_file(package());
        EXPECT_FALSE(reader.is_error());
        std::vector<std::string> names;
        if (reader.is_error())
            return names;
        for (std::size_t i = 0; i < reader.value()->entry_count(); ++i)
            names.push_back(reader.value()->entry(i).name);
        return names;
    }

    // For tests where the order does not matter. A set also hides a name that is there twice;
    // compare entry_names() where that counts.
    std::set<std::string> entry_set() const {
        auto names = entry_names();
        return {names.begin(), names.end()};
    }

    // Hidden temporaries the command may have left beside the package.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        for (const auto& item : fs::directory_iterator(dir.path())) {
            auto name = item.path().filename().string();
            if (name.starts_with(".tessivar-"))
                found.push_back(name);
        }
        return found;
    }

    TempDir dir;
    std::string reason; // what the last pack() answered when it failed
};

TEST_F(PackagePack, ZipsTheTreeWithFoldersBeforeTheirContent) {
    write_file(staging() + "/Content/skin_pack/manifest.json", "{}");
    write_file(staging() + "/Content/skin_pack/skins.json", text_bytes(5000, 1));
    write_file(staging() + "/Store Art/key.jpg", random_bytes(4000, 2));
    // An empty folder has no file to bring its name into the archive, so it needs an entry of its
    // own.
    fs::create_directories(staging() + "/Marketing Art");
    ASSERT_TRUE(pack());

    auto names = entry_names();
    EXPECT_EQ(entry_set(),
              (std::set<std::string>{"Content/", "Content/skin_pack/", "Content/skin_pack/manifest.json",
                                     "Content/skin_pack/skins.json", "Store Art/", "Store Art/key.jpg",
                                     "Marketing Art/"}));
    // A missing name gives the index past the end, which would pass as the right-hand side of the
    // comparisons below. The comparison of the whole set above rules that out.
    auto position = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) - names.begin();
    };
    EXPECT_LT(position("Content/"), position("Content/skin_pack/"));
    EXPECT_LT(position("Content/skin_pack/"), position("Content/skin_pack/skins.json"));
    EXPECT_LT(position("Store Art/"), position("Store Art/key.jpg"));
    EXPECT_EQ(read_zip(package())["Content/skin_pack/skins.json"], text_bytes(5000, 1));
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(PackagePack, FollowsTheFileSystemsListingOrder) {
    for (const char* name : {"b.txt", "a.txt", "c", "d.txt"})
        write_file(staging() + "/" + name, name);
    // The expected order is read from the file system itself, as it is not sorted and may differ
    // between machines. The folder must not change between this reading and the packing. It holds
    // files alone, so names and entries match one to one.
    std::vector<std::string> listed;
    DIR* folder = ::opendir(staging().c_str());
    while (dirent* item = ::readdir(folder)) {
        std::string name = item->d_name;
        if (name != "." && name != "..")
            listed.push_back(name);
    }
    ::closedir(folder);
    ASSERT_TRUE(pack());
    EXPECT_EQ(entry_names(), listed);
}

TEST_F(PackagePack, EntryOptionsAreTheSameForEveryEntry) {
    write_file(staging() + "/a/b/c.txt", text_bytes(1000, 3));
    write_file(staging() + "/d.bin", random_bytes(100, 4));
    write_file(staging() + "/empty.txt", "");
    std::time_t before = std::time(nullptr);
    ASSERT_TRUE(pack());
    std::time_t after = std::time(nullptr);

    auto reader = archive::ZipReader::open_file(package());
    ASSERT_FALSE(reader.is_error());
    const auto& zip = *reader.value();
    // The two folders a/ and a/b/, and the three files.
    ASSERT_EQ(zip.entry_count(), 5u);
    std::set<std::uint32_t> stamps;
    for (std::size_t i = 0; i < zip.entry_count(); ++i) {
        const auto& entry = zip.entry(i);
        // With the date in the upper half and the time in the lower, a later moment is a larger
        // number, which the bounds below rely on.
        stamps.insert((std::uint32_t{entry.modified.date} << 16) | entry.modified.time);
        if (entry.is_directory()) {
            EXPECT_EQ(entry.method, 0) << entry.name;
            EXPECT_EQ(entry.unix_mode(), S_IFDIR | 0755) << entry.name;
        } else {
            // Deflate is used for random bytes and for the empty file too: the method does not
            // depend on what a file holds.
            EXPECT_EQ(entry.method, 8) << entry.name;
            EXPECT_EQ(entry.unix_mode(), S_IFREG | 0644) << entry.name;
        }
    }
    EXPECT_EQ(stamps.size(), 1u);
    auto expected = [](std::time_t t) {
        auto dos = archive::DosTime::from_unix_utc(t);
        return (std::uint32_t{dos.date} << 16) | dos.time;
    };
    // DOS times count in steps of two seconds. The bounds go through the same rounding as the
    // stamp, so a pack done within one step still compares as equal.
    EXPECT_GE(*stamps.begin(), expected(before));
    EXPECT_LE(*stamps.begin(), expected(after));

    // Every local header carries the Zip64 field with both sizes.
    std::string bytes = read_file(package());
    // The sizes are read from the raw bytes because the reader's entries do not show the local
    // header's extra field. The header's fixed part is 30 bytes, followed by the name, whose
    // length is at offset 26, and then the extra field. That field is 20 bytes long: 2 for the
    // tag, 2 for its length and 8 for each size. The all-ones value in the 32-bit size sends a
    // reader there.
    for (std::size_t i = 0; i < zip.entry_count(); ++i) {
        const auto& entry = zip.entry(i);
        auto header = reinterpret_cast<const std::uint8_t*>(bytes.data()) + entry.local_header_offset;
        EXPECT_EQ(archive::load_u32(header + 18), archive::max_u32) << entry.name;
        EXPECT_EQ(archive::load_u16(header + 28), 20) << entry.name;
        const std::uint8_t* extra = header + 30 + archive::load_u16(header + 26);
        EXPECT_EQ(archive::load_u16(extra), archive::zip64_extra_tag) << entry.name;
        EXPECT_EQ(archive::load_u64(extra + 4), entry.uncompressed_size) << entry.name;
        EXPECT_EQ(archive::load_u64(extra + 12), entry.compressed_size) << entry.name;
    }
}

// Built-in rules and the caller's lists in one tree. Names are matched whole, with their case and
// at any depth: README.md is left out while readme.md stays.
TEST_F(PackagePack, SkipRules) {
    struct Case {
        const char* path;
        bool zipped;
    };
    // The pairs to keep apart are a file and a folder of the same name. Content/build is a file
    // and is zipped, while build/x.txt lies in a skipped folder; README.md is skipped as either.
    const Case cases[] = {
        {"README.md", false},
        {"Content/README.md", false},
        {"Content/deep/README.md/inner.txt", false}, // a folder of that name, with its content
        {"readme.md", true},
        {".mcattributes", false},
        {"Content/world/level.dat_old", false},
        {"Content/world/level.dat", true},
        {"Content/world_behavior_pack_history.json", false},
        {"Content/world_resource_pack_history.json", false},
        {"build/x.txt", false},
        {"Content/deep/target/x.txt", false},
        {"Content/node_modules/x.js", false},
        {"Content/build", true}, // a file named like a skipped folder
        {"Content/db/000003.log", false},
        {"Content/other/db/CURRENT", false},
        {"Content/dbfile/db", true},
        {"Content/secret.txt", false},
        {"Content/private/inner.txt", false},
        {".DS_Store", true}, // no junk filter here
        {"__MACOSX/._x", true},
    };
    for (const auto& c : cases)
        write_file(staging() + "/" + c.path, c.path);
    // The first list names folders, so the file Content/dbfile/db stays. The second also takes a
    // folder: private is given there and its content is left out.
    ASSERT_TRUE(pack(std::vector<std::string>{"db"}, std::vector<std::string>{"secret.txt", "private"}));
    auto names = entry_set();
    for (const auto& c : cases)
        EXPECT_EQ(names.contains(c.path), c.zipped) << c.path;
    // A skipped folder must not leave an empty entry behind, which would unpack as an empty
    // folder.
    EXPECT_FALSE(names.contains("Content/db/"));
    EXPECT_FALSE(names.contains("build/"));
    // A longer name that begins with db is another folder.
    EXPECT_TRUE(names.contains("Content/dbfile/"));
}

TEST_F(PackagePack, TheProgramsTemporaryFilesAreLeftOut) {
    struct Case {
        const char* path;
        bool zipped;
    };
    // The left-out names with the program's prefix have sixteen hex digits, a dash, a number and
    // .tmp as their end. One that departs from this, such as .tessivar-notes.tmp or the same form
    // followed by .png, has to be zipped, or the creator would lose a file without being told.
    const Case cases[] = {
        // A chunked or replacing write that a crash cut short, beside the real pack.
        {"Content/skin_pack/.tessivar-00f1e2d3c4b5a697-12.tmp", false},
        {".tessivar-0123456789abcdef-0.tmp", false},
        // The page's temporary names of earlier builds.
        {"Content/skin_pack/texts/languages.json.lz9x8y7w6vabc.tmp", false},
        {"Content/skin_pack/skins.json", true},
        // Names that only look alike are the creator's.
        {"Content/skin_pack/.tessivar-notes.tmp", true},
        {"Content/skin_pack/backup.tmp", true},
        {"Content/skin_pack/skins.json.BACKUP2024.tmp", true},
        {"Content/skin_pack/.tessivar-0123456789abcdef-0.tmp.png", true},
    };
    for (const auto& c : cases)
        write_file(staging() + "/" + c.path, c.path);
    // No lists are passed, so these names are left out whatever the caller asks for.
    ASSERT_TRUE(pack());
    auto names = entry_set();
    for (const auto& c : cases)
        EXPECT_EQ(names.contains(c.path), c.zipped) << c.path;
}

TEST_F(PackagePack, LeavesOutTheWorldDatabasesLockAndLostFiles) {
    // The same names appear inside and outside the db folder: LOCK and lost are left out within it
    // and zipped next to it. The database's other files must travel, since db is skipped as a
    // whole only when the caller lists it.
    const std::pair<const char*, bool> cases[] = {
        {"Content/world_template/db/LOCK", false},   {"Content/world_template/db/lost/000012.ldb", false},
        {"Content/world_template/db/CURRENT", true}, {"Content/world_template/db/000005.ldb", true},
        {"Content/world_template/LOCK", true}, // outside the database: the creator's file
        {"Content/world_template/lost/a.txt", true},
    };
    for (const auto& [path, zipped] : cases)
        write_file(staging() + "/" + path, path);
    ASSERT_TRUE(pack());
    auto names = entry_set();
    for (const auto& [path, zipped] : cases)
        EXPECT_EQ(names.contains(path), zipped) << path;
    // The folder lost goes with its content and leaves no entry.
    EXPECT_FALSE(names.contains("Content/world_template/db/lost/"));
}

TEST_F(PackagePack, EmptyFoldersGiveOneEntryAndAnEmptyTreeAnEmptyArchive) {
    fs::create_directories(staging());
    // An empty staging folder is a success with no entries, unlike a missing one, which is an
    // error.
    ASSERT_TRUE(pack());
    EXPECT_TRUE(entry_names().empty());
    fs::create_directories(staging() + "/Content/empty");
    ASSERT_TRUE(pack());
    // Content/ holds nothing but a folder and still gets its own entry ahead of it. This second
    // pack also replaces the empty archive of the first.
    EXPECT_EQ(entry_names(), (std::vector<std::string>{"Content/", "Content/empty/"}));
}

TEST_F(PackagePack, ALargerEarlierPackageIsReplacedWhole) {
    // Three MiB against a new package of less than 1000 bytes: had the old file been overwritten
    // in place without being cut, its tail would still be there.
    write_file(package(), random_bytes(3 << 20, 5));
    write_file(staging() + "/small.txt", "small");
    ASSERT_TRUE(pack());
    std::string bytes = read_file(package());
    EXPECT_LT(bytes.size(), 1000u);
    // The archive ends with its end record: no bytes of the old file follow.
    ASSERT_GE(bytes.size(), 22u);
    // The end record is 22 bytes long when the archive has no comment, so its signature at that
    // distance from the end shows that nothing comes after it.
    EXPECT_EQ(archive::load_u32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + bytes.size() - 22),
              archive::end_of_central_directory_signature);
    EXPECT_EQ(read_zip(package())["small.txt"], "small");
}

// A backslash is an ordinary character in a Linux file name but is read as a folder separator in
// the zip, so one file name can turn into a path.
TEST_F(PackagePack, BackslashesBecomeFolders) {
    write_file(staging() + "/Content\\skins.json", "backslashed");
    write_file(staging() + "/..\\escape.txt", "climbs out");
    write_file(staging() + "/\\rooted.txt", "absolute");
    write_file(staging() + "/trailing\\", "a file that would read as a folder");
    ASSERT_TRUE(pack());
    // The first name becomes a path inside the archive, without a Content/ entry because the tree
    // has no such folder. The names that would climb out, start at the root or end as a folder are
    // left out, and the pack still succeeds.
    EXPECT_EQ(entry_names(), std::vector<std::string>{"Content/skins.json"});
}

TEST_F(PackagePack, ManyFilesAndLargeFilesRoundTrip) {
    // Large files are deflated in pieces on several threads, small ones whole; every stream must
    // stay valid and every file come back byte for byte.
    std::map<std::string, std::string> expected;
    // The sizes are taken just past a whole number of MiB and right on one, so that both a short
    // last piece and a full one can occur.
    expected["big/text.json"] = text_bytes(5 * 1024 * 1024 + 777, 6);
    expected["big/noise.bin"] = random_bytes(3 * 1024 * 1024 + 5, 7);
    expected["big/exact.bin"] = text_bytes(2 * 1024 * 1024, 8);
    // From the empty file at i = 0 up to 19,303 bytes at i = 199.
    for (int i = 0; i < 200; ++i)
        expected["many/file" + std::to_string(i) + ".txt"] = text_bytes(static_cast<std::size_t>(i * 97), i);
    // A pack's shape: small textures (incompressible) beside small JSON, and the sizes where a
    // file stops being deflated whole and starts being cut into pieces.
    for (int i = 0; i < 300; ++i) {
        // From 200 up to 12,459 bytes, each size once as noise and once as text, so that streams
        // that shrink and streams that do not are mixed on the threads.
        auto size = static_cast<std::size_t>(200 + i * 41);
        expected["textures/tex" + std::to_string(i) + ".png"] = random_bytes(size, 100 + i);
        expected["entities/def" + std::to_string(i) + ".json"] = text_bytes(size, 400 + i);
    }
    // Taken from the writer, so the edge cases move along when the piece size is changed.
    constexpr std::size_t piece = commands::PackageWriter::piece_size;
    // One byte below, exactly at and one byte above a piece, where a mistake of one in the cutting
    // would lose or repeat a byte.
    for (std::size_t size : {piece - 1, piece, piece + 1}) {
        expected["edge/text" + std::to_string(size)] =
            text_bytes(size, static_cast<std::uint32_t>(size % 97));
        expected["edge/noise" + std::to_string(size)] =
            random_bytes(size, static_cast<std::uint32_t>(size % 89));
    }
    for (const auto& [name, data] : expected)
        write_file(staging() + "/" + name, data);
    ASSERT_TRUE(pack());
    auto contents = read_zip(package());
    // The strings are compared inside EXPECT_TRUE so that a mismatch prints the file's name and
    // not megabytes of content.
    for (const auto& [name, data] : expected)
        EXPECT_TRUE(contents[name] == data) << name;
    // A second opinion from a reader that shares no code with the writer; -t unpacks in memory and
    // checks the checksums.
    if (have_tool("unzip")) {
        auto run = run_tool({"unzip", "-tq", package()});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
    }
}

TEST_F(PackagePack, LinksAreFollowedOnlyInsideTheStagingFolderAndALoopFails) {
    // Lies beside the staging folder, so a link to it leads outside.
    write_file(dir / "home/.ssh/id_rsa", "PRIVATE KEY");
    write_file(staging() + "/a.txt", "a");
    write_file(staging() + "/sub/b.txt", "b");
    // The first three links must not be followed: a folder and a file outside, and a target that
    // does not exist. The two after them stay inside the staging folder and are followed.
    fs::create_directory_symlink(dir / "home/.ssh", staging() + "/extra");
    fs::create_symlink(dir / "home/.ssh/id_rsa", staging() + "/notes.txt");
    fs::create_symlink(dir / "nowhere", staging() + "/dangling.txt");
    fs::create_symlink(staging() + "/a.txt", staging() + "/alias.txt");
    fs::create_directory_symlink(staging() + "/sub", staging() + "/linked");
    ::testing::internal::CaptureStderr();
    // A link that is left out does not fail the pack; it is reported on stderr, which is captured
    // for this call.
    ASSERT_TRUE(pack());
    std::string printed = ::testing::internal::GetCapturedStderr();
    auto contents = read_zip(package());
    // A followed link becomes an ordinary entry under the link's own name, so the content of sub
    // is stored twice. The comparison is of the whole map, which also shows that nothing from
    // outside came in.
    EXPECT_EQ(contents, (std::map<std::string, std::string>{{"a.txt", "a"},
                                                            {"alias.txt", "a"},
                                                            {"sub/", ""},
                                                            {"sub/b.txt", "b"},
                                                            {"linked/", ""},
                                                            {"linked/b.txt", "b"}}));
    for (const char* name : {"extra", "notes.txt", "dangling.txt"})
        EXPECT_NE(printed.find("symbolic link left out: " + staging() + "/" + name), std::string::npos)
            << printed;

    // This link stays inside the staging folder and so would be followed, but it leads back to a
    // folder above itself. The walk has to stop with an error instead of going round without end.
    fs::create_directory_symlink(staging(), staging() + "/sub/loop");
    std::string before = read_file(package());
    EXPECT_FALSE(pack());
    // The failed pack leaves the package of the successful one before it byte for byte.
    EXPECT_EQ(read_file(package()), before);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(PackagePack, FailuresKeepTheEarlierPackage) {
    write_file(package(), "the earlier package");
    // A missing staging folder, and an entry that cannot be opened.
    EXPECT_FALSE(pack());
    write_file(staging() + "/ok.txt", "ok");
    // A named pipe without a writer would block a plain open for reading. The pack has to answer
    // with an error and not hang, even though ok.txt beside it could be zipped.
    ASSERT_EQ(::mkfifo((staging() + "/pipe").c_str(), 0600), 0);
    EXPECT_FALSE(pack());
    EXPECT_EQ(read_file(package()), "the earlier package");
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(PackagePack, APackageInsideItsStagingFolderIsNotZippedIntoItself) {
    write_file(staging() + "/a.txt", "a");
    // An earlier package is already at the target when the walk comes by, so it must be known as
    // the target and left out; otherwise each pack would carry the one before it.
    write_file(staging() + "/package.zip", "earlier");
    ASSERT_FALSE(package_pack(staging(), staging() + "/package.zip", std::nullopt, std::nullopt).is_error());
    auto reader = archive::ZipReader::open_file(staging() + "/package.zip");
    ASSERT_FALSE(reader.is_error());
    ASSERT_EQ(reader.value()->entry_count(), 1u);
    EXPECT_EQ(reader.value()->entry(0).name, "a.txt");
}

TEST_F(PackagePack, FailuresAnswerTheirReason) {
    write_file(staging() + "/a.txt", "a");
    // A folder where the package should go: the pack must refuse it, and must not remove or
    // replace it.
    fs::create_directories(dir / "a-folder.zip");
    struct Case {
        std::string target;
        std::string staging;
        std::string reason;
    };
    // One row for each stage that can fail: creating the new file, looking at the one to be
    // replaced, and reading the staging tree. The texts are compared whole, with the path and the
    // system's reason. In these expressions / binds tighter than +, so each path is joined before
    // it is added to the text.
    const Case cases[] = {
        {dir / "missing/folder/package.zip", staging(),
         "Error creating zip file: cannot create " + dir / "missing/folder/package.zip" +
             ": No such file or directory"},
        {dir / "a-folder.zip", staging(),
         "Error opening existing zip file " + dir / "a-folder.zip" + ": Is a directory"},
        {package(), dir / "no-staging",
         "Error writing zip file " + package() + ": " + dir / "no-staging" + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        auto packed = package_pack(c.staging, c.target, std::nullopt, std::nullopt);
        ASSERT_TRUE(packed.is_error()) << c.target;
        EXPECT_EQ(packed.error().message(), c.reason);
    }
    EXPECT_TRUE(fs::is_directory(dir / "a-folder.zip"));
    // The last row failed after its target had been accepted, and still no package may appear.
    EXPECT_FALSE(exists(package()));
}

TEST_F(PackagePack, AFullDiskAnswersItAndKeepsTheEarlierPackage) {
    // The disk has 256 KiB and the file is 1 MiB of random bytes, which deflate cannot shrink, so
    // the space runs out while the archive is being written.
    SmallDisk disk(dir / "downloads", 256 * 1024);
    // Mounting may be refused by the machine; the test is then skipped with the reason and not
    // failed.
    if (!disk.mounted())
        GTEST_SKIP() << disk.refusal();
    const std::string target = dir / "downloads/package.zip";
    write_file(target, "the earlier package");
    write_file(staging() + "/big.bin", random_bytes(1 << 20, 7));
    auto packed = package_pack(staging(), target, std::nullopt, std::nullopt);
    ASSERT_TRUE(packed.is_error());
    EXPECT_TRUE(packed.error().message().starts_with("Error writing zip file " + target + ": "))
        << packed.error().message();
    // The start and the end are checked apart because what stands between them is not fixed here;
    // the system's reason must come through to the user.
    EXPECT_TRUE(packed.error().message().ends_with("No space left on device")) << packed.error().message();
    EXPECT_EQ(read_file(target), "the earlier package");
    // Exactly one item, the earlier package: a partly written file left here would also keep the
    // small disk full.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "downloads"), fs::directory_iterator()), 1);
}

TEST_F(PackagePack, KeepsTheModeOfTheFileItReplaces) {
    write_file(staging() + "/a.txt", "a");
    write_file(package(), "old");
    ::chmod(package().c_str(), 0640);
    ASSERT_TRUE(pack());
    struct stat st {};
    ::stat(package().c_str(), &st);
    // The wider mask takes in the set-id and sticky bits too, so the mode must be 0640 with none
    // of them added.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(PackagePack, OtherReadersAcceptThePackage) {
    write_file(staging() + "/Content/world_template/level.dat", random_bytes(10000, 9));
    write_file(staging() + "/Content/world_template/texts/en_US.lang", text_bytes(3000, 10));
    // A large file among small ones and an empty folder, so the outside readers see the different
    // kinds of entries in one archive.
    write_file(staging() + "/Content/world_template/db/big.ldb", text_bytes(3 * 1024 * 1024, 11));
    fs::create_directories(staging() + "/Marketing Art");
    ASSERT_TRUE(pack());
    if (have_tool("unzip")) {
        auto run = run_tool({"unzip", "-t", package()});
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        // A warning need not change the exit status, so the output is searched for one as well.
        EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;
    }
    if (have_tool("zipinfo")) {
        auto run = run_tool({"zipinfo", package()});
        EXPECT_EQ(run.status, 0) << run.err;
        // Nothing on stderr is asked for besides the status, because a reader may complain there
        // and still go on; the same holds for bsdtar below.
        EXPECT_EQ(run.err, "");
    }
    if (have_tool("bsdtar")) {
        auto run = run_tool({"bsdtar", "-tf", package()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    if (have_tool("python3")) {
        // With -W error a Python warning becomes an exception and so a failing status. testzip()
        // gives None when no entry has a bad checksum.
        auto run = run_tool({"python3", "-W", "error", "-c",
                             "import sys, zipfile\nassert zipfile.ZipFile(sys.argv[1]).testzip() is None",
                             package()});
        EXPECT_EQ(run.status, 0) << run.err;
    }
}

TEST_F(PackagePack, BuildAndTargetFoldersTravelInsidePacksOnly) {
    // The rule that skips build and target does not hold inside a pack, here the folder RP under
    // resource_packs, where textures may well lie in folders of these names. node_modules is
    // skipped there too.
    const std::string packs = staging() + "/Content/world_template/resource_packs";
    for (const char* path : {"RP/manifest.json", "RP/textures/build/a.png", "RP/textures/target/b.png",
                             "RP/textures/blocks/build/c.png", "RP/node_modules/x.js"})
        write_file(packs + "/" + path, path);
    write_file(staging() + "/build/out.txt", "outside");
    write_file(staging() + "/Content/target/out.txt", "outside");
    ASSERT_TRUE(pack()) << reason;
    std::set<std::string> files;
    // Folder entries end in a slash and are passed over, so the comparison is about files alone.
    for (const auto& [name, content] : read_zip(package()))
        if (!name.ends_with('/'))
            files.insert(name);
    const std::string rp = "Content/world_template/resource_packs/RP/";
    EXPECT_EQ(files,
              (std::set<std::string>{rp + "manifest.json", rp + "textures/build/a.png",
                                     rp + "textures/target/b.png", rp + "textures/blocks/build/c.png"}));
}

} // namespace

TEST_F(PackagePack, ASmallFileSwappedAfterTheWalkIsNotZipped) {
    // The walk names small files and a worker opens them later: by then the name
    // may hold another file, or a named pipe that must not stall the worker.
    write_file(staging() + "/listed.txt", "listed");
    write_file(staging() + "/other.txt", "other");
    ASSERT_EQ(::mkfifo((staging() + "/pipe").c_str(), 0600), 0);
    // Device and inode of listed.txt are what the walk would have noted; the cases below hand them
    // in together with other paths or another size.
    struct stat listed {};
    ASSERT_EQ(::stat((staging() + "/listed.txt").c_str(), &listed), 0);

    struct Case {
        std::string path;
        std::uint64_t size;
        std::string error;
    };
    // listed.txt has 6 bytes. The first case finds another file under the name, the second the
    // same file with a size other than the 5 bytes it was told, the third a pipe and the fourth
    // nothing at all; the last error need only name the path.
    for (const auto& [path, size, error] : {
             Case{staging() + "/other.txt", 6, "changed while it was read"},
             Case{staging() + "/listed.txt", 5, "changed while it was read"},
             Case{staging() + "/pipe", 6, "not a regular file"},
             Case{staging() + "/missing.txt", 6, "missing.txt"},
         }) {
        // A fresh output and pipeline for each case, so the error of one cannot carry over to the
        // next.
        FileDescriptor out(::open(package().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        ASSERT_TRUE(out.is_open());
        auto writer = archive::ZipWriter::create(out.fd());
        ASSERT_FALSE(writer.is_error());
        // Declared after the writer and the descriptor, so it is destroyed before them and does
        // not outlive what it writes to.
        commands::PackageWriter pipeline(*writer.value(), archive::ZipEntryOptions{});
        auto added = pipeline.add_small_file("entry.txt", path, listed.st_dev, listed.st_ino, size);
        // The file is opened by a worker, so the error may come from the adding or not until
        // finish() has waited for the work. Either will do, but finish() has to be called when the
        // adding succeeded.
        auto finished = added.is_error() ? added : pipeline.finish();
        ASSERT_TRUE(finished.is_error()) << path;
        EXPECT_NE(finished.error().message().find(error), std::string::npos) << finished.error().message();
    }
}
