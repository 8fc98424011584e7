#pragma once

#include "core/Error.h"
#include "core/FileDescriptor.h"
#include "plugins/updater/UpdateManifest.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tessivar::plugins::updater {

struct UpdaterSettings {
    std::vector<std::string> endpoints;
    std::string public_key; // base64 minisign public key file; empty: updates off
    std::string current_version;
    std::string target{"linux"};
    std::string arch;
    std::filesystem::path download_folder; // where a download lands until it is installed
    std::filesystem::path executable;      // what an install replaces
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds check_timeout{30'000};
    std::chrono::seconds stall_timeout{60};
    std::uint64_t max_download_size{1024ULL * 1024 * 1024};
};

struct DownloadEvents {
    std::function<void(std::optional<std::uint64_t> content_length)> started;
    std::function<void(std::size_t chunk_length)> progress;
    std::function<void()> finished;
};

// Finds, downloads, verifies and installs updates. Thread-safe; one download at a time.
class Updater {
public:
    explicit Updater(UpdaterSettings settings);
    ~Updater();

    // The newer version the service announces, or none. Without a public key or an
    // endpoint there is never an update and nothing is asked. An announced newer
    // version counts only when the signature's trusted comment, verified with the
    // configured key, names that same version ("version:1.2.0"); otherwise the
    // check fails with "The update was refused: …".
    ErrorOr<std::optional<UpdateManifest>> check();

    // Downloads the update found by the last check into the download folder and checks
    // its signature; a file that does not verify is deleted.
    ErrorOr<void> download(const DownloadEvents& events);

    // Replaces the executable with the downloaded update: the very bytes that were
    // verified, checked again as they are installed, and only when their signed
    // version is newer than the running version.
    ErrorOr<void> install();

    const UpdaterSettings& settings() const { return m_settings; }
    // Whether the build names an update address and a key to check downloads with.
    bool configured() const { return !m_settings.public_key.empty() && !m_settings.endpoints.empty(); }

private:
    UpdaterSettings m_settings;
    std::mutex m_mutex;
    std::optional<UpdateManifest> m_found;
    std::filesystem::path m_downloaded;
    FileDescriptor m_downloaded_file; // the verified download, held open until it is installed
    UpdateManifest m_downloaded_update;
    bool m_downloading{false};
};

// Writes the content of `source_fd` (from its start) beside target, handing each
// piece to `copied`; once `before_replacing` agrees, flushes it and renames it over
// target, so target is at every moment either the old file or the whole new one.
ErrorOr<void> replace_file_atomically(int source_fd, const std::filesystem::path& target,
                                      const std::function<void(std::string_view)>& copied = {},
                                      const std::function<ErrorOr<void>()>& before_replacing = {});

} // namespace tessivar::plugins::updater
