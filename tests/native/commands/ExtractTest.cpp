/*
 * Extracts zip archives built for each test in a temporary folder and compares what lands on disk,
 * what is printed on standard error and which reason is answered. The usual path is to write an
 * archive, sometimes patch its raw bytes, extract it into a target folder beside it, and then look
 * at the resulting tree. Two wrappers turn the extraction's ErrorOr answer into a bool and keep
 * its message in last_reason. That string is shared by the whole file, so it has to be read before
 * the next extraction overwrites it.
 */
#include "ZipFixtures.h"

#include "commands/Extract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>

using namespace tessivar;
using namespace tessivar::testing;
using archive::ZipMethod;

namespace fs = std::filesystem;

namespace {

// The reason the last extraction below answered, "" after a success.
std::string last_reason;

// Sets last_reason on success too, so a reason left by an earlier extraction cannot satisfy a
// later check.
bool answered(const ErrorOr<void>& done) {
    last_reason = done.is_error() ? done.error().message() : "";
    return !done.is_error();
}

// The commands:: qualifier in the body matters: an unqualified call would find this wrapper
// instead of the function under test.
bool decompress_zip_file(const std::string& file, const std::string& target, bool delete_file,
                         const std::optional<std::string>& prefix,
                         const std::vector<std::string>& excluded = {}) {
    return answered(commands::decompress_zip_file(file, target, delete_file, prefix, excluded));
}

// The name in bp is mapped under behavior_packs and the one in rp under resource_packs;
// std::nullopt leaves that mapping out.
bool decompress_addon_zip_file(const std::string& file, const std::string& target, bool delete_file,
                               const std::optional<std::string>& prefix, const std::optional<std::string>& bp,
                               const std::optional<std::string>& rp,
                               const std::vector<std::string>& excluded = {}) {
    return answered(commands::decompress_addon_zip_file(file, target, delete_file, prefix, bp, rp, excluded));
}

// GoogleTest builds a new fixture object for each test, so no test sees another's files. The
// archive lies beside the target and not in it, so tree(target()) lists only what was there before
// or was extracted.
class Extract : public ::testing::Test {
protected:
    void SetUp() override { use_test_home(); }

    std::string archive() const { return dir / "in.zip"; }
    std::string target() const { return dir / "target"; }

    // Every file and folder under `root`, relative, folders with a trailing "/".
    static std::set<std::string> tree(const std::string& root) {
        std::set<std::string> found;
        // Iterating a missing folder would throw. The price is that a missing root and an empty
        // one give the same answer, so a test that cares has to check for the folder separately.
        if (!fs::exists(root))
            return found;
        // The iterator does not descend into linked folders by default, so files behind a link are
        // not listed as part of the tree.
        for (const auto& item : fs::recursive_directory_iterator(root)) {
            auto relative = fs::relative(item.path(), root).string();
            // is_directory() follows links, hence the second test: a link to a folder gets no
            // trailing slash.
            found.insert(item.is_directory() && !item.is_symlink() ? relative + "/" : relative);
        }
        return found;
    }

    // Runs `body` and returns what it printed on standard error.
    template <typename Body> static std::string stderr_of(Body body) {
        ::testing::internal::CaptureStderr();
        // GoogleTest allows one capture of standard error at a time, so the body must not start
        // another or leave by an exception, which would skip the call that ends this one.
        body();
        return ::testing::internal::GetCapturedStderr();
    }

