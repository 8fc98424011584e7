#include "schemes/AssetProtocol.h"

#include "config/AssetTable.h"
#include "schemes/AppScheme.h"
#include "schemes/FileStream.h"
#include "schemes/SchemeResponse.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

namespace tessivar::schemes {

// A regular file opened for reading, or none for folders, devices and unreadable paths.
static FileDescriptor open_regular_file(const std::filesystem::path& path, std::uint64_t& size) {
    // Non-blocking, so a named pipe cannot hold the main thread at open().
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (!file.is_open() || ::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    ::fcntl(file.fd(), F_SETFL, 0);
    size = static_cast<std::uint64_t>(info.st_size);
    return file;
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

// A file is named by plain names only: "a.png/." or "a.png/" must not reach a.png.
static bool names_a_file(std::string_view text) {
    if (text.empty() || text.back() == '/')
        return false;
    auto last = text.substr(text.rfind('/') + 1);
    return last != "." && last != "..";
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
    // The body is read as WebKit asks for it, on GIO's worker threads.
    g_autoptr(GInputStream) stream = file_stream_new(std::move(answer.file));
    finish_stream(request, 200, answer.mime, stream, static_cast<gint64>(answer.size), cors);
}

AssetAnswer answer_asset_path(const std::filesystem::path& app_data, const std::filesystem::path& path) {
    const std::string& text = path.native();
    // "a.txt%00.png" would otherwise be served by the name after the NUL.
    if (text.find('\0') != std::string::npos || !path.is_absolute() || !is_inside_folder(app_data, path))
        return AssetAnswer{403};
    if (!names_a_file(text))
        return AssetAnswer{404};
    // Opened through its resolved form, so a link swapped in after the check
    // still cannot lead outside.
    std::error_code error;
    auto resolved = std::filesystem::weakly_canonical(path, error);
    if (error)
        return AssetAnswer{404};
    AssetAnswer answer{200};
    answer.file = open_regular_file(resolved, answer.size);
    if (!answer.file.is_open())
        return AssetAnswer{404};
    answer.mime = config::mime_type_for(path.filename().string());
    return answer;
}

} // namespace tessivar::schemes
