#include "commands/Extract.h"

#include "archive/FileHandle.h"
#include "archive/ZipNames.h"
#include "archive/ZipReader.h"
#include "commands/PackFolderMapping.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessivar::commands {

namespace fs = std::filesystem;

static void print_line(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

static bool is_junk(std::string_view name) {
    return name.find("__MACOSX/") != std::string_view::npos || name.find("/._") != std::string_view::npos ||
           name.find(".DS_Store") != std::string_view::npos;
}

static std::string join(const std::string& folder, const std::string& name) {
    if (name.empty())
        return folder;
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// Replaces what is there; a symbolic link in the way is removed rather than written through.
static int create_output_file(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        ::unlink(path.c_str());
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
}

static ErrorOr<void> copy_entry(archive::ZipEntryReader& entry, int fd, std::vector<std::uint8_t>& buffer) {
    for (;;) {
        auto got = TRY(entry.read(buffer));
        if (got == 0)
            return {};
        TRY(archive::write_fully(fd, std::span(buffer).first(got)));
    }
}

// Writes one entry; false when it should have been written and was not.
static bool extract_entry(const archive::ZipReader& zip, std::size_t index, const std::string& output,
                          std::vector<std::uint8_t>& buffer) {
    const archive::ZipEntry& entry = zip.entry(index);
    std::error_code error;
    if (entry.is_directory()) {
        fs::create_directories(output, error);
        if (error) {
            print_line("Error creating directory " + output + ": " + error.message());
            return false;
        }
        return true;
    }

    auto opened = zip.open_entry(index);
    if (opened.is_error()) {
        print_line("Error reading entry " + entry.name + ": " + opened.error().message());
        return false;
    }
    auto parent = fs::path(output).parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent, error);
        if (error)
            print_line("Error creating parent directory " + parent.string() + ": " + error.message());
    }
    int fd = create_output_file(output);
    if (fd < 0) {
        print_line("Error creating file " + output + ": " + std::strerror(errno));
        return false;
    }
    auto copied = copy_entry(opened.value(), fd, buffer);
    bool closed = ::close(fd) == 0 || errno == EINTR;
    if (copied.is_error()) {
        print_line("Error copying file " + output + ": " + copied.error().message());
        return false;
    }
    if (!closed) {
        print_line("Error copying file " + output + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

static bool extract_archive(const std::string& file_path, const std::string& target, bool delete_file,
                            const PackFolderMapping& mapping, bool map_pack_folders) {
    auto reader = archive::ZipReader::open_file(file_path);
    if (reader.is_error())
        return false;
    const archive::ZipReader& zip = *reader.value();

    std::vector<std::uint8_t> buffer(1024 * 1024);
    bool complete = true;
    for (std::size_t index = 0; index < zip.entry_count(); ++index) {
        std::string name = zip.entry(index).name;
        if (is_junk(name))
            continue;
        name = mapping.strip_prefix(std::move(name));
        if (map_pack_folders)
            name = mapping.map_pack_folders(std::move(name));
        // Nothing is written outside the target, whatever the archive says.
        if (!archive::is_contained_entry_name(name))
            continue;
        if (!extract_entry(zip, index, join(target, name), buffer))
            complete = false;
    }

    // A damaged archive is kept: it must not vanish as if it had been imported.
    if (delete_file && complete && ::unlink(file_path.c_str()) != 0)
        print_line("Error deleting file " + file_path + ": " + std::strerror(errno));
    return complete;
}

bool decompress_zip_file(const std::string& file_path, const std::string& file_target_path, bool delete_file,
                         const std::optional<std::string>& path_to_replace) {
    PackFolderMapping mapping{path_to_replace, std::nullopt, std::nullopt};
    return extract_archive(file_path, file_target_path, delete_file, mapping, false);
}

bool decompress_addon_zip_file(const std::string& file_path, const std::string& file_target_path,
                               bool delete_file, const std::optional<std::string>& path_to_replace,
                               const std::optional<std::string>& bp_folder_name,
                               const std::optional<std::string>& rp_folder_name) {
    PackFolderMapping mapping{path_to_replace, bp_folder_name, rp_folder_name};
    return extract_archive(file_path, file_target_path, delete_file, mapping, true);
}

} // namespace tessivar::commands
