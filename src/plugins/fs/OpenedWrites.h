#pragma once

#include "core/Error.h"
#include "ipc/Reply.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tessivar::plugins {

// Files that the page's web process fills itself through a descriptor it was
// handed (the file channel). Each is a temporary file beside its target that
// replaces the target in one rename, only once the page says it is complete and
// it holds exactly the bytes announced; a failed or abandoned write leaves the
// old file.
class OpenedWrites {
public:
    OpenedWrites() = default;
    OpenedWrites(const OpenedWrites&) = delete;
    OpenedWrites& operator=(const OpenedWrites&) = delete;
    ~OpenedWrites();

    // A new temporary beside `target` (which must be a regular file if it
    // exists), to receive `size` bytes: its descriptor and the token naming it.
    ErrorOr<ipc::OpenedFile> open(const std::filesystem::path& target, std::uint64_t size);

    // Puts the file named by `token` in place of `target`. Errors: an unknown
    // token, one opened for another target, a file that does not hold the bytes
    // announced, the system's reason; the temporary file is gone in any case.
    ErrorOr<void> commit(const std::filesystem::path& target, const std::string& token);

    // Drops the file named by `token`, if it was opened for `target`.
    void abandon(const std::filesystem::path& target, const std::string& token);

    // Bounds the temporary files a page can hold at once.
    static constexpr std::size_t max_open = 16;
    // A write never committed (the page was reloaded) is dropped this long after it was opened.
    static constexpr std::chrono::minutes abandon_after{10};

private:
    struct Write;
    std::shared_ptr<Write> take(const std::filesystem::path& target, const std::string& token);

    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<Write>> m_writes;
};

} // namespace tessivar::plugins
