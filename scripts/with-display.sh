#!/usr/bin/env bash
# Runs a command with a display and a session bus: the real ones when present,
# otherwise a private Xvfb server inside dbus-run-session.
set -euo pipefail
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then exec "$@"; fi
  exec dbus-run-session -- "$@"
fi
# xvfb-run -a takes the first display number without a lock file, so two runs
# starting together (the end-to-end shards, the native window tests beside them)
# could choose the same one. One start at a time picks a number: the lock is held
# until this run's server is up, then released by the command it runs.
exec 9>>"/tmp/tessivar-xvfb-start-$(id -u).lock"
flock 9
started='flock -u 9; exec 9>&-; exec "$@"'
# A runtime folder of its own, so that this run's accessibility bus (whose socket
# lies there) is never another run's on the same machine.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d /tmp/tessivar-runtime-XXXXXX)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR" 2>/dev/null || true' EXIT
  dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" sh -c "$started" sh "$@"
  exit
fi
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" sh -c "$started" sh "$@"
