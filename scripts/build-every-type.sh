#!/usr/bin/env bash
# Configures and builds every CMake preset and every standard build type with
# the native tests on, warnings as errors. Usage: scripts/build-every-type.sh [jobs]
# (the build types go to build/types/<type>; `make build` first provides build/ui).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}

for preset in release debug sanitize; do
  echo "== preset $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

for type in Debug Release RelWithDebInfo MinSizeRel; do
  echo "== build type $type"
  cmake -S . -B "build/types/$type" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DTESSIVAR_TESTS=ON >/dev/null
  cmake --build "build/types/$type" -j "$jobs"
done
echo "every preset and build type built"
