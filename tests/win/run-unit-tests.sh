#!/usr/bin/env bash
# Runs the unit tests of the Windows build under Wine:
#   tests/win/run-unit-tests.sh [BUILD-DIR] [gtest options...]
# A private prefix is made for the run, with a drive J: mapped to a scratch
# folder for the drive tests (LABELIST_TEST_DRIVE). The tests start on
# drive C:, where Wine keeps the temporary folder.
set -u
WIN_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
BUILD=$(cd "${1:-$WIN_DIR/../../build-win}" && pwd) || exit 2
[ $# -gt 0 ] && shift
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/labelist-wine-unit.XXXXXX")
export WINEPREFIX=${WINEPREFIX:-$SCRATCH/prefix}
. "$WIN_DIR/wine-env.sh" || exit 2
WINESERVER=${WINESERVER:-$(dirname "$WINE")/wineserver}
trap '"$WINESERVER" -k 2> /dev/null; rm -rf "$SCRATCH"' EXIT
# One server for the whole run: a program started while a server that
# just went idle is closing could fail before it runs.
"$WINESERVER" -p

mkdir -p "$SCRATCH/j"
ln -sfn "$SCRATCH/j" "$WINEPREFIX/dosdevices/j:"
export LABELIST_TEST_DRIVE=J

status=0
for tests in "$BUILD/tests/labelist_tests.exe" "$BUILD/archivers/standin/labelist_standin_tests.exe"; do
  [ -f "$tests" ] || { [ "$tests" = "$BUILD/tests/labelist_tests.exe" ] && { echo "no $tests" >&2; status=2; }; continue; }
  (cd "$WINEPREFIX/drive_c" && "$WINE" "$tests" "$@") || status=1
done
exit $status
