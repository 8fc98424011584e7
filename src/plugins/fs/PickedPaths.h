#pragma once

#include <filesystem>
#include <shared_mutex>
#include <vector>

namespace tessivar::plugins {

// Files and folders the user chose in an open or save dialog. They join the
// file-system scope for the rest of the run: a file exactly, a folder with
// everything below it. Written on the main thread, read by fs workers.
class PickedPaths {
public:
    // Paths are kept in canonical form (PathScope::canonical); relative ones are ignored.
    void add_file(const std::filesystem::path& path);
    void add_folder(const std::filesystem::path& path);

    // `path` must already be canonical.
    bool contains(const std::filesystem::path& path) const;

private:
    mutable std::shared_mutex m_mutex;
    std::vector<std::filesystem::path> m_files;
    std::vector<std::filesystem::path> m_folders;
};

} // namespace tessivar::plugins
