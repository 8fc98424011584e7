#include "plugins/fs/PathScope.h"

#include "plugins/fs/PickedPaths.h"
#include "plugins/path/PosixPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessivar::plugins {

// The kernel gives up on link chains longer than this as well (ELOOP).
static constexpr int max_link_hops = 40;

// The names of an absolute path, ".." never climbing above the root; owned
// because callers keep them past the text they came from.
static std::vector<std::string> folded_names(std::string_view path) {
    auto names = posix_path::folded_names(path, /*above_root=*/false);
    return std::vector<std::string>(names.begin(), names.end());
}

static ErrorOr<std::string> read_link(const std::string& path) {
    std::string target(256, '\0');
    for (;;) {
        ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return Error::from_errno("readlink " + path, errno);
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

ErrorOr<std::filesystem::path> PathScope::canonical(const std::filesystem::path& absolute,
                                                    FollowLast follow) {
    const std::string& text = absolute.native();
    if (!absolute.is_absolute())
        return Error("not an absolute path: " + text);
    if (text.find('\0') != std::string::npos)
        return Error("a path cannot hold a NUL character");

    // Folding ".." before any link is read means "/a/link/../b" is "/a/b", whatever
    // the link names; the folded form is the one checked and touched afterwards.
    std::vector<std::string> pending = folded_names(text);
    std::string current; // the resolved prefix, "" standing for the root
    int hops = 0;
    std::size_t index = 0;
    while (index < pending.size()) {
        std::string candidate = current + "/" + pending[index];
        bool last = index + 1 == pending.size();
        struct stat info {};
        if ((last && follow == FollowLast::No) || ::lstat(candidate.c_str(), &info) != 0) {
            // Past the deepest existing folder nothing can be a link yet.
            for (; index < pending.size(); ++index)
                current += "/" + pending[index];
            break;
        }
        if (!S_ISLNK(info.st_mode)) {
            current = std::move(candidate);
            ++index;
            continue;
        }
        if (++hops > max_link_hops)
            return Error("too many levels of symbolic links: " + text);
        auto target = TRY(read_link(candidate));
        // The prefix is already free of links, so the target's ".." folds against it correctly.
        std::string restart = target.starts_with('/') ? target : current + "/" + target;
        std::vector<std::string> rest(pending.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                                      pending.end());
        pending = folded_names(restart);
        pending.insert(pending.end(), rest.begin(), rest.end());
        current.clear();
        index = 0;
    }
    return std::filesystem::path(current.empty() ? "/" : current);
}

bool is_within(const std::filesystem::path& folder, const std::filesystem::path& path) {
    const std::string& root = folder.native();
    const std::string& text = path.native();
    if (root.empty() || !text.starts_with(root))
        return false;
    if (root == "/" || text.size() == root.size())
        return true;
    return text[root.size()] == '/';
}

// One name against one glob name: "*" any run of characters, "?" one character.
static bool name_matches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// Glob names against path names: "**" takes any number of names, even none.
static bool names_match(std::span<const std::string> pattern, std::span<const std::string> names) {
    if (pattern.empty())
        return names.empty();
    if (pattern.front() == "**") {
        for (std::size_t skip = 0; skip <= names.size(); ++skip) {
            if (names_match(pattern.subspan(1), names.subspan(skip)))
                return true;
        }
        return false;
    }
    if (names.empty() || !name_matches(pattern.front(), names.front()))
        return false;
    return names_match(pattern.subspan(1), names.subspan(1));
}

PathScope::PathScope(ScopeRoots roots, std::shared_ptr<const PickedPaths> picked,
                     const config::Capability& capability)
    : m_roots(std::move(roots)), m_picked(std::move(picked)), m_capability(capability) {}

bool PathScope::allowed(std::string_view command, const std::filesystem::path& resolved) const {
    // Roots are resolved per check: a folder may appear (or become a link) while the program runs.
    std::array<std::optional<std::filesystem::path>, 3> roots;
    auto root_of = [&](std::string_view variable) -> const std::filesystem::path* {
        std::size_t slot;
        const std::filesystem::path* folder;
        if (variable == "$APPDATA") {
            slot = 0;
            folder = &m_roots.app_data;
        } else if (variable == "$APPLOCALDATA") {
            slot = 1;
            folder = &m_roots.app_local_data;
        } else if (variable == "$DOWNLOAD") {
            slot = 2;
            folder = &m_roots.download;
        } else {
            return nullptr;
        }
        if (!roots[slot]) {
            auto canonical_root = folder->is_absolute() ? canonical(*folder) : Error("no folder");
            roots[slot] =
                canonical_root.is_error() ? std::filesystem::path() : canonical_root.release_value();
        }
        return roots[slot]->empty() ? nullptr : &*roots[slot];
    };

    for (const auto& entry : m_capability.fs_allow_scope(command)) {
        std::string_view pattern = entry.path;
        std::string_view variable = pattern.substr(0, pattern.find('/'));
        const std::filesystem::path* root = root_of(variable);
        if (!root || !is_within(*root, resolved))
            continue;
        std::vector<std::string> glob;
        if (variable.size() < pattern.size()) {
            for (auto& name : folded_names(pattern.substr(variable.size())))
                glob.push_back(std::move(name));
        }
        auto names = folded_names(std::string_view(resolved.native()).substr(root->native().size()));
        if (names_match(glob, names))
            return true;
    }
    return m_picked && m_picked->contains(resolved);
}

ErrorOr<std::filesystem::path>
PathScope::check(std::string_view command, const std::filesystem::path& requested, FollowLast follow) const {
    Error refusal("forbidden path: " + requested.string());
    if (!requested.is_absolute())
        return refusal;
    auto resolved = canonical(requested, follow);
    if (resolved.is_error() || !allowed(command, resolved.value()))
        return refusal;
    return resolved.release_value();
}

} // namespace tessivar::plugins
