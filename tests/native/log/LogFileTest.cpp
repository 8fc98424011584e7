/*
 * Checks how log files are named, rotated at the size limit and filled by the logger, using real
 * files in a temporary folder. The fixture pins the time zone and the start moment, so the
 * expected names can be written out in full. Most tests put files in place, open the log or start
 * a logger, and then compare the folder's listing and the files' contents.
 */
#include "log/LogFile.h"
#include "LogTestSupport.h"
#include "log/Logger.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

using namespace tessivar;
using namespace tessivar::testing;

namespace {

// A set, because directory iteration has no fixed order and the tests compare whole listings.
std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A file of the given size; sparse, so ten megabytes cost nothing.
void make_file(const std::filesystem::path& path, std::uintmax_t size, const std::string& head = "old") {
    {
        // The inner scope closes the stream, so the head is on disk before the resize.
        std::ofstream out(path, std::ios::binary);
        out << head;
    }
    // Growing fills the rest with zero bytes, and shrinking cuts the head: size 1 with the default
    // head leaves just "o".
    std::filesystem::resize_file(path, size);
}

log::Logger::Options fixed_clock(log::TimePoint moment) {
    log::Logger::Options options;
    // The moment is captured by value, since the clock outlives this function's parameter.
    options.clock = [moment] { return moment; };
    options.console = nullptr;
    return options;
}

class LogFileTest : public ::testing::Test {
protected:
    // File names carry local time, so without this the literals below would depend on the
    // machine's zone.
    ScopedTimeZone zone{"UTC"};
    TemporaryFolder folder;
    log::TimePoint start = utc(2026, 1, 2, 9, 5, 3);
    const std::string name = "tessivar-2026-01-02_09-05-03.log";
    // The first stamp comes from the old file's name and the second from the moment of rotation;
    // they are equal here because the tests rotate at `start`.
    const std::string rotated = "tessivar-2026-01-02_09-05-03_2026-01-02_09-05-03.log";
};

} // namespace

TEST_F(LogFileTest, NamesComeFromTheLocalStartTime) {
    EXPECT_EQ(log::LogFile::file_name(start), name);
    EXPECT_EQ(log::LogFile::rotated_name(name, start), rotated);
}

TEST_F(LogFileTest, LoggerWritesTheSameLineToConsoleAndFile) {
    std::FILE* console = std::tmpfile();
    ASSERT_NE(console, nullptr);
    auto options = fixed_clock(utc(2026, 1, 2, 9, 5, 3, 7));
    options.console = console;
    auto logger = log::Logger::start(folder.path(), options);
    ASSERT_FALSE(logger.is_error()) << logger.error().message();
    logger.value()->write(log::Level::Info, "session", "kept");
    // This and the next two records must leave no trace: two are dropped for their level, and the
    // third for its target although it is an error.
    logger.value()->write(log::Level::Debug, "session", "debug is dropped");
    logger.value()->write(log::Level::Trace, "session", "trace is dropped");
    logger.value()->write(log::Level::Error, "mdns_sd::daemon", "filtered target");
    logger.value()->write(log::Level::Error, "webview:tessivar://localhost/", "page error");

    const std::string expected = "[2026-01-02][09:05:03.007][\x1b[92mINFO\x1b[0m][TESSIVAR] kept\n"
                                 "[2026-01-02][09:05:03.007][\x1b[31mERROR\x1b[0m][TESSIVAR] page error\n";
    EXPECT_EQ(read_file(folder.path() / name), expected);
    // The stream was just written, and C requires a reposition before reading from it; this also
    // flushes what is buffered.
    std::rewind(console);
    // The 16 spare bytes let unexpected extra output show up as a difference instead of being cut
    // off at the expected length.
    std::string printed(expected.size() + 16, '\0');
    printed.resize(std::fread(printed.data(), 1, printed.size(), console));
    std::fclose(console);
    EXPECT_EQ(printed, expected);
}

TEST_F(LogFileTest, OverSizeFileIsRenamedAndANewOneStarted) {
    // One byte over the limit of 10,000,000, the smallest size that rotates.
    make_file(folder.path() / name, 10'000'001);
    auto file = log::LogFile::open(folder.path(), start);
    ASSERT_FALSE(file.is_error()) << file.error().message();
    ASSERT_FALSE(file.value()->append("new\n").is_error());

    EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{name, rotated}));
    EXPECT_EQ(std::filesystem::file_size(folder.path() / rotated), 10'000'001u);
    EXPECT_EQ(read_file(folder.path() / name), "new\n");
}

