/*
 * Gathers the compiled-in product data and the build settings into one ApplicationContext. The
 * version, the development address and the window pattern are checked on the way, so a bad value
 * throws before any context is returned. The icon, the capability and the asset table are handed
 * over as pointers to objects with static storage, which copies of the context share.
 */
#include "config/ApplicationContext.h"

#include "config/BuildSettings.h"

#include <glib.h>

#include <charconv>
#include <stdexcept>

namespace tessivar::config {

// Takes exactly three numbers with dots between them: "1.1.0" gives 1, 1 and 0, while "1.1",
// "1.1.0-beta" and " 1.1.0" are absent, since from_chars skips no blanks.
std::optional<SemanticVersion> SemanticVersion::parse(std::string_view text) {
    SemanticVersion version;
    int* parts[] = {&version.major, &version.minor, &version.patch};
    const char* cursor = text.data();
    const char* end = text.data() + text.size();
    for (std::size_t i = 0; i < 3; ++i) {
        auto [next, error] = std::from_chars(cursor, end, *parts[i]);
        if (error != std::errc() || next == cursor || *parts[i] < 0)
            return std::nullopt;
        cursor = next;
        if (i < 2) {
            if (cursor == end || *cursor != '.')
                return std::nullopt;
            ++cursor;
        }
    }
    if (cursor != end)
        return std::nullopt;
    return version;
}

// A dark tile with a green diamond, drawn once at compile time.
static constexpr WindowIcon draw_icon() {
    WindowIcon pixels{};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            auto* p = &pixels[static_cast<std::size_t>((y * 32 + x) * 4)];
            // Doubling puts the centre between pixels 15 and 16, so dx and dy are odd, from -31 to
            // 31. In row 0 dy is -31, and just x = 15 and 16, at distance 32, fall inside.
            int dx = x * 2 - 31, dy = y * 2 - 31;
            int distance = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
            bool inside = distance < 34;
            p[0] = inside ? 0x3c : 0x1a;
            p[1] = inside ? 0xb3 : 0x1a;
            p[2] = inside ? 0x71 : 0x1f;
            p[3] = 0xff;
        }
    }
    return pixels;
}

static constexpr WindowIcon window_icon = draw_icon();

ApplicationContext build_application_context() {
    ApplicationContext context;
    context.product_name = product_name;
    context.version = product_version;
    context.identifier = product_identifier;

    auto version = SemanticVersion::parse(context.version);
    if (!version)
        throw std::runtime_error("the package version does not parse");
    context.package_version = *version;

    context.dev_url = "http://localhost:3000/";
    g_autoptr(GError) error = nullptr;
    g_autoptr(GUri) uri = g_uri_parse(context.dev_url.c_str(), G_URI_FLAGS_NONE, &error);
    if (!uri)
        throw std::runtime_error("the development address does not parse");

    context.window.title = product_name;
    if (!window_pattern_matches(Capability::main().window_pattern(), context.window.label))
        throw std::runtime_error("the capability's window pattern does not match window main");

    std::string base = build::update_base_url;
    if (!base.empty()) {
        // A base ending in several slashes still gives a single one before "update". The names in
        // braces stay in the string as placeholders.
        while (base.ends_with('/'))
            base.pop_back();
        context.updater.endpoints.push_back(base + "/update/{{target}}/{{current_version}}/{{arch}}");
    }
    context.updater.public_key = build::update_public_key;

    context.icon = &window_icon;
    context.capability = &Capability::main();
    context.assets = &AssetTable::embedded();
    return context;
}

} // namespace tessivar::config
