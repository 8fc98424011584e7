/*
 * Tests the commands that list an archive or a folder, read chosen texts from either, and pack one
 * part of an archive into a new zip. A test builds its input in a temporary folder, runs a command
 * and compares the result with what a plain read of the same input gives. Where packing must fail,
 * the tests also look at the disk: the source and whatever was at the target have to be unchanged,
 * with no stray file beside them.
 */
#include "ZipFixtures.h"

#include "archive/ZipFormat.h"
#include "commands/ArchiveReading.h"
#include "commands/CommandScope.h"
#include "commands/FreeSpace.h"
#include "plugins/fs/PathScope.h"
#include "plugins/fs/PickedPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>

using namespace tessivar;
using namespace tessivar::testing;
using archive::ZipMethod;

namespace {

// Gives each test a fresh temporary folder and one path for the source archive. The path names no
// file until the test writes one, with write_world or with entries of its own.
class ArchiveReading : public ::testing::Test {
protected:
    std::string archive() const { return dir / "in.mcworld"; }

    // A world shaped like a creator's: a manifest with comments, a long language file
    // (bzip2, as some tools write it), a pack inside in LZMA, a big texture and folders.
    void write_world() {
        // The lines add up to 93780 bytes, so the text is far longer than the other texts in this
        // archive.
        std::string lang;
        for (int line = 0; line < 3000; ++line)
            lang += "item.thing_" + std::to_string(line) + ".name=Thing " + std::to_string(line) + "\n";
        // The listing test relies on this order and on the count of seven; an entry added in the
        // middle shifts its indices.
        write_zip(archive(),
                  {{"world/", "", ZipMethod::Stored, true},
                   {"world/manifest.json", "{ // the world\n \"header\": {\"name\": \"Battle Blox\"} }"},
                   {"world/texts/en_US.lang", lang, ZipMethod::Bzip2},
                   {"world/levelname.txt", "Battle Blox", ZipMethod::Stored},
                   {"world/behavior_packs/bp/manifest.json", "{\"modules\": [{\"type\": \"script\"}]}",
                    ZipMethod::Lzma},
                   {"world/db/000003.log", random_bytes(300000, 7)},
                   {"world/textures/big.png", random_bytes(200000, 3), ZipMethod::Zstd}});
    }

    TempDir dir;
};

TEST_F(ArchiveReading, ListsTheCentralDirectoryInOrderWithSizes) {
    write_world();
    auto listing = commands::list_archive(archive());
    ASSERT_FALSE(listing.is_error()) << listing.error().message();
    const auto& names = listing.value().names;
    ASSERT_EQ(names.size(), 7u);
    EXPECT_EQ(names[0], "world/");
    EXPECT_EQ(names[4], "world/behavior_packs/bp/manifest.json");
    // The sizes run parallel to the names, so index 5 is world/db/000003.log. The size is the
    // unpacked one.
    EXPECT_EQ(listing.value().sizes[5], 300000u);
}

TEST_F(ArchiveReading, ReadsTheNamedTextsWhateverTheirMethod) {
    write_world();
    // Five names are asked for and three come back. A name without a text is no error, so callers
    // have to look at which keys they received.
    auto texts = commands::read_archive_texts(
        archive(), {"world/texts/en_US.lang", "world/behavior_packs/bp/manifest.json", "world/levelname.txt",
                    "world/missing.json", "world/"});
    ASSERT_FALSE(texts.is_error()) << texts.error().message();
    const auto& read = texts.value();
    EXPECT_EQ(read.size(), 3u); // the missing name and the folder are left out
    EXPECT_EQ(read["world/texts/en_US.lang"], read_entry(archive(), "world/texts/en_US.lang"));
    EXPECT_EQ(read["world/behavior_packs/bp/manifest.json"], "{\"modules\": [{\"type\": \"script\"}]}");
    EXPECT_EQ(read["world/levelname.txt"], "Battle Blox");
}

TEST_F(ArchiveReading, ALaterEntryOfTheSameNameWins) {
    // ZIP allows two entries of one name. The later one counts, as it would if the archive were
    // unpacked in order and the second file replaced the first.
    write_zip(archive(), {{"manifest.json", "first"}, {"manifest.json", "second"}});
    auto texts = commands::read_archive_texts(archive(), {"manifest.json"});
    ASSERT_FALSE(texts.is_error());
    EXPECT_EQ(texts.value()["manifest.json"], "second");
}

TEST(LinesContaining, KeepsTheMatchingLinesWithTheirOwnLineEnds) {
    const std::vector<std::string> pack{"pack.name", "pack.description"};
    // A line is kept when a key occurs anywhere in it, even in a comment. Kept lines are not
    // altered: a byte order mark, a CRLF or a missing final line end stays. "potion.potency.0="
    // resembles the keys but contains neither, so it goes.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"a=1\npack.name=X\nb=2\n", "pack.name=X\n"},
        {"pack.name=X\r\nb=2\r\npack.description=Y", "pack.name=X\r\npack.description=Y"},
        {"\xEF\xBB\xBFpack.name=X\n## pack.description is below\n",
         "\xEF\xBB\xBFpack.name=X\n## pack.description is below\n"},
        {"potion.potency.0=\nb=2\n", ""},
        {"", ""},
        {"\n\npack.name=\n", "pack.name=\n"},
    };
    for (const auto& [text, kept] : cases)
        EXPECT_EQ(commands::lines_containing(text, pack), kept) << text;
}

