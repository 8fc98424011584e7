/*
 * Builds a throwaway folder tree for file-system tests and turns command replies into values that
 * compare easily. The constructor makes the folders and points the environment at them; the
 * destructor deletes the tree. The environment belongs to the whole process, so with two live
 * sandboxes the later one's variables apply.
 */
#pragma once

#include "core/Json.h"
#include "ipc/Reply.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace tessivar::fs_testing {

// A private home for one test: the per-user folders of the program, a folder
// outside every scope, and the XDG variables pointed into it.
class FsSandbox {
public:
    FsSandbox() {
        // Not const, because mkdtemp replaces the X characters in place with the name it picked.
        std::string pattern = (std::filesystem::temp_directory_path() / "tessivar-fs-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        // Resolved once here, so that expected paths still equal resolved ones when the temporary
        // directory is itself behind a link.
        root = std::filesystem::canonical(pattern);
        home = root / "home";
        folders.home = home;
        folders.app_data = home / ".local/share/TessivarByOrlenmoor";
        folders.app_local_data = folders.app_data;
        folders.log = home / ".local/state/TessivarByOrlenmoor";
        folders.download = home / "Downloads";
        outside = root / "outside";
        for (const auto& folder : {folders.app_data, folders.log, folders.download, outside})
            std::filesystem::create_directories(folder);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
    }
    ~FsSandbox() {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove_all(root, ignored);
    }
    // A copy would delete the same tree a second time.
    FsSandbox(const FsSandbox&) = delete;
    FsSandbox& operator=(const FsSandbox&) = delete;

    static void write(const std::filesystem::path& path, std::string_view text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path root;
    std::filesystem::path home;
    std::filesystem::path outside;
    platform::Folders folders;
};

inline std::string rejection(const ipc::Reply& reply) {
    auto* rejected = std::get_if<ipc::Rejection>(&reply);
    return rejected ? rejected->message : "";
}

inline Json json(const ipc::Reply& reply) {
    // A rejection becomes a JSON string holding its message, so a failed comparison prints the
    // reason.
    auto* value = std::get_if<Json>(&reply);
    return value ? *value : Json("<not JSON: " + rejection(reply) + ">");
}

} // namespace tessivar::fs_testing
