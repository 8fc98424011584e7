// The owned descriptor: whole transfers whatever the kernel moves per call or a
// signal interrupts, errors that carry errno, and ownership that closes once.

#include "core/FileDescriptor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace tessivar;

// The kernel as this test binary sees it: while scripted, every other read and
// write is interrupted by a signal before it moves anything, and the others move
// at most three bytes, as a pipe or a busy disk may.
static std::atomic<bool> scripted{false};
// Its parity decides which calls fail, so a test that counts calls sets it to zero first.
static std::atomic<int> scripted_calls{0};
// While set, a write moves nothing, as a broken device might answer.
static std::atomic<bool> writes_move_nothing{false};

// fetch_add returns the count before the call: 0 fails with EINTR, 1 goes through, 2 fails again.
// A retry straight after an interruption therefore gets through.
static bool interrupted() {
    if (scripted_calls.fetch_add(1) % 2 == 0) {
        errno = EINTR;
        return true;
    }
    return false;
}

// The cap never raises a request: 16 becomes 3, while 2 stays 2 and 0 stays 0.
static std::size_t scripted_count(std::size_t count) {
    return std::min<std::size_t>(count, 3);
}

// Defined with C linkage, this and the three functions below answer the binary's own calls in
// place of the C library's. They go through syscall because calling read here would recurse.
// syscall also returns -1 and sets errno on failure, so callers see the usual contract. The
// counter moves only while scripted is set.
extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    if (scripted && interrupted())
        return -1;
    return ::syscall(SYS_read, fd, buffer, scripted ? scripted_count(count) : count);
}

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    if (scripted && interrupted())
        return -1;
    return ::syscall(SYS_pread64, fd, buffer, scripted ? scripted_count(count) : count, offset);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    // Tested before the script, so a stuck write neither advances the counter nor reports EINTR.
    // It returns 0 without setting errno.
    if (writes_move_nothing)
        return 0;
    if (scripted && interrupted())
        return -1;
    return ::syscall(SYS_write, fd, buffer, scripted ? scripted_count(count) : count);
}

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    if (writes_move_nothing)
        return 0;
    if (scripted && interrupted())
        return -1;
    return ::syscall(SYS_pwrite64, fd, buffer, scripted ? scripted_count(count) : count, offset);
}

