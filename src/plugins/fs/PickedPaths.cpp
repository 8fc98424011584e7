/*
 * Turns each path the user picks into its canonical form, keeps it once, and answers whether a
 * canonical path is a picked file or lies at or below a picked folder.
 */
#include "plugins/fs/PickedPaths.h"

#include "plugins/fs/PathScope.h"

#include <algorithm>
#include <mutex>

namespace tessivar::plugins {

static void remember(std::shared_mutex& mutex, std::vector<std::filesystem::path>& list,
                     const std::filesystem::path& path) {
    // A relative or unresolvable pick is dropped silently, so the caller gets no sign of it.
    if (!path.is_absolute())
        return;
    auto resolved = PathScope::canonical(path);
    if (resolved.is_error())
        return;
    // Taken only after canonical() has walked the disk, so lookups never wait on that work.
    std::unique_lock lock(mutex);
    if (std::find(list.begin(), list.end(), resolved.value()) == list.end())
        list.push_back(resolved.release_value());
}

void PickedPaths::add_file(const std::filesystem::path& path) {
    remember(m_mutex, m_files, path);
}

void PickedPaths::add_folder(const std::filesystem::path& path) {
    remember(m_mutex, m_folders, path);
}

bool PickedPaths::contains(const std::filesystem::path& path) const {
    std::shared_lock lock(m_mutex);
    if (std::find(m_files.begin(), m_files.end(), path) != m_files.end())
        return true;
    return std::any_of(m_folders.begin(), m_folders.end(),
                       [&](const auto& folder) { return is_within(folder, path); });
}

} // namespace tessivar::plugins
