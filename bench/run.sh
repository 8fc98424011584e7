#!/usr/bin/env bash
# Runs every benchmark; each prints its ratio against the reference tool it was
# measured beside in the same run.
set -euo pipefail
cd "$(dirname "$0")"
status=0
for script in package_pack.sh extract.sh copy_folder.sh bridge_throughput.sh startup.sh import_analysis.sh import_road.sh; do
  [ -x "$script" ] || [ -f "$script" ] || continue
  echo "== $script"
  bash "$script" || status=1
done
exit $status