namespace {

class FileDescriptorTest : public ::testing::Test {
protected:
    // Throws because gtest's fatal assertions cannot be used in a constructor.
    FileDescriptorTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tessivar-fd-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        folder = pattern;
    }
    ~FileDescriptorTest() override {
        // The switches are globals shared by all tests in the process, so they are reset here even
        // if a test leaves by an exception.
        scripted = false;
        writes_move_nothing = false;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Returns an owning object, so it reports failure by throwing, as ASSERT needs a void
    // function. The mode 0600 matters only when the call creates the file. Without O_TRUNC,
    // opening a name again keeps its content.
    FileDescriptor open_file(const char* name, int flags = O_RDWR | O_CREAT) const {
        auto opened = FileDescriptor::open((folder / name).string(), flags, 0600);
        if (opened.is_error())
            throw std::runtime_error(opened.error().message());
        return opened.release_value();
    }
    // F_GETFD only queries, and fails once the number is closed. The kernel hands out freed
    // numbers again, so the answer means something only before another open can reuse it.
    static bool is_open_descriptor(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

    std::filesystem::path folder;
};

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST_F(FileDescriptorTest, TransfersGoOnAfterShortAndInterruptedCalls) {
    const auto content = bytes("twenty-six letters, a to z");
    struct Case {
        const char* name;
        std::function<ErrorOr<void>(const FileDescriptor&)> write;
        std::function<ErrorOr<std::size_t>(const FileDescriptor&, std::span<std::uint8_t>)> read;
    };
    // The first pair shares the file position, so its reader seeks back to 0 after the write. The
    // second passes offset 4 both ways and needs no seek.
    const Case cases[] = {
        {"at the position", [&](const FileDescriptor& file) { return file.write_fully(content); },
         [](const FileDescriptor& file, std::span<std::uint8_t> into) {
             ::lseek(file.fd(), 0, SEEK_SET);
             return file.read_fully(into);
         }},
        {"at an offset", [&](const FileDescriptor& file) { return file.pwrite_fully(content, 4); },
         [](const FileDescriptor& file, std::span<std::uint8_t> into) { return file.pread_fully(into, 4); }},
    };
    for (const auto& [name, write_all, read_all] : cases) {
        auto file = open_file(name);
        // Starting from zero makes the first call of each case an interrupted one and keeps the
        // total exact. The 26 bytes take eight calls of three and one of two, so nine move data
        // each way. A read that went on to look for the end of the file after filling its buffer
        // would exceed the total.
        scripted_calls = 0;
        scripted = true;
        auto written = write_all(file);
        std::vector<std::uint8_t> back(content.size());
        auto read_back = read_all(file, back);
        scripted = false;
        ASSERT_FALSE(written.is_error()) << name << ": " << written.error().message();
        ASSERT_FALSE(read_back.is_error()) << name << ": " << read_back.error().message();
        EXPECT_EQ(read_back.value(), content.size()) << name;
        EXPECT_EQ(back, content) << name;
        // Nine calls of three bytes each way, every one interrupted once first.
        EXPECT_EQ(scripted_calls.load(), 4 * 9) << name;
    }
    // A positional write leaves the file position where it was.
    auto file = open_file("at an offset");
    // The fresh descriptor starts at position 0, and lseek by 0 from SEEK_CUR reports the position
    // without moving it.
    ASSERT_FALSE(file.pwrite_fully(bytes("!"), 0).is_error());
    EXPECT_EQ(::lseek(file.fd(), 0, SEEK_CUR), 0);
}

TEST_F(FileDescriptorTest, ReadsComeShortOnlyAtTheEndOfTheFile) {
    auto file = open_file("short");
    ASSERT_FALSE(file.write_fully(bytes("abcde")).is_error());
    // Larger than the file, so each read below has to meet its end. From offset 2 one call moves
    // "cde" and the next returns 0, which ends the loop with 3 and no error.
    std::vector<std::uint8_t> buffer(16);
    scripted = true;
    auto from_two = file.pread_fully(buffer, 2);
    auto past_end = file.pread_fully(buffer, 99);
    // The position is still 5, where write_fully left it, because the positional reads before it
    // do not move it.
    auto at_end = file.read_fully(buffer);
    auto some_at_end = file.read_some(buffer);
    scripted = false;
    EXPECT_EQ(from_two.value(), 3u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 3), "cde");
    EXPECT_EQ(past_end.value(), 0u);
    EXPECT_EQ(at_end.value(), 0u);
    EXPECT_EQ(some_at_end.value(), 0u);
}

TEST_F(FileDescriptorTest, AWriteThatMovesNothingFailsInsteadOfSpinning) {
    auto file = open_file("stuck");
    // A loop that only subtracts what was written would never end on a result of 0. Both write
    // paths must turn it into EIO themselves, since the call left no errno to pass on.
    writes_move_nothing = true;
    auto written = file.write_fully(bytes("x"));
    auto placed = file.pwrite_fully(bytes("x"), 0);
    writes_move_nothing = false;
    ASSERT_TRUE(written.is_error());
    ASSERT_TRUE(placed.is_error());
    EXPECT_EQ(written.error().code(), EIO);
    // The positional write reports under the same "write: " prefix as the plain one.
    EXPECT_EQ(placed.error().message(), "write: " + std::string(std::strerror(EIO)));
}

TEST_F(FileDescriptorTest, ErrorsCarryTheSystemsReason) {
    // A default-constructed object owns nothing, and its operations answer with EBADF instead of
    // needing an is_open check first.
    FileDescriptor none;
    std::uint8_t byte = 0;
    auto read = none.read_some({&byte, 1});
    ASSERT_TRUE(read.is_error());
    EXPECT_EQ(read.error().code(), EBADF);
    EXPECT_EQ(read.error().message(), "read: " + std::string(std::strerror(EBADF)));
    EXPECT_EQ(none.write_fully(bytes("x")).error().code(), EBADF);
    EXPECT_EQ(none.size().error().code(), EBADF);
    EXPECT_EQ(none.duplicate().error().code(), EBADF);

    auto missing = FileDescriptor::open((folder / "missing").string(), O_RDONLY);
    ASSERT_TRUE(missing.is_error());
    EXPECT_EQ(missing.error().code(), ENOENT);
    // A failed open is prefixed with the path, whereas a failed transfer is prefixed with the
    // operation's name.
    EXPECT_EQ(missing.error().message(), (folder / "missing").string() + ": " + std::strerror(ENOENT));
    // Failures of our own carry no errno.
    EXPECT_EQ(Error("not a file").code(), 0);

    // A read-only file takes no write, and says why.
    open_file("read-only");
    auto read_only = open_file("read-only", O_RDONLY);
    // Linux answers a write on a read-only descriptor with EBADF, the same code as for a closed
    // one.
    EXPECT_EQ(read_only.write_fully(bytes("x")).error().code(), EBADF);
}

TEST_F(FileDescriptorTest, OwnershipClosesExactlyOnce) {
    // Kept as a plain number outside the block, so its state can be asked for after every owner is
    // gone.
    int fd = -1;
    {
        auto file = open_file("owned");
        fd = file.fd();
        // open_file passes no O_CLOEXEC, so FileDescriptor::open has to add it.
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);

        FileDescriptor moved(std::move(file));
        EXPECT_FALSE(file.is_open());
        EXPECT_EQ(file.fd(), -1);
        EXPECT_EQ(moved.fd(), fd);
        // A moved-from descriptor is a closed one: nothing to read, nothing closed twice.
        EXPECT_EQ(file.read_some({}).error().code(), EBADF);
        // Closing an empty object succeeds and must not touch the number that moved now owns.
        EXPECT_FALSE(file.close().is_error());
        EXPECT_TRUE(is_open_descriptor(fd));

        FileDescriptor other = open_file("other");
        const int other_fd = other.fd();
        // Assignment has two duties: close the descriptor being replaced, and take over the new
        // one without closing it.
        other = std::move(moved);
        EXPECT_FALSE(is_open_descriptor(other_fd)) << "the replaced descriptor is closed";
        EXPECT_EQ(other.fd(), fd);
        FileDescriptor& same = other;
        // Closing the old descriptor before noticing that source and target are one object would
        // lose it here.
        other = std::move(same);
        EXPECT_TRUE(is_open_descriptor(fd)) << "a move into itself keeps the descriptor";
    }
    EXPECT_FALSE(is_open_descriptor(fd));

