#!/usr/bin/env bash
# The bridge's throughput for a 256 MiB file, page to disk and back, against dd;
# see bridge_throughput.mjs. Needs build/tessivar (make build).
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/with-display.sh node bench/bridge_throughput.mjs "$@"
