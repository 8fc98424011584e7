#include "shell/AccessibilityBus.h"

#include <gio/gio.h>

namespace tessivar::shell {

void wake_accessibility_bus() {
    if (g_strcmp0(g_getenv("GTK_A11Y"), "none") == 0)
        return;
    // The shared session connection, which GTK takes up later anyway; kept for the
    // whole run, so that the message is sent before the connection could go.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return;
    // No answer is awaited: the message only has to reach the bus, which then starts the launcher.
    g_dbus_connection_call(bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
}

} // namespace tessivar::shell