    auto file = open_file("released");
    // release hands the number to the caller, so the assignment below has nothing to close. The
    // number stays open until adopted takes it and closes it.
    const int released = file.release();
    EXPECT_FALSE(file.is_open());
    file = {};
    EXPECT_TRUE(is_open_descriptor(released));
    FileDescriptor adopted(released);
    EXPECT_FALSE(adopted.close().is_error());
    EXPECT_FALSE(adopted.is_open());
    EXPECT_FALSE(is_open_descriptor(released));

    // A duplicate outlives the original.
    auto original = open_file("duplicated");
    ASSERT_FALSE(original.write_fully(bytes("kept")).is_error());
    auto copy = original.duplicate().release_value();
    // Drops the original's descriptor. The copy has its own number for the same open file, so the
    // size is still the four bytes of "kept".
    original = {};
    EXPECT_EQ(copy.size().value(), 4u);
}

TEST_F(FileDescriptorTest, TakingOverAndClosingLeaveErrnoAlone) {
    auto file = open_file("errno");
    // Closed behind its back, so that closing it again fails and would set errno.
    ::close(file.fd());
    // A marker unlike the EBADF of a second close, so a change by the assignment below would show.
    errno = ENOENT;
    file = FileDescriptor(-1);
    EXPECT_EQ(errno, ENOENT);
    // Any negative number counts as not open, not just -1.
    EXPECT_FALSE(FileDescriptor(-7).is_open());
}

TEST(RetryInterrupted, RepeatsOnlyWhatASignalInterrupted) {
    int calls = 0;
    auto answer = retry_interrupted([&] {
        ++calls;
        // Calls 1 and 2 report EINTR and are repeated; call 3 reports EAGAIN, which comes back to
        // the caller with errno intact.
        errno = calls < 3 ? EINTR : EAGAIN;
        return -1;
    });
    EXPECT_EQ(answer, -1);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(errno, EAGAIN);
    calls = 0;
    // A result other than -1 ends the loop at once, and the long return type is kept.
    EXPECT_EQ(retry_interrupted([&] { return ++calls == 1 ? 7L : -1L; }), 7L);
    EXPECT_EQ(calls, 1);
}

} // namespace
