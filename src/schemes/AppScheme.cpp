/*
 * Answers requests of the app scheme from the asset table, replying 404 to an unparsable address,
 * a foreign host or an unknown page.
 */
#include "schemes/AppScheme.h"

#include "config/BuildSettings.h"
#include "schemes/ContentSecurityPolicy.h"
#include "schemes/SchemeResponse.h"

namespace tessivar::schemes {

void handle_app_request(const config::AssetTable& table, WebKitURISchemeRequest* request) {
    g_autoptr(GUri) uri =
        g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
    if (!uri || g_strcmp0(g_uri_get_host(uri), "localhost") != 0) {
        finish_text(request, 404, "Not found");
        return;
    }
    auto page = config::resolve_page(table, g_uri_get_path(uri));
    if (!page) {
        finish_text(request, 404, "Not found");
        return;
    }
    // Built once, on the first page served, since it depends only on build settings.
    static const std::string policy = content_security_policy(
        {build::service_base_url, build::uuid_service_url, build::game_versions_base_url});
    // The type follows the resolved page's key, which need not equal the requested path.
    finish_request(request, 200, config::mime_type_for(page->key), std::move(page->bytes),
                   {{"Cache-Control", "no-cache"}, {"Content-Security-Policy", policy}});
}

} // namespace tessivar::schemes
