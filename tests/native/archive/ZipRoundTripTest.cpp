// Archives written by our writer and read back by our reader, for every method
// and header form the writer offers.

#include "ZipFixtures.h"

#include "archive/ZipReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tessivar;
using namespace tessivar::testing;
using archive::ZipMethod;

namespace {

// One way of writing an archive. The flags are independent of the method, so a Zip64 header and a
// data descriptor can be asked for separately or together.
struct Form {
    const char* label;
    ZipMethod method;
    bool large_file;
    bool data_descriptor;
};

class ZipRoundTrip : public ::testing::TestWithParam<Form> {};

TEST_P(ZipRoundTrip, ContentNamesAndMetadataSurvive) {
    const Form form = GetParam();
    TempDir dir;
    const std::string text = text_bytes(300000, 1);
    const std::string noise = random_bytes(70000, 2);
    archive::ZipEntryOptions options;
    options.large_file = form.large_file;
    options.data_descriptor = form.data_descriptor;
    options.modified = archive::DosTime::from_unix_utc(1700000000); // 2023-11-14 22:13:20 UTC
    // The order fixes the indices used below: 0 is the folder, 1 the JSON text and 4 the name
    // outside ASCII. The folder is given without a slash and the writer adds it, which is why
    // "folder/" is looked up later.
    write_zip(dir / "a.zip",
              {{"folder", "", form.method, true},
               {"folder/text.json", text, form.method},
               {"folder/noise.bin", noise, form.method},
               {"empty.txt", "", form.method},
               {"ünïcode/ñame.txt", "hola", form.method}},
              options);

    // Reading everything first proves the contents. The reader opened afterwards looks only at the
    // headers.
    auto contents = read_zip(dir / "a.zip");
    ASSERT_EQ(contents.size(), 5u);
    EXPECT_EQ(contents["folder/text.json"], text);
    EXPECT_EQ(contents["folder/noise.bin"], noise);
    EXPECT_EQ(contents["empty.txt"], "");
    EXPECT_EQ(contents["ünïcode/ñame.txt"], "hola");
    EXPECT_TRUE(contents.contains("folder/"));

    auto reader = archive::ZipReader::open_file(dir / "a.zip");
    ASSERT_FALSE(reader.is_error());
    const auto& folder = reader.value()->entry(0);
    const auto& file = reader.value()->entry(1);
    EXPECT_TRUE(folder.is_directory());
    EXPECT_EQ(folder.unix_mode(), S_IFDIR | 0755);
    EXPECT_EQ(file.unix_mode(), S_IFREG | 0644);
    EXPECT_EQ(file.method, static_cast<std::uint16_t>(form.method));
    // The year counts from 1980 in the top seven bits, then four bits of month and five of day: 43
    // * 512 + 11 * 32 + 14 = 22382.
    EXPECT_EQ(file.modified.date, ((2023 - 1980) << 9) | (11 << 5) | 14);
    // Seconds are kept in steps of two, so 20 is stored as 10: 22 * 2048 + 13 * 32 + 10 = 45482.
    EXPECT_EQ(file.modified.time, (22 << 11) | (13 << 5) | 10);
    // Checked both ways: the flag must be set when a descriptor was asked for and clear when it
    // was not.
    EXPECT_EQ(file.flags & archive::flag_data_descriptor,
              form.data_descriptor ? archive::flag_data_descriptor : 0);
    EXPECT_TRUE(reader.value()->entry(4).flags & archive::flag_utf8);
}

// The labels become part of the test names, so each must be unique and hold only letters, digits
// and underscores. A new form needs a row here and nothing else.
INSTANTIATE_TEST_SUITE_P(Methods, ZipRoundTrip,
                         ::testing::Values(Form{"stored", ZipMethod::Stored, false, false},
                                           Form{"deflate", ZipMethod::Deflate, false, false},
                                           Form{"bzip2", ZipMethod::Bzip2, false, false},
                                           Form{"lzma", ZipMethod::Lzma, false, false},
                                           Form{"xz", ZipMethod::Xz, false, false},
                                           Form{"zstd", ZipMethod::Zstd, false, false},
                                           Form{"deflate_zip64", ZipMethod::Deflate, true, false},
                                           Form{"deflate_descriptor", ZipMethod::Deflate, false, true},
                                           Form{"lzma_zip64_descriptor", ZipMethod::Lzma, true, true},
                                           Form{"stored_zip64_descriptor", ZipMethod::Stored, true, true}),
                         [](const auto& test) { return std::string(test.param.label); });

TEST(ZipWriter, WritesFromTheFilesCurrentPosition) {
    TempDir dir;
    std::string path = dir / "prefixed.zip";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // The script is 17 bytes long and leaves the file position behind it. The writer is told
    // nothing about this prefix and must start at that position without seeking back over it.
    ASSERT_EQ(::write(fd, "#!/bin/sh\nexit 0\n", 17), 17);
    auto writer = archive::ZipWriter::create(fd);
    ASSERT_FALSE(writer.is_error());
    ASSERT_FALSE(writer.value()->start_file("a.txt", {}).is_error());
    ASSERT_FALSE(writer.value()->write({reinterpret_cast<const std::uint8_t*>("abc"), 3}).is_error());
    // The directory is written by finish, so the file is not a complete archive before it, and the
    // descriptor must stay open until then.
    ASSERT_FALSE(writer.value()->finish().is_error());
    ::close(fd);
    EXPECT_EQ(read_zip(path)["a.txt"], "abc");
}

TEST(ZipWriter, PipeOutputFallsBackToDataDescriptors) {
    TempDir dir;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string bytes;
    // A pipe holds a limited number of bytes and a write to a full one blocks, so something has to
    // read while the writer works.
    std::thread drain([&] {
        char block[4096];
        ssize_t n;
        while ((n = ::read(fds[0], block, sizeof block)) > 0)
            bytes.append(block, static_cast<std::size_t>(n));
    });
    {
        // The inner block ends the writer's life before the write end of the pipe is closed.
        auto writer = archive::ZipWriter::create(fds[1]);
        ASSERT_FALSE(writer.is_error());
        std::string data = text_bytes(50000, 3);
        ASSERT_FALSE(writer.value()->start_file("streamed.txt", {}).is_error());
        ASSERT_FALSE(writer.value()
                         ->write({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()})
                         .is_error());
        ASSERT_FALSE(writer.value()->finish().is_error());
    }
    ::close(fds[1]);
    // The thread's loop ends when read returns 0, which needs the write end closed first; joining
    // before that would wait forever. From here on bytes belongs to this thread alone and can be
    // read without a lock.
    drain.join();
    ::close(fds[0]);
    write_file(dir / "streamed.zip", bytes);
    EXPECT_EQ(read_zip(dir / "streamed.zip")["streamed.txt"], text_bytes(50000, 3));
    auto reader = archive::ZipReader::open_file(dir / "streamed.zip");
    // Default options were passed, so the flag shows that the writer itself noticed it could not
    // seek.
    EXPECT_TRUE(reader.value()->entry(0).flags & archive::flag_data_descriptor);
}

TEST(ZipWriter, RefusesAnEntryPast4GiBWithoutLargeFileMode) {
    TempDir dir;
    std::string path = dir / "big.zip";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    auto writer = archive::ZipWriter::create(fd);
    ASSERT_FALSE(writer.value()->start_raw_file("big", {}).is_error());
    ASSERT_FALSE(writer.value()->write_raw({reinterpret_cast<const std::uint8_t*>("x"), 1}).is_error());
    // The unpacked size is only declared here, so one byte of data is enough. 5 GiB is 5368709120,
    // more than the 4294967295 a 32-bit size field can hold.
    EXPECT_TRUE(writer.value()->finish_raw_file(0, 5ull << 30).is_error());
    ::close(fd);
}

} // namespace