TEST_F(ArchiveReading, ReadsOnlyTheLinesAskedFor) {
    std::string lang = "## comment\r\n";
    for (int line = 0; line < 3000; ++line)
        lang += "item.thing_" + std::to_string(line) + ".name=Thing\r\n";
    // The wanted lines come last, behind 3000 others, and the final one has no line end. A reader
    // that stops early or emits a line only at its newline would lose it.
    lang += "pack.name=Battle Blox\r\npack.description=";
    write_zip(archive(), {{"texts/en_US.lang", lang, ZipMethod::Bzip2}, {"texts/fr_FR.lang", "a=b\n"}});
    auto texts = commands::read_archive_texts(archive(), {"texts/en_US.lang", "texts/fr_FR.lang"},
                                              {"pack.name", "pack.description"});
    ASSERT_FALSE(texts.is_error()) << texts.error().message();
    EXPECT_EQ(texts.value()["texts/en_US.lang"], "pack.name=Battle Blox\r\npack.description=");
    // A text that was found but has no matching line is an empty string under its name, which
    // keeps it apart from a missing one.
    EXPECT_EQ(texts.value()["texts/fr_FR.lang"], "");
}

TEST_F(ArchiveReading, ReadsFolderTextsInsideTheScopeOnly) {
    std::filesystem::create_directories(dir / "pack/texts");
    std::filesystem::create_directories(dir / "outside");
    write_file(dir / "pack/texts/en_US.lang", "a=1\npack.name=Knights\n");
    write_file(dir / "pack/manifest.json", "{}");
    write_file(dir / "outside/secret.lang", "pack.name=Secret\n");
    // The link itself lies inside the pack and only its target is outside, so the name alone gives
    // nothing away.
    std::filesystem::create_symlink(dir / "outside/secret.lang", dir / "pack/texts/fr_FR.lang");
    const auto inside = dir / "pack";
    // The path is resolved before it is compared, so a link is judged by where it leads. The slash
    // after the folder keeps a sibling such as "pack2" from matching. weakly_canonical accepts
    // paths that do not exist, so the missing file passes this check and is dropped later. The
    // prefix matches only if the temporary folder's own path holds no links.
    const commands::PathCheck check = [&](std::string_view path) -> ErrorOr<std::filesystem::path> {
        auto resolved = std::filesystem::weakly_canonical(path);
        if (!resolved.string().starts_with(inside + "/"))
            return Error("forbidden path: " + std::string(path));
        return resolved;
    };
    auto texts = commands::read_folder_texts(
        inside, {"texts/en_US.lang", "texts/fr_FR.lang", "texts/missing.lang", "texts", "manifest.json"},
        {"pack.name"}, check);
    ASSERT_FALSE(texts.is_error()) << texts.error().message();
    // The link out of the scope, the missing file and the folder are left out.
    EXPECT_EQ(texts.value(), (Json{{"texts/en_US.lang", "pack.name=Knights\n"}, {"manifest.json", ""}}));
    // An empty list of keys means the whole text, not no lines.
    auto whole = commands::read_folder_texts(inside, {"manifest.json"}, {}, check);
    ASSERT_FALSE(whole.is_error());
    EXPECT_EQ(whole.value()["manifest.json"], "{}");
    // A name that is absolute, empty or climbs with ".." fails the whole call, unlike the link
    // above, which is only left out. The first kind is a malformed request; the second is
    // something found in the folder.
    for (const std::string name :
         {"../outside/secret.lang", "/etc/passwd", "texts/../../outside/secret.lang", ""})
        EXPECT_TRUE(commands::read_folder_texts(inside, {name}, {}, check).is_error()) << name;
}

