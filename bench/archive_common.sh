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

make_tree() {
  if [ ! -f "$tree/.complete" ]; then
    echo "bench: writing a staging tree of about $tree_mb MB in $tree"
    rm -rf "$tree"
    mkdir -p "$tree"
    python3 "$root/bench/make_tree.py" "$tree" "$tree_mb"
    touch "$tree/.complete"
  fi
  echo "bench: $(find "$tree" -type f ! -name .complete | wc -l) files, $(du -sm --exclude=.complete "$tree" | cut -f1) MB"
}

# The mean time of command number $2 (from 0) in hyperfine's JSON export $1.
mean_of() {
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["mean"])' "$1" "$2"
}

ratio() {
  python3 -c 'import sys; print(f"{float(sys.argv[1]) / float(sys.argv[2]):.2f}")' "$1" "$2"
}
