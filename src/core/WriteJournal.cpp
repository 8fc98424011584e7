#include "core/WriteJournal.h"

#include "core/FileDescriptor.h"
#include "core/Random.h"
#include "core/TemporaryName.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tessivar::write_journal {

// An entry: this line, the identity line, then the recorded path to the end of
// the file (a path may hold any byte but NUL, line ends included).
static constexpr std::string_view heading = "tessivar pending write 1\n";
// "<0 or 1> <device> <inode> <birth seconds> <birth nanoseconds>\n", of a fixed
// width so that made() rewrites it in place. The birth time tells a file from a
// later one that took over its inode number, as file systems soon do.
static constexpr std::size_t identity_width = 2 + 4 * 21;
// Far above any path the system accepts; a larger entry is none of ours.
static constexpr std::size_t max_entry_size = 64 * 1024;

static std::mutex& folder_mutex() {
    static std::mutex mutex;
    return mutex;
}

static std::filesystem::path& journal_folder() {
    static std::filesystem::path folder;
    return folder;
}

void keep_in(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::lock_guard lock(folder_mutex());
    journal_folder() = folder;
}

namespace {

struct Identity {
    std::uint64_t device{0};
    std::uint64_t inode{0};
    // 0 and 0 where the file system keeps no birth time.
    std::uint64_t born_seconds{0};
    std::uint64_t born_nanoseconds{0};

    bool operator==(const Identity&) const = default;
};

} // namespace

static std::optional<Identity> identity_of(int folder, const char* name, int flags) {
    struct statx info {};
    if (::statx(folder, name, flags, STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0)
        return std::nullopt;
    Identity identity{(std::uint64_t(info.stx_dev_major) << 32) | info.stx_dev_minor, info.stx_ino, 0, 0};
    if (info.stx_mask & STATX_BTIME) {
        identity.born_seconds = static_cast<std::uint64_t>(info.stx_btime.tv_sec);
        identity.born_nanoseconds = info.stx_btime.tv_nsec;
    }
    return identity;
}

static std::string identity_line(const std::optional<Identity>& identity) {
    const Identity known = identity.value_or(Identity{});
    char line[identity_width + 1];
    std::snprintf(line, sizeof line, "%d %020" PRIu64 " %020" PRIu64 " %020" PRIu64 " %020" PRIu64 "\n",
                  identity ? 1 : 0, known.device, known.inode, known.born_seconds, known.born_nanoseconds);
    return std::string(line, identity_width);
}

Entry record(const std::filesystem::path& file) {
    std::filesystem::path folder;
    {
        std::lock_guard lock(folder_mutex());
        folder = journal_folder();
    }
    if (folder.empty())
        return {};
    static std::atomic<unsigned> counter{0};
    auto random = random_hex(8);
    const std::string stamp = random.is_error() ? std::to_string(::getpid()) : random.value();
    auto path = folder / ("write-" + stamp + "-" + std::to_string(counter.fetch_add(1)));
    FileDescriptor entry(retry_interrupted(
        [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); }));
    if (!entry.is_open())
        return {};
    std::string text = std::string(heading) + identity_line(std::nullopt) + file.native();
    if (entry.write_fully(bytes_of(text)).is_error() || entry.close().is_error()) {
        ::unlink(path.c_str());
        return {};
    }
    return Entry(std::move(path));
}

Entry::Entry(Entry&& other) noexcept : m_entry(std::move(other.m_entry)) {
    other.m_entry.clear();
}

Entry& Entry::operator=(Entry&& other) noexcept {
    if (this != &other) {
        remove();
        m_entry = std::move(other.m_entry);
        other.m_entry.clear();
    }
    return *this;
}

Entry::~Entry() {
    remove();
}

void Entry::remove() {
    if (!m_entry.empty())
        ::unlink(m_entry.c_str());
    m_entry.clear();
}

void Entry::made(int fd) {
    if (m_entry.empty())
        return;
    auto identity = identity_of(fd, "", AT_EMPTY_PATH);
    FileDescriptor entry(retry_interrupted([&] { return ::open(m_entry.c_str(), O_WRONLY | O_CLOEXEC); }));
    if (identity && entry.is_open())
        (void)entry.pwrite_fully(bytes_of(identity_line(identity)), heading.size());
}

