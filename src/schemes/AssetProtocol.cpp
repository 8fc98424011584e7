#include "schemes/AssetProtocol.h"

#include "config/AssetTable.h"
#include "schemes/AppScheme.h"
#include "schemes/SchemeResponse.h"

#include <fstream>
#include <iterator>

namespace tessivar::schemes {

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
    const schemes::HeaderList cors{{"Access-Control-Allow-Origin", app_origin}};
    if (!path.is_absolute() || !is_inside_folder(app_data, path)) {
        finish_text(request, 403, "Forbidden", cors);
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        finish_text(request, 404, "Not found", cors);
        return;
    }
    Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    finish_request(request, 200, config::mime_type_for(path.filename().string()), std::move(bytes), cors);
}

} // namespace tessivar::schemes
