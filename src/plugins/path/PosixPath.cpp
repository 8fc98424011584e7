/*
 * Works on paths purely as text. folded_names splits a path and folds its dots, and normalize,
 * join and resolve build their results on it, each adding back the leading or trailing slash it
 * needs. dirname, basename and extname instead cut the original text around the bounds found by
 * last_name, so they leave "." and ".." unfolded.
 */
#include "plugins/path/PosixPath.h"

#include <vector>

namespace tessivar::plugins::posix_path {

std::vector<std::string_view> folded_names(std::string_view path, bool above_root) {
    std::vector<std::string_view> names;
    std::size_t start = 0;
    // start may equal the size, as after the slash in "a/"; that gives one last empty name, and
    // the next start is past the end.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        std::string_view name = path.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            // A kept ".." must not be folded by the next one, or "../.." would become empty. For
            // "a/../../b" the result is "../b" with above_root and "b" without.
            if (!names.empty() && names.back() != "..")
                names.pop_back();
            else if (above_root)
                names.push_back(name);
            continue;
        }
        names.push_back(name);
    }
    return names;
}

static std::string fold_names(std::string_view path, bool above_root) {
    auto names = folded_names(path, above_root);
    std::string folded;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i)
            folded += '/';
        folded += names[i];
    }
    return folded;
}

bool is_absolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

std::string normalize(std::string_view path) {
    if (path.empty())
        return ".";
    bool absolute = is_absolute(path);
    bool trailing = path.back() == '/';
    std::string folded = fold_names(path, !absolute);
    if (folded.empty()) {
        if (absolute)
            return "/";
        // Everything folded away but the slash still counts: "a/../" gives "./".
        return trailing ? "./" : ".";
    }
    if (trailing)
        folded += '/';
    return absolute ? "/" + folded : folded;
}

std::string join(std::span<const std::string> parts) {
    std::string joined;
    for (const auto& part : parts) {
        if (part.empty())
            continue;
        // Parts with their own slashes leave doubled ones here, which normalize collapses.
        if (!joined.empty())
            joined += '/';
        joined += part;
    }
    return joined.empty() ? "." : normalize(joined);
}

std::string resolve(std::span<const std::string> parts, std::string_view working_directory) {
    std::string resolved;
    bool absolute = false;
    // Stops at the first absolute part from the right: for "/a", "/c", "d" it builds "d", then
    // "/c/d", and never looks at "/a".
    for (auto it = parts.rbegin(); it != parts.rend() && !absolute; ++it) {
        if (it->empty())
            continue;
        resolved = resolved.empty() ? *it : *it + "/" + resolved;
        absolute = is_absolute(*it);
    }
    if (!absolute) {
        std::string base(working_directory);
        resolved = resolved.empty() ? base : base + "/" + resolved;
    }
    // The slash is added whatever the base looks like, so a relative working_directory would be
    // treated as if it began at the root.
    return "/" + fold_names(resolved, false);
}

// The last name's bounds, trailing separators left out: [start, end).
static std::pair<std::size_t, std::size_t> last_name(std::string_view path) {
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] == '/')
        --end;
    std::size_t start = end;
    while (start > 0 && path[start - 1] != '/')
        --start;
    // "/a/b//" gives [3, 4); an empty path or one of only slashes gives [0, 0).
    return {start, end};
}

std::string dirname(std::string_view path) {
    if (path.empty())
        return ".";
    auto [start, end] = last_name(path);
    if (end == 0)
        return "/"; // only separators
    if (start == 0)
        return ".";
    std::size_t cut = start;
    // Drops every slash before the last name, so "a//b" gives "a"; for "/a" nothing remains and
    // the root is returned.
    while (cut > 0 && path[cut - 1] == '/')
        --cut;
    return cut == 0 ? "/" : std::string(path.substr(0, cut));
}

std::string basename(std::string_view path, std::string_view extension) {
    auto [start, end] = last_name(path);
    std::string_view name = path.substr(start, end - start);
    // The longer-than test keeps a name that is all extension: ".txt" without ".txt" stays ".txt".
    if (!extension.empty() && name.size() > extension.size() && name.ends_with(extension))
        name.remove_suffix(extension.size());
    return std::string(name);
}

std::string extname(std::string_view path) {
    auto [start, end] = last_name(path);
    std::string_view name = path.substr(start, end - start);
    std::size_t dot = name.rfind('.');
    // ".." needs its own test because its last dot is at index 1; a name ending in a dot, such as
    // "a.", gives ".".
    if (dot == std::string_view::npos || dot == 0 || name == "..")
        return "";
    return std::string(name.substr(dot));
}

} // namespace tessivar::plugins::posix_path
