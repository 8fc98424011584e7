#include "commands/ArchiveReading.h"

#include "archive/ZipNames.h"
#include "archive/ZipReader.h"
#include "archive/ZipWriter.h"
#include "commands/FreeSpace.h"
#include "core/Error.h"
#include "core/TemporaryFile.h"
#include "plugins/fs/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace tessivar::commands {

// Folder entries from Windows tools end with "\"; the page sees every folder as "a/".
static std::string listed_name(const archive::ZipEntry& entry) {
    if (entry.is_directory() && entry.name.back() == '\\')
        return entry.name.substr(0, entry.name.size() - 1) + "/";
    return entry.name;
}

ErrorOr<Listing> list_archive(const std::string& path) {
    auto zip = TRY(archive::ZipReader::open_file(path));
    Listing listing{Listing::Kind::Archive, {}, {}, {}};
    listing.names.reserve(zip->entry_count());
    listing.sizes.reserve(zip->entry_count());
    for (std::size_t index = 0; index < zip->entry_count(); ++index) {
        const auto& entry = zip->entry(index);
        listing.names.push_back(listed_name(entry));
        listing.sizes.push_back(entry.uncompressed_size);
    }
    return listing;
}

// The entry's bytes; the reader itself refuses an entry that inflates past its declared size.
static ErrorOr<std::string> read_entry(const archive::ZipReader& zip, std::size_t index) {
    auto reader = TRY(zip.open_entry(index));
    std::string text;
    text.reserve(static_cast<std::size_t>(zip.entry(index).uncompressed_size));
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        auto got = TRY(reader.read(buffer));
        if (got == 0)
            return text;
        text.append(reinterpret_cast<const char*>(buffer.data()), got);
    }
}

std::string lines_containing(std::string_view text, const std::vector<std::string>& needles) {
    std::string kept;
    for (std::size_t start = 0; start < text.size();) {
        auto newline = text.find('\n', start);
        auto end = newline == std::string_view::npos ? text.size() : newline + 1;
        auto line = text.substr(start, end - start);
        for (const auto& needle : needles) {
            if (line.find(needle) != std::string_view::npos) {
                kept.append(line);
                break;
            }
        }
        start = end;
    }
    return kept;
}

// What a reading hands over adds up; past max_texts_total it is refused whole.
class TextBudget {
public:
    ErrorOr<void> take(std::uint64_t bytes) {
        m_total += bytes;
        if (m_total > max_texts_total)
            return Error("the texts are too large to read at once");
        return {};
    }

private:
    std::uint64_t m_total = 0;
};

ErrorOr<Json> read_archive_texts(const std::string& path, const std::vector<std::string>& names,
                                 const std::vector<std::string>& lines_with) {
    auto zip = TRY(archive::ZipReader::open_file(path));
    const std::unordered_set<std::string> wanted(names.begin(), names.end());
    std::unordered_map<std::string, std::size_t> last; // name -> index of its last entry
    for (std::size_t index = 0; index < zip->entry_count(); ++index) {
        auto name = listed_name(zip->entry(index));
        if (wanted.contains(name))
            last[name] = index;
    }
    Json texts = Json::object();
    TextBudget budget;
    for (const auto& [name, index] : last) {
        const auto& entry = zip->entry(index);
        if (entry.is_directory() || entry.uncompressed_size > max_text_entry)
            continue;
        if (lines_with.empty())
            TRY(budget.take(entry.uncompressed_size));
        auto text = read_entry(*zip, index);
        if (text.is_error())
            continue;
        if (!lines_with.empty()) {
            text = lines_containing(text.value(), lines_with);
            TRY(budget.take(text.value().size()));
        }
        texts[name] = std::move(text.value());
    }
    return texts;
}

ErrorOr<Json> read_folder_texts(const std::string& folder, const std::vector<std::string>& names,
                                const std::vector<std::string>& lines_with, const PathCheck& check) {
    for (const auto& name : names) {
        // Relative, and never climbing out of the folder by "..".
        if (name.empty() || !archive::is_contained_entry_name(name))
            return Error("not a name inside the folder: " + name);
    }
    Json texts = Json::object();
    TextBudget budget;
    for (const auto& name : names) {
        auto checked = check((std::filesystem::path(folder) / name).string());
        if (checked.is_error())
            continue;
        // One byte past the limit tells a file above it; the read refuses what is no regular file.
        auto bytes = plugins::file_io::read_range(checked.value(), 0, max_text_entry + 1);
        if (bytes.is_error() || bytes.value().size() > max_text_entry)
            continue;
        const std::string_view content(reinterpret_cast<const char*>(bytes.value().data()),
                                       bytes.value().size());
        std::string text = lines_with.empty() ? std::string(content) : lines_containing(content, lines_with);
        TRY(budget.take(text.size()));
        texts[name] = std::move(text);
    }
    return texts;
}

static bool selected(const std::string& name, const std::string& part_path,
                     const std::vector<std::string>& exclusions) {
    if (!name.starts_with(part_path) || name == part_path)
        return false;
    for (const auto& excluded : exclusions) {
        if (name.find(excluded) != std::string::npos)
            return false;
    }
    return true;
}

