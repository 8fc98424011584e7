#include "plugins/fs/OpenedWrites.h"

#include "core/FileDescriptor.h"
#include "core/Random.h"
#include "core/TemporaryFile.h"
#include "plugins/fs/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

namespace tessivar::plugins {

struct OpenedWrites::Write {
    std::filesystem::path target;
    std::uint64_t size{0};
    std::optional<TemporaryFile> file;
    std::chrono::steady_clock::time_point opened;
};

OpenedWrites::~OpenedWrites() = default;

// Lets go of the cached pages of the content about to be replaced (a hint; pages
// not yet on disk stay). The new content then reuses that memory instead of
// taking as much again, which is slow to come by on a busy machine, markedly in
// a virtual one: this is what truncating the file in place would do, without
// losing the old content should the write fail.
static void release_cached_content(const std::filesystem::path& target) {
    FileDescriptor file(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (file.is_open())
        ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_DONTNEED);
}

ErrorOr<ipc::OpenedFile> OpenedWrites::open(const std::filesystem::path& target, std::uint64_t size) {
    if (size > file_io::max_file_size)
        return Error("file too large: " + target.string());
    // Folders, pipes and devices are not replaced by a rename; the ordinary write handles them.
    struct stat existing {};
    const bool replaces = ::stat(target.c_str(), &existing) == 0;
    if (replaces && !S_ISREG(existing.st_mode))
        return Error("not a regular file: " + target.string());
    if (replaces)
        release_cached_content(target);

    // The token alone names the write: it comes from the kernel's source, not a seeded generator.
    auto token = TRY(random_hex(16));
    auto write = std::make_shared<Write>();
    write->target = target;
    write->size = size;
    write->file.emplace(TRY(TemporaryFile::create_beside(target)));
    write->opened = std::chrono::steady_clock::now();
    auto handed = write->file->descriptor().duplicate();
    if (handed.is_error())
        return Error::from_errno("cannot write " + target.string(), handed.error().code());
    ipc::OpenedFile opened{std::make_shared<const FileDescriptor>(handed.release_value()), size,
                           std::move(token)};

    std::lock_guard lock(m_mutex);
    std::erase_if(m_writes,
                  [&](const auto& entry) { return write->opened - entry.second->opened > abandon_after; });
    if (m_writes.size() >= max_open)
        return Error("too many files are being written at once");
    m_writes.emplace(opened.token, std::move(write));
    return opened;
}

std::shared_ptr<OpenedWrites::Write> OpenedWrites::take(const std::filesystem::path& target,
                                                        const std::string& token) {
    std::lock_guard lock(m_mutex);
    auto it = m_writes.find(token);
    if (it == m_writes.end() || it->second->target != target)
        return nullptr;
    auto write = std::move(it->second);
    m_writes.erase(it);
    return write;
}

ErrorOr<void> OpenedWrites::commit(const std::filesystem::path& target, const std::string& token) {
    auto write = take(target, token);
    if (!write)
        return Error("no file is being written to " + target.string() + " under that token");
    struct stat info {};
    if (::fstat(write->file->fd(), &info) != 0)
        return Error::from_errno("cannot write " + target.string(), errno);
    if (static_cast<std::uint64_t>(info.st_size) != write->size)
        return Error(target.string() + " could not be written completely");
    return write->file->replace(target);
}

void OpenedWrites::abandon(const std::filesystem::path& target, const std::string& token) {
    take(target, token);
}

} // namespace tessivar::plugins
