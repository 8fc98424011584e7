// Every writer whose target may lie in a folder the creator chose, killed
// mid-write: the folder then holds the earlier file, whole, and nothing else;
// at once where the file system has unnamed files, and after the next start's
// sweep of the write journal where it has not. The sweep removes only what a
// run recorded and what is still that file.

#include "ZipFixtures.h"

#include "core/TemporaryFile.h"
#include "core/WriteJournal.h"
#include "plugins/fs/FileIo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>

using namespace tessivar;
using namespace tessivar::testing;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t limit = 256 * 1024;

// Every name in `folder`.
std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> found;
    if (fs::exists(folder)) {
        for (const auto& item : fs::directory_iterator(folder))
            found.insert(item.path().filename().string());
    }
    return found;
}

// A moment after every entry a test's runs wrote: the sweep takes them all as an earlier run's.
struct timespec later() {
    return {::time(nullptr) + 60, 0};
}

class Folders {
public:
    fs::path creators() const { return fs::path(m_dir.path()) / "Downloads"; }
    fs::path target() const { return creators() / "Castle Keep.zip"; }
    fs::path journal() const { return fs::path(m_dir.path()) / "data" / "pending-writes"; }
    fs::path source() const { return fs::path(m_dir.path()) / "source"; }

    // Runs the writer in a process of its own until the kernel stops it; its status.
    int run_killed(const std::string& writer, bool named) const {
        std::string program = INTERRUPTED_WRITE_APP;
        std::string target_text = target().string();
        std::string source_text = source().string();
        std::string journal_text = journal().string();
        std::string mode = named ? "named" : "unnamed";
        std::string limit_text = std::to_string(limit);
        std::vector<char*> argv = {program.data(),      const_cast<char*>(writer.c_str()),
                                   target_text.data(),  source_text.data(),
                                   journal_text.data(), mode.data(),
                                   limit_text.data(),   nullptr};
        pid_t pid = ::fork();
        if (pid == 0) {
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

private:
    TempDir m_dir;
};

class InterruptedWrite : public ::testing::TestWithParam<std::tuple<std::string, bool>> {
protected:
    Folders folders;
};

} // namespace

TEST_P(InterruptedWrite, LeavesTheEarlierFileWholeAndNothingElse) {
    const auto& [writer, named] = GetParam();
    const std::string earlier = random_bytes(3000, 1);
    write_file(folders.target(), earlier);
    // Incompressible, four times the limit: the package too passes it mid-write.
    if (writer == "package")
        write_file(folders.source() / "Content/world_template/db/000005.ldb", random_bytes(4 * limit, 2));
    else
        write_file(folders.source(), random_bytes(4 * limit, 2));

    const int status = folders.run_killed(writer, named);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << writer << " ended with " << status;

    const std::set<std::string> only_the_earlier{"Castle Keep.zip"};
    if (named) {
        // What the killed run left, and its record for the next start.
        auto left = names(folders.creators());
        EXPECT_EQ(left.size(), 2u);
        EXPECT_EQ(names(folders.journal()).size(), 1u);
    } else {
        EXPECT_EQ(names(folders.creators()), only_the_earlier);
        EXPECT_TRUE(names(folders.journal()).empty());
    }
    EXPECT_EQ(write_journal::sweep(folders.journal(), later()), named ? 1u : 0u);
    EXPECT_EQ(names(folders.creators()), only_the_earlier);
    EXPECT_EQ(read_file(folders.target()), earlier);
    EXPECT_TRUE(names(folders.journal()).empty());
}

INSTANTIATE_TEST_SUITE_P(Writers, InterruptedWrite,
                         ::testing::Combine(::testing::Values("package", "write_file", "chunked", "channel",
                                                              "copy", "update"),
                                            ::testing::Bool()),
                         [](const auto& param_info) {
                             return std::get<0>(param_info.param) +
                                    (std::get<1>(param_info.param) ? "_Named" : "_Unnamed");
                         });

namespace {

class WriteJournalSweep : public ::testing::Test {
protected:
    // A named write of the target killed mid-way: the temporary it left.
    fs::path left_by_a_killed_write() { return left_by_a_killed_write(folders); }

    static fs::path left_by_a_killed_write(const Folders& folders) {
        write_file(folders.target(), "the earlier package");
        write_file(folders.source(), random_bytes(4 * limit, 3));
        const int status = folders.run_killed("write_file", true);
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        for (const auto& name : names(folders.creators())) {
            if (name.starts_with(".tessivar-"))
                return folders.creators() / name;
        }
        ADD_FAILURE() << "no temporary file was left";
        return {};
    }