    TempDir dir;
};

// Puts one entry per compression method into a single archive, so one extraction has to switch
// decoders from entry to entry.
TEST_F(Extract, EveryMethodIsStreamedToDisk) {
    std::vector<FixtureEntry> entries;
    // Only the first element spells out std::pair. The list's element type is deduced from it, and
    // the bare braces after it are converted to that type.
    for (auto [name, method] : {std::pair{"stored", ZipMethod::Stored},
                                {"deflate", ZipMethod::Deflate},
                                {"bzip2", ZipMethod::Bzip2},
                                {"lzma", ZipMethod::Lzma},
                                {"xz", ZipMethod::Xz},
                                {"zstd", ZipMethod::Zstd}})
        entries.push_back({std::string("pack/") + name + ".bin", text_bytes(3 << 19, 1), method});
    // With a data descriptor the sizes and checksum follow the entry's data, and the large-file
    // option is set on top, so the extraction has to cope with both at once.
    archive::ZipEntryOptions options;
    options.large_file = true;
    options.data_descriptor = true;
    write_zip(archive(), entries, options);
    ASSERT_TRUE(decompress_zip_file(archive(), target(), false, std::nullopt));
    // Each entry holds 3 << 19 = 1,572,864 bytes. Comparing inside EXPECT_TRUE keeps a mismatch
    // from printing both buffers, as EXPECT_EQ would; the entry's name is printed instead.
    for (const auto& entry : entries)
        EXPECT_TRUE(read_file(target() + "/" + entry.name) == entry.data) << entry.name;
    EXPECT_TRUE(exists(archive()));
}

// Having nothing to extract counts as success, so the requested deletion still takes place.
TEST_F(Extract, EmptyArchiveIsTrueAndDeletedOnRequest) {
    write_zip(archive(), {});
    EXPECT_TRUE(decompress_zip_file(archive(), target(), true, std::nullopt));
    EXPECT_FALSE(exists(archive()));
}

// Each entry's content states its expected fate. Left out are names under __MACOSX/, names with
// "/._" in them and names with ".DS_Store" anywhere, even in the middle as in x.DS_Store.txt.
// "._root.txt" stays because no slash comes before its "._".
TEST_F(Extract, JunkEntriesAreLeftOut) {
    write_zip(archive(), {{"__MACOSX/._pack", "junk"},
                          {"__MACOSX/pack/a.txt", "junk"},
                          {"pack/._a.txt", "junk"},
                          {"pack/.DS_Store", "junk"},
                          {".DS_Store", "junk"},
                          {"pack/x.DS_Store.txt", "junk"},
                          {"._root.txt", "kept"},
                          {"pack/a.txt", "kept"}});
    ASSERT_TRUE(decompress_zip_file(archive(), target(), true, std::nullopt));
    EXPECT_EQ(tree(target()), (std::set<std::string>{"._root.txt", "pack/", "pack/a.txt"}));
    // Leaving junk out is not a failure, so the archive is deleted as after any complete
    // extraction.
    EXPECT_FALSE(exists(archive()));
}

TEST_F(Extract, PrefixIsRemovedOnlyFromTheFront) {
    write_zip(archive(), {{"Content", "", ZipMethod::Stored, true},
                          {"Content/skin_pack/skins.json", "skins"},
                          {"Other/Content/x.txt", "x"},
                          {"content/lower.txt", "case-sensitive"}});
    ASSERT_TRUE(decompress_zip_file(archive(), target(), false, std::string("Content/")));
    EXPECT_EQ(tree(target()),
              (std::set<std::string>{"skin_pack/", "skin_pack/skins.json", "Other/", "Other/Content/",
                                     "Other/Content/x.txt", "content/", "content/lower.txt"}));
    EXPECT_EQ(read_file(target() + "/skin_pack/skins.json"), "skins");
}

// Removing the prefix from this entry leaves an empty relative name, which stands for the target
// folder itself.
TEST_F(Extract, TheFolderEntryEqualToThePrefixOnlyEnsuresTheTarget) {
    write_zip(archive(), {{"Content", "", ZipMethod::Stored, true}});
    ASSERT_TRUE(decompress_zip_file(archive(), target(), false, std::string("Content/")));
    // Checked on its own because tree() would also be empty if the target had not been created.
    EXPECT_TRUE(fs::is_directory(target()));
    EXPECT_TRUE(tree(target()).empty());
}

TEST_F(Extract, ExistingFilesAreReplacedAndLinksInTheWayAreNotFollowed) {
    // The old content is far longer than the new, so overwriting without truncating would leave a
    // tail of x characters and fail the comparison with "new".
    write_file(target() + "/a.txt", std::string(10000, 'x'));
    write_file(dir / "outside.txt", "untouched");
    // If the extraction opened link.txt for writing, the bytes would go into outside.txt. The link
    // itself has to be replaced by a plain file.
    fs::create_symlink(dir / "outside.txt", target() + "/link.txt");
    write_zip(archive(), {{"a.txt", "new"}, {"link.txt", "not through the link"}});
    ASSERT_TRUE(decompress_zip_file(archive(), target(), false, std::nullopt));
    EXPECT_EQ(read_file(target() + "/a.txt"), "new");
    EXPECT_EQ(read_file(dir / "outside.txt"), "untouched");
    EXPECT_FALSE(fs::is_symlink(target() + "/link.txt"));
    EXPECT_EQ(read_file(target() + "/link.txt"), "not through the link");
}

// Plain pack names are replaced once, at their first occurrence in the name left after the prefix
// is removed. For addon/XMyBPX/MyBP/a.txt that leaves XMyBPX/MyBP/a.txt; the first MyBP is at
// index 1 and becomes behavior_packs/MyBP, giving Xbehavior_packs/MyBPX/MyBP/a.txt.
TEST_F(Extract, AddOnPackFoldersAreMapped) {
    struct Case {
        const char* entry;
        const char* written;
    };
    const Case cases[] = {
        {"MyBP/manifest.json", "behavior_packs/MyBP/manifest.json"},
        {"MyRP/textures/a.png", "resource_packs/MyRP/textures/a.png"},
        // Both names: only the behaviour pack's mapping.
        {"MyRP/MyBP.txt", "MyRP/behavior_packs/MyBP.txt"},
        // The first occurrence, even inside a longer component; later ones stay.
        {"XMyBPX/MyBP/a.txt", "Xbehavior_packs/MyBPX/MyBP/a.txt"},
        {"plain.txt", "plain.txt"},
    };
    // Each file's content is its own entry name, so reading a mapped path also proves which entry
    // landed there.
    std::vector<FixtureEntry> entries;
    for (const auto& c : cases)
        entries.push_back({std::string("addon/") + c.entry, c.entry});
    write_zip(archive(), entries);
    ASSERT_TRUE(decompress_addon_zip_file(archive(), target(), false, std::string("addon/"),
                                          std::string("MyBP"), std::string("MyRP")));
    for (const auto& c : cases)
        EXPECT_EQ(read_file(target() + "/" + c.written), c.entry) << c.entry;
}

// A pack name that contains a slash follows a stricter rule than a plain one. It has to match
// whole folders from the start of the entry name, and the folders above the pack are dropped:
// packs/Behaviour/manifest.json becomes behavior_packs/Behaviour/manifest.json, with no packs/
// left.
TEST_F(Extract, NestedPackFoldersMoveUpToTheirKindFolders) {
    struct Case {
        const char* entry;
        const char* written;
    };
    const Case cases[] = {
        {"packs/Behaviour/manifest.json", "behavior_packs/Behaviour/manifest.json"},
        {"packs/Behaviour/scripts/main.js", "behavior_packs/Behaviour/scripts/main.js"},
        {"packs/Resource/textures/a.png", "resource_packs/Resource/textures/a.png"},
        // Only from the start of the name, and only the whole folder.
        {"other/packs/Behaviour/a.txt", "other/packs/Behaviour/a.txt"},
        {"packs/Behaviours/a.txt", "packs/Behaviours/a.txt"},
        {"package.json", "package.json"},
    };
    std::vector<FixtureEntry> entries;
    for (const auto& c : cases)
        entries.push_back({c.entry, c.entry});
    write_zip(archive(), entries);
    ASSERT_TRUE(decompress_addon_zip_file(archive(), target(), false, std::nullopt,
                                          std::string("packs/Behaviour"), std::string("packs/Resource")));
    for (const auto& c : cases)
        EXPECT_EQ(read_file(target() + "/" + c.written), c.entry) << c.entry;
}

// Exclusions are compared with the name as it stands in the archive. Skins/MyBP.png contains the
// behaviour pack's name and would otherwise be mapped, yet the Skins exclusion still catches it.
// Only whole folders match, so skin_packs/SP does not take skin_packs/SPX with it.
TEST_F(Extract, ExcludedFoldersAreLeftOutBeforeAnyRenaming) {
    write_zip(archive(), {{"MyBP/manifest.json", "bp"},
                          {"skin_packs/SP/", ""},
                          {"skin_packs/SP/skins.json", "sp"},
                          {"skin_packs/SPX/a.txt", "a longer name"},
                          {"Skins/MyBP.png", "the behaviour pack's name inside"}});
    ASSERT_TRUE(decompress_addon_zip_file(archive(), target(), false, std::nullopt, std::string("MyBP"),
                                          std::nullopt, {"skin_packs/SP", "Skins"}));
    EXPECT_EQ(tree(target()), (std::set<std::string>{"behavior_packs/", "behavior_packs/MyBP/",
                                                     "behavior_packs/MyBP/manifest.json", "skin_packs/",
                                                     "skin_packs/SPX/", "skin_packs/SPX/a.txt"}));
    // Clears the first result, so that the checks below see only the second extraction. There the
    // prefix would cut the names down to SP/..., but the exclusion still applies to the full name,
    // and its trailing slash makes no difference.
    fs::remove_all(target());
    ASSERT_TRUE(
        decompress_zip_file(archive(), target(), false, std::string("skin_packs/"), {"skin_packs/SP/"}));
    EXPECT_TRUE(exists(target() + "/SPX/a.txt"));
    EXPECT_FALSE(exists(target() + "/SP"));
}

TEST_F(Extract, EmptyPackFolderNamesMapNothing) {
    write_zip(archive(), {{"a.txt", "a"}});
    ASSERT_TRUE(decompress_addon_zip_file(archive(), target(), false, std::nullopt, std::string(""),
                                          std::string("")));
    EXPECT_EQ(tree(target()), std::set<std::string>{"a.txt"});
}

// Names that would leave the target are skipped without failing the extraction. Backslashes count
// as separators, and a leading slash of either kind rules the entry out.
TEST_F(Extract, NothingIsWrittenOutsideTheTarget) {
    write_zip(archive(), {{"../evil.txt", "x"},
                          {"/abs.txt", "x"},
                          {"a/../../up.txt", "x"},
                          {"..\\win.txt", "x"},
                          {"\\rooted.txt", "x"},
                          {"Content/../../prefixed.txt", "x"},
                          {"Content/MyBP/../../../mapped.txt", "x"},
                          {"safe/ok.txt", "ok"}});
    // The check has to hold after renaming too. Content/MyBP/../../../mapped.txt loses its prefix
    // and becomes behavior_packs/MyBP/../../../mapped.txt: two folders down and three up, which is
    // one level above the target.
    ASSERT_TRUE(decompress_addon_zip_file(archive(), target(), false, std::string("Content/"),
                                          std::string("MyBP"), std::nullopt));
    // Lists the whole temporary folder and not just the target, so a file written one level up,
    // where ../evil.txt points, would show.
    EXPECT_EQ(tree(dir.path()),
              (std::set<std::string>{"in.zip", "target/", "target/safe/", "target/safe/ok.txt"}));
}

TEST_F(Extract, SymbolicLinkEntriesBecomePlainFiles) {
    write_zip(archive(), {{"link", "/etc/passwd"}});
    std::string bytes = read_file(archive());
    // The archive has a single entry, so the last central directory header is its header.
    auto central = bytes.rfind("PK\x01\x02");
    // Offset 38 of a central header holds the external attributes, with the Unix mode in the upper
    // 16 bits. S_IFLNK | 0777 is 0xA1FF; the unsigned suffix matters because 0xA1FF0000 does not
    // fit a signed 32-bit int.
    archive::store_u32(reinterpret_cast<std::uint8_t*>(bytes.data()) + central + 38, (S_IFLNK | 0777u) << 16);
    write_file(archive(), bytes);
    ASSERT_TRUE(decompress_zip_file(archive(), target(), false, std::nullopt));
    EXPECT_FALSE(fs::is_symlink(target() + "/link"));
    // An entry marked as a link carries the link's destination as its data, and here that text
    // simply becomes the file's content.
    EXPECT_EQ(read_file(target() + "/link"), "/etc/passwd");
}

// One bad entry fails the whole result but does not stop the run: the entries before and after it
// are still written. The archive survives although its deletion was requested.
TEST_F(Extract, ADamagedEntryFailsTheImportAndKeepsTheArchive) {
    std::string data = text_bytes(100000, 2);
    write_zip(archive(),
              {{"first.txt", "first"}, {"damaged.bin", data, ZipMethod::Stored}, {"last.txt", "last"}});
    std::string bytes = read_file(archive());
    // Flips one bit halfway through the data. The entry is stored uncompressed, so no decoder can
    // trip over the change and only the checksum reveals it.
    bytes[entry_data_offset(archive(), "damaged.bin") + 50000] ^= 1;
    write_file(archive(), bytes);
    // Starts as true, so the check below can pass only if the extraction ran and answered false.
    bool result = true;
    std::string printed =
        stderr_of([&] { result = decompress_zip_file(archive(), target(), true, std::nullopt); });
    EXPECT_FALSE(result);
    EXPECT_EQ(printed, "Error copying file " + target() + "/damaged.bin: CRC-32 mismatch\n");
    EXPECT_EQ(read_file(target() + "/first.txt"), "first");
    EXPECT_EQ(read_file(target() + "/last.txt"), "last");
    EXPECT_TRUE(exists(target() + "/damaged.bin")); // keeps what was written
    EXPECT_TRUE(exists(archive()));
}

TEST_F(Extract, AnEncryptedEntryFailsTheImport) {
    write_zip(archive(), {{"secret.txt", "hidden"}, {"open.txt", "visible"}, {"__MACOSX/._secret", "junk"}});
    // Only the flag bit is set and the data stays readable, so the refusal must come from the flag
    // and not from garbled content.
    add_entry_flags(archive(), "secret.txt", archive::flag_encrypted);
    add_entry_flags(archive(), "__MACOSX/._secret", archive::flag_encrypted);
    bool result = true;
    std::string printed =
        stderr_of([&] { result = decompress_zip_file(archive(), target(), false, std::nullopt); });
    EXPECT_FALSE(result);
    // An exact match, so the junk entry, which is flagged as well, must produce no message: it is
    // left out before its flag can matter.
    EXPECT_EQ(printed, "Error reading entry secret.txt: encrypted entry\n");
    // No empty secret.txt is left behind, because the entry is refused before its file is created.
    EXPECT_EQ(tree(target()), std::set<std::string>{"open.txt"});
}

// A plain file named blocker stands where two entries need a folder. For the file entry two
// messages are expected, because creating the file is still tried after its parent folder could
// not be made.
TEST_F(Extract, FoldersThatCannotBeCreatedAreReported) {
    write_file(target() + "/blocker", "a file where a folder should be");
    write_zip(archive(),
              {{"blocker/inside.txt", "x"}, {"blocker/sub", "", ZipMethod::Stored, true}, {"ok.txt", "ok"}});
    bool result = true;
    std::string printed =
        stderr_of([&] { result = decompress_zip_file(archive(), target(), false, std::nullopt); });
    EXPECT_FALSE(result);
    EXPECT_NE(printed.find("Error creating parent directory " + target() + "/blocker: "), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Error creating file " + target() + "/blocker/inside.txt: Not a directory\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Error creating directory " + target() + "/blocker/sub/: "), std::string::npos)
        << printed;
    EXPECT_EQ(read_file(target() + "/ok.txt"), "ok");
}

// The deletion flag is set, yet a failed read keeps the archive. The target must not exist either,
// so the archive has to be read before any folder is created.
TEST_F(Extract, AnUnreadableArchiveFailsAndIsKept) {
    write_file(archive(), "this is not an archive");
    EXPECT_FALSE(decompress_zip_file(archive(), target(), true, std::nullopt));
    EXPECT_TRUE(exists(archive()));
    EXPECT_FALSE(exists(target()));
    EXPECT_FALSE(decompress_zip_file(dir / "missing.zip", target(), true, std::nullopt));
}

// Without the UTF-8 mark the bytes decide. A lone 0x82 is not valid UTF-8, so that name is read as
// code page 437, where 0x82 is é; the bytes of naïve.txt are valid UTF-8 and are kept.
TEST_F(Extract, LegacyNamesBecomeUtf8FileNames) {
    archive::ZipEntryOptions legacy;
    legacy.mark_utf8 = false;
    write_zip(archive(), {{"caf\x82.txt", "cp437"}, {"naïve.txt", "utf-8"}}, legacy);
    ASSERT_TRUE(decompress_zip_file(archive(), target(), false, std::nullopt));
    EXPECT_EQ(tree(target()), (std::set<std::string>{"café.txt", "naïve.txt"}));
}

} // namespace

// A link in the place of a file is replaced, but a link in the place of a folder on the way is
// refused and fails the result. The entries try a file directly behind the link, a folder entry
// that names the link itself, and a nested folder that would have to be created behind it.
TEST_F(Extract, NothingIsWrittenThroughALinkInsideTheTarget) {
    fs::create_directories(dir / "outside");
    fs::create_directories(target());
    fs::create_directory_symlink(dir / "outside", target() + "/evil");
    fs::create_directory_symlink(dir / "outside", target() + "/deeper");
    write_zip(archive(), {{"evil/authorized_keys", "key"},
                          {"evil/", "", ZipMethod::Stored, true},
                          {"deeper/a/b.txt", "b"},
                          {"safe.txt", "ok"}});
    bool result = true;
    std::string printed =
        stderr_of([&] { result = decompress_zip_file(archive(), target(), false, std::nullopt); });
    EXPECT_FALSE(result);
    EXPECT_TRUE(fs::is_empty(dir / "outside")) << printed;
    EXPECT_EQ(read_file(target() + "/safe.txt"), "ok");
    EXPECT_NE(printed.find("a symbolic link in the target folder is not written through"), std::string::npos)
        << printed;
}

// Both archives are refused as a whole. Unlike the failures of single entries, this prints
// nothing, answers through the reason alone and does not even create the target folder.
TEST_F(Extract, BombsAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason; // the start of the answer's reason
    };
    const Case cases[] = {
        // 200 entries sharing one mebibyte of deflated data: 200 MiB from a few kilobytes.
        {"overlapping entries", overlapping_archive(200, 1 << 20), "Error reading archive "},
        // Entries that declare more than any disk holds.
        {"declared past the free space",
         zip64_archive({{"a.bin", "a"}, {"b.bin", "b"}}, std::uint64_t(1) << 60),
         "Not enough free space to unpack "},
    };
    for (const auto& c : cases) {
        write_file(archive(), c.bytes);
        bool result = true;
        std::string printed =
            stderr_of([&] { result = decompress_zip_file(archive(), target(), true, std::nullopt); });
        EXPECT_FALSE(result) << c.name;
        EXPECT_TRUE(last_reason.starts_with(c.reason)) << c.name << ": " << last_reason;
        EXPECT_EQ(printed, "") << c.name;
        EXPECT_FALSE(exists(target())) << c.name;
        EXPECT_TRUE(exists(archive())) << c.name << ": a refused archive is kept";
    }
    // last_reason still holds the answer to the last case in the table, so the free-space case has
    // to stay last.
    EXPECT_TRUE(last_reason.ends_with("No space left on device")) << last_reason;
}

