#!/usr/bin/env bash
# The Windows part of CI: cross build with mingw-w64, then the unit tests and
# the end-to-end suite under Wine.
#   tests/win/run.sh [BUILD-DIR [CMAKE_ARGS...]]      (default build-win)
# e.g. tests/win/run.sh build-win-rel -DCMAKE_BUILD_TYPE=Release
# Warnings are errors here unless the arguments say -DLABELIST_WERROR=OFF.
set -u
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${1:-$ROOT/build-win}
shift || true
case $BUILD in /*) ;; *) BUILD=$PWD/$BUILD ;; esac
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
  -DLABELIST_WERROR=ON "$@" > /dev/null || exit 2
cmake --build "$BUILD" -j"${JOBS:-$(nproc)}" || exit 2
status=0
bash "$ROOT/tests/win/run-unit-tests.sh" "$BUILD" --gtest_brief=1 || status=1
LABELIST_EXE=$BUILD/labelist.exe bash "$ROOT/tests/win/test_wine_e2e.sh" || status=1
exit $status