namespace {

struct Recorded {
    std::filesystem::path file;
    std::optional<Identity> identity;
};

struct ClosedDirectory {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

} // namespace

static std::optional<Recorded> parse(std::string_view text) {
    if (!text.starts_with(heading) || text.size() <= heading.size() + identity_width)
        return std::nullopt;
    auto line = std::string(text.substr(heading.size(), identity_width));
    int known = 0;
    Identity identity;
    if (std::sscanf(line.c_str(), "%d %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64, &known, &identity.device,
                    &identity.inode, &identity.born_seconds, &identity.born_nanoseconds) != 5)
        return std::nullopt;
    Recorded recorded{std::filesystem::path(std::string(text.substr(heading.size() + identity_width))), {}};
    if (known == 1)
        recorded.identity = identity;
    return recorded;
}

static std::optional<Recorded> read_entry(int folder, const char* name) {
    FileDescriptor entry(
        retry_interrupted([&] { return ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC); }));
    if (!entry.is_open())
        return std::nullopt;
    std::string text(max_entry_size, '\0');
    auto got = entry.read_fully({reinterpret_cast<std::uint8_t*>(text.data()), text.size()});
    if (got.is_error() || got.value() == text.size())
        return std::nullopt;
    text.resize(got.value());
    return parse(text);
}

// File systems whose inode numbers are made anew at each mount and that keep no
// birth time: FAT and exFAT (in the kernel or through FUSE, as most desktops
// mount them), every FUSE driver (none promises stable numbers), and SMB, whose
// client makes numbers up where the server gives none (noserverino). On these a
// replugged drive meets no recorded identity again.
static constexpr std::array<std::uint32_t, 5> renumbering_file_systems{
    0x4d44,     // msdos, vfat
    0x2011bab0, // exfat
    0x65735546, // fuse, fuseblk
    0xff534d42, // cifs
    0xfe534d42, // smb2
};

static bool (*inode_numbers_stable_probe)(int folder) = nullptr;

void probe_inode_numbers_for_tests(bool (*probe)(int folder)) {
    inode_numbers_stable_probe = probe;
}

static bool inode_numbers_stable(int folder) {
    if (inode_numbers_stable_probe)
        return inode_numbers_stable_probe(folder);
    struct statfs info {};
    // Not known: keep the identity check, which never removes a file of someone else's.
    if (::fstatfs(folder, &info) != 0)
        return true;
    // The magic numbers are 32 bits wide, whatever the width of f_type.
    const auto type = static_cast<std::uint32_t>(static_cast<unsigned long>(info.f_type));
    return std::find(renumbering_file_systems.begin(), renumbering_file_systems.end(), type) ==
           renumbering_file_systems.end();
}

enum class Outcome { Removed, Gone, Unreachable };

// Removes the recorded file if it is still the one the entry names.
static Outcome remove_recorded(const Recorded& recorded) {
    const auto& file = recorded.file;
    if (!file.is_absolute() || !is_temporary_name(file.filename().native()))
        return Outcome::Gone;
    FileDescriptor folder(retry_interrupted(
        [&] { return ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    // A folder that is not there now may be on a drive that is not mounted.
    if (!folder.is_open())
        return Outcome::Unreachable;
    struct stat st {};
    const auto name = file.filename();
    if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Outcome::Gone : Outcome::Unreachable;
    // Where inode numbers do not survive a remount, the exact random name this
    // entry recorded at this path is what tells the program's file: a name the
    // journal never recorded is never looked at.
    const bool ours =
        S_ISREG(st.st_mode) &&
        (!inode_numbers_stable(folder.fd()) ||
         (recorded.identity ? identity_of(folder.fd(), name.c_str(), AT_SYMLINK_NOFOLLOW) == recorded.identity
                            : st.st_size == 0));
    if (ours && ::unlinkat(folder.fd(), name.c_str(), 0) == 0)
        return Outcome::Removed;
    return Outcome::Gone;
}

static bool older(const struct timespec& time, const struct timespec& than) {
    return time.tv_sec < than.tv_sec || (time.tv_sec == than.tv_sec && time.tv_nsec < than.tv_nsec);
}

std::size_t sweep(const std::filesystem::path& folder, const struct timespec& started) {
    std::unique_ptr<DIR, ClosedDirectory> directory(::opendir(folder.c_str()));
    if (!directory)
        return 0;
    const int dir = ::dirfd(directory.get());
    std::size_t removed = 0;
    while (dirent* item = ::readdir(directory.get())) {
        std::string_view name = item->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(dir, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            !older(st.st_mtim, started))
            continue;
        auto recorded = read_entry(dir, item->d_name);
        auto outcome = recorded ? remove_recorded(*recorded) : Outcome::Gone;
        if (outcome == Outcome::Unreachable)
            continue;
        if (outcome == Outcome::Removed)
            ++removed;
        ::unlinkat(dir, item->d_name, 0);
    }
    return removed;
}

} // namespace tessivar::write_journal
