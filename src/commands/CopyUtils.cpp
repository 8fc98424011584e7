#include "commands/CopyUtils.h"

#include "archive/FileHandle.h"
#include "archive/ZipNames.h"
#include "commands/CopyLog.h"
#include "commands/PackFolderMapping.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tessivar::commands {

namespace fs = std::filesystem;
using archive::errno_error;

static constexpr std::array<std::string_view, 5> skipped_names{"world_behavior_pack_history.json",
                                                               "world_resource_pack_history.json",
                                                               "level.dat_old", ".mcattributes", "README.md"};
static constexpr std::array<std::string_view, 3> skipped_folders{"node_modules", "target", "build"};
static constexpr std::array<std::string_view, 4> skipped_patterns{"*.ts", "*.d.ts", "*.zip", "*.rar"};

static bool is_one_of(std::string_view name, std::span<const std::string_view> names) {
    for (auto candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

static bool matches_pattern(std::string_view name, std::string_view pattern) {
    if (pattern.starts_with("*."))
        return name.ends_with(pattern.substr(1));
    return name.find(pattern) != std::string_view::npos;
}

// The skip rules that look at the name alone, whatever the kind of entry.
static bool is_skipped_name(std::string_view name) {
    if (is_one_of(name, skipped_names))
        return true;
    if (name.find(".DS_Store") != std::string_view::npos || name.starts_with("."))
        return true;
    for (auto pattern : skipped_patterns) {
        if (matches_pattern(name, pattern))
            return true;
    }
    return false;
}

static std::string join(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    return path;
}

using FolderId = std::pair<dev_t, ino_t>;

static std::optional<FolderId> folder_id(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FolderId{st.st_dev, st.st_ino};
}

struct ClosedDirectory {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

static ErrorOr<void> copy_file_content(int in, int out) {
    // The kernel copies (or shares extents) without the data passing through here.
    for (;;) {
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1u << 30, 0);
        if (n == 0)
            return {};
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM)
            break; // not on this file system: copy through a buffer
        return errno_error("copy", errno);
    }
    std::vector<std::uint8_t> buffer(1024 * 1024);
    for (;;) {
        ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            return {};
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno_error("read", errno);
        }
        TRY(archive::write_fully(out, std::span(buffer).first(static_cast<std::size_t>(n))));
    }
}

static ErrorOr<void> copy_file(const std::string& source, const std::string& destination) {
    // Non-blocking, so a named pipe cannot stall the copy; only regular files are copied.
    archive::FileHandle in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!in.is_open())
        return errno_error(source, errno);
    struct stat st {};
    if (::fstat(in.fd(), &st) != 0)
        return errno_error(source, errno);
    if (!S_ISREG(st.st_mode))
        return Error(source + ": not a regular file");
    ::fcntl(in.fd(), F_SETFL, 0);

    struct stat existing {};
    if (::lstat(destination.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode))
        ::unlink(destination.c_str());
    archive::FileHandle out(
        ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!out.is_open())
        return errno_error(destination, errno);
    auto copied = copy_file_content(in.fd(), out.fd());
    if (copied.is_error())
        return Error(destination + ": " + copied.error().message());
    auto closed = out.close();
    if (closed.is_error())
        return Error(destination + ": " + closed.error().message());
    return {};
}

namespace {

class FolderCopy {
public:
    explicit FolderCopy(PackFolderMapping mapping) : m_mapping(std::move(mapping)) {}

    ErrorOr<void> copy_level(const std::string& source, const std::string& destination, FolderId id);
    void remember_destination(const std::string& path) {
        if (auto id = folder_id(path))
            m_destinations.insert(*id);
    }

private:
    ErrorOr<void> copy_entry(const std::string& source, const std::string& destination, const char* name,
                             unsigned char type);
    bool is_in_progress(FolderId id) const {
        return m_destinations.contains(id) ||
               std::find(m_ancestors.begin(), m_ancestors.end(), id) != m_ancestors.end();
    }

    PackFolderMapping m_mapping;
    std::vector<FolderId> m_ancestors; // the folders being listed, outermost first
    std::set<FolderId> m_destinations; // folders this copy writes into
    std::string m_ready_parent;        // the last destination folder known to exist
};

} // namespace

