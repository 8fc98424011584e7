#!/usr/bin/env bash
# copy_folder_command against `cp -r` on the same trees: the mixed tree of fewer,
# larger files and one shaped like a vanilla pack of 20,000 mostly small files.
# Goal: within 1.2x of cp's time.
set -euo pipefail
source "$(dirname "$0")/archive_common.sh"
need hyperfine python3
build_driver
make_tree
make_tree pack

work=$bench_data/copy
mkdir -p "$work"
for source in "$tree" "$pack_tree"; do
  json=$work/copy-$(basename "$source").json
  hyperfine --style basic --warmup 1 --runs "${BENCH_RUNS:-3}" --export-json "$json" \
    --prepare "rm -rf '$work/cp' '$work/ours'" \
    -n "cp -r" "cp -r '$source' '$work/cp'" \
    -n "copy_folder_command" "'$driver' copy '$source' '$work/ours'" >&2
  echo "copy_folder_command, $(basename "$source"): $(ratio "$(mean_of "$json" 1)" "$(mean_of "$json" 0)")x the time of cp -r (goal: at most 1.2x)"
done
rm -rf "$work/cp" "$work/ours"
