#include "commands/ZipUtils.h"

#include "archive/DosTime.h"
#include "archive/ZipNames.h"
#include "archive/ZipWriter.h"
#include "commands/PackageWriter.h"
#include "commands/SkipRules.h"
#include "core/FileDescriptor.h"
#include "core/TemporaryFile.h"
#include "core/TemporaryName.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tessivar::commands {

using FileId = std::pair<dev_t, ino_t>;

namespace {

struct Walk {
    PackageWriter& writer;
    const std::optional<std::vector<std::string>>& excluded_folders;
    const std::optional<std::vector<std::string>>& excluded_files;
    std::vector<FileId> ancestors; // folders being listed, against symbolic-link loops
    std::vector<FileId> own_files; // the package being written and the one it replaces
    std::filesystem::path root;    // the staging folder, every link resolved
};

struct ClosedDirectory {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

} // namespace

static bool contains(const std::optional<std::vector<std::string>>& list, std::string_view name) {
    return list && std::find(list->begin(), list->end(), name) != list->end();
}

static bool is_below(const std::filesystem::path& folder, const std::filesystem::path& path) {
    const std::string& root = folder.native();
    const std::string& text = path.native();
    return text.starts_with(root) && (text.size() == root.size() || root == "/" || text[root.size()] == '/');
}

// Adds one folder level under `prefix` and walks its sub-folders, in listing order.
static ErrorOr<void> zip_folders(Walk& walk, const std::string& folder, const std::string& prefix, FileId id,
                                 InsidePack parent) {
    std::unique_ptr<DIR, ClosedDirectory> directory(::opendir(folder.c_str()));
    if (!directory)
        return Error::from_errno(folder, errno);
    walk.ancestors.push_back(id);
    const InsidePack inside = inside_pack(::dirfd(directory.get()), parent);
    for (;;) {
        errno = 0;
        dirent* item = ::readdir(directory.get());
        if (!item) {
            if (errno != 0)
                return Error::from_errno(folder, errno);
            break;
        }
        std::string name(item->d_name);
        if (name == "." || name == "..")
            continue;
        std::string full_path = folder + "/" + name;
        // Relative to the open folder: no walk down the whole path for each of thousands of files.
        struct stat st {};
        if (::fstatat(::dirfd(directory.get()), item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return Error::from_errno(full_path, errno);
        if (S_ISLNK(st.st_mode)) {
            // A link is followed only while it stays inside the staging folder: the
            // package holds what was staged, never what a link reaches beyond it.
            std::error_code error;
            auto target = std::filesystem::canonical(full_path, error);
            if (error || !is_below(walk.root, target) || ::stat(target.c_str(), &st) != 0) {
                std::fprintf(stderr, "package_pack: symbolic link left out: %s\n", full_path.c_str());
                continue;
            }
        }
        if (!archive::is_valid_utf8(name))
            return Error(full_path + ": file name is not valid UTF-8");
        if (is_skipped_entry_name(name) || contains(walk.excluded_files, name))
            continue;
        // A write of the program's own that a crash cut short is no part of the package.
        if (is_temporary_name(name))
            continue;
        const bool is_folder = S_ISDIR(st.st_mode);
        if (is_folder && (is_skipped_folder_name(name, inside) || contains(walk.excluded_folders, name)))
            continue;
        if (is_world_database_leftover(folder.substr(folder.rfind('/') + 1), name, is_folder))
            continue;

        // Backslashes become folder separators; a name that would then climb out
        // of the archive's root, or turn a file into a folder entry, is left out.
        std::replace(name.begin(), name.end(), '\\', '/');
        if (!archive::is_contained_entry_name(name) || (!is_folder && name.ends_with('/')))
            continue;
        std::string entry_name = prefix.empty() ? name : prefix + "/" + name;
        const FileId entry_id{st.st_dev, st.st_ino};

        if (is_folder) {
            if (std::find(walk.ancestors.begin(), walk.ancestors.end(), entry_id) != walk.ancestors.end())
                return Error(full_path + ": symbolic link loop");
            TRY(walk.writer.add_folder(entry_name));
            TRY(zip_folders(walk, full_path, entry_name, entry_id, inside));
            continue;
        }
        // A package written inside its own staging folder does not go into itself.
        if (std::find(walk.own_files.begin(), walk.own_files.end(), entry_id) != walk.own_files.end())
            continue;
        if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= PackageWriter::piece_size) {
            TRY(walk.writer.add_small_file(entry_name, std::move(full_path), st.st_dev, st.st_ino,
                                           static_cast<std::uint64_t>(st.st_size)));
            continue;
        }
        // Non-blocking, so a named pipe cannot stall the walk; only regular files are zipped.
        auto file = std::make_shared<FileDescriptor>(
            ::open(full_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (!file->is_open())
            return Error::from_errno(full_path, errno);
        struct stat opened {};
        if (::fstat(file->fd(), &opened) != 0)
            return Error::from_errno(full_path, errno);
        if (!S_ISREG(opened.st_mode))
            return Error(full_path + ": not a regular file");
        TRY(walk.writer.add_file(entry_name, std::move(file), static_cast<std::uint64_t>(opened.st_size)));
    }
    walk.ancestors.pop_back();
    return {};
}

namespace {

// The package file in the making (core/TemporaryFile.h): it replaces the target
// only once complete, and nothing of it stays behind when it does not.
class PendingPackage {
public:
    ErrorOr<void> create(const std::string& final_file_path) {
        struct stat st {};
        if (::stat(final_file_path.c_str(), &st) == 0) {
            // Opened, not cut: the earlier package stays whole until the new one is done.
            FileDescriptor probe(::open(final_file_path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
            if (!probe.is_open())
                return Error::from_errno("Error opening existing zip file " + final_file_path, errno);
            char resolved[PATH_MAX];
            m_target = ::realpath(final_file_path.c_str(), resolved) ? resolved : final_file_path;
            m_replaced = FileId{st.st_dev, st.st_ino};
        } else {
            m_target = final_file_path;
        }
        auto file = TemporaryFile::create_beside(m_target);
        if (file.is_error())
            return Error("Error creating zip file: " + file.error().message());
        m_file.emplace(file.release_value());
        struct stat own {};
        if (::fstat(m_file->fd(), &own) == 0)
            m_own = FileId{own.st_dev, own.st_ino};
        return {};
    }

    // The new package takes the earlier one's mode, or a new file's.
    ErrorOr<void> commit() { return m_file->replace(m_target); }

    int fd() const { return m_file->fd(); }
    std::vector<FileId> own_files() const {
        std::vector<FileId> files{m_own};
        if (m_replaced)
            files.push_back(*m_replaced);
        return files;
    }

private:
    std::optional<TemporaryFile> m_file;
    std::string m_target;
    FileId m_own{};
    std::optional<FileId> m_replaced;
};

} // namespace

static ErrorOr<void> write_package(PendingPackage& package, const std::string& path,
                                   const std::optional<std::vector<std::string>>& excluded_folders,
                                   const std::optional<std::vector<std::string>>& excluded_files) {
    auto writer = TRY(archive::ZipWriter::create(package.fd()));
    archive::ZipEntryOptions options;
    options.method = archive::ZipMethod::Deflate;
    options.level = 6;
    options.large_file = true;
    options.modified = archive::DosTime::now_utc();

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return Error::from_errno(path, errno);
    std::error_code error;
    auto root = std::filesystem::canonical(path, error);
    if (error)
        return Error(path + ": " + error.message());
    PackageWriter pipeline(*writer, options);
    Walk walk{pipeline, excluded_folders, excluded_files, {}, package.own_files(), root};
    TRY(zip_folders(walk, path, "", FileId{st.st_dev, st.st_ino}, InsidePack::No));
    TRY(pipeline.finish());
    TRY(writer->finish());
    return package.commit();
}

ErrorOr<void> package_pack(const std::string& path, const std::string& final_file_path,
                           const std::optional<std::vector<std::string>>& excluded_folders,
                           const std::optional<std::vector<std::string>>& excluded_files) {
    PendingPackage package;
    TRY(package.create(final_file_path));
    auto written = write_package(package, path, excluded_folders, excluded_files);
    if (written.is_error())
        return Error("Error writing zip file " + final_file_path + ": " + written.error().message());
    return {};
}

} // namespace tessivar::commands
