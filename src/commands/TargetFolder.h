#pragma once

#include "core/Error.h"
#include "core/FileDescriptor.h"

#include <memory>
#include <string>
#include <string_view>

namespace tessivar::commands {

// Writes below one destination folder without ever passing through a symbolic
// link that already sits inside it: each folder is entered with O_NOFOLLOW from
// the one above, so a link named like a folder of the copy ends that entry
// instead of sending its files elsewhere. The folder itself is taken as given.
class TargetFolder {
public:
    explicit TargetFolder(std::string root);

    const std::string& root() const { return m_root; }

    // Creates `relative` ("a/b", "" for the root) and every missing folder above it.
    ErrorOr<void> make_folders(std::string_view relative);

    // Creates or replaces the file `relative` (its folders must exist); a link
    // standing at that name is removed first, never written through.
    ErrorOr<FileDescriptor> create_file(std::string_view relative);

    // The existing folder `relative` as a descriptor that stays valid while it is
    // held, so that files may be created in it from other threads; errors name
    // `relative`'s file `for_file` when given, as create_file's do.
    ErrorOr<std::shared_ptr<const FileDescriptor>> open_folder(std::string_view relative,
                                                               std::string_view for_file = {});

    // create_file in an already opened folder `dir`; `shown` names the file in errors.
    static ErrorOr<FileDescriptor> create_file_in(int dir, const std::string& name, const std::string& shown);

private:
    // An open descriptor of folder `relative`, made when `create` is true.
    ErrorOr<std::shared_ptr<const FileDescriptor>> folder(std::string_view relative, bool create);

    std::string m_root;
    // The last folder entered: most files of a copy share their parent.
    std::string m_cached_path;
    std::shared_ptr<const FileDescriptor> m_cached;
};

} // namespace tessivar::commands
