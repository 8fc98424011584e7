#!/usr/bin/env bash
# A large pack's import and package road in the real window; see import_road.mjs.
# Needs build/tessivar (make build). BENCH_CORES (a taskset list, e.g. "2-7")
# pins the road and its reference tools to those cores; unset, every core is used.
#   bench/import_road.sh [total MiB] [files]
#   bench/import_road.sh --source <pack folder>
set -euo pipefail
cd "$(dirname "$0")/.."
pin=()
if [ -n "${BENCH_CORES:-}" ]; then pin=(taskset -c "$BENCH_CORES"); fi
exec "${pin[@]}" scripts/with-display.sh node bench/import_road.mjs "$@"
