#!/usr/bin/env bash
# Runs a command with a display and a session bus: the real ones when present,
# otherwise a private Xvfb server inside dbus-run-session.
set -euo pipefail
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then exec "$@"; fi
  exec dbus-run-session -- "$@"
fi
# A runtime folder of its own, so that this run's accessibility bus (whose socket
# lies there) is never another run's on the same machine.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d /tmp/tessivar-runtime-XXXXXX)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR" 2>/dev/null || true' EXIT
  dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
  exit
fi
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
