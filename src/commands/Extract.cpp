/*
 * Unpacks a ZIP archive into a folder in two passes. The first turns the entry names into target
 * names, drops the unwanted ones and adds up the declared sizes; the second writes the remaining
 * entries one by one through a TargetFolder. A failed entry does not stop the others, but the
 * first failure becomes the command's answer and keeps the archive from being deleted. The two
 * public commands share all of this and differ in whether pack folders are also moved.
 */
#include "commands/Extract.h"

#include "archive/ZipNames.h"
#include "archive/ZipReader.h"
#include "commands/FreeSpace.h"
#include "commands/PackFolderMapping.h"
#include "commands/TargetFolder.h"
#include "core/FileDescriptor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tessivar::commands {

static void print_line(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Prints an entry's failure and hands it on, for the command's answer to name.
static std::optional<std::string> failed(std::string line) {
    print_line(line);
    return line;
}

// Looks anywhere in the name, so junk in nested folders such as world/__MACOSX/a is found too.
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

static ErrorOr<void> copy_entry(archive::ZipEntryReader& entry, int fd, std::vector<std::uint8_t>& buffer) {
    for (;;) {
        auto got = TRY(entry.read(buffer));
        if (got == 0)
            return {};
        // The buffer is shared by all entries, so beyond got it can still hold bytes of an earlier
        // read.
        TRY(write_fully(fd, std::span(buffer).first(got)));
    }
}

// Writes one entry under its (contained, relative) name; the line printed when
// it should have been written and was not.
static std::optional<std::string> extract_entry(const archive::ZipReader& zip, std::size_t index,
                                                TargetFolder& target, const std::string& name,
                                                std::vector<std::uint8_t>& buffer) {
    const archive::ZipEntry& entry = zip.entry(index);
    // Serves the messages only; the writes go through target with the relative name.
    const std::string output = join(target.root(), name);
    if (entry.is_directory()) {
        auto made = target.make_folders(name);
        if (made.is_error()) {
            return failed("Error creating directory " + output + ": " + made.error().message());
        }
        return std::nullopt;
    }

    // Opened before the file is created, so an entry that cannot be opened leaves no empty file
    // behind.
    auto opened = zip.open_entry(index);
    if (opened.is_error()) {
        return failed("Error reading entry " + entry.name + ": " + opened.error().message());
    }
    auto slash = name.rfind('/');
    auto parent = slash == std::string::npos ? std::string_view() : std::string_view(name).substr(0, slash);
    // A failure here is only printed; whether the entry counts as failed is decided by the steps
    // below.
    if (auto made = target.make_folders(parent); made.is_error())
        print_line("Error creating parent directory " + output.substr(0, output.rfind('/')) + ": " +
                   made.error().message());
    auto file = target.create_file(name);
    if (file.is_error()) {
        // The reason may already begin with the path, which is then cut off so that the message
        // names it once.
        std::string reason = file.error().message();
        if (reason.starts_with(output + ": "))
            reason.erase(0, output.size() + 2);
        return failed("Error creating file " + output + ": " + reason);
    }
    auto copied = copy_entry(opened.value(), file.value().fd(), buffer);
    // Closed before either result is looked at, because a file system may report a failed write
    // only at close. A copy error is reported first, being the earlier cause.
    auto closed = file.value().close();
    if (copied.is_error())
        return failed("Error copying file " + output + ": " + copied.error().message());
    if (closed.is_error())
        return failed("Error copying file " + output + ": " + closed.error().message());
    return std::nullopt;
}

static ErrorOr<void> extract_archive(const std::string& file_path, const std::string& target,
                                     bool delete_file, const PackFolderMapping& mapping,
                                     bool map_pack_folders) {
    auto reader = archive::ZipReader::open_file(file_path);
    if (reader.is_error())
        return Error("Error reading archive " + file_path + ": " + reader.error().message());
    const archive::ZipReader& zip = *reader.value();

    // The names first: what the entries declare must fit on the disk before
    // anything is written, so a bomb is refused instead of filling it.
    std::vector<std::pair<std::size_t, std::string>> planned;
    std::uint64_t declared = 0;
    for (std::size_t index = 0; index < zip.entry_count(); ++index) {
        std::string name = zip.entry(index).name;
        // Judged on the name as the archive has it, since the excluded folders are paths from the
        // top of the archive and might no longer match after strip_prefix.
        if (is_junk(name) || mapping.is_excluded(name))
            continue;
        // The prefix goes first, so pack folders are looked for in the shortened name, and the
        // containment check comes last so that it judges the name that is really written.
        name = mapping.strip_prefix(std::move(name));
        if (map_pack_folders)
            name = mapping.map_pack_folders(std::move(name));
        // Nothing is written outside the target, whatever the archive says.
        if (!archive::is_contained_entry_name(name))
            continue;
        std::uint64_t size = zip.entry(index).uncompressed_size;
        // Stops at the largest value instead of wrapping: UINT64_MAX - 5 plus 10 would wrap to 4
        // and pass the space check.
        declared = size > UINT64_MAX - declared ? UINT64_MAX : declared + size;
        planned.emplace_back(index, std::move(name));
    }
    // An unknown free space does not block the work, and files that need exactly the free bytes
    // are let through.
    if (auto free = free_space_at(target); free && declared > *free) {
        // Worded with the system's reason, so the page tells it as the full disk it would be.
        return Error::from_errno("Not enough free space to unpack " + file_path + " (its files need " +
                                     std::to_string(declared) + " bytes, " + std::to_string(*free) +
                                     " are free)",
                                 ENOSPC);
    }

    TargetFolder folder(target);
    std::vector<std::uint8_t> buffer(1024 * 1024);
    std::optional<std::string> first_failure;
    std::size_t failures = 0;
    for (const auto& [index, name] : planned) {
        auto failure = extract_entry(zip, index, folder, name, buffer);
        if (!failure)
            continue;
        if (!first_failure)
            first_failure = std::move(failure);
        ++failures;
    }
    if (first_failure) {
        // A damaged archive is kept: it must not vanish as if it had been imported.
        if (failures == 1)
            return Error(*first_failure);
        // Each failure was already printed by extract_entry; three of them give the first line
        // followed by "(and 2 more entries not written)".
        return Error(*first_failure + " (and " + std::to_string(failures - 1) + " more entries not written)");
    }
    // Entries left out on purpose are not failures, so the archive can still be deleted. A failed
    // deletion is only printed, as the files are already in place.
    if (delete_file && ::unlink(file_path.c_str()) != 0)
        print_line("Error deleting file " + file_path + ": " + std::strerror(errno));
    return {};
}

ErrorOr<void> decompress_zip_file(const std::string& file_path, const std::string& file_target_path,
                                  bool delete_file, const std::optional<std::string>& path_to_replace,
                                  const std::vector<std::string>& excluded_folders) {
    PackFolderMapping mapping{path_to_replace, std::nullopt, std::nullopt, excluded_folders};
    return extract_archive(file_path, file_target_path, delete_file, mapping, false);
}

ErrorOr<void> decompress_addon_zip_file(const std::string& file_path, const std::string& file_target_path,
                                        bool delete_file, const std::optional<std::string>& path_to_replace,
                                        const std::optional<std::string>& bp_folder_name,
                                        const std::optional<std::string>& rp_folder_name,
                                        const std::vector<std::string>& excluded_folders) {
    PackFolderMapping mapping{path_to_replace, bp_folder_name, rp_folder_name, excluded_folders};
    return extract_archive(file_path, file_target_path, delete_file, mapping, true);
}

} // namespace tessivar::commands
