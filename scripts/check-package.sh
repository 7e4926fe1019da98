#!/usr/bin/env bash
# Checks the packages that CPack makes.
#   scripts/check-package.sh deb [BUILD_DIR]    (default build)
#     builds the Debian package, has lintian check it (any error fails),
#     installs it on this machine (as root), checks `man labelist`, runs the
#     sample job against the installed program with its installed stand-ins,
#     and removes the package again
#   scripts/check-package.sh zip [BUILD_DIR]    (default build-win)
#     builds the Windows zip from a mingw build and checks what it holds:
#     the programs run under Wine, the README and the doc/ files (as
#     doc\NAME.txt) have DOS line ends
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-}
case $kind in
  deb) build=${2:-build} ;;
  zip) build=${2:-build-win} ;;
  *) echo "usage: scripts/check-package.sh deb|zip [BUILD_DIR]" >&2; exit 2 ;;
esac
case $build in /*) ;; *) build=$root/$build ;; esac
fail() { echo "check-package: $*" >&2; exit 1; }

check_deb() {
  apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@"; }
  if dpkg-query -W -f='${Status}' labelist 2> /dev/null | grep -q 'install ok installed'; then
    fail "labelist is installed already; remove it first"
  fi

  rm -f "$build"/labelist_*.deb
  (cd "$build" && cpack -G DEB > /dev/null)
  # Debian's own checks of the package: any error fails, warnings are shown.
  command -v lintian > /dev/null || fail "lintian is not installed (scripts/deps.sh installs it)"
  lintian --fail-on error "$build"/labelist_*.deb || fail "lintian finds errors in the package"
  # The program links zlib: the package depends on it.
  dpkg-deb -f "$build"/labelist_*.deb Depends | grep -q 'zlib1g' || fail "the package does not depend on zlib1g"
  trap 'apt_get remove --purge labelist > /dev/null' EXIT
  (cd "$build" && apt_get install ./labelist_*.deb > /dev/null)

  labelist --version
  man -w labelist > /dev/null
  local page
  for page in "$root"/doc/*.md; do
    cmp -s "$page" "/usr/share/doc/labelist/doc/$(basename "$page")" || fail "the package does not carry doc/$(basename "$page")"
  done
  MANWIDTH=80 man labelist 2> /dev/null | grep -q 'labelist DIRN FILEMASK' || fail "man labelist shows no synopsis"
  "$root/scripts/demo.sh" --installed /usr
  LABELIST_BIN=/usr/bin/labelist LABELIST_STANDINS=/usr/libexec/labelist/archivers \
    bash "$root/tests/e2e/test_sample.sh"

  trap - EXIT
  apt_get remove --purge labelist > /dev/null
  for left in /usr/bin/labelist /usr/libexec/labelist /usr/share/man/man1/labelist.1.gz /usr/share/doc/labelist; do
    [ ! -e "$left" ] || fail "$left is left after removing the package"
  done
  echo "check-package: the package installs, runs the sample job and is removed cleanly"
}

check_zip() {
  rm -f "$build"/labelist-*-win64.zip
  (cd "$build" && cpack -G ZIP > /dev/null)
  local zip; zip=$(echo "$build"/labelist-*-win64.zip)
  local top; top=$(basename "$zip" .zip)
  local want="$top/README.txt
$top/archivers/
$top/archivers/pak.exe
$top/archivers/pkzip.exe
$top/archivers/zoo.exe
$top/labelist.exe"
  local page
  for page in "$root"/doc/*.md; do
    want+=$'\n'"$top/doc/$(basename "$page" .md).txt"
  done
  want+=$'\n'"$top/doc/"
  local got; got=$(zipinfo -1 "$zip" | LC_ALL=C sort)
  [ "$got" == "$(LC_ALL=C sort <<< "$want")" ] || fail "the zip holds:
$got"
  work=$(mktemp -d "${TMPDIR:-/tmp}/labelist-zip.XXXXXX")
  # A prefix of this check's own, with its server kept up until the end, so
  # that no server of an earlier run, still closing, is met.
  export WINEPREFIX=$work/prefix
  local wine=$root/tests/win/wine-run
  . "$root/tests/win/wine-env.sh" || fail "no usable Wine"
  server=${WINESERVER:-$(dirname "$WINE")/wineserver}
  "$server" -p
  trap '"$server" -k 2> /dev/null; rm -rf "$work"' EXIT
  unzip -q "$zip" -d "$work"
  local dir=$work/$top
  sed 's/$/\r/' "$root/README.md" | cmp -s - "$dir/README.txt" || fail "README.txt is not README.md with CR LF"
  for page in "$root"/doc/*.md; do
    local txt; txt=doc/$(basename "$page" .md).txt
    sed 's/$/\r/' "$page" | cmp -s - "$dir/$txt" || fail "$txt is not doc/$(basename "$page") with CR LF"
  done

  "$wine" "$dir/labelist.exe" --version | tr -d '\r' | grep -qx 'labelist [0-9.]*' || fail "labelist.exe --version"
  # The zipped stand-in comments a real ZIP archive.
  (cd "$work" && printf 'x\n' > FILE.TXT && zip -q -X TEST.ZIP FILE.TXT) || fail "zip could not make TEST.ZIP"
  local status=0
  (cd "$work" && printf 'A comment\r\n' | "$wine" "$dir/archivers/pkzip.exe" -z test > "$work/out" 2> "$work/err") || status=$?
  [ $status -eq 0 ] || fail "pkzip.exe -z failed (status $status): $(cat "$work/out" "$work/err")"
  unzip -z "$work/TEST.ZIP" | grep -q 'A comment' || fail "pkzip.exe stored no comment"
  echo "check-package: $(basename "$zip") holds the programs, which run, the README and the doc/ files"
}

check_$kind
