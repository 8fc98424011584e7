/*
 * Opens folders and creates files below one root by descending one path component at a time from
 * an open descriptor. Both make_folders and open_folder go through folder(), which keeps the last
 * folder it entered, and create_file splits off the file name, gets the parent from open_folder
 * and leaves the rest to create_file_in. Folders are made only by make_folders, so it has to run
 * before files are created in them.
 */
#include "commands/TargetFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tessivar::commands {

TargetFolder::TargetFolder(std::string root) : m_root(std::move(root)) {
    // Stops at one character so that "/" stays the root; "/a//" becomes "/a".
    while (m_root.size() > 1 && m_root.back() == '/')
        m_root.pop_back();
}

static std::string joined(const std::string& root, std::string_view relative) {
    if (relative.empty())
        return root;
    return root + (root.ends_with('/') ? "" : "/") + std::string(relative);
}

ErrorOr<std::shared_ptr<const FileDescriptor>> TargetFolder::folder(std::string_view relative, bool create) {
    // The pointer is tested first because an empty cached path also names the root, which is not
    // open at the start.
    if (m_cached && m_cached_path == relative)
        return m_cached;
    FileDescriptor current(::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.is_open() && errno == ENOENT && create) {
        // The destination itself, and the folders above it, are the caller's choice.
        std::error_code error;
        std::filesystem::create_directories(m_root, error);
        if (error)
            return Error(m_root + ": " + error.message());
        current = FileDescriptor(::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    if (!current.is_open())
        return Error::from_errno(m_root, errno);
    std::size_t start = 0;
    while (start < relative.size()) {
        std::size_t slash = relative.find('/', start);
        std::size_t end = slash == std::string_view::npos ? relative.size() : slash;
        std::string name(relative.substr(start, end - start));
        // Steps past the slash, or past the end after the last component. "a//b" yields "a", an
        // empty name that is skipped, then "b".
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        // EEXIST only says that something has this name; the openat below decides whether it is a
        // real folder.
        if (create && ::mkdirat(current.fd(), name.c_str(), 0777) != 0 && errno != EEXIST)
            return Error::from_errno(joined(m_root, relative.substr(0, end)), errno);
        FileDescriptor next(
            ::openat(current.fd(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.is_open()) {
            // Kept because the fstatat that follows may overwrite errno.
            int code = errno;
            struct stat st {};
            if (::fstatat(current.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                return Error(joined(m_root, relative.substr(0, end)) +
                             ": a symbolic link in the target folder is not written through");
            return Error::from_errno(joined(m_root, relative.substr(0, end)), code);
        }
        current = std::move(next);
    }
    // Reached only when every component opened, so a failed call leaves the earlier entry in
    // place. Replacing the entry does not close a descriptor that a caller still holds.
    m_cached = std::make_shared<const FileDescriptor>(std::move(current));
    m_cached_path = std::string(relative);
    return m_cached;
}

ErrorOr<void> TargetFolder::make_folders(std::string_view relative) {
    TRY(folder(relative, true));
    return {};
}

ErrorOr<std::shared_ptr<const FileDescriptor>> TargetFolder::open_folder(std::string_view relative,
                                                                         std::string_view for_file) {
    auto opened = folder(relative, false);
    if (opened.is_error() && !for_file.empty()) {
        // Named after the file asked for; the reason is the folder's (errno texts hold no ": ").
        const std::string& message = opened.error().message();
        auto colon = message.rfind(": ");
        return Error(joined(m_root, for_file) + ": " +
                     (colon == std::string::npos ? message : message.substr(colon + 2)));
    }
    return opened;
}

ErrorOr<FileDescriptor> TargetFolder::create_file(std::string_view relative) {
    auto slash = relative.rfind('/');
    std::string_view parent =
        slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
    std::string name(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
    // This also catches a trailing slash: "a/" splits into "a" and an empty name.
    if (name.empty() || name == "." || name == "..")
        return Error(joined(m_root, relative) + ": not a file name");
    auto dir = TRY(open_folder(parent, relative));
    return create_file_in(dir->fd(), name, joined(m_root, relative));
}

// Uses no member, so it can run on another thread while the cache changes, as long as the caller
// holds the folder's descriptor.
ErrorOr<FileDescriptor> TargetFolder::create_file_in(int dir, const std::string& name,
                                                     const std::string& shown) {
    // Non-blocking, so a named pipe at that name cannot stall the copy.
    constexpr int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    FileDescriptor file(::openat(dir, name.c_str(), flags, 0666));
    if (!file.is_open() && errno == ELOOP) {
        // A link standing at that name is removed, never written through.
        struct stat st {};
        // If the check or the removal fails, errno is set back to ELOOP, since these calls may
        // have changed it and the error below reports it.
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
            ::unlinkat(dir, name.c_str(), 0) == 0)
            file = FileDescriptor(::openat(dir, name.c_str(), flags, 0666));
        else
            errno = ELOOP;
    }
    if (!file.is_open())
        return Error::from_errno(shown, errno);
    // A device at that name is not a file to fill.
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0)
        return Error::from_errno(shown, errno);
    if (!S_ISREG(st.st_mode))
        return Error(shown + ": not a regular file");
    return file;
}

} // namespace tessivar::commands
