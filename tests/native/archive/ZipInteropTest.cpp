// Archives we write, checked by other readers: Info-ZIP's unzip and zipinfo,
// libarchive's bsdtar and Python's zipfile, none of which may warn.

#include "ZipFixtures.h"

#include <gtest/gtest.h>

using namespace tessivar;
using namespace tessivar::testing;
using archive::ZipMethod;

namespace {

// One combination of header options to run the tests with. The label becomes part of the test
// name, so it may only use letters, digits and underscores.
struct Form {
    const char* label;
    bool large_file;
    bool data_descriptor;
};

class ZipInterop : public ::testing::TestWithParam<Form> {
protected:
    // Runs before each test, so `options` starts fresh from the form under test. Tests pass it to
    // `write_zip` as the base, which replaces only the method.
    void SetUp() override {
        use_test_home();
        options.large_file = GetParam().large_file;
        options.data_descriptor = GetParam().data_descriptor;
        options.modified = archive::DosTime::now_utc();
    }

    // The methods Info-ZIP's unzip 6.0 and Python's zipfile both read.
    std::vector<FixtureEntry> common_entries() const {
        // Covers a directory, an empty file, three methods and a name outside ASCII. The seeds
        // differ, so contents swapped between the text entries would be noticed.
        return {{"pack", "", ZipMethod::Deflate, true},
                {"pack/manifest.json", text_bytes(20000, 1), ZipMethod::Deflate},
                {"pack/stored.bin", random_bytes(3000, 2), ZipMethod::Stored},
                {"pack/bzip2.txt", text_bytes(40000, 3), ZipMethod::Bzip2},
                {"pack/empty.txt", "", ZipMethod::Deflate},
                {"pack/ñandú.txt", "utf-8 name", ZipMethod::Deflate}};
    }

    archive::ZipEntryOptions options;
};

// The exit status alone is not enough to go by: the summary line must be there, no warning may
// appear in the output, and standard error must stay empty.
TEST_P(ZipInterop, UnzipTestsWithoutWarnings) {
    if (!have_tool("unzip"))
        GTEST_SKIP() << "unzip is not installed";
    TempDir dir;
    write_zip(dir / "a.zip", common_entries(), options);
    auto run = run_tool({"unzip", "-t", dir / "a.zip"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("No errors detected"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
}

TEST_P(ZipInterop, ZipinfoListsEveryEntry) {
    if (!have_tool("zipinfo"))
        GTEST_SKIP() << "zipinfo is not installed";
    TempDir dir;
    auto entries = common_entries();
    // zipinfo only reads headers and does not unpack, so methods that `common_entries` leaves out
    // can be listed too.
    entries.push_back({"pack/lzma.txt", text_bytes(1000, 4), ZipMethod::Lzma});
    entries.push_back({"pack/xz.txt", text_bytes(1000, 5), ZipMethod::Xz});
    entries.push_back({"pack/zstd.txt", text_bytes(1000, 6), ZipMethod::Zstd});
    write_zip(dir / "a.zip", entries, options);
    auto run = run_tool({"zipinfo", "-v", dir / "a.zip"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;
    for (const char* name : {"pack/manifest.json", "pack/lzma.txt", "pack/zstd.txt", "pack/ñandú.txt"})
        EXPECT_NE(run.out.find(name), std::string::npos) << name;
    // The short listing shows Unix permissions, taken from the external attributes: 0755 for the
    // directory and 0644 for the files. The options set no mode, so these are the writer's
    // defaults.
    auto listing = run_tool({"zipinfo", dir / "a.zip"});
    EXPECT_NE(listing.out.find("drwxr-xr-x"), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find("-rw-r--r--"), std::string::npos) << listing.out;
}

// Lists the archive once, then unpacks each file on its own and compares it with what was written.
TEST_P(ZipInterop, BsdtarListsAndExtractsEveryMethod) {
    if (!have_tool("bsdtar"))
        GTEST_SKIP() << "bsdtar is not installed";
    TempDir dir;
    auto entries = common_entries();
    entries.push_back({"pack/lzma.txt", text_bytes(50000, 4), ZipMethod::Lzma});
    entries.push_back({"pack/xz.txt", text_bytes(50000, 5), ZipMethod::Xz});
    entries.push_back({"pack/zstd.txt", text_bytes(50000, 6), ZipMethod::Zstd});
    write_zip(dir / "a.zip", entries, options);
    auto listing = run_tool({"bsdtar", "-tf", dir / "a.zip"});
    EXPECT_EQ(listing.status, 0) << listing.err;
    EXPECT_EQ(listing.err, "");
    for (const auto& entry : entries) {
        std::string listed = entry.directory ? entry.name + "/" : entry.name;
        // The newline makes the match run to the end of a listed name, so a longer name that
        // merely starts the same does not count.
        EXPECT_NE(listing.out.find(listed + "\n"), std::string::npos) << listed;
        if (entry.directory)
            continue;
        // `-O` sends the content to standard output, where `run_tool` captures it byte for byte,
        // so nothing is unpacked to disk.
        auto extracted = run_tool({"bsdtar", "-xOf", dir / "a.zip", entry.name});
        EXPECT_EQ(extracted.status, 0) << entry.name << ": " << extracted.err;
        EXPECT_EQ(extracted.err, "") << entry.name;
        // Compared inside EXPECT_TRUE so that a failure prints the entry's name and not up to
        // 50000 bytes of content.
        EXPECT_TRUE(extracted.out == entry.data) << entry.name;
    }
}

// The expected files are laid out in a folder tree with the same names as the entries. The script
// checks the CRCs, compares each file with its counterpart, and ends with a non-zero status at the
// first difference.
TEST_P(ZipInterop, PythonZipfileReadsAndTestsIt) {
    if (!have_tool("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TempDir dir;
    auto entries = common_entries();
    entries.push_back({"pack/lzma.txt", text_bytes(50000, 4), ZipMethod::Lzma});
    write_zip(dir / "a.zip", entries, options);
    for (const auto& entry : entries) {
        if (!entry.directory)
            write_file(dir / ("expected/" + entry.name), entry.data);
    }
    auto run = run_tool({"python3", "-W", "error", "-c", R"(
import sys, zipfile, os
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    if bad is not None:
        sys.exit('damaged: ' + bad)
    for info in z.infolist():
        if info.is_dir():
            continue
        with open(os.path.join(sys.argv[2], info.filename), 'rb') as f:
            expected = f.read()
        if z.read(info) != expected:
            sys.exit('content differs: ' + info.filename)
    print(len(z.infolist()))
)",
                         dir / "a.zip", dir / "expected"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The script counts directories as well, so the six common entries and the LZMA one give "7".
    EXPECT_EQ(run.out, std::to_string(entries.size()) + "\n");
}

// Runs each test with both options off, each one alone, and both together. The last argument turns
// the label into the suffix, as in Forms/ZipInterop.UnzipTestsWithoutWarnings/zip64.
INSTANTIATE_TEST_SUITE_P(Forms, ZipInterop,
                         ::testing::Values(Form{"plain", false, false}, Form{"zip64", true, false},
                                           Form{"descriptor", false, true},
                                           Form{"zip64_descriptor", true, true}),
                         [](const auto& test) { return std::string(test.param.label); });

} // namespace
