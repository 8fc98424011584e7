#include "core/TemporaryFile.h"

#include "core/TemporaryName.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace tessivar {

static std::atomic<bool>& named_files_only() {
    static std::atomic<bool> named_only{false};
    return named_only;
}

void TemporaryFile::use_named_files_only(bool named_only) {
    named_files_only() = named_only;
}

// An unnamed file is linked in through its /proc/self/fd entry; without /proc
// (a bare chroot) only a process with CAP_DAC_READ_SEARCH could link it in.
static bool can_link_unnamed_files() {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

// The permission bits a newly created file gets under this process's umask,
// read without setting it: umask(2) would change it for every thread meanwhile.
static mode_t new_file_mode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Umask:"))
            return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 0644;
}

static Error failure(std::string_view what, const std::filesystem::path& target, int code) {
    return Error::from_errno(std::string(what) + " " + target.string(), code);
}

ErrorOr<TemporaryFile> TemporaryFile::create_beside(const std::filesystem::path& target) {
    std::error_code error;
    const auto parent = target.parent_path();
    auto folder = std::filesystem::absolute(parent.empty() ? "." : parent, error);
    if (error)
        return failure("cannot create", target, error.value());
    if (!named_files_only() && can_link_unnamed_files()) {
        // Private until it is whole; replace() gives it its mode.
        FileDescriptor file(
            retry_interrupted([&] { return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); }));
        if (file.is_open())
            return TemporaryFile(std::move(file), std::move(folder), {}, {});
        // A file system without unnamed files says so in one of these; any other
        // reason (no access, a missing folder) a named file would meet as well.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return failure("cannot create", target, errno);
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        auto path = folder / temporary_name();
        // Recorded before it exists, so that no moment leaves it unaccounted for.
        auto entry = write_journal::record(path);
        FileDescriptor file(retry_interrupted(
            [&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600); }));
        if (file.is_open()) {
            entry.made(file.fd());
            return TemporaryFile(std::move(file), std::move(folder), std::move(path), std::move(entry));
        }
        if (errno != EEXIST)
            return failure("cannot create", target, errno);
    }
    return failure("cannot create", target, EEXIST);
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : m_file(std::move(other.m_file)), m_folder(std::move(other.m_folder)), m_path(std::move(other.m_path)),
      m_entry(std::move(other.m_entry)) {
    other.m_path.clear();
}

TemporaryFile::~TemporaryFile() {
    m_file = {};
    // The file goes before its record, so a crash between the two leaves only the record.
    if (!m_path.empty())
        ::unlink(m_path.c_str());
}

int TemporaryFile::link_at(const std::filesystem::path& path) const {
    char own[32];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", m_file.fd());
    return retry_interrupted(
        [&] { return ::linkat(AT_FDCWD, own, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW); });
}

ErrorOr<void> TemporaryFile::replace(const std::filesystem::path& target, Flush flush,
                                     std::optional<mode_t> new_mode) {
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    const mode_t mode = exists ? existing.st_mode & 07777 : new_mode.value_or(new_file_mode());
    if (::fchmod(m_file.fd(), mode) != 0)
        return failure("cannot write", target, errno);
    // On disk before it replaces the earlier file, so a power cut leaves one of the two whole.
    if (flush == Flush::Yes && retry_interrupted([&] { return ::fsync(m_file.fd()); }) != 0)
        return failure("cannot write", target, errno);

    if (is_named()) {
        if (auto closed = m_file.close(); closed.is_error())
            return failure("cannot write", target, closed.error().code());
        if (::rename(m_path.c_str(), target.c_str()) != 0)
            return failure("cannot write", target, errno);
        m_path.clear();
        m_entry = {};
        return {};
    }

    // Linked in under the target's own name where none is taken yet...
    if (!exists) {
        if (link_at(target) == 0) {
            m_file = {};
            return {};
        }
        if (errno != EEXIST)
            return failure("cannot write", target, errno);
    }
    // ...else under a temporary name renamed over the target, since a link never
    // replaces a file. The name is recorded for the moment it exists.
    for (int attempt = 0; attempt < 16; ++attempt) {
        auto path = m_folder / temporary_name();
        auto entry = write_journal::record(path);
        entry.made(m_file.fd());
        if (link_at(path) != 0) {
            if (errno == EEXIST)
                continue;
            return failure("cannot write", target, errno);
        }
        if (::rename(path.c_str(), target.c_str()) != 0) {
            const int code = errno;
            ::unlink(path.c_str());
            return failure("cannot write", target, code);
        }
        m_file = {};
        return {};
    }
    return failure("cannot write", target, EEXIST);
}

} // namespace tessivar
