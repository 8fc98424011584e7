#!/usr/bin/env bash
# Start-up time to the window and to the painted home page, against the same
# program with an empty page; see startup.mjs. Needs build/tessivar (make build).
set -euo pipefail
cd "$(dirname "$0")/.."
exec node bench/startup.mjs "$@"
