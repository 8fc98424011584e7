#!/usr/bin/env bash
# package_pack against `zip -r -6` on the same staging trees (the mixed tree of
# fewer, larger files and one shaped like a vanilla pack of 20,000 mostly small
# files), on every core and on two. Goal: at least 4x faster on 8 cores, no
# slower on 2, at most 2 % larger. BENCH_CPUS and BENCH_TWO_CPUS choose the cores
# (default: all of them, and 0,1) when some are taken by other work.
set -euo pipefail
source "$(dirname "$0")/archive_common.sh"
need hyperfine zip python3 taskset
build_driver
make_tree
make_tree pack

work=$bench_data/pack
mkdir -p "$work"
ours=$work/ours.zip
reference=$work/reference.zip
cpus=${BENCH_CPUS:-0-$(($(nproc) - 1))}
two_cpus=${BENCH_TWO_CPUS:-0,1}
cores=$(taskset -c "$cpus" nproc)

run() { # tree, label, cpu list
  local json=$work/pack-$(basename "$1")-$2.json
  hyperfine --style basic --warmup 1 --runs "${BENCH_RUNS:-3}" --export-json "$json" \
    --prepare "rm -f '$ours' '$reference'" \
    -n "zip -r -6 ($2)" "cd '$1' && taskset -c $3 zip -q -r -6 '$reference' . -x .complete" \
    -n "package_pack ($2)" "taskset -c $3 '$driver' pack '$1' '$ours'" >&2
  echo "package_pack, $(basename "$1"), on $2: $(ratio "$(mean_of "$json" 0)" "$(mean_of "$json" 1)")x the speed of zip -r -6 (goal: ${4}x)"
}

sizes() { # tree
  rm -f "$ours" "$reference"
  (cd "$1" && taskset -c "$cpus" zip -q -r -6 "$reference" . -x .complete)
  taskset -c "$cpus" "$driver" pack "$1" "$ours"
  local size_ours size_reference
  size_ours=$(stat -c %s "$ours")
  size_reference=$(stat -c %s "$reference")
  echo "package_pack archive size, $(basename "$1"): $(ratio "$size_ours" "$size_reference") of zip -r -6's ($size_ours vs $size_reference bytes; goal: at most 1.02)"
}

for folder in "$tree" "$pack_tree"; do
  run "$folder" "$cores cores" "$cpus" 4
  run "$folder" "2 cores" "$two_cpus" 1
  sizes "$folder"
done
rm -f "$ours" "$reference"