TEST_F(ArchiveReading, WhatIsNoArchiveIsAnError) {
    write_file(archive(), "Rar!\x1a\x07\x00 not a zip");
    EXPECT_TRUE(commands::list_archive(archive()).is_error());
    EXPECT_TRUE(commands::read_archive_texts(archive(), {"a"}).is_error());
    EXPECT_TRUE(commands::pack_archive_part(archive(), "", {}, dir / "pack.zip").is_error());
    // Nothing half-written stays behind to be taken for the part.
    EXPECT_FALSE(std::filesystem::exists(dir / "pack.zip"));
    EXPECT_TRUE(commands::list_archive(dir / "absent.zip").is_error());
}

TEST_F(ArchiveReading, APartIsPackedWithoutItsPrefixAndItsExclusions) {
    write_world();
    const std::string packed = dir / "pack.zip";
    // The exclusions are relative to the part, after its prefix is removed: "db/" leaves out
    // world/db/000003.log.
    auto part = commands::pack_archive_part(archive(), "world/", {"behavior_packs/", "db/"}, packed);
    ASSERT_FALSE(part.is_error()) << part.error().message();
    auto entries = read_zip(packed);
    // The map sorts its keys, so this checks which entries there are, not their order in the
    // packed file. The entry "world/" equals the prefix, would have an empty name and does not
    // appear.
    std::vector<std::string> names;
    for (const auto& [name, data] : entries)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"levelname.txt", "manifest.json", "texts/en_US.lang",
                                               "textures/big.png"}));
    // Byte for byte what the creator made, whatever the method it came in.
    for (const auto& name : names)
        EXPECT_EQ(entries[name], read_entry(archive(), "world/" + name)) << name;
}

TEST_F(ArchiveReading, FolderEntriesTravelWithThePart) {
    write_zip(archive(), {{"bp/", "", ZipMethod::Stored, true},
                          {"bp/functions/", "", ZipMethod::Stored, true},
                          {"bp/manifest.json", "{}"}});
    const std::string packed = dir / "pack.zip";
    // A file already there is replaced whole.
    write_file(packed, std::string(100000, 'x'));
    auto part = commands::pack_archive_part(archive(), "bp/", {}, packed);
    ASSERT_FALSE(part.is_error());
    auto entries = read_zip(packed);
    // Three entries go in and two come out: "bp/" is the part itself, while the empty folder below
    // it is kept.
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries.contains("functions/"));
    EXPECT_EQ(entries["manifest.json"], "{}");
}

TEST_F(ArchiveReading, APartIsNeverWrittenThroughALink) {
    write_zip(archive(), {{"bp/manifest.json", "{}"}});
    write_file(dir / "elsewhere.txt", "keep");
    std::filesystem::create_symlink(dir / "elsewhere.txt", dir / "pack.zip");
    // The call has to fail rather than replace the link or follow it, and the file behind the link
    // must keep its text.
    EXPECT_TRUE(commands::pack_archive_part(archive(), "bp/", {}, dir / "pack.zip").is_error());
    EXPECT_EQ(read_file(dir / "elsewhere.txt"), "keep");
}

namespace {

// The names the folder holds, sorted: what a command left beside its target.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted to be comparable with a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_F(ArchiveReading, APartOntoItsOwnSourceKeepsTheSource) {
    write_zip(archive(), {{"bp/manifest.json", "{}"}, {"bp/texts/en_US.lang", text_bytes(50000, 2)}});
    const std::string original = read_file(archive());
    // A hard link is the same file under a second path, so comparing paths would not reveal it.
    // The command must compare the files themselves.
    std::filesystem::create_hard_link(archive(), dir / "same.mcworld");
    for (const std::string& target : {archive(), dir / "same.mcworld"}) {
        auto part = commands::pack_archive_part(archive(), "bp/", {}, target);
        ASSERT_TRUE(part.is_error()) << target;
        EXPECT_NE(part.error().message().find("it is the archive being read"), std::string::npos)
            << part.error().message();
        // Checked after each target, since writing to either path would destroy the one file
        // behind both.
        EXPECT_EQ(read_file(archive()), original) << target;
    }
    // Any temporary file the command had made and not removed would show up here as a third name.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"in.mcworld", "same.mcworld"}));
}

