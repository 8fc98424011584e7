/*
 * Reads identifying facts about the computer from small system text files below a configurable
 * root. Each query maps an absolute path into that root, reads the whole file, picks out its value
 * and checks it. Only the machine id reports why it failed; the other facts come back as nullopt.
 * Nothing is cached, so each call reads the files again.
 */
#include "platform/DeviceFacts.h"

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

namespace tessivar::platform {

// Every source is a small text file; /proc files report a size of zero, so they are
// read to their end. The cap keeps a strange file from filling memory.
static constexpr std::size_t max_fact_file_size = 4 * 1024 * 1024;

// Errors carry shown_name, the usual system path, rather than the path below the root that was
// really opened.
static ErrorOr<std::string> read_text(const std::filesystem::path& path, std::string_view shown_name) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
    if (!file)
        return Error::from_errno("cannot read " + std::string(shown_name), errno);
    std::string text;
    char buffer[8192];
    while (true) {
        std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        text.append(buffer, got);
        // Tested after each block, so at most one block of 8192 bytes is held beyond the cap.
        if (text.size() > max_fact_file_size)
            return Error("cannot read " + std::string(shown_name) + ": the file is too large");
        // A short read means the end or an error, and ferror() tells which. A file of exactly 8192
        // bytes needs a second round that reads nothing.
        if (got < sizeof buffer) {
            if (std::ferror(file.get()))
                return Error::from_errno("cannot read " + std::string(shown_name), errno);
            return text;
        }
    }
}

static std::string_view trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// The lines are views into the given text, which must outlive them. "a\n\nb\n" gives "a", "" and
// "b": blank lines are kept, but a final line feed adds none.
static std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

static bool is_valid_utf8(std::string_view text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

DeviceFacts::DeviceFacts(std::filesystem::path root) : m_root(std::move(root)) {}

std::filesystem::path DeviceFacts::path_of(std::string_view absolute) const {
    // The leading slash has to go, because joining an absolute path would discard the root. With
    // root "/tmp/x", "/etc/machine-id" becomes "/tmp/x/etc/machine-id".
    return m_root / std::filesystem::path(absolute).relative_path();
}

static bool is_machine_id(std::string_view text) {
    // Exactly 32 hex digits; the 36-character form with hyphens is refused. Capitals must have
    // been lowered before the call.
    if (text.size() != 32)
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

ErrorOr<std::string> DeviceFacts::machine_id() const {
    // systemd keeps the id in /etc; older D-Bus set-ups only in /var/lib/dbus.
    std::optional<Error> first_failure;
    for (std::string_view name : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        auto text = read_text(path_of(name), name);
        if (text.is_error()) {
            if (!first_failure)
                first_failure = text.release_error();
            continue;
        }
        // An unset id ("uninitialized" on a first boot, or an empty file in an
        // image) would give every such computer the same identifier.
        std::string id(trim(text.value()));
        for (char& c : id)
            c = static_cast<char>(g_ascii_tolower(c));
        if (is_machine_id(id))
            return id;
        // The first failure is kept, so the error speaks of /etc even when the second file fails
        // as well.
        if (!first_failure)
            first_failure = Error("No valid machine id in " + std::string(name) + ".");
    }
    // Set by now: a round that does not return leaves a failure behind.
    return *first_failure;
}

std::optional<std::string> DeviceFacts::cpu_brand() const {
    auto text = read_text(path_of("/proc/cpuinfo"), "/proc/cpuinfo");
    if (text.is_error())
        return std::nullopt;
    // The first processor's block runs from its "processor" line to the next blank line.
    bool in_first_block = false;
    for (auto line : lines_of(text.value())) {
        // Only the first colon splits the line, so a brand may contain colons. Without a colon the
        // whole line is the key.
        auto colon = line.find(':');
        auto key = trim(line.substr(0, colon));
        if (!in_first_block) {
            in_first_block = key == "processor";
            continue;
        }
        if (trim(line).empty())
            break;
        // The colon test matters: without a colon, colon + 1 would wrap to 0 and the whole line
        // would pass for the value.
        if (key == "model name" && colon != std::string_view::npos) {
            std::string brand(trim(line.substr(colon + 1)));
            if (!is_valid_utf8(brand)) {
                g_autofree char* valid = g_utf8_make_valid(brand.data(), static_cast<gssize>(brand.size()));
                brand = valid;
            }
            return brand;
        }
    }
    // An empty string says that a processor is listed without a model name; nullopt says that the
    // file was unreadable or listed none.
    if (in_first_block)
        return std::string();
    return std::nullopt;
}

// One os-release value: shell-like, either bare, in single quotes (literal) or in
// double quotes (backslash escapes).
static std::string unquote_os_release(std::string_view value) {
    value = trim(value);
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return std::string(value.substr(1, value.size() - 2));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
        std::string out;
        for (std::size_t i = 0; i < value.size(); ++i) {
            // Drops the backslash and keeps the character after it, so \" yields a quote. A
            // backslash at the very end has nothing to escape and stays.
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            out += value[i];
        }
        return out;
    }
    return std::string(value);
}

std::optional<std::string> DeviceFacts::os_version() const {
    // The file in /etc takes precedence; /usr/lib holds the vendor's copy.
    for (std::string_view name : {"/etc/os-release", "/usr/lib/os-release"}) {
        auto text = read_text(path_of(name), name);
        if (text.is_error())
            continue;
        for (auto line : lines_of(text.value())) {
            line = trim(line);
            // The first such line decides: VERSION_ID="24.04" gives 24.04, and an empty value ends
            // the search with nullopt.
            if (!line.starts_with("VERSION_ID="))
                continue;
            auto version = unquote_os_release(line.substr(std::string_view("VERSION_ID=").size()));
            if (version.empty() || !is_valid_utf8(version))
                return std::nullopt;
            return version;
        }
        // A readable file settles the matter even without a version; the second path is only for
        // when the first cannot be read.
        return std::nullopt;
    }
    return std::nullopt;
}

// Fields of the mount table have blanks and backslashes written as three octal digits.
static std::string decode_mount_field(std::string_view field) {
    auto is_octal = [&](std::size_t at) { return field[at] >= '0' && field[at] <= '7'; };
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // The bound keeps all three digits inside the field; anything that is not a full escape is
        // copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && is_octal(i + 1) && is_octal(i + 2) &&
            is_octal(i + 3)) {
            // \040 gives 0 * 64 + 4 * 8 + 0 = 32, a blank, and \134 gives 64 + 24 + 4 = 92, a
            // backslash.
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            // Skips the three digits; the loop's own step passes the backslash.
            i += 3;
            continue;
        }
        out += field[i];
    }
    return out;
}

