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

constexpr std::uint64_t past_4_gib = (4ull << 30) + 12345;

// Writes an archive that starts after a hole of `offset` bytes.
void write_sparse_zip(const std::string& path, std::uint64_t offset, const std::vector<FixtureEntry>& entries,
                      archive::ZipEntryOptions options) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, static_cast<off_t>(offset), SEEK_SET), static_cast<off_t>(offset));
    auto writer = archive::ZipWriter::create(fd);
    ASSERT_FALSE(writer.is_error());
    for (const auto& entry : entries) {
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
    EXPECT_GT(reader.value()->entry(1).local_header_offset, past_4_gib);
    auto contents = read_zip(dir / "far.zip");
    EXPECT_EQ(contents["first.txt"], first);
    EXPECT_EQ(contents["second.bin"], second);

    std::string bytes;
    {
        int fd = ::open((dir / "far.zip").c_str(), O_RDONLY);
        bytes.resize(4096);
        auto got =
            ::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(::lseek(fd, 0, SEEK_END) - 4096));
        bytes.resize(static_cast<std::size_t>(got));
        ::close(fd);
    }
    EXPECT_NE(bytes.find("PK\x06\x06"), std::string::npos) << "no Zip64 end record";
    EXPECT_NE(bytes.find("PK\x06\x07"), std::string::npos) << "no Zip64 locator";

    if (have_tool("python3")) {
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