ErrorOr<void> FolderCopy::copy_level(const std::string& source, const std::string& destination, FolderId id) {
    std::unique_ptr<DIR, ClosedDirectory> directory(::opendir(source.c_str()));
    if (!directory)
        return errno_error(source, errno);
    m_ancestors.push_back(id);
    for (;;) {
        errno = 0;
        dirent* item = ::readdir(directory.get());
        if (!item) {
            if (errno != 0)
                return errno_error(source, errno);
            break;
        }
        std::string_view name(item->d_name);
        if (name == "." || name == "..")
            continue;
        TRY(copy_entry(source, destination, item->d_name, item->d_type));
    }
    m_ancestors.pop_back();
    return {};
}

ErrorOr<void> FolderCopy::copy_entry(const std::string& source, const std::string& destination,
                                     const char* raw_name, unsigned char type) {
    std::string name(raw_name);
    const std::string source_path = join(source, name);
    if (!archive::is_valid_utf8(name))
        return Error(source_path + ": file name is not valid UTF-8");
    if (is_skipped_name(name))
        return {};

    std::string destination_name = m_mapping.map_pack_folders(m_mapping.strip_prefix(name));
    // A removed prefix can leave "..": such an entry is not copied anywhere.
    if (!archive::is_contained_entry_name(destination_name))
        return {};
    const std::string destination_path = join(destination, destination_name);

    bool is_folder = type == DT_DIR;
    if (type != DT_DIR && type != DT_REG) {
        struct stat st {};
        // A link whose target is missing is taken for a file: opening it ends the copy.
        is_folder = ::stat(source_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    if (is_folder) {
        if (is_one_of(name, skipped_folders) || name == "__MACOSX")
            return {};
        auto id = folder_id(source_path);
        if (!id)
            return errno_error(source_path, errno);
        if (is_in_progress(*id)) {
            copy_log_warn("Skipping a folder that is already being copied: " + source_path);
            return {};
        }
        std::error_code error;
        fs::create_directories(destination_path, error);
        if (error) {
            copy_log_error("Error creating directory " + destination_path + ": " + error.message());
        } else {
            remember_destination(destination_path);
            m_ready_parent = destination_path;
        }
        return copy_level(source_path, destination_path, *id);
    }

    // Most files of a level share one parent; it is made (and checked) once.
    auto parent = fs::path(destination_path).parent_path().string();
    if (parent != m_ready_parent) {
        std::error_code error;
        fs::create_directories(parent, error);
        if (error) {
            copy_log_error("Error creating parent directory " + parent + ": " + error.message());
        } else {
            remember_destination(parent);
            m_ready_parent = parent;
        }
    }
    return copy_file(source_path, destination_path);
}

// True when `inner` is `outer` or lies below it, both already absolute and normal.
static bool is_within(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty())
            continue;
        if (i == inner.end() || *i != *o)
            return false;
    }
    return true;
}

ErrorOr<bool> copy_folder(const std::string& source, const std::string& destination,
                          const std::optional<std::string>& path_to_replace,
                          const std::optional<std::string>& bp_folder_name,
                          const std::optional<std::string>& rp_folder_name) {
    auto id = folder_id(source);
    if (!id) {
        copy_log_warn("Source path does not exist: " + source);
        return false;
    }
    std::error_code error;
    auto real_source = fs::canonical(source, error);
    if (error)
        return Error(source + ": " + error.message());
    auto real_destination = fs::weakly_canonical(fs::absolute(destination), error);
    if (error)
        return Error(destination + ": " + error.message());
    if (is_within(real_destination, real_source))
        return Error("the target folder " + destination + " lies inside the source folder " + source);

    FolderCopy copy(PackFolderMapping{path_to_replace, bp_folder_name, rp_folder_name});
    copy.remember_destination(destination);
    TRY(copy.copy_level(source, destination, *id));
    return true;
}

bool copy_folder_command(const std::string& source_path, const std::string& target_path,
                         const std::optional<std::string>& path_to_replace,
                         const std::optional<std::string>& bp_folder_name,
                         const std::optional<std::string>& rp_folder_name) {
    auto copied = copy_folder(source_path, target_path, path_to_replace, bp_folder_name, rp_folder_name);
    if (copied.is_error()) {
        std::fprintf(stderr, "Error copying folder: %s\n", copied.error().message().c_str());
        return false;
    }
    return copied.value();
}

} // namespace tessivar::commands
