#pragma once

#include "config/AssetTable.h"
#include "config/Capability.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessivar::config {

struct SemanticVersion {
    int major{0};
    int minor{0};
    int patch{0};
    // Parses "1.1.0"; anything else is absent.
    static std::optional<SemanticVersion> parse(std::string_view text);
};

struct WindowConfig {
    std::string label{"main"};
    std::string url{"index.html"};
    std::string title;
    int width{1280};
    int height{800};
    int min_width{1280};
    int min_height{800};
    bool center{true};
    bool resizable{true};
    bool maximizable{true};
    bool minimizable{true};
    bool closable{true};
    bool visible{true};
    bool focus{true};
    bool decorations{true};
    bool fullscreen{false};
    bool maximized{false};
    bool dark_theme{true};
    // The shell leaves dropped files to the page's own drag-and-drop events.
    bool drag_drop_enabled{false};
};

struct UpdaterConfig {
    std::vector<std::string> endpoints;
    std::string public_key;
    std::string windows_install_mode{"passive"};
};

// 32 × 32 RGBA, compiled in.
using WindowIcon = std::array<std::uint8_t, 32 * 32 * 4>;

// Everything the shell needs to create the application; built once, then read-only.
struct ApplicationContext {
    std::string product_name;
    std::string version;
    std::string identifier;
    SemanticVersion package_version;
    std::string dev_url;
    WindowConfig window;
    UpdaterConfig updater;
    const WindowIcon* icon{nullptr};
    const Capability* capability{nullptr};
    const AssetTable* assets{nullptr};
};

// Throws std::runtime_error when a compiled-in value does not parse.
ApplicationContext build_application_context();

inline constexpr const char* product_name = "Tessivar By Orlenmoor";
inline constexpr const char* product_version = "1.1.0";
inline constexpr const char* product_identifier = "TessivarByOrlenmoor";

} // namespace tessivar::config