std::optional<std::string> DeviceFacts::root_disk_name() const {
    auto text = read_text(path_of("/proc/self/mounts"), "/proc/self/mounts");
    if (text.is_error())
        return std::nullopt;
    // A later mount on "/" hides the earlier ones, so the last entry is the one in use.
    std::optional<std::string> name;
    for (auto line : lines_of(text.value())) {
        // In "/dev/sda1 / ext4 rw 0 0" the source is "/dev/sda1" and the target "/". Splitting
        // comes before decoding, since a decoded field may itself contain blanks.
        auto source_end = line.find(' ');
        if (source_end == std::string_view::npos)
            continue;
        auto rest = line.substr(source_end + 1);
        auto target = rest.substr(0, rest.find(' '));
        if (decode_mount_field(target) == "/")
            name = decode_mount_field(line.substr(0, source_end));
    }
    if (name && name->empty())
        return std::nullopt;
    return name;
}

std::optional<std::string> DeviceFacts::dmi_value(std::string_view name) const {
    std::string shown = "/sys/class/dmi/id/" + std::string(name);
    auto text = read_text(path_of(shown), shown);
    if (text.is_error())
        return std::nullopt;
    std::string value(trim(text.value()));
    // A blank entry counts as no value, just like a file that cannot be read.
    if (value.empty() || !is_valid_utf8(value))
        return std::nullopt;
    return value;
}

// Linux normally lets only root read this file, so an ordinary user should expect nullopt.
std::optional<std::string> DeviceFacts::product_serial() const {
    return dmi_value("product_serial");
}

std::optional<std::string> DeviceFacts::product_uuid() const {
    return dmi_value("product_uuid");
}

} // namespace tessivar::platform
