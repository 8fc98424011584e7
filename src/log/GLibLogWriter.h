#pragma once

namespace tessivar::log {

// Sends GLib, GTK and WebKit messages of this process through the native log
// (their domain names the target). Installs once; later calls do nothing.
void route_glib_messages();

} // namespace tessivar::log
