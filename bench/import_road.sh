#!/usr/bin/env bash
# A large pack's import and package road in the real window; see import_road.mjs.
# Needs build/tessivar (make build). Cores 0-1 are left to other work.
set -euo pipefail
cd "$(dirname "$0")/.."
exec taskset -c 2-7 scripts/with-display.sh node bench/import_road.mjs "$@"