static ErrorOr<void> copy_into(const archive::ZipReader& zip, std::size_t index, archive::ZipWriter& writer,
                               std::string_view name, std::vector<std::uint8_t>& buffer) {
    archive::ZipEntryOptions options;
    options.modified = zip.entry(index).modified;
    if (zip.entry(index).is_directory())
        return writer.add_directory(name, options);
    // Stored: the part's archive is unpacked again soon, and deflating a world's
    // already compressed chunks cost more than the import's own copy.
    options.method = archive::ZipMethod::Stored;
    options.large_file = zip.entry(index).uncompressed_size >= 0xFFFFFFFFull;
    auto reader = TRY(zip.open_entry(index));
    TRY(writer.start_file(name, options));
    for (;;) {
        auto got = TRY(reader.read(buffer));
        if (got == 0)
            return {};
        TRY(writer.write(std::span(buffer).first(got)));
    }
}

// What the stored copy of an entry costs beyond its bytes: a local header and a
// central-directory record, each with the name and a Zip64 field.
static std::uint64_t entry_overhead(std::string_view name) {
    return 2 * (46 + 32 + name.size());
}

ErrorOr<void> pack_archive_part(const std::string& path, const std::string& part_path,
                                const std::vector<std::string>& exclusions, const std::string& target) {
    auto zip = TRY(archive::ZipReader::open_file(path));
    struct stat source {};
    struct stat existing {};
    if (::stat(path.c_str(), &source) != 0)
        return Error::from_errno("cannot read " + path, errno);
    // A link at the target is neither written through nor replaced.
    if (::lstat(target.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode))
        return Error::from_errno("cannot create " + target, ELOOP);
    // Written over its own source, the part would replace the archive it is cut from.
    if (::stat(target.c_str(), &existing) == 0 && existing.st_dev == source.st_dev &&
        existing.st_ino == source.st_ino)
        return Error("cannot write " + target + ": it is the archive being read");

    // The sizes the entries declare must fit before anything is written: an
    // honest gigabyte of zeros deflates to a few hundred bytes.
    std::vector<std::size_t> chosen;
    std::uint64_t needed = 22 + 56 + 20;
    for (std::size_t index = 0; index < zip->entry_count(); ++index) {
        auto name = listed_name(zip->entry(index));
        if (!selected(name, part_path, exclusions))
            continue;
        std::uint64_t size = zip->entry(index).uncompressed_size + entry_overhead(name);
        needed = size > UINT64_MAX - needed ? UINT64_MAX : needed + size;
        chosen.push_back(index);
    }
    auto folder = std::filesystem::path(target).parent_path();
    if (auto free = free_space_at(folder.empty() ? "." : folder); free && needed > *free)
        return Error("not enough free space to write " + target + ": the part needs " +
                     std::to_string(needed) + " bytes, " + std::to_string(*free) + " are free");

    // Written beside the target and moved over it once whole: a failure leaves
    // whatever was there before, and removes only the file this command made.
    auto file = TRY(TemporaryFile::create_beside(target));
    auto writer = TRY(archive::ZipWriter::create(file.fd()));
    std::vector<std::uint8_t> buffer(256 * 1024);
    for (auto index : chosen) {
        auto name = listed_name(zip->entry(index));
        // The reader stops an entry that inflates past its declared size.
        auto copied =
            copy_into(*zip, index, *writer, std::string_view(name).substr(part_path.size()), buffer);
        if (copied.is_error())
            return Error(name + ": " + copied.error().message());
    }
    TRY(writer->finish());
    // The part is unpacked and deleted within the same packaging or import.
    return file.replace(target, TemporaryFile::Flush::No);
}

// Deeper than any real pack; a chain of folders this long is refused rather than walked.
static constexpr int max_folder_depth = 256;

static char kind_letter(const Json& entry) {
    if (entry["isSymlink"].get<bool>())
        return 'l';
    if (entry["isDirectory"].get<bool>())
        return 'd';
    return entry["isFile"].get<bool>() ? 'f' : 'o';
}

static ErrorOr<void> list_below(const std::filesystem::path& folder, const std::string& relative, int depth,
                                Listing& listing) {
    if (depth > max_folder_depth)
        return Error("the folder nests too deeply: " + folder.string());
    auto entries = TRY(plugins::file_io::list_directory(folder));
    for (const auto& entry : entries) {
        const auto& own = entry["name"].get_ref<const std::string&>();
        const char kind = kind_letter(entry);
        const std::string name = relative.empty() ? own : relative + "/" + own;
        listing.names.push_back(name);
        listing.kinds.push_back(kind);
        // A link is listed, never followed.
        if (kind == 'd')
            TRY(list_below(folder / own, name, depth + 1, listing));
    }
    return {};
}

ErrorOr<Listing> list_folder(const std::string& path) {
    Listing listing{Listing::Kind::Folder, {}, {}, {}};
    TRY(list_below(path, "", 0, listing));
    return listing;
}

} // namespace tessivar::commands