    Folders folders;
};

} // namespace

TEST_F(WriteJournalSweep, AFileThatOnlyLooksLikeTheProgramsStays) {
    auto left = left_by_a_killed_write();
    // The creator's own file at that name since, and one of the same form nothing recorded.
    fs::remove(left);
    write_file(left, "the creator's");
    write_file(folders.creators() / ".tessivar-0123456789abcdef-7.tmp", "also the creator's");

    EXPECT_EQ(write_journal::sweep(folders.journal(), later()), 0u);
    EXPECT_EQ(read_file(left), "the creator's");
    EXPECT_TRUE(exists(folders.creators() / ".tessivar-0123456789abcdef-7.tmp"));
    EXPECT_TRUE(names(folders.journal()).empty()) << "the record is done with";
}

TEST_F(WriteJournalSweep, ARunStartedBeforeTheEntryLeavesItAndAnUnreachableFolderWaits) {
    auto left = left_by_a_killed_write();
    // An entry of a run that started after this sweep's start: perhaps a write under way.
    EXPECT_EQ(write_journal::sweep(folders.journal(), {0, 0}), 0u);
    EXPECT_TRUE(exists(left));

    // The folder gone for now, as a drive that is not mounted: the entry waits for it.
    const auto away = folders.creators().string() + "-unmounted";
    fs::rename(folders.creators(), away);
    EXPECT_EQ(write_journal::sweep(folders.journal(), later()), 0u);
    EXPECT_EQ(names(folders.journal()).size(), 1u);

    fs::rename(away, folders.creators());
    EXPECT_EQ(write_journal::sweep(folders.journal(), later()), 1u);
    EXPECT_FALSE(exists(left));
    EXPECT_TRUE(names(folders.journal()).empty());
}

TEST_F(WriteJournalSweep, WhereInodeNumbersAreMadeAnewTheRecordedNameIsTheFile) {
    // A remount that numbers the files anew: the same name, the same bytes, another inode.
    for (bool stable : {true, false}) {
        SCOPED_TRACE(stable ? "ext4 and the like" : "FAT, exFAT, FUSE, SMB");
        Folders folders;
        auto left = left_by_a_killed_write(folders);
        const std::string bytes = read_file(left);
        fs::remove(left);
        write_file(left, bytes);
        const auto look_alike = folders.creators() / ".tessivar-0123456789abcdef-7.tmp";
        write_file(look_alike, "the creator's");

        if (stable)
            write_journal::probe_inode_numbers_for_tests(+[](int) { return true; });
        else
            write_journal::probe_inode_numbers_for_tests(+[](int) { return false; });
        const auto removed = write_journal::sweep(folders.journal(), later());
        write_journal::probe_inode_numbers_for_tests(nullptr);

        // Where the numbers hold, another inode is another file: it stays.
        EXPECT_EQ(removed, stable ? 0u : 1u);
        EXPECT_EQ(exists(left), stable);
        EXPECT_EQ(read_file(look_alike), "the creator's");
        EXPECT_EQ(read_file(folders.target()), "the earlier package");
        EXPECT_TRUE(names(folders.journal()).empty());
    }
}

namespace {

// Output of a shell command line, or nullopt when it failed.
std::optional<std::string> output_of(const std::string& command) {
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    if (::pclose(pipe) != 0)
        return std::nullopt;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// An exFAT image on a loop device, mounted through FUSE the way desktops mount such drives.
class ExfatDrive {
public:
    // Empty when the machine refuses it; `why` then says what.
    static std::unique_ptr<ExfatDrive> make(const fs::path& image, const fs::path& mount_point,
                                            std::string& why) {
        if (::geteuid() != 0) {
            why = "mounting needs root";
            return nullptr;
        }
        if (!fs::exists("/dev/fuse")) {
            why = "no /dev/fuse";
            return nullptr;
        }
        for (const char* tool : {"mkfs.exfat", "mount.exfat-fuse", "losetup"}) {
            if (!output_of(std::string("command -v ") + tool)) {
                why = std::string("no ") + tool + " (packages exfatprogs, exfat-fuse, fuse3)";
                return nullptr;
            }
        }
        write_file(image, "");
        fs::resize_file(image, 32 * 1024 * 1024);
        if (!output_of("mkfs.exfat '" + image.string() + "'")) {
            why = "mkfs.exfat failed";
            return nullptr;
        }
        auto device = output_of("losetup -f --show '" + image.string() + "'");
        if (!device || device->empty()) {
            why = "no loop device: " + device.value_or("losetup failed");
            return nullptr;
        }
        auto drive = std::unique_ptr<ExfatDrive>(new ExfatDrive(*device, mount_point));
        fs::create_directories(mount_point);
        if (auto mounted = drive->mount(); !mounted.empty()) {
            why = "mount.exfat-fuse refused: " + mounted;
            return nullptr;
        }
        return drive;
    }

    ~ExfatDrive() {
        unmount();
        (void)output_of("losetup -d '" + m_device + "'");
    }

    // Empty once mounted, else why not.
    std::string mount() {
        auto out = output_of("mount.exfat-fuse '" + m_device + "' '" + m_mount_point.string() + "'");
        if (!out)
            return "failed";
        m_mounted = true;
        return {};
    }

    void unmount() {
        if (m_mounted && output_of("umount '" + m_mount_point.string() + "'"))
            m_mounted = false;
    }

private:
    ExfatDrive(std::string device, fs::path mount_point)
        : m_device(std::move(device)), m_mount_point(std::move(mount_point)) {}

    std::string m_device;
    fs::path m_mount_point;
    bool m_mounted{false};
};

} // namespace

TEST_F(WriteJournalSweep, OnAnExfatDriveTheStartAfterARemountRemovesTheRecordedTemporaryOnly) {
    TempDir images;
    std::string why;
    auto drive = ExfatDrive::make(fs::path(images.path()) / "drive.img", folders.creators(), why);
    if (!drive)
        GTEST_SKIP() << "no FUSE exFAT drive on this machine: " << why;

    // The program finds for itself that the drive has no unnamed files.
    write_file(folders.target(), "the earlier package");
    const auto look_alike = folders.creators() / ".tessivar-0123456789abcdef-7.tmp";
    write_file(look_alike, "the creator's");
    write_file(folders.source(), random_bytes(4 * limit, 3));
    const int status = folders.run_killed("write_file", false);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the write ended with " << status;
    ASSERT_EQ(names(folders.creators()).size(), 3u) << "the killed write's temporary beside the two files";
    ASSERT_EQ(names(folders.journal()).size(), 1u);

    // Unplugged and plugged in again: the drive numbers its files anew.
    drive->unmount();
    ASSERT_EQ(drive->mount(), "");
    EXPECT_EQ(read_file(look_alike), "the creator's");

    EXPECT_EQ(write_journal::sweep(folders.journal(), later()), 1u);
    EXPECT_EQ(names(folders.creators()), (std::set<std::string>{"Castle Keep.zip", look_alike.filename()}));
    EXPECT_EQ(read_file(folders.target()), "the earlier package");
    EXPECT_TRUE(names(folders.journal()).empty());
}

TEST(TemporaryFileReplace, BothRoadsReplaceWithTheTargetsModeAndLeaveNothing) {
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        Folders folders;
        write_journal::keep_in(folders.journal());
        TemporaryFile::use_named_files_only(named);
        fs::create_directories(folders.creators());

        // A new file takes the umask's mode, a replaced one keeps its own.
        ASSERT_FALSE(plugins::file_io::write_file(folders.target(), bytes_of("first"), {}).is_error());
        const mode_t mask = ::umask(022);
        ::umask(mask);
        EXPECT_EQ(fs::status(folders.target()).permissions(), fs::perms(0666 & ~mask));
        ::chmod(folders.target().c_str(), 0640);
        ASSERT_FALSE(plugins::file_io::write_file(folders.target(), bytes_of("second"), {}).is_error());
        EXPECT_EQ(read_file(folders.target()), "second");
        EXPECT_EQ(fs::status(folders.target()).permissions(), fs::perms(0640));

        // An unfinished one goes with its record.
        {
            auto unfinished = TemporaryFile::create_beside(folders.target());
            ASSERT_FALSE(unfinished.is_error());
            EXPECT_EQ(unfinished.value().is_named(), named);
            EXPECT_EQ(names(folders.journal()).size(), named ? 1u : 0u);
        }
        EXPECT_EQ(names(folders.creators()), std::set<std::string>{"Castle Keep.zip"});
        EXPECT_TRUE(names(folders.journal()).empty());
        TemporaryFile::use_named_files_only(false);
        write_journal::keep_in({});
    }
}
