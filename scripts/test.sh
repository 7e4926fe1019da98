#!/usr/bin/env bash
# Builds LABELIST and runs every test.
#   scripts/test.sh [BUILD_DIR [CMAKE_ARGS...]]
# e.g. scripts/test.sh build-asan -DLABELIST_SANITIZE=ON
# Warnings are errors here unless the arguments say -DLABELIST_WERROR=OFF.
# JOBS sets the parallel build and test jobs (default: all cores).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
shift || true
case $build in /*) ;; *) build=$root/$build ;; esac
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S "$root" -B "$build" -DLABELIST_WERROR=ON "$@"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
