# Shared by the archive and folder benchmarks: builds the driver as the program
# ships (RelWithDebInfo) and makes, once, the staging tree they all use. Sourced.

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_build=${BENCH_BUILD_DIR:-$root/build/bench}
bench_data=${BENCH_DATA_DIR:-$bench_build/data}
tree_mb=${BENCH_TREE_MB:-500}
tree=$bench_data/tree-$tree_mb

need() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 1; }
  done
}

build_driver() {
  cmake -S "$root" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSIVAR_TESTS=OFF >/dev/null
  cmake --build "$bench_build" --target tessivar_bench >/dev/null
  driver=$bench_build/src/commands/tessivar_bench
}

# Makes $tree once: the mixed tree by default, or with "pack" a tree shaped like
# the game's own packs (20,000 files per 300 MB, most under 16 KB) in $pack_tree.
pack_tree_mb=${BENCH_PACK_TREE_MB:-300}
pack_tree=$bench_data/pack-tree-$pack_tree_mb

make_tree() {
  local shape=${1:-mixed} folder=$tree size=$tree_mb
  if [ "$shape" = pack ]; then
    folder=$pack_tree
    size=$pack_tree_mb
  fi
  if [ ! -f "$folder/.complete" ]; then
    echo "bench: writing a $shape staging tree of about $size MB in $folder"
    rm -rf "$folder"
    mkdir -p "$folder"
    python3 "$root/bench/make_tree.py" "$folder" "$size" "$shape"
    touch "$folder/.complete"
  fi
  echo "bench: $(find "$folder" -type f ! -name .complete | wc -l) files, $(du -sm --exclude=.complete "$folder" | cut -f1) MB"
}

# The mean time of command number $2 (from 0) in hyperfine's JSON export $1.
mean_of() {
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["mean"])' "$1" "$2"
}

ratio() {
  python3 -c 'import sys; print(f"{float(sys.argv[1]) / float(sys.argv[2]):.2f}")' "$1" "$2"
}
