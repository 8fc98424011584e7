#pragma once

#include "core/Error.h"
#include "core/FileDescriptor.h"
#include "core/WriteJournal.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace tessivar {

// A file in the making that is to replace a target, created in the target's
// folder so that the rename stays on one file system. Where the file system
// allows, it has no name until it is whole (O_TMPFILE): a process that dies
// mid-write leaves nothing, since the kernel frees an unnamed file with its
// last descriptor, and the creator's folder never shows a half-written file.
// Elsewhere (vfat, some network file systems) it is a hidden file named as
// every temporary of the program (core/TemporaryName.h) and recorded in the
// write journal (core/WriteJournal.h) before it is created, so that the next
// start removes what a killed run left, wherever that was.
class TemporaryFile {
public:
    // Errors: "cannot create <target>: <reason>".
    static ErrorOr<TemporaryFile> create_beside(const std::filesystem::path& target);
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // An unfinished file is removed.
    ~TemporaryFile();

    const FileDescriptor& descriptor() const { return m_file; }
    int fd() const { return m_file.fd(); }
    // Whether the file has a name in its folder while it is written.
    bool is_named() const { return !m_path.empty(); }

    // Whether the content reaches the disk before the rename: a file that is
    // soon read and deleted again need not wait for it.
    enum class Flush { Yes, No };

    // Puts the file in place of `target` in one rename, so that the target is at
    // every moment the earlier file or the whole new one. The file takes the
    // target's permission bits when it exists, else `new_mode` (by default what
    // a new file gets under the umask). Errors: "cannot write <target>:
    // <reason>", the target then as it was. Afterwards this object owns nothing.
    ErrorOr<void> replace(const std::filesystem::path& target, Flush flush = Flush::Yes,
                          std::optional<mode_t> new_mode = std::nullopt);

    // Gives every temporary file a name, as a file system without unnamed files
    // does: the tests of that road, and end-to-end runs started for them.
    static void use_named_files_only(bool named_only);

private:
    TemporaryFile(FileDescriptor file, std::filesystem::path folder, std::filesystem::path path,
                  write_journal::Entry entry)
        : m_file(std::move(file)), m_folder(std::move(folder)), m_path(std::move(path)),
          m_entry(std::move(entry)) {}

    // Links the unnamed file in at `path`; -1 with errno as linkat(2) leaves it.
    int link_at(const std::filesystem::path& path) const;

    FileDescriptor m_file;
    std::filesystem::path m_folder; // absolute
    std::filesystem::path m_path;   // the named file's path; empty for an unnamed one
    write_journal::Entry m_entry;   // the named file's record
};

} // namespace tessivar
