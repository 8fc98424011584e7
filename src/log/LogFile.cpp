/*
 * Opens the log file of one start and appends to it. Opening derives the name from the start time,
 * moves an over-size file of that name aside, and then opens or creates the file. The moves go
 * through helpers that look for a name nobody holds, so older logs keep their contents.
 */
#include "log/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace tessivar::log {

static std::string local_stamp(TimePoint moment) {
    std::time_t whole = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&whole, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &local);
    return text;
}

std::string LogFile::file_name(TimePoint start) {
    return "tessivar-" + local_stamp(start) + ".log";
}

std::string LogFile::rotated_name(std::string_view file_name, TimePoint now) {
    std::string base(file_name);
    if (base.ends_with(".log"))
        base.resize(base.size() - 4);
    // With both times at 10:00:00 on 1 May 2024 this gives
    // "tessivar-2024-05-01_10-00-00_2024-05-01_10-00-00.log".
    return base + "_" + local_stamp(now) + ".log";
}

// Renames without ever replacing an existing file: EEXIST when the target is taken.
static int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only these two codes mean that the flag is not supported; any other, EEXIST among them, is
    // the final answer.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without RENAME_NOREPLACE: a hard link fails on a taken name.
    if (link(from.c_str(), to.c_str()) == 0)
        return unlink(from.c_str()) == 0 ? 0 : errno;
    if (errno == EEXIST)
        return EEXIST;
    struct stat info {};
    // lstat() does not follow links, so a symbolic link with a missing target still counts as a
    // taken name.
    if (lstat(to.c_str(), &info) == 0)
        return EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Moves a file to the first free name of `first`, `first.1`, `first.2`, ...
static ErrorOr<void> move_to_free_name(const std::filesystem::path& from,
                                       const std::filesystem::path& first) {
    for (int counter = 0; counter < 10'000; ++counter) {
        auto candidate =
            counter == 0 ? first : std::filesystem::path(first.string() + "." + std::to_string(counter));
        int error = rename_no_replace(from, candidate);
        if (error == 0)
            return {};
        // Only a taken name is worth another try; any other error would meet the next candidate as
        // well.
        if (error != EEXIST)
            return Error::from_errno("log: cannot rename " + from.string() + " to " + candidate.string(),
                                     error);
    }
    return Error("log: no free name to move " + from.string() + " aside");
}

ErrorOr<std::unique_ptr<LogFile>> LogFile::open(const std::filesystem::path& folder, TimePoint start) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return Error("log: cannot create the log folder " + folder.string() + ": " + error.message());

    auto path = folder / file_name(start);
    struct stat info {};
    // A file of exactly 10,000,000 bytes is still appended to; one byte more moves it aside. A
    // missing file fails stat() and skips the block.
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uintmax_t>(info.st_size) > size_limit) {
        auto rotated = folder / rotated_name(path.filename().string(), start);
        // The rotated name itself may be taken. Its holder goes to ".bak", or ".bak.1" and so on,
        // before the current file takes the name.
        if (lstat(rotated.c_str(), &info) == 0)
            TRY(move_to_free_name(rotated, rotated.string() + ".bak"));
        TRY(move_to_free_name(path, rotated));
    }

    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (!file.is_open())
        return Error::from_errno("log: cannot open " + path.string(), errno);
    return std::unique_ptr<LogFile>(new LogFile(std::move(path), std::move(file)));
}

ErrorOr<void> LogFile::append(std::string_view bytes) {
    auto written = m_file.write_fully(bytes_of(bytes));
    if (written.is_error())
        return Error::from_errno("log: cannot write " + m_path.string(), written.error().code());
    return {};
}

} // namespace tessivar::log
