#!/usr/bin/env bash
# Runs a command with a display and a session bus: the real ones when present,
# otherwise a private Xvfb server inside dbus-run-session.
set -euo pipefail
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then exec "$@"; fi
  exec dbus-run-session -- "$@"
fi
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
