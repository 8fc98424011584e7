#!/usr/bin/env bash
# package_pack against `zip -r -6` on the same staging tree, on every core and on
# two. Goal: at least 3x faster on 8 cores, no slower on 2, at most 2 % larger.
set -euo pipefail
source "$(dirname "$0")/archive_common.sh"
need hyperfine zip python3 taskset
build_driver
make_tree

work=$bench_data/pack
mkdir -p "$work"
ours=$work/ours.zip
reference=$work/reference.zip
cores=$(nproc)

run() { # label, cpu list
  local json=$work/pack-$1.json
  hyperfine --style basic --warmup 1 --runs "${BENCH_RUNS:-3}" --export-json "$json" \
    --prepare "rm -f '$ours' '$reference'" \
    -n "zip -r -6 ($1)" "cd '$tree' && taskset -c $2 zip -q -r -6 '$reference' . -x .complete" \
    -n "package_pack ($1)" "taskset -c $2 '$driver' pack '$tree' '$ours'" >&2
  echo "package_pack on $1: $(ratio "$(mean_of "$json" 0)" "$(mean_of "$json" 1)")x the speed of zip -r -6"
}

run "$cores cores" "0-$((cores - 1))"
run "2 cores" "0,1"
rm -f "$ours" "$reference"
(cd "$tree" && zip -q -r -6 "$reference" . -x .complete)
"$driver" pack "$tree" "$ours"
size_ours=$(stat -c %s "$ours")
size_reference=$(stat -c %s "$reference")
echo "package_pack archive size: $(ratio "$size_ours" "$size_reference") of zip -r -6's ($size_ours vs $size_reference bytes)"
