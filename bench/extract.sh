#!/usr/bin/env bash
# decompress_zip_file against `unzip` on the same archive (made by zip -r -6).
# Goal: no slower than unzip.
set -euo pipefail
source "$(dirname "$0")/archive_common.sh"
need hyperfine zip unzip python3
build_driver
make_tree

work=$bench_data/extract
mkdir -p "$work"
archive=$work/input.zip
if [ ! -f "$archive" ]; then
  (cd "$tree" && zip -q -r -6 "$archive" . -x .complete)
fi
json=$work/extract.json
hyperfine --style basic --warmup 1 --runs "${BENCH_RUNS:-3}" --export-json "$json" \
  --prepare "rm -rf '$work/unzip' '$work/ours'" \
  -n "unzip" "unzip -q -o '$archive' -d '$work/unzip'" \
  -n "decompress_zip_file" "'$driver' extract '$archive' '$work/ours'" >&2
echo "decompress_zip_file: $(ratio "$(mean_of "$json" 0)" "$(mean_of "$json" 1)")x the speed of unzip"
