/*
 * Builds, reads back and deliberately bends zip archives for the tests, and runs other programs on
 * them. Ordinary archives go through the project's own writer and reader, while the odd ones are
 * assembled byte by byte or patched after a scan for header signatures. Failures in the file and
 * archive helpers are thrown as std::runtime_error, so a broken fixture ends the test instead of
 * passing unnoticed. Temporary folders and mounts belong to objects that undo them in their
 * destructors, so the order in which a test declares them matters.
 */
#include "ZipFixtures.h"

#include "archive/Crc32.h"
#include "archive/ZipReader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves the declaration of this variable to the program. `run_tool` passes it on, so a
// child sees changes made with setenv, such as those of `use_test_home`.
extern char** environ;

namespace tessivar::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tessivar-test-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and `pattern` holds the real name afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    // The overload with an error code reports a failed removal through `error` instead of throwing
    // a filesystem_error, which would end the program if it left a destructor.
    fs::remove_all(m_path, error);
}

// A refused mount is kept as a state rather than thrown, so a test can skip itself. The folder is
// created either way and is not removed here. When `path` lies in a TempDir, declare the SmallDisk
// after it, so that the unmount runs before the folder is deleted.
SmallDisk::SmallDisk(const std::string& path, std::size_t bytes) : m_path(path) {
    fs::create_directories(path);
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
        m_mounted = true;
    else
        m_refusal = std::string("mount -t tmpfs refused: ") + std::strerror(errno);
}

SmallDisk::~SmallDisk() {
    // MNT_DETACH takes the mount out of the tree at once even while a file on it is still open,
    // where a plain unmount would fail as busy.
    if (m_mounted)
        ::umount2(m_path.c_str(), MNT_DETACH);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, std::string_view content) {
    auto parent = fs::path(path).parent_path();
    // A bare file name has an empty parent, and there is no folder to create for it.
    if (!parent.empty())
        fs::create_directories(parent);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool exists(const std::string& path) {
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as existing. An error while
    // looking, such as a folder that may not be searched, counts as not existing.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

// The C++ standard fixes the sequence of mt19937, so a seed gives the same bytes with each
// standard library. One generator step is spent on each byte.
std::string random_bytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(generator() & 0xff);
    return bytes;
}

std::string text_bytes(std::size_t size, std::uint32_t seed) {
    static const char* words[] = {
        "minecraft", "texture", "{\"format_version\": 2,", "skin_pack", "\n", "geometry.humanoid", "resource",
        "behavior",  "  ",      "0.5, 1.0, 0.25"};
    std::mt19937 generator(seed);
    std::string text;
    // The loop may overshoot by less than one word. The longest word has 21 characters, so 32
    // spare bytes avoid a reallocation before the text is cut to size.
    text.reserve(size + 32);
    while (text.size() < size)
        text += words[generator() % std::size(words)];
    text.resize(size);
    return text;
}

void write_zip(const std::string& path, const std::vector<FixtureEntry>& entries,
               archive::ZipEntryOptions base) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    auto writer = archive::ZipWriter::create(fd);
    // Closes the descriptor before throwing, so a failed step does not leak it. Each writer call
    // below has to go through this check, or its error would be lost.
    auto check = [&](const ErrorOr<void>& result) {
        if (result.is_error()) {
            ::close(fd);
            throw std::runtime_error(result.error().message());
        }
    };
    for (const auto& entry : entries) {
        archive::ZipEntryOptions options = base;
        // The entry's own method replaces the one in `base`; the other options are shared.
        options.method = entry.method;
        if (entry.directory) {
            check(writer.value()->add_directory(entry.name, options));
            continue;
        }
        check(writer.value()->start_file(entry.name, options));
        std::string_view rest = entry.data;
        // Several writes, so the streaming paths of the compressors are used.
        while (!rest.empty()) {
            // 250000 bytes go out as 100000, 100000 and 50000. An empty entry is started but gets
            // no write at all.
            auto part = rest.substr(0, 100000);
            rest.remove_prefix(part.size());
            check(writer.value()->write({reinterpret_cast<const std::uint8_t*>(part.data()), part.size()}));
        }
    }
    check(writer.value()->finish());
    ::close(fd);
}

