#include "commands/LangFile.h"

#include "plugins/fs/FileIo.h"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace tessivar::commands {

static constexpr std::uint8_t lang_lf = 0x0a;
static constexpr std::uint8_t lang_cr = 0x0d;
static constexpr std::uint8_t lang_bom[] = {0xef, 0xbb, 0xbf};

static void append_replacement(std::string& out) {
    out += "\xef\xbf\xbd";
}

// UTF-8 with each maximal ill-formed part replaced by U+FFFD, as the web's
// decoder (and so the page's reader) does it.
static std::string decoded_utf8(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::uint8_t lead = bytes[at];
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++at;
            continue;
        }
        int needed = 0;
        std::uint8_t lower = 0x80;
        std::uint8_t upper = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            needed = 1;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            needed = 2;
            lower = lead == 0xe0 ? 0xa0 : 0x80;
            upper = lead == 0xed ? 0x9f : 0xbf;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            needed = 3;
            lower = lead == 0xf0 ? 0x90 : 0x80;
            upper = lead == 0xf4 ? 0x8f : 0xbf;
        } else {
            append_replacement(out);
            ++at;
            continue;
        }
        std::size_t next = at + 1;
        int got = 0;
        while (got < needed && next < bytes.size() && bytes[next] >= lower && bytes[next] <= upper) {
            lower = 0x80;
            upper = 0xbf;
            ++next;
            ++got;
        }
        if (got == needed)
            out.append(reinterpret_cast<const char*>(bytes.data() + at), next - at);
        else
            append_replacement(out); // the byte that broke the sequence is read again
        at = next;
    }
    return out;
}

// The white space JavaScript's trim() removes: Unicode spaces, line terminators and U+FEFF.
static bool is_trimmed_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
           c == 0x3000 || c == 0xfeff;
}

// The code point at `at` of well-formed UTF-8, and its length.
static std::pair<char32_t, std::size_t> code_point_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<std::uint8_t>(text[at + i]) & 0x3f);
    return {c, length};
}

std::string lang_line_key(std::span<const std::uint8_t> bytes) {
    const std::string text = decoded_utf8(bytes);
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto [c, length] = code_point_at(text, begin);
        if (!is_trimmed_space(c))
            break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<std::uint8_t>(text[start]) & 0xc0) == 0x80)
            --start;
        if (!is_trimmed_space(code_point_at(text, start).first))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

