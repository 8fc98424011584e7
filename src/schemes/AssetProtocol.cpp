#include "schemes/AssetProtocol.h"

#include "config/AssetTable.h"
#include "schemes/AppScheme.h"
#include "schemes/SchemeResponse.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace tessivar::schemes {

// The bytes of a regular file; nothing for folders, devices and unreadable paths.
static std::optional<Bytes> read_regular_file(const std::filesystem::path& path) {
    // Non-blocking, so a named pipe cannot hold the main thread at open().
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    std::optional<Bytes> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        Bytes data(static_cast<std::size_t>(info.st_size));
        std::size_t filled = 0;
        for (;;) {
            if (filled == data.size())
                data.resize(data.size() + 64 * 1024);
            ssize_t got = ::read(fd, data.data() + filled, data.size() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                filled = SIZE_MAX;
                break;
            }
            if (got == 0)
                break;
            filled += static_cast<std::size_t>(got);
        }
        if (filled != SIZE_MAX) {
            data.resize(filled);
            bytes = std::move(data);
        }
    }
    ::close(fd);
    return bytes;
}

bool is_inside_folder(const std::filesystem::path& folder, const std::filesystem::path& path) {
    std::error_code error;
    auto root = std::filesystem::weakly_canonical(folder, error);
    if (error)
        return false;
    auto target = std::filesystem::weakly_canonical(path, error);
    if (error)
        return false;
    auto [root_end, target_it] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return root_end == root.end();
}

void handle_asset_request(const std::filesystem::path& app_data, WebKitURISchemeRequest* request) {
    g_autoptr(GUri) uri =
        g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri || g_strcmp0(g_uri_get_host(uri), "localhost") != 0) {
        finish_text(request, 404, "Not found");
        return;
    }
    std::filesystem::path path = config::percent_decode_path(g_uri_get_path(uri));
    auto answer = answer_asset_path(app_data, path);
    const schemes::HeaderList cors{{"Access-Control-Allow-Origin", app_origin}};
    if (answer.status != 200) {
        finish_text(request, answer.status, answer.status == 403 ? "Forbidden" : "Not found", cors);
        return;
    }
    finish_request(request, 200, answer.mime, std::move(answer.bytes), cors);
}

AssetAnswer answer_asset_path(const std::filesystem::path& app_data, const std::filesystem::path& path) {
    if (!path.is_absolute() || !is_inside_folder(app_data, path))
        return {403, {}, {}};
    // Opened through its resolved form, so a link swapped in after the check
    // still cannot lead outside.
    std::error_code error;
    auto resolved = std::filesystem::weakly_canonical(path, error);
    if (error)
        return {404, {}, {}};
    auto bytes = read_regular_file(resolved);
    if (!bytes)
        return {404, {}, {}};
    return {200, std::move(*bytes), config::mime_type_for(path.filename().string())};
}

} // namespace tessivar::schemes
