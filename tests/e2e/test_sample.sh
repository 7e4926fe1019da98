#!/usr/bin/env bash
# The bundled sample file area, with nothing set up (no archivers on PATH
# but Debian's arj, no COMSPEC): -t, -4 and -c from the description list,
# then -g reads the records back out of the archives.
source "$(dirname "$0")/lib.sh"

WANT=$FIXTURES/sample
SCRATCH_FILES=(comment labelist tcomment VEXtest VEXzoo)

begin "-c then -g gives back the records of ZIP, ARJ, PAK and ZOO archives"
unset COMSPEC
cp -r "$E2E_DIR/../../sample/." .
"$E2E_DIR/../../scripts/make-sample-archives.sh" area
dated=$(date -r area/TOOLBOX.ZIP '+%F %T')
for option in -t -4 -c; do
  run_labelist "$AREA/FILES.LST" area/ "$option"
  expect_status 0
done
expect_same dir "$WANT/dir"
expect_same area/descript.ion "$WANT/descript.ion"
: > NEW.LST
run_labelist "$AREA/NEW.LST" 'area/*.*' -g
expect_status 0
expect_same NEW.LST "$WANT/archives.lst"
for archive in TOOLBOX.ZIP GAMES.ARJ DOCS.PAK OLDIES.ZOO; do
  [ "$(date -r "area/$archive" '+%F %T')" == "$dated" ] || fail "$archive is dated $(date -r "area/$archive" '+%F %T')"
done
(cd area && for f in "${SCRATCH_FILES[@]}"; do [ ! -e "$f" ] || fail "$f left behind"; done)
unzip -tq area/TOOLBOX.ZIP > /dev/null || fail "unzip -t fails on TOOLBOX.ZIP"
arc t area/DOCS.PAK > /dev/null || fail "arc t fails on DOCS.PAK"
(cd area && arj t GAMES.ARJ > /dev/null) || fail "arj t fails on GAMES.ARJ"
lsar -t area/OLDIES.ZOO > /dev/null 2>&1 || fail "lsar -t fails on OLDIES.ZOO"

finish