static void append(Bytes& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

static void append(Bytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// An edit's line as one line of the file: the game reads one line per key, so
// a line break inside it (CRLF, LF or CR) is written as the game's own files
// write it.
static void append_line(Bytes& out, std::string_view line) {
    static constexpr std::string_view line_break = "~LINEBREAK~";
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (c != '\r' && c != '\n') {
            out.push_back(static_cast<std::uint8_t>(c));
            continue;
        }
        if (c == '\r' && at + 1 < line.size() && line[at + 1] == '\n')
            ++at;
        append(out, line_break);
    }
}

// Which edit a key belongs to: the first that names it whole, else the first
// whose prefix it extends by one segment.
struct LangKeyIndex {
    std::unordered_map<std::string, std::size_t> by_key;
    std::vector<std::pair<std::string_view, std::size_t>> prefixed;
    // The bytes a key may begin with. Only a line whose first byte after spaces
    // and tabs is one of them (or a byte-order mark) has its key read, as a game
    // pack's file has thousands of lines and the edits name few. A line led by
    // other white space, a no-break space say, is so never edited, unless a key
    // is empty or begins beyond ASCII: then every line is read.
    std::bitset<128> first_bytes;
    bool any_first{false};

    explicit LangKeyIndex(std::span<const LangLineEdit> edits) {
        for (std::size_t index = 0; index < edits.size(); ++index) {
            for (const auto& key : edits[index].keys) {
                by_key.try_emplace(key, index);
                note_first(key);
            }
            if (edits[index].key_prefix && !edits[index].key_prefix->empty()) {
                prefixed.emplace_back(*edits[index].key_prefix, index);
                note_first(*edits[index].key_prefix);
            }
        }
    }

    void note_first(std::string_view key) {
        if (key.empty() || static_cast<std::uint8_t>(key[0]) >= 0x80)
            any_first = true;
        else
            first_bytes.set(static_cast<std::uint8_t>(key[0]));
    }

    bool may_begin_key(std::uint8_t byte) const {
        // A byte-order mark before a key is skipped like a blank.
        return any_first || (byte < 0x80 && first_bytes.test(byte)) || byte == lang_bom[0];
    }

    std::optional<std::size_t> find(const std::string& key) const {
        if (auto it = by_key.find(key); it != by_key.end())
            return it->second;
        // "skinpack." matches the pack's name line "skinpack.Old", never a line
        // of its own such as "skinpack.Old.by".
        for (const auto& [prefix, index] : prefixed) {
            if (key.starts_with(prefix) &&
                std::string_view(key).substr(prefix.size()).find('.') == std::string_view::npos)
                return index;
        }
        return std::nullopt;
    }
};

Bytes edit_lang_bytes(std::span<const std::uint8_t> bytes, std::span<const LangLineEdit> edits) {
    const LangKeyIndex index(edits);
    const std::size_t bom =
        bytes.size() >= 3 && std::equal(std::begin(lang_bom), std::end(lang_bom), bytes.begin()) ? 3 : 0;
    std::vector<bool> used(edits.size(), false);
    Bytes body;
    body.reserve(bytes.size());
    std::size_t copied_to = bom;
    std::string_view line_end = "\n";
    bool first_line = true;

    for (std::size_t start = bom; start < bytes.size();) {
        const auto* newline = static_cast<const std::uint8_t*>(
            std::memchr(bytes.data() + start, lang_lf, bytes.size() - start));
        const std::size_t end = newline ? newline - bytes.data() : bytes.size();
        const std::size_t content_end = end > start && bytes[end - 1] == lang_cr ? end - 1 : end;
        if (first_line && end < bytes.size())
            line_end = content_end < end ? "\r\n" : "\n";
        first_line = false;
        std::size_t first = start;
        while (first < content_end && (bytes[first] == ' ' || bytes[first] == '\t'))
            ++first;
        if (first < bytes.size() && index.may_begin_key(bytes[first])) {
            const auto* equals =
                static_cast<const std::uint8_t*>(std::memchr(bytes.data() + first, '=', content_end - first));
            if (equals) {
                auto found = index.find(lang_line_key(bytes.subspan(start, equals - (bytes.data() + start))));
                if (found) {
                    append(body, bytes.subspan(copied_to, start - copied_to));
                    append_line(body, edits[*found].line);
                    copied_to = content_end;
                    used[*found] = true;
                }
            }
        }
        start = end + 1;
    }
    append(body, bytes.subspan(copied_to));

    Bytes out;
    out.reserve(body.size() + bom + 256);
    append(out, bytes.first(bom));
    for (std::size_t i = 0; i < edits.size(); ++i) {
        if (!used[i] && edits[i].when_missing == LangLineEdit::WhenMissing::Start) {
            append_line(out, edits[i].line);
            append(out, line_end);
        }
    }
    append(out, body);
    bool tail_started = false;
    for (std::size_t i = 0; i < edits.size(); ++i) {
        if (used[i] || edits[i].when_missing != LangLineEdit::WhenMissing::End)
            continue;
        // A last line without its line end gets one before the added lines.
        if (!tail_started && bytes.size() > bom && bytes.back() != lang_lf)
            append(out, line_end);
        tail_started = true;
        append_line(out, edits[i].line);
        append(out, line_end);
    }
    return out;
}

ErrorOr<bool> edit_lang_file(const std::filesystem::path& path, std::span<const LangLineEdit> edits) {
    auto bytes = plugins::file_io::read_file(path);
    if (bytes.is_error()) {
        if (bytes.error().code() == ENOENT)
            return false;
        return bytes.release_error();
    }
    TRY(plugins::file_io::write_file(path, edit_lang_bytes(bytes.value(), edits), {}));
    return true;
}

} // namespace tessivar::commands