// Returns an empty string for a directory without opening it. Otherwise it reads until a read
// gives zero bytes; with a buffer of 7777 bytes, an entry of 20000 bytes takes at least three
// reads.
static std::string read_all(const archive::ZipReader& zip, std::size_t index) {
    const auto& entry = zip.entry(index);
    std::string data;
    if (entry.is_directory())
        return data;
    auto opened = zip.open_entry(index);
    if (opened.is_error())
        throw std::runtime_error(entry.name + ": " + opened.error().message());
    std::vector<std::uint8_t> buffer(7777);
    for (;;) {
        auto got = opened.value().read(buffer);
        if (got.is_error())
            throw std::runtime_error(entry.name + ": " + got.error().message());
        if (got.value() == 0)
            return data;
        data.append(reinterpret_cast<const char*>(buffer.data()), got.value());
    }
}

std::map<std::string, std::string> read_zip(const std::string& path) {
    auto reader = archive::ZipReader::open_file(path);
    if (reader.is_error())
        throw std::runtime_error(reader.error().message());
    std::map<std::string, std::string> contents;
    // When two entries share a name, the later one replaces the earlier in the map, whereas
    // `read_entry` returns the first match.
    for (std::size_t i = 0; i < reader.value()->entry_count(); ++i)
        contents[reader.value()->entry(i).name] = read_all(*reader.value(), i);
    return contents;
}

std::string read_entry(const std::string& path, std::string_view name) {
    auto reader = archive::ZipReader::open_file(path);
    if (reader.is_error())
        throw std::runtime_error(reader.error().message());
    for (std::size_t i = 0; i < reader.value()->entry_count(); ++i) {
        if (reader.value()->entry(i).name == name)
            return read_all(*reader.value(), i);
    }
    throw std::runtime_error("no entry " + std::string(name));
}

// Finds the local and central headers of a name by trying each byte offset for a signature,
// without relying on the directory. The results are in file order, so an entry's local header
// comes before its central one. The name must match in its raw stored bytes and its full length:
// "a" does not match "ab".
static std::vector<std::size_t> header_positions(const std::string& bytes, std::string_view raw_name) {
    std::vector<std::size_t> positions;
    // Adding 46 to `at`, rather than subtracting it from the size, keeps the unsigned arithmetic
    // from wrapping on a file shorter than a central header. It also leaves the length fields read
    // below inside the buffer.
    for (std::size_t at = 0; at + 46 < bytes.size(); ++at) {
        auto p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + at;
        std::uint32_t signature = archive::load_u32(p);
        std::size_t name_at;
        std::size_t name_size;
        if (signature == archive::local_header_signature) {
            name_at = at + 30;
            name_size = archive::load_u16(p + 26);
        } else if (signature == archive::central_header_signature) {
            name_at = at + 46;
            name_size = archive::load_u16(p + 28);
        } else {
            continue;
        }
        if (name_size == raw_name.size() && bytes.compare(name_at, name_size, raw_name) == 0)
            positions.push_back(at);
    }
    return positions;
}

void add_entry_flags(const std::string& path, std::string_view raw_name, std::uint16_t flags) {
    std::string bytes = read_file(path);
    for (std::size_t at : header_positions(bytes, raw_name)) {
        auto p = reinterpret_cast<std::uint8_t*>(bytes.data()) + at;
        // The flags sit two bytes later in a central header, which has an extra "version made by"
        // field in front. The bits are added with OR, so those already set, such as the UTF-8
        // mark, survive.
        std::size_t field = archive::load_u32(p) == archive::local_header_signature ? 6 : 8;
        archive::store_u16(p + field, static_cast<std::uint16_t>(archive::load_u16(p + field) | flags));
    }
    write_file(path, bytes);
}

