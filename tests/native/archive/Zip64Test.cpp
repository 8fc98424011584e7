// Zip64 forms that need more than 4 GiB: header offsets past 4 GiB (cheap, in a
// sparse file) and an entry larger than 4 GiB.

#include "ZipFixtures.h"

#include "archive/ZipReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace tessivar;
using namespace tessivar::testing;
using archive::ZipMethod;

namespace {

// 4294967296 + 12345 = 4294979641, which no 32-bit header field can hold. Cut to 32 bits it would
// read as 12345, so a lost upper half shows up in the exact comparison of the first entry's
// offset.
constexpr std::uint64_t past_4_gib = (4ull << 30) + 12345;

// Writes an archive that starts after a hole of `offset` bytes.
void write_sparse_zip(const std::string& path, std::uint64_t offset, const std::vector<FixtureEntry>& entries,
                      archive::ZipEntryOptions options) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Seeking past the end of the empty file writes nothing. The first write after it leaves a
    // hole that reads as zeros and takes no blocks on a file system with sparse files, so a 4 GiB
    // offset costs next to no disk space.
    ASSERT_EQ(::lseek(fd, static_cast<off_t>(offset), SEEK_SET), static_cast<off_t>(offset));
    auto writer = archive::ZipWriter::create(fd);
    ASSERT_FALSE(writer.is_error());
    for (const auto& entry : entries) {
        // `options` is a private copy, so the method can change from entry to entry while the
        // other settings, such as `large_file`, stay as the caller gave them.
        options.method = entry.method;
        ASSERT_FALSE(writer.value()->start_file(entry.name, options).is_error());
        ASSERT_FALSE(
            writer.value()
                ->write({reinterpret_cast<const std::uint8_t*>(entry.data.data()), entry.data.size()})
                .is_error());
    }
    ASSERT_FALSE(writer.value()->finish().is_error());
    ::close(fd);
}

// Puts two small entries behind the hole and checks them from three sides: offsets and contents
// through our reader, the signatures of the Zip64 end records in the raw bytes, and the offset as
// Python's zipfile sees it.
TEST(Zip64, HeaderOffsetsPast4GiB) {
    TempDir dir;
    archive::ZipEntryOptions options;
    options.large_file = true;
    const std::string first = text_bytes(10000, 1);
    const std::string second = random_bytes(10000, 2);
    write_sparse_zip(dir / "far.zip", past_4_gib,
                     {{"first.txt", first, ZipMethod::Deflate}, {"second.bin", second, ZipMethod::Stored}},
                     options);

    auto reader = archive::ZipReader::open_file(dir / "far.zip");
    ASSERT_FALSE(reader.is_error()) << reader.error().message();
    ASSERT_EQ(reader.value()->entry_count(), 2u);
    EXPECT_EQ(reader.value()->entry(0).local_header_offset, past_4_gib);
    // The second header follows the first entry's deflated data, whose length is not fixed here,
    // so only a lower bound is checked.
    EXPECT_GT(reader.value()->entry(1).local_header_offset, past_4_gib);
    auto contents = read_zip(dir / "far.zip");
    EXPECT_EQ(contents["first.txt"], first);
    EXPECT_EQ(contents["second.bin"], second);

    std::string bytes;
    {
        int fd = ::open((dir / "far.zip").c_str(), O_RDONLY);
        bytes.resize(4096);
        // The end records come last, behind a central directory of just two short records, so the
        // final 4096 bytes are enough to find both signatures without reading through the hole.
        auto got =
            ::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(::lseek(fd, 0, SEEK_END) - 4096));
        bytes.resize(static_cast<std::size_t>(got));
        ::close(fd);
    }
    EXPECT_NE(bytes.find("PK\x06\x06"), std::string::npos) << "no Zip64 end record";
    EXPECT_NE(bytes.find("PK\x06\x07"), std::string::npos) << "no Zip64 locator";

    if (have_tool("python3")) {
        // `-W error` turns Python's warnings into failures, and testzip() reads each entry and
        // checks its CRC. Index 1 is second.bin.
        auto run = run_tool({"python3", "-W", "error", "-c",
                             "import sys, zipfile\n"
                             "z = zipfile.ZipFile(sys.argv[1])\n"
                             "assert z.testzip() is None\n"
                             "print(z.infolist()[1].header_offset > 2**32)",
                             dir / "far.zip"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "True\n");
    }
}

} // namespace

namespace {

TEST(Zip64, AnEntryLargerThan4GiB) {
    // Zstandard keeps this quick: 4 GiB of zeros shrink to a few hundred KiB each way.
    TempDir dir;
    // 4294967296 + 4096 + 7 = 4294971399. A size cut to 32 bits would come back as 4103, far from
    // the value expected below.
    constexpr std::uint64_t size = (4ull << 30) + 4096 + 7;
    const std::string path = dir / "huge.zip";
    {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        auto writer = archive::ZipWriter::create(fd);
        archive::ZipEntryOptions options;
        options.method = ZipMethod::Zstd;
        options.level = 1;
        options.large_file = true;
        ASSERT_FALSE(writer.value()->start_file("zeros.bin", options).is_error());
        std::vector<std::uint8_t> block(8 << 20, 0);
        // Each of the 512 full blocks of 8 MiB ends in a 1. The last part is only 4103 bytes long,
        // so it holds nothing but zeros.
        block.back() = 1;
        for (std::uint64_t written = 0; written < size;) {
            auto part = std::min<std::uint64_t>(block.size(), size - written);
            ASSERT_FALSE(writer.value()->write(std::span(block).first(part)).is_error());
            written += part;
        }
        // A small entry behind the huge one shows that positions and the directory still hold
        // after more than 4 GiB went through the writer.
        ASSERT_FALSE(writer.value()->start_file("after.txt", {}).is_error());
        ASSERT_FALSE(writer.value()->write({reinterpret_cast<const std::uint8_t*>("after"), 5}).is_error());
        ASSERT_FALSE(writer.value()->finish().is_error());
        ::close(fd);
    }
    auto reader = archive::ZipReader::open_file(path);
    ASSERT_FALSE(reader.is_error()) << reader.error().message();
    EXPECT_EQ(reader.value()->entry(0).uncompressed_size, size);
    auto opened = reader.value()->open_entry(0);
    ASSERT_FALSE(opened.is_error());
    std::vector<std::uint8_t> buffer(8 << 20);
    std::uint64_t total = 0;
    // Only the length is added up, so memory stays at one 8 MiB buffer; a read of zero bytes marks
    // the end of the entry.
    for (;;) {
        auto got = opened.value().read(buffer);
        ASSERT_FALSE(got.is_error()) << got.error().message();
        if (got.value() == 0)
            break;
        total += got.value();
    }
    EXPECT_EQ(total, size);
    EXPECT_EQ(read_entry(path, "after.txt"), "after");
    if (have_tool("zipinfo")) {
        auto run = run_tool({"zipinfo", "-l", path});
        EXPECT_EQ(run.status, 0) << run.err;
        // The size is looked for as the decimal text 4294971399, which can only be listed if
        // zipinfo took it from the Zip64 field.
        EXPECT_NE(run.out.find(std::to_string(size)), std::string::npos) << run.out;
    }
}

} // namespace