TEST_F(ArchiveReading, AFailedPartLeavesWhatWasAtTheTarget) {
    write_zip(archive(), {{"bp/manifest.json", "{}"}, {"bp/big.bin", std::string(1 << 20, 'z')}});
    // Both headers of the big entry now say 1000 bytes; its deflated stream still holds a mebibyte.
    std::string bytes = read_file(archive());
    // A local header has 30 fixed bytes before its name, so stepping back 30 from the first
    // occurrence of the name gives the header's start. The manifest's header comes earlier and is
    // skipped that way.
    auto local = bytes.find("PK\x03\x04", bytes.find("bp/big.bin") - 30);
    // The big entry was written last, so the last central header is its own.
    auto central = bytes.rfind("PK\x01\x02");
    // The unpacked size is at offset 22 in a local header and at 24 in a central one. Both are
    // changed so that the headers agree with each other and only the stream, 1048576 bytes
    // unpacked, contradicts them.
    archive::store_u32(reinterpret_cast<std::uint8_t*>(bytes.data()) + local + 22, 1000);
    archive::store_u32(reinterpret_cast<std::uint8_t*>(bytes.data()) + central + 24, 1000);
    write_file(archive(), bytes);
    write_file(dir / "pack.zip", "the part of an earlier import");

    auto part = commands::pack_archive_part(archive(), "bp/", {}, dir / "pack.zip");
    ASSERT_TRUE(part.is_error());
    EXPECT_NE(part.error().message().find("entry is larger than its header says"), std::string::npos)
        << part.error().message();
    // The old part may be replaced only once the new one is complete, because the false size comes
    // to light only while the entry is being unpacked.
    EXPECT_EQ(read_file(dir / "pack.zip"), "the part of an earlier import");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"in.mcworld", "pack.zip"}));
}

TEST_F(ArchiveReading, APartThatWouldNotFitIsRefusedBeforeWriting) {
    // Honestly declared: 64 MiB of zeros deflate to some 64 KiB.
    write_zip(archive(), {{"bp/manifest.json", "{}"}, {"bp/zeros.bin", std::string(64 << 20, '\0')}});
    // The archive is under 1 MiB, so it would fit the 16 MiB disk below many times over. The
    // refusal therefore has to come from the declared unpacked size.
    ASSERT_LT(std::filesystem::file_size(archive()), 1u << 20);
    {
        commands::FreeSpaceStandIn small_disk(16 << 20);
        auto part = commands::pack_archive_part(archive(), "bp/", {}, dir / "pack.zip");
        ASSERT_TRUE(part.is_error());
        EXPECT_TRUE(part.error().message().starts_with("not enough free space to write "))
            << part.error().message();
        // Only the source is there, so the refusal came without leaving a target or a partial
        // file.
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"in.mcworld"}));
    }
    // With room for it the same part is packed.
    commands::FreeSpaceStandIn large_disk(std::uint64_t(1) << 30);
    ASSERT_FALSE(commands::pack_archive_part(archive(), "bp/", {}, dir / "pack.zip").is_error());
    EXPECT_EQ(read_zip(dir / "pack.zip")["zeros.bin"].size(), 64u << 20);
}

TEST(ListFolder, ListsTheTreeInOneCallWithoutFollowingLinks) {
    TempDir dir;
    // The link's target lives in a separate temporary folder, so that its file can enter the
    // listing only by way of the link.
    TempDir outside;
    write_file(outside / "secret.txt", "key");
    write_file(dir / "bp/manifest.json", "{}");
    write_file(dir / "bp/scripts/main.js", "");
    write_file(dir / "rp/textures/blocks/stone.png", "");
    std::filesystem::create_directory_symlink(outside.path(), dir / "bp/extra");
    ::mkfifo((dir / "pipe").c_str(), 0600);
    auto listing = commands::list_folder(dir.path());
    ASSERT_FALSE(listing.is_error()) << listing.error().message();
    const auto& order = listing.value().names;
    // Names and kinds are parallel, one character for each name. The loop below indexes both, so
    // the sizes must match before it runs.
    ASSERT_EQ(listing.value().kinds.size(), order.size());
    std::map<std::string, char> kind_of;
    for (std::size_t index = 0; index < order.size(); ++index)
        kind_of[order[index]] = listing.value().kinds[index];
    // Folders, the link and the pipe count as entries too: five under and including bp, four for
    // rp, and the pipe.
    EXPECT_EQ(kind_of.size(), 10u);
    EXPECT_EQ(kind_of["rp/textures/blocks/stone.png"], 'f');
    EXPECT_EQ(kind_of["rp/textures"], 'd');
    EXPECT_EQ(kind_of["bp/extra"], 'l');
    EXPECT_EQ(kind_of["pipe"], 'o');
    EXPECT_FALSE(kind_of.contains("bp/extra/secret.txt"));
    // Each folder's entries come right after the folder.
    auto at = [&](const std::string& name) {
        // A name that is not listed gives the size of the list, which is past every real position.
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    // textures holds nothing but blocks, so the next position is certain. bp has several children
    // in no promised order, so its manifest is only required to come later.
    EXPECT_EQ(at("rp/textures/blocks"), at("rp/textures") + 1);
    EXPECT_LT(at("bp"), at("bp/manifest.json"));
    EXPECT_TRUE(commands::list_folder(dir / "absent").is_error());
}

} // namespace