TEST_F(LogFileTest, FileAtTheLimitIsAppendedTo) {
    // Exactly at the limit, which does not rotate yet; the five bytes of "more\n" then take the
    // file to 10,000,005.
    make_file(folder.path() / name, 10'000'000);
    auto file = log::LogFile::open(folder.path(), start);
    ASSERT_FALSE(file.is_error()) << file.error().message();
    ASSERT_FALSE(file.value()->append("more\n").is_error());

    EXPECT_EQ(names_in(folder.path()), std::set<std::string>{name});
    EXPECT_EQ(std::filesystem::file_size(folder.path() / name), 10'000'005u);
}

TEST_F(LogFileTest, TakenRenameTargetsGetNewNamesAndNothingIsLost) {
    // The first choice for the rename and its ".bak" fallback are both taken, and each file has
    // its own head so that it can be followed to its new name.
    make_file(folder.path() / name, 10'000'001, "current");
    make_file(folder.path() / rotated, 5, "first");
    make_file(folder.path() / (rotated + ".bak"), 6, "second");
    auto file = log::LogFile::open(folder.path(), start);
    ASSERT_FALSE(file.is_error()) << file.error().message();

    // The current log gets the plain rotated name, the file that held it moves to ".bak.1", and
    // the existing ".bak" stays where it was.
    EXPECT_EQ(names_in(folder.path()),
              (std::set<std::string>{name, rotated, rotated + ".bak", rotated + ".bak.1"}));
    // Only the head is compared, as the rest of this file is zero padding.
    EXPECT_EQ(read_file(folder.path() / rotated).substr(0, 7), "current");
    EXPECT_EQ(read_file(folder.path() / (rotated + ".bak")), "second");
    EXPECT_EQ(read_file(folder.path() / (rotated + ".bak.1")), "first");
    // Opening alone creates the new log, and nothing has been appended to it.
    EXPECT_EQ(std::filesystem::file_size(folder.path() / name), 0u);
}

TEST_F(LogFileTest, TwoStartsInDifferentSecondsLeaveTwoFiles) {
    for (auto moment : {start, start + std::chrono::seconds(1)}) {
        auto logger = log::Logger::start(folder.path(), fixed_clock(moment));
        ASSERT_FALSE(logger.is_error());
        logger.value()->write(log::Level::Warn, "test", "started");
    }
    EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{name, "tessivar-2026-01-02_09-05-04.log"}));
}

TEST_F(LogFileTest, FolderThatCannotBeCreatedFailsTheStart) {
    // A regular file in the parent's place makes creating the folder fail even for root, which a
    // permission change would not.
    make_file(folder.path() / "blocker", 1);
    auto logger = log::Logger::start(folder.path() / "blocker" / "logs", fixed_clock(start));
    ASSERT_TRUE(logger.is_error());
    EXPECT_NE(logger.error().message().find("log folder"), std::string::npos) << logger.error().message();
}

// Each line names its writer and number, and its body follows from those two, so the reader can
// check every line by itself without knowing the order in which the threads ran.
TEST_F(LogFileTest, ConcurrentWritersLeaveWholeLines) {
    auto logger = log::Logger::start(folder.path(), fixed_clock(start));
    ASSERT_FALSE(logger.is_error());
    constexpr int threads = 8;
    constexpr int lines = 400;
    std::vector<std::thread> writers;
    for (int t = 0; t < threads; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < lines; ++i) {
                // Lengths from short to well past a pipe buffer's atomic size.
                std::string body(static_cast<std::size_t>((i * 37) % 9000), static_cast<char>('a' + t));
                logger.value()->write(log::Level::Info, "test",
                                      "w" + std::to_string(t) + " " + std::to_string(i) + " " + body);
            }
        });
    }
    for (auto& writer : writers)
        writer.join();

    const std::string prefix = "[2026-01-02][09:05:03.000][\x1b[92mINFO\x1b[0m][TESSIVAR] w";
    std::istringstream in(read_file(folder.path() / name));
    std::set<std::pair<int, int>> seen;
    std::string line;
    while (std::getline(in, line)) {
        // A line broken up by another writer would start with something else, or fail the body
        // comparison below.
        ASSERT_TRUE(line.starts_with(prefix)) << line.substr(0, 120);
        std::istringstream fields(line.substr(prefix.size()));
        int t = -1, i = -1;
        std::string body;
        fields >> t >> i;
        std::getline(fields, body);
        ASSERT_TRUE(t >= 0 && t < threads && i >= 0 && i < lines) << line.substr(0, 120);
        // getline starts right after the number, so the separating space is still part of what it
        // reads.
        EXPECT_EQ(body,
                  " " + std::string(static_cast<std::size_t>((i * 37) % 9000), static_cast<char>('a' + t)));
        seen.emplace(t, i);
    }
    // The set ignores duplicates, so 8 * 400 = 3200 distinct pairs mean that no record was lost.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(threads * lines));
}