TEST_F(Extract, FailuresAnswerTheirReason) {
    write_file(archive(), "this is not an archive");
    EXPECT_FALSE(decompress_zip_file(archive(), target(), true, std::nullopt));
    EXPECT_TRUE(last_reason.starts_with("Error reading archive " + archive() + ": ")) << last_reason;
    EXPECT_FALSE(decompress_addon_zip_file(dir / "missing.zip", target(), true, std::nullopt,
                                           std::string("B"), std::string("R")));
    // The slash binds tighter than the plus, so each dir / "missing.zip" is a finished path before
    // the strings are joined. The path is expected twice, once from the message's own prefix and
    // once from the cause.
    EXPECT_EQ(last_reason, "Error reading archive " + dir / "missing.zip" + ": " + dir / "missing.zip" +
                               ": No such file or directory");

    // A damaged entry among others: the first failure, and how many more there were.
    std::string data = text_bytes(100000, 2);
    write_zip(archive(), {{"one.bin", data, ZipMethod::Stored}, {"two.bin", data, ZipMethod::Stored}});
    std::string bytes = read_file(archive());
    for (const char* name : {"one.bin", "two.bin"})
        bytes[entry_data_offset(archive(), name) + 50000] ^= 1;
    write_file(archive(), bytes);
    // Captured only to keep the expected messages out of the test output; the returned text is not
    // used.
    stderr_of([&] { EXPECT_FALSE(decompress_zip_file(archive(), target(), true, std::nullopt)); });
    // Two entries fail, so the first is named and the remaining 2 - 1 = 1 is only counted.
    EXPECT_EQ(last_reason, "Error copying file " + target() +
                               "/one.bin: CRC-32 mismatch (and 1 more entries not written)");
}