std::uint64_t entry_data_offset(const std::string& path, std::string_view raw_name) {
    std::string bytes = read_file(path);
    for (std::size_t at : header_positions(bytes, raw_name)) {
        auto p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + at;
        // The data starts after the 30 fixed bytes, the name and the extra field. With a header at
        // 0, a name of 8 bytes and an extra field of 20, that is 58. The lengths must come from
        // the local header, as the central extra field may differ: `zip64_archive` writes 20 bytes
        // locally and 28 centrally.
        if (archive::load_u32(p) == archive::local_header_signature)
            return at + 30 + archive::load_u16(p + 26) + archive::load_u16(p + 28);
    }
    throw std::runtime_error("no local header for " + std::string(raw_name));
}

// Output goes to files rather than pipes, so a program that prints a lot on both streams cannot
// block while we wait for it. `argv` must hold at least the program's name, which is looked up in
// PATH. Standard input is /dev/null, so a tool that asks a question gets end of file instead of
// hanging the test.
ToolRun run_tool(const std::vector<std::string>& argv) {
    TempDir capture;
    std::string out_path = capture / "out";
    std::string err_path = capture / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    // These pointers borrow the strings in `argv`, which outlives the spawn. The list has to end
    // with a null pointer.
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    ToolRun run;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number directly. The untouched ToolRun then still carries
    // status -1.
    if (spawned != 0)
        return run;
    int status = 0;
    // waitpid can be interrupted by a signal, in which case the child still has to be waited for.
    while (::waitpid(pid, &status, 0) < 0) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Both files must be read before `capture` goes out of scope, since its destructor deletes
    // them.
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    return run;
}

bool have_tool(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        auto colon = rest.find(':');
        // Without a colon, `find` gives npos and substr takes all that is left, so the last folder
        // is tried before the loop ends.
        std::string folder(rest.substr(0, colon));
        if (::access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
    }
    return false;
}

namespace {

// Appends numbers in little-endian order, whatever the byte order of the machine: u32(0x12345678)
// adds 78 56 34 12. `u16` keeps only the low 16 bits of its argument, so a larger value is cut
// without notice.
struct ByteWriter {
    std::string out;
    void u16(std::uint32_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>((v >> 8) & 0xff));
    }
    void u32(std::uint32_t v) {
        u16(v & 0xffff);
        u16(v >> 16);
    }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void bytes(std::string_view data) { out += data; }
};

