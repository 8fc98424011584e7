#!/usr/bin/env bash
# The import dialog's analysis of an 18,000-file pack, as a folder and as a zip;
# see import_analysis.mjs. Needs build/tessivar (make build).
set -euo pipefail
cd "$(dirname "$0")/.."
exec scripts/with-display.sh node bench/import_analysis.mjs "$@"
