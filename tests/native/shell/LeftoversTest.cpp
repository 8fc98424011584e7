// The start-up sweep of temporary files that a killed run left behind, and the
// lock that keeps it off the writes of another running instance.

#include "app/Leftovers.h"
#include "core/TemporaryName.h"
#include "crash/Spool.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

using namespace tessivar;
namespace fs = std::filesystem;

namespace {

class Leftovers : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("tessivar-leftovers-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(data());
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path data() const { return root / "data"; }

    static void write(const fs::path& path, std::string_view text = "x") {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }

    // Every file and link below `folder`, relative to it.
    static std::set<std::string> tree(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& item : fs::recursive_directory_iterator(folder)) {
            if (item.is_symlink() || !item.is_directory())
                names.insert(item.path().lexically_relative(folder).string());
        }
        return names;
    }

    fs::path root;
};

} // namespace

TEST_F(Leftovers, AStartRemovesTheProgramsTemporaryFilesOfAnEarlierRunAndNothingElse) {
    const std::string ours = ".tessivar-00f1e2d3c4b5a697-3.tmp";
    const std::string kept[] = {
        "settings.json",
        "Projects/7c1d/project.json",
        "Projects/7c1d/out/Content/skin_pack/skins.json",
        "Projects/7c1d/out/Content/skin_pack/notes.tmp",
        "Projects/7c1d/out/Content/skin_pack/.tessivar-notes.tmp",
        "Sessions/91ab/session.json",
        // The browser engine's folder is not the program's to sweep.
        "WebKit/data/" + ours,
    };
    const std::string removed[] = {
        ours,
        "Projects/7c1d/" + ours,
        // The page's temporary names of earlier builds.
        "Projects/7c1d/project.json.lz9x8y7w6vabc.tmp",
        "Projects/7c1d/out/Content/skin_pack/" + ours,
        "Sessions/91ab/session.json.m1k2j3h4g5f.tmp",
        "Sessions/91ab/" + ours,
        "updates/" + temporary_name(),
    };
    for (const auto& name : kept)
        write(data() / name);
    for (const auto& name : removed)
        write(data() / name);
    // Links are neither removed nor followed.
    write(root / "elsewhere" / ours);
    fs::create_directory_symlink(root / "elsewhere", data() / "Projects" / "linked");
    const std::string link = "Projects/7c1d/.tessivar-0123456789abcdef-9.tmp";
    fs::create_symlink(root / "elsewhere" / ours, data() / link);

    // Far enough after the files above that even a coarse clock tells them apart.
    ::usleep(50'000);
    auto started = app::file_clock_now();
    // A write this run began right after its start stays.
    const std::string running = "Projects/7c1d/" + temporary_name();
    write(data() / running);

    EXPECT_EQ(app::remove_leftovers(data(), started), std::size(removed));
    auto left = tree(data());
    for (const auto& name : kept)
        EXPECT_TRUE(left.contains(name)) << name;
    for (const auto& name : removed)
        EXPECT_FALSE(left.contains(name)) << name;
    EXPECT_TRUE(left.contains(running));
    EXPECT_TRUE(left.contains(link));
    EXPECT_TRUE(left.contains("Projects/linked"));
    EXPECT_TRUE(fs::exists(root / "elsewhere" / ours));
}

TEST_F(Leftovers, OnlyAnInstanceThatTakesTheFolderAloneSweeps) {
    {
        auto first = app::InstanceLock::take(data());
        EXPECT_TRUE(first.alone());
        // Another instance sees it running, for as long as it runs.
        auto second = app::InstanceLock::take(data());
        EXPECT_FALSE(second.alone());
    }
    EXPECT_TRUE(app::InstanceLock::take(data()).alone());
}

TEST_F(Leftovers, AStartRemovesTheCrashSpoolsHalfStoredReport) {
    const auto folder = data() / crash::spool_folder_name;
    crash::Spool spool(folder);
    ASSERT_FALSE(spool.store(Bytes(1000, 'a')).is_error());
    // Killed while it stores a large report: the kernel stops the write mid-way, as kill -9 would.
    pid_t pid = ::fork();
    if (pid == 0) {
        rlimit size{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &size);
        (void)spool.store(Bytes(1024 * 1024, 'b'));
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    auto before = tree(folder);
    ASSERT_EQ(before.size(), 2u);
    const auto half =
        *std::find_if(before.begin(), before.end(), [](const auto& name) { return name.starts_with("."); });
    ASSERT_TRUE(half.ends_with(".tmp")) << half;
    ASSERT_EQ(spool.pending().size(), 1u) << "the half-stored report is no report";

    ::usleep(50'000);
    auto started = app::file_clock_now();
    EXPECT_EQ(app::remove_leftovers(data(), started), 1u);
    auto after = tree(folder);
    EXPECT_FALSE(after.contains(half));
    EXPECT_EQ(after.size(), 1u) << "the whole report waits to be sent";
}