std::uint32_t crc_of(std::string_view data) {
    return archive::crc32_update(0,
                                 std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

} // namespace

std::string zip64_archive(const std::vector<std::pair<std::string, std::string>>& files,
                          std::optional<std::uint64_t> declared) {
    using namespace archive;
    ByteWriter zip;
    std::vector<std::uint64_t> offsets;
    for (const auto& [name, data] : files) {
        // Noted before the header is written, because the central record needs the position of the
        // local header's signature.
        offsets.push_back(zip.out.size());
        zip.u32(local_header_signature);
        zip.u16(45);
        zip.u16(flag_utf8);
        zip.u16(0); // stored
        zip.u32(0);
        zip.u32(crc_of(data));
        zip.u32(max_u32);
        zip.u32(max_u32);
        zip.u16(static_cast<std::uint32_t>(name.size()));
        // The extra field takes 2 bytes of tag, 2 of length and two 8-byte sizes: 4 + 16 = 20. The
        // length written inside it leaves out the first four.
        zip.u16(20);
        zip.bytes(name);
        zip.u16(zip64_extra_tag);
        zip.u16(16);
        zip.u64(data.size());
        zip.u64(data.size());
        zip.bytes(data);
    }
    const std::uint64_t directory_offset = zip.out.size();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& [name, data] = files[i];
        zip.u32(central_header_signature);
        zip.u16((host_unix << 8) | 45);
        zip.u16(45);
        zip.u16(flag_utf8);
        zip.u16(0);
        zip.u32(0);
        zip.u32(crc_of(data));
        zip.u32(max_u32);
        zip.u32(max_u32);
        zip.u16(static_cast<std::uint32_t>(name.size()));
        // Here a third 8-byte value, the header offset, joins the two sizes: 4 + 24 = 28.
        zip.u16(28);
        zip.u16(0);
        zip.u16(0);
        zip.u16(0);
        // The upper half of the external attributes holds the Unix mode, here a regular file with
        // permissions 0644. It counts as such because the record names Unix as its host.
        zip.u32(0100644u << 16);
        zip.u32(max_u32);
        zip.bytes(name);
        zip.u16(zip64_extra_tag);
        zip.u16(24);
        // Only this uncompressed size follows `declared`. The compressed size and the local header
        // keep the real length, so the two headers disagree when it is given.
        zip.u64(declared.value_or(data.size()));
        zip.u64(data.size());
        zip.u64(offsets[i]);
    }
    const std::uint64_t directory_size = zip.out.size() - directory_offset;
    const std::uint64_t record_offset = zip.out.size();
    zip.u32(zip64_end_of_central_directory_signature);
    // The record's size does not count its signature or this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    zip.u64(44);
    zip.u16(45);
    zip.u16(45);
    zip.u32(0);
    zip.u32(0);
    zip.u64(files.size());
    zip.u64(files.size());
    zip.u64(directory_size);
    zip.u64(directory_offset);
    // The locator has to stand directly before the ordinary end record, since readers look for it
    // at that fixed distance. It leads them to `record_offset`.
    zip.u32(zip64_locator_signature);
    zip.u32(0);
    zip.u64(record_offset);
    zip.u32(1);
    zip.u32(end_of_central_directory_signature);
    zip.u16(0);
    zip.u16(0);
    zip.u16(max_u16);
    zip.u16(max_u16);
    zip.u32(max_u32);
    zip.u32(max_u32);
    zip.u16(0);
    return zip.out;
}

std::string overlapping_archive(std::size_t copies, std::size_t size) {
    TempDir dir;
    write_zip(dir / "one.zip", {{"kernel.bin", std::string(size, 'a')}});
    std::string one = read_file(dir / "one.zip");
    // Our writer puts the single central record right before the end record.
    const std::size_t end = one.size() - archive::end_of_central_directory_size;
    // The search runs backwards from the end record, so it meets the central record first and not
    // a chance match in the compressed data.
    const std::size_t record = one.rfind(std::string("PK\x01\x02", 4), end);
    std::string central = one.substr(record, end - record);
    std::string zip = one.substr(0, record);
    const std::size_t directory_offset = zip.size();
    for (std::size_t i = 0; i < copies; ++i) {
        std::string copy = central;
        // Distinct names, one shared local header and data.
        std::string name = "bomb-" + std::to_string(100000 + i) + ".bin";
        // The name length is two little-endian bytes. They are cast to unsigned first, as a
        // negative char would otherwise fill the upper bits.
        std::uint16_t old_name = static_cast<std::uint8_t>(copy[28]) | static_cast<std::uint8_t>(copy[29])
                                                                           << 8;
        // The 10 bytes of "kernel.bin" give way to 15 such as "bomb-100000.bin". What follows the
        // name in the record moves along, and the header offset stays the same in each copy.
        copy.replace(archive::central_header_size, old_name, name);
        copy[28] = static_cast<char>(name.size());
        copy[29] = 0;
        zip += copy;
    }
    ByteWriter tail;
    tail.u32(archive::end_of_central_directory_signature);
    tail.u16(0);
    tail.u16(0);
    // The counts are 16-bit fields, so `copies` must not exceed 65535.
    tail.u16(static_cast<std::uint32_t>(copies));
    tail.u16(static_cast<std::uint32_t>(copies));
    tail.u32(static_cast<std::uint32_t>(zip.size() - directory_offset));
    tail.u32(static_cast<std::uint32_t>(directory_offset));
    tail.u16(0);
    return zip + tail.out;
}

void use_test_home() {
    // Created on the first call and kept until the program exits, so later calls set the same
    // paths again.
    static TempDir home;
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
}

} // namespace tessivar::testing