TEST_F(Extract, AFullDiskAnswersIt) {
    // The archive lies outside this small disk, so only the extracted files compete for its 256
    // KiB. Where it cannot be mounted, the test is skipped and gives the cause.
    SmallDisk disk(dir / "small", 256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.refusal();
    // Declared sizes that fit, and files that do not once the disk fills with the first.
    write_zip(archive(), {{"a.bin", random_bytes(200 * 1024, 1)}, {"b.bin", random_bytes(200 * 1024, 2)}});
    // Takes 40 KiB of the 256 KiB, while the two entries hold 400 KiB together, so they cannot
    // both be written.
    write_file(dir / "small/taken.bin", random_bytes(40 * 1024, 3));
    bool result = true;
    stderr_of([&] {
        result = decompress_addon_zip_file(archive(), dir / "small/out", true, std::nullopt, std::nullopt,
                                           std::nullopt);
    });
    EXPECT_FALSE(result);
    // Only the end is compared, so the check does not depend on which step ran out of space.
    EXPECT_TRUE(last_reason.ends_with("No space left on device")) << last_reason;
    EXPECT_TRUE(exists(archive()));
}

// The declared size is a hard limit on what is written: the entry inflates to 1,048,576 bytes, but
// its headers are patched to promise 1000.
TEST_F(Extract, AnEntryInflatingPastItsDeclaredSizeIsCutThere) {
    write_zip(archive(), {{"small.txt", std::string(1 << 20, 'z')}});
    std::string bytes = read_file(archive());
    // Both headers now say 1000 bytes; the deflated stream still holds a mebibyte.
    auto local = bytes.find("PK\x03\x04");
    auto central = bytes.rfind("PK\x01\x02");
    // The uncompressed size sits at offset 22 of a local header and at offset 24 of a central one.
    // Both are patched so that the two headers agree with each other.
    archive::store_u32(reinterpret_cast<std::uint8_t*>(bytes.data()) + local + 22, 1000);
    archive::store_u32(reinterpret_cast<std::uint8_t*>(bytes.data()) + central + 24, 1000);
    write_file(archive(), bytes);
    bool result = true;
    std::string printed =
        stderr_of([&] { result = decompress_zip_file(archive(), target(), false, std::nullopt); });
    EXPECT_FALSE(result);
    EXPECT_NE(printed.find("entry is larger than its header says"), std::string::npos) << printed;
    // The cut file stays on disk after the failure, with no more than the declared 1000 bytes.
    EXPECT_LE(fs::file_size(target() + "/small.txt"), 1000u);
}
