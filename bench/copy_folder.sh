#!/usr/bin/env bash
# copy_folder_command against `cp -r` on the same tree. Goal: within 1.2x of cp's time.
set -euo pipefail
source "$(dirname "$0")/archive_common.sh"
need hyperfine python3
build_driver
make_tree

work=$bench_data/copy
mkdir -p "$work"
json=$work/copy.json
hyperfine --style basic --warmup 1 --runs "${BENCH_RUNS:-3}" --export-json "$json" \
  --prepare "rm -rf '$work/cp' '$work/ours'" \
  -n "cp -r" "cp -r '$tree' '$work/cp'" \
  -n "copy_folder_command" "'$driver' copy '$tree' '$work/ours'" >&2
echo "copy_folder_command: $(ratio "$(mean_of "$json" 1)" "$(mean_of "$json" 0)")x the time of cp -r"
