// The reader on archives from other writers and on damaged, encrypted and
// unusual archives.

#include "ZipFixtures.h"

#include "archive/ZipNames.h"
#include "archive/ZipReader.h"

#include <gtest/gtest.h>

using namespace tessivar;
using namespace tessivar::testing;
using archive::ZipMethod;

namespace {

// Reads an entry to its end; the error text, or "" when it checked out.
std::string read_error(const archive::ZipReader& zip, std::size_t index) {
    auto opened = zip.open_entry(index);
    if (opened.is_error())
        return opened.error().message();
    std::vector<std::uint8_t> buffer(4096);
    // Damage may show only at a later block or at the end of the data, so the entry is read until
    // a read returns 0 bytes. Stopping earlier could report a bad entry as good.
    for (;;) {
        auto got = opened.value().read(buffer);
        if (got.is_error())
            return got.error().message();
        if (got.value() == 0)
            return "";
    }
}

TEST(ZipReader, DecodesNamesFromUtf8OrCodePage437) {
    TempDir dir;
    archive::ZipEntryOptions legacy;
    // Without the UTF-8 flag the reader has only the bytes to go by. "\x82/" is not valid UTF-8,
    // so the first name is taken as code page 437, where 0x82 is é. The second name is valid UTF-8
    // and is kept.
    legacy.mark_utf8 = false;
    write_zip(dir / "names.zip",
              {{"caf\x82/r\x82sum\x82.txt", "cp437"}, {"naïve.txt", "utf-8 without the flag"}}, legacy);
    auto contents = read_zip(dir / "names.zip");
    EXPECT_EQ(contents["café/résumé.txt"], "cp437");
    EXPECT_EQ(contents["naïve.txt"], "utf-8 without the flag");
}

TEST(ZipReader, UnicodePathFieldNamesALegacyEntry) {
    if (!have_tool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TempDir dir;
    // Shift-JIS header names with Info-ZIP Unicode path fields (0x7075); the second
    // field is stale (its CRC is of another name), so the header name is used.
    auto run = run_tool({"python3", "-c", R"(
import sys, zipfile, zlib, struct
raw = b'\x83e\x83X\x83g.txt'
utf8 = 'テスト.txt'.encode()
def field(crc):
    return struct.pack('<HHBI', 0x7075, 5 + len(utf8), 1, crc) + utf8
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for placeholder, crc in (('aaaaaa.txt', zlib.crc32(raw)), ('bbbbbb.txt', 12345)):
        info = zipfile.ZipInfo(placeholder)
        info.extra = field(crc)
        z.writestr(info, placeholder.encode())
data = open(sys.argv[1], 'rb').read()
data = data.replace(b'aaaaaa.txt', raw).replace(b'bbbbbb.txt', raw[:-4] + b'.TXT')
open(sys.argv[1], 'wb').write(data)
)",
                         dir / "unicode.zip"});
    // The script swaps the placeholder names for raw bytes of the same length, 10 each, so that
    // every offset in the archive stays right. The swap also hits the stored contents, which equal
    // the names, so their checksums no longer match and only the names can be tested here.
    ASSERT_EQ(run.status, 0) << run.err;
    auto reader = archive::ZipReader::open_file(dir / "unicode.zip");
    ASSERT_FALSE(reader.is_error());
    EXPECT_EQ(reader.value()->entry(0).name, "テスト.txt");
    // The literal is split after \x83 because the e that follows is a hex digit and would be read
    // as part of the escape.
    EXPECT_EQ(reader.value()->entry(1).name, archive::cp437_to_utf8("\x83"
                                                                    "e\x83X\x83g.TXT"));
}

TEST(ZipReader, ReadsPythonArchivesOfEveryMethodItWrites) {
    if (!have_tool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TempDir dir;
    // Unseekable offers neither tell nor seek, so zipfile cannot go back to fill in sizes and
    // writes data descriptors after the entries instead. The script prints the data to standard
    // output, which spares the test a second copy of the generator.
    auto run = run_tool({"python3", "-c", R"(
import sys, zipfile
data = (b'{"skins": [1, 2, 3]}\n' * 4000) + bytes(range(256)) * 40
methods = [('stored', zipfile.ZIP_STORED), ('deflated', zipfile.ZIP_DEFLATED),
           ('bzip2', zipfile.ZIP_BZIP2), ('lzma', zipfile.ZIP_LZMA)]
with zipfile.ZipFile(sys.argv[1] + '/methods.zip', 'w') as z:
    for name, method in methods:
        z.writestr(zipfile.ZipInfo(name + '.bin'), data, compress_type=method)
    with z.open('zip64.bin', 'w', force_zip64=True) as f:
        f.write(data)
class Unseekable:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
with open(sys.argv[1] + '/descriptors.zip', 'wb') as out:
    with zipfile.ZipFile(Unseekable(out), 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('streamed.bin', data)
        with z.open('streamed64.bin', 'w', force_zip64=True) as f:
            f.write(data)
sys.stdout.buffer.write(data)
)",
                         dir.path()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string& data = run.out;
    auto methods = read_zip(dir / "methods.zip");
    // An entry missing from the map would come back as an empty string, which differs from the
    // data, so a lost entry fails here as well.
    for (const char* name : {"stored.bin", "deflated.bin", "bzip2.bin", "lzma.bin", "zip64.bin"})
        EXPECT_EQ(methods[name], data) << name;
    auto streamed = read_zip(dir / "descriptors.zip");
    EXPECT_EQ(streamed["streamed.bin"], data);
    EXPECT_EQ(streamed["streamed64.bin"], data);
    auto reader = archive::ZipReader::open_file(dir / "descriptors.zip");
    // Confirms that the archive really took the streamed form. Without this the two checks above
    // could pass on ordinary headers and prove nothing about descriptors.
    EXPECT_TRUE(reader.value()->entry(0).flags & archive::flag_data_descriptor);
}

TEST(ZipReader, ReadsInfoZipArchivesStreamedThroughAPipe) {
    if (!have_tool("zip") || !have_tool("sh"))
        GTEST_SKIP() << "zip is not installed";
    TempDir dir;
    write_file(dir / "in/a.txt", text_bytes(100000, 7));
    write_file(dir / "in/b.bin", random_bytes(5000, 8));
    // Written to a pipe, zip cannot seek back: data descriptors. With -fz it also
    // saturates the directory offset without writing a Zip64 end record.
    for (const char* options : {"-q -r", "-q -r -fz"}) {
        // The second "sh" becomes $0 and the folder becomes $1, so the path needs no quoting of
        // its own inside the script. The pipe binds tighter than &&, so cat runs after the cd and
        // ../piped.zip lands in the temporary folder, outside the tree being packed.
        auto run =
            run_tool({"sh", "-c", std::string("cd \"$1\"/in && zip ") + options + " - . | cat > ../piped.zip",
                      "sh", dir.path()});
        ASSERT_EQ(run.status, 0) << run.err;
        auto contents = read_zip(dir / "piped.zip");
        EXPECT_EQ(contents["a.txt"], text_bytes(100000, 7)) << options;
        EXPECT_EQ(contents["b.bin"], random_bytes(5000, 8)) << options;
    }
}

TEST(ZipReader, RejectsWhatIsNotAnArchive) {
    TempDir dir;
    write_file(dir / "empty", "");
    write_file(dir / "text", "just some text, no archive here");
    // The end record's signature is there, but the 18 further bytes of its fixed part are not. A
    // reader that trusts the signature alone would run past the end of the file.
    std::string half = random_bytes(1000, 3) + "PK\x05\x06";
    write_file(dir / "truncated", half);
    // "missing" is never written, so it covers a file that cannot be opened.
    for (const char* name : {"empty", "text", "truncated", "missing"})
        EXPECT_TRUE(archive::ZipReader::open_file(dir / name).is_error()) << name;
}

TEST(ZipReader, EmptyArchiveHasNoEntries) {
    TempDir dir;
    write_zip(dir / "empty.zip", {});
    auto reader = archive::ZipReader::open_file(dir / "empty.zip");
    ASSERT_FALSE(reader.is_error()) << reader.error().message();
    EXPECT_EQ(reader.value()->entry_count(), 0u);
}

TEST(ZipReader, FindsTheDirectoryBehindPrependedBytesAndAComment) {
    TempDir dir;
    write_zip(dir / "plain.zip", {{"a.txt", "alpha"}, {"b/c.txt", "gamma", ZipMethod::Bzip2}});
    std::string bytes = read_file(dir / "plain.zip");
    // A comment of 5 bytes after the end record, and a stub before the archive.
    bytes[bytes.size() - 2] = 5;
    bytes += "hello";
    // The offsets inside the archive are left as they were and are now 4096 too small. The reader
    // has to work out that shift from where it finds the directory.
    write_file(dir / "sfx.zip", std::string(4096, '\x90') + bytes);
    auto contents = read_zip(dir / "sfx.zip");
    EXPECT_EQ(contents["a.txt"], "alpha");
    EXPECT_EQ(contents["b/c.txt"], "gamma");
}

TEST(ZipReader, DamagedEntriesFailWhileTheRestReads) {
    TempDir dir;
    std::string data = text_bytes(200000, 4);
    // The checks below address the entries by index, so their order here matters: 0 and 7 stay
    // whole, 1 is the stored one and 2 to 6 are the compressed ones.
    write_zip(dir / "damaged.zip", {{"good.txt", data},
                                    {"flipped-stored.txt", data, ZipMethod::Stored},
                                    {"garbled-deflate.txt", data},
                                    {"garbled-zstd.txt", data, ZipMethod::Zstd},
                                    {"garbled-xz.txt", data, ZipMethod::Xz},
                                    {"garbled-bzip2.txt", data, ZipMethod::Bzip2},
                                    {"garbled-lzma.txt", data, ZipMethod::Lzma},
                                    {"tail.txt", "still fine"}});
    std::string bytes = read_file(dir / "damaged.zip");
    // One flipped bit in stored data still reads without a decoder noticing, so the checksum is
    // the only thing that can catch it.
    bytes[entry_data_offset(dir / "damaged.zip", "flipped-stored.txt") + 1000] ^= 0x20;
    for (const char* name : {"garbled-deflate.txt", "garbled-zstd.txt", "garbled-xz.txt", "garbled-bzip2.txt",
                             "garbled-lzma.txt"}) {
        auto at = entry_data_offset(dir / "damaged.zip", name);
        // Every one of the 60 bytes changes: a byte b would stay the same only if 30 * b + 7 were
        // a multiple of 256, and that sum is odd. A zero byte becomes 7, for instance.
        for (std::size_t i = 200; i < 260; ++i)
            bytes[at + i] = static_cast<char>(bytes[at + i] * 31 + 7);
    }
    write_file(dir / "damaged.zip", bytes);

    // Only entry data was touched, so the directory is intact and opening has to succeed. The
    // failures belong to the single entries.
    auto reader = archive::ZipReader::open_file(dir / "damaged.zip");
    ASSERT_FALSE(reader.is_error());
    const auto& zip = *reader.value();
    EXPECT_EQ(read_error(zip, 0), "");
    EXPECT_EQ(read_error(zip, 1), "CRC-32 mismatch");
    // Each decoder words its failure differently and some damage may be left to the checksum, so
    // only the presence of an error is checked.
    for (std::size_t i = 2; i <= 6; ++i)
        EXPECT_NE(read_error(zip, i), "") << zip.entry(i).name;
    EXPECT_EQ(read_error(zip, 7), "");
}

TEST(ZipReader, HeaderSizesThatDisagreeWithTheDataFail) {
    TempDir dir;
    write_zip(dir / "sizes.zip", {{"a.txt", text_bytes(5000, 5)}});
    std::string bytes = read_file(dir / "sizes.zip");
    // The archive has one entry, so the last central header is its header. Searching from the back
    // avoids a chance match of the signature in the compressed data.
    auto central = bytes.rfind("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    auto p = reinterpret_cast<std::uint8_t*>(bytes.data()) + central;

    std::string shorter = bytes;
    // Offset 24 of a central header holds the unpacked size. It now says 4000 while the data
    // unpacks to 5000, and the reader must stop rather than hand out more than was announced.
    archive::store_u32(reinterpret_cast<std::uint8_t*>(shorter.data()) + central + 24, 4000);
    write_file(dir / "shorter.zip", shorter);
    auto reader = archive::ZipReader::open_file(dir / "shorter.zip");
    EXPECT_EQ(read_error(*reader.value(), 0), "entry is larger than its header says");

    std::string outside = bytes;
    // Offset 20 holds the packed size. Adding 100000 puts the end of the data far past the end of
    // this small file.
    archive::store_u32(reinterpret_cast<std::uint8_t*>(outside.data()) + central + 20,
                       archive::load_u32(p + 20) + 100000);
    write_file(dir / "outside.zip", outside);
    reader = archive::ZipReader::open_file(dir / "outside.zip");
    EXPECT_EQ(read_error(*reader.value(), 0), "entry data lies outside the archive");
}

TEST(ZipReader, EncryptedAndUnknownEntriesCannotBeOpened) {
    TempDir dir;
    write_zip(dir / "locked.zip", {{"secret.txt", "hidden"}, {"open.txt", "visible"}});
    // This changes the file on disk, so it has to come before the reader opens it.
    add_entry_flags(dir / "locked.zip", "secret.txt", archive::flag_encrypted);
    auto reader = archive::ZipReader::open_file(dir / "locked.zip");
    ASSERT_FALSE(reader.is_error());
    EXPECT_TRUE(reader.value()->entry(0).is_encrypted());
    EXPECT_EQ(read_error(*reader.value(), 0), "encrypted entry");
    EXPECT_EQ(read_error(*reader.value(), 1), "");

    std::string bytes = read_file(dir / "locked.zip");
    // The last central header is that of open.txt, entry 1. Its method is at offset 10, and the
    // archive still opens with an unknown one there: the error comes from the entry.
    auto central = bytes.rfind("PK\x01\x02");
    archive::store_u16(reinterpret_cast<std::uint8_t*>(bytes.data()) + central + 10, 98); // PPMd
    write_file(dir / "ppmd.zip", bytes);
    reader = archive::ZipReader::open_file(dir / "ppmd.zip");
    EXPECT_EQ(read_error(*reader.value(), 1), "unsupported compression method 98");
}

TEST(ZipReader, ZeroLengthEntriesWithoutCompressedBytesRead) {
    TempDir dir;
    write_zip(dir / "z.zip", {{"empty.txt", "", ZipMethod::Stored}});
    std::string bytes = read_file(dir / "z.zip");
    // Claim deflate for the empty entry, as some writers do.
    for (auto at : {std::size_t{0}, bytes.rfind("PK\x01\x02")}) {
        // The method sits at offset 8 in a local header and at 10 in a central one. The first
        // entry's local header starts at 0, which is what tells the two apart. Both copies are
        // changed so that they agree.
        std::size_t field = at == 0 ? 8 : 10;
        // Even an empty deflate stream takes two bytes, so a decoder given this entry's zero bytes
        // would report it cut short. The reader has to treat it as simply empty.
        archive::store_u16(reinterpret_cast<std::uint8_t*>(bytes.data()) + at + field, 8);
    }
    write_file(dir / "z.zip", bytes);
    EXPECT_EQ(read_zip(dir / "z.zip")["empty.txt"], "");
}

} // namespace

TEST(ZipReader, EntriesSharingTheirDataAreRefused) {
    TempDir dir;
    write_file(dir / "bomb.zip", overlapping_archive(50, 100000));
    auto reader = archive::ZipReader::open_file(dir / "bomb.zip");
    // The refusal comes from opening the archive, before any entry is unpacked, so callers need no
    // check of their own for each entry.
    ASSERT_TRUE(reader.is_error());
    EXPECT_EQ(reader.error().message(), "overlapping entries (a possible ZIP bomb)");

    // The same archive with one record is an ordinary one.
    write_file(dir / "one.zip", overlapping_archive(1, 100000));
    EXPECT_EQ(read_zip(dir / "one.zip").size(), 1u);
}

TEST(ZipReader, SaturatedHeadersAreReadThroughZip64Fields) {
    TempDir dir;
    const std::string noise = random_bytes(5000, 3);
    write_file(dir / "z64.zip", zip64_archive({{"dir/a.txt", "hello"}, {"noise.bin", noise}}));
    // The maps are compared whole, so a missing, extra or misnamed entry fails just as wrong
    // contents do.
    EXPECT_EQ(read_zip(dir / "z64.zip"),
              (std::map<std::string, std::string>{{"dir/a.txt", "hello"}, {"noise.bin", noise}}));
}
