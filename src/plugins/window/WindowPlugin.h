#pragma once

#include "ipc/Plugin.h"

namespace tessivar::shell {
class Application;
}

namespace tessivar::plugins {

// "window": the page's window controls. Every command takes an optional
// `label` (the calling window when absent) and is rejected with
// "window.<command>: no window <label>" when that window does not exist.
//
// Actions, answering null: minimize, unminimize, maximize, unmaximize,
// toggle_maximize, internal_toggle_maximize, show, hide, set_focus, close,
// start_dragging (best effort: nothing happens once the button is released),
// set_fullscreen {value: bool}, set_decorations {value: bool}.
// Queries: is_maximized, is_minimized, is_fullscreen, is_focused, is_visible,
// is_decorated, is_resizable, is_closable, is_maximizable, is_minimizable,
// is_enabled, is_always_on_top (booleans); title; theme ("dark");
// scale_factor; inner_size and outer_size ({width, height} in physical pixels);
// get_all_windows (labels).
// The remaining commands are not implemented.
class WindowPlugin final : public ipc::Plugin {
public:
    explicit WindowPlugin(shell::Application& application);
};

} // namespace tessivar::plugins
