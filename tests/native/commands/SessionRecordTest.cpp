// The session record: its file bytes, its local date and one folder per start.
#include "commands/SessionRecord.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace tessivar;

namespace {

// A path that cannot be opened gives an empty string, not an error, so a missing record shows up
// as a failed comparison in the caller.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class SessionRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string and
        // root is taken from it only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "tessivar-session-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
};

} // namespace

TEST_F(SessionRecordTest, FileBytesEscapeTheDataPath) {
    commands::Session session{"0b7e4c6a-1f2d-4e3a-9b8c-7d6e5f4a3b2c", "2025-03-07", false,
                              "/home/a \"quoted\" \\ folder/TessivarByOrlenmoor"};
    EXPECT_EQ(session.to_file_text(),
              "{\n"
              "  \"uuid\": \"0b7e4c6a-1f2d-4e3a-9b8c-7d6e5f4a3b2c\",\n"
              "  \"date\": \"2025-03-07\",\n"
              "  \"changed\": false,\n"
              "  \"app_data_path\": \"/home/a \\\"quoted\\\" \\\\ folder/TessivarByOrlenmoor\"\n"
              "}");
}

TEST_F(SessionRecordTest, DateIsTheLocalDateAtATimeZoneBoundary) {
    using namespace std::chrono;
    // 23:30 UTC on 6 March 2025 is 00:30 on 7 March one hour east of UTC.
    auto moment = system_clock::to_time_t(sys_days{2025y / March / 6} + hours{23} + minutes{30});
    const char* old = std::getenv("TZ");
    // Copied before the first setenv, which may invalidate the pointer from getenv. Afterwards old
    // serves only to tell an unset TZ from a set one.
    std::string saved = old ? old : "";
    // POSIX offsets count westward, so CET-1 is one hour east of UTC. tzset must follow each
    // change for the C library to pick it up.
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(commands::local_date(moment), "2025-03-07");
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(commands::local_date(moment), "2025-03-06");
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(SessionRecordTest, TwoStartsLeaveTwoFoldersEachWithItsWholeRecord) {
    auto app_data = root / "with \"quote\" and \\ backslash";
    // The uuid is process-wide and empty only until the first initialize_global, so this check has
    // to run before any other test calls it.
    EXPECT_EQ(commands::get_session_uuid(), "");
    ASSERT_FALSE(commands::initialize_global(app_data).is_error());
    std::string first = commands::get_session_uuid();
    ASSERT_FALSE(commands::initialize_global(app_data).is_error());
    std::string second = commands::get_session_uuid();

    EXPECT_NE(first, second);
    std::regex v4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    int folders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(app_data / "Sessions")) {
        ++folders;
        auto uuid = entry.path().filename().string();
        EXPECT_TRUE(std::regex_match(uuid, v4)) << uuid;
        // Nothing but the record: the temporary file is gone after the rename.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(entry.path()), {}), 1);
        // The uuid comes from the folder's name, so the byte comparison also proves that the
        // folder and the record inside it agree.
        commands::Session expected{uuid, commands::local_date(std::time(nullptr)), false, app_data.string()};
        EXPECT_EQ(read_file(entry.path() / "session.json"), expected.to_file_text());
    }
    EXPECT_EQ(folders, 2);
    EXPECT_TRUE(std::filesystem::exists(app_data / "Sessions" / first / "session.json"));
    EXPECT_TRUE(std::filesystem::exists(app_data / "Sessions" / second / "session.json"));
}

TEST_F(SessionRecordTest, UnwritableFolderFailsAndLeavesTheRecordStored) {
    // A file where the "Sessions" folder should be.
    std::ofstream(root / "Sessions") << "not a folder";
    // The stream above is a temporary, closed at the end of its statement, so the blocking file
    // exists by now. It stops the folder's creation whatever rights the user has.
    auto result = commands::initialize_global(root);
    ASSERT_TRUE(result.is_error());
    EXPECT_NE(result.error().message().find("session: cannot create"), std::string::npos);
    // The record was stored before the folder failed, so the page still gets its uuid.
    EXPECT_EQ(commands::get_session_uuid().size(), 36u);
}
