// Start-up stops when the native log cannot create its folder.
#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

using namespace tessivar::testing;

TEST(LogStartup, LogFolderThatCannotBeCreatedStopsWithExitCode101) {
    TemporaryFolder folder;
    // The unnamed stream closes at the end of the statement, so the file exists before the program
    // runs. XDG_STATE_HOME points at it below, and no folder can be created inside a file.
    std::ofstream(folder.path() / "state") << "a file, not a folder";
    auto err = folder.path() / "stderr.txt";
    // Home and data folders also point into the temporary folder, which keeps the run away from
    // the user's own files.
    std::string command = "env HOME='" + folder.path().string() + "' XDG_DATA_HOME='" +
                          folder.path().string() + "/data' XDG_STATE_HOME='" + folder.path().string() +
                          "/state' ASAN_OPTIONS=detect_leaks=0 " + TESSIVAR_PROGRAM + " >/dev/null 2>'" +
                          err.string() + "'";
    int status = std::system(command.c_str());
    // system() returns a wait status, and its exit code means something only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 101);
    auto text = read_file(err);
    EXPECT_TRUE(text.starts_with("Failed to run the application: log: cannot create the log folder "))
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
}
