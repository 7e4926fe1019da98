#!/usr/bin/env bash
# The pkzip, pak and zoo stand-ins on real archives: what they store is read
# by the real tools (unzip, zip, lsar, arc, nomarch), damaged input is
# refused with the archive unchanged, and -c then -g round trips through
# them give each record back.
source "$(dirname "$0")/lib.sh"

STANDIN_FIXTURES=$FIXTURES/standins
have() { PATH=$BASE_PATH command -v "$1" > /dev/null; }

# expect_same_bytes FILE COMMAND...: FILE holds exactly what COMMAND writes.
expect_same_bytes() {
  local file=$1; shift
  "$@" > "$AREA/.want-bytes"
  cmp -s "$AREA/.want-bytes" "$file" ||
    fail "$file differs:$(diff <(od -c "$AREA/.want-bytes") <(od -c "$file") | head -20 | sed 's/^/      /')"
}
# expect_refused STATUS-FILE ARCHIVE COPY: the stand-in failed with a message
# and left the archive as it was.
expect_refused() {
  [ "$STATUS" -ne 0 ] || fail "exit status 0 for refused input"
  [ -s .err ] || fail "no message on standard error"
  cmp -s "$1" "$2" || fail "$1 was changed"
}
run() { "$@" > .out 2> .err; STATUS=$?; }

# The record as the program leaves it in "comment".
record_file() {
  crlf '' "$(printf '%-14s%7s  %-8s  %s' "$1" 48213 03-15-91 'Handy set of small disk utilities: directory')" \
    '                               | sorter, free-space report, and a file finder'
}
# The record as -g appends it.
record() { record_file "$1" | tail -n +2; }

make_zip() { printf 'hello\n' > hello.txt; zip -q "$1" hello.txt; rm hello.txt; }
make_pak() { printf 'hello\n' > hello.txt; arc a made.arc hello.txt > /dev/null; mv made.arc "$1"; rm hello.txt; }
make_zoo() { cp "$STANDIN_FIXTURES/TOOLBOX.ZOO" "$1"; }

begin "the stand-ins are built under the names of the archivers"
for name in pkzip pak zoo; do
  [ -x "$LABELIST_ARCHIVERS/$name" ] || fail "$name missing in $LABELIST_ARCHIVERS"
done

if have zip && have unzip; then
  begin "pkzip -z: the comment is stored byte for byte and zip, unzip and lsar accept the archive"
  use_standins
  make_zip TOOLBOX.zip
  cp TOOLBOX.zip before
  record_file TOOLBOX.ZIP > comment
  run pkzip -z TOOLBOX < comment
  [ "$STATUS" -eq 0 ] || fail "pkzip -z failed: $(cat .err)"
  size=$(wc -c < before)
  cmp -s <(head -c $((size - 2)) TOOLBOX.zip) <(head -c $((size - 2)) before) || fail "bytes before the comment changed"
  expect_same_bytes <(tail -c "$(wc -c < comment)" TOOLBOX.zip) cat comment
  expect_same_bytes <(unzip -z TOOLBOX.zip | tail -n +2) tr -d '\r' < comment
  unzip -tq TOOLBOX.zip > /dev/null || fail "unzip -tq fails"
  zip -T TOOLBOX.zip > /dev/null || fail "zip -T fails"
  if have lsar; then
    lsar -j TOOLBOX.zip | grep -qF '"XADComment": "\r\nTOOLBOX.ZIP' || fail "lsar -j lacks the comment"
  fi
  run pkzip -v toolbox
  grep -qx 'TOOLBOX.ZIP     48213  03-15-91  Handy set of small disk utilities: directory' .out ||
    fail "listing lacks the record: $(cat .out)"

  begin "pkzip -z: refuses long comments, the end signature, damaged and missing archives"
  use_standins
  make_zip FOO.ZIP
  cp FOO.ZIP before
  head -c 65536 /dev/zero | tr '\0' x > long
  run pkzip -z FOO < long
  expect_refused FOO.ZIP before
  printf 'a PK\005\006 b' > sig
  run pkzip -z FOO < sig
  expect_refused FOO.ZIP before
  head -c 60 before > CUT.ZIP; cp CUT.ZIP cut-before
  run pkzip -z CUT < /dev/null
  expect_refused CUT.ZIP cut-before
  run pkzip -z NOSUCH < /dev/null
  [ "$STATUS" -ne 0 ] && grep -q 'no such archive' .err || fail "missing archive: status $STATUS, $(cat .err)"
fi

if have arc; then
  begin "pak h: the remark follows the end marker; arc and nomarch still read the archive"
  use_standins
  make_pak DOCS.PAK
  cp DOCS.PAK before
  record_file DOCS.PAK > comment
  printf '@comment\r\n' > VEXtest
  run pak h DOCS < VEXtest
  [ "$STATUS" -eq 0 ] || fail "pak h failed: $(cat .err)"
  cmp -s <(head -c "$(wc -c < before)" DOCS.PAK) before || fail "the archive before the remark changed"
  arc t DOCS.PAK 2>&1 | grep -q 'No errors detected' || fail "arc t: $(arc t DOCS.PAK 2>&1)"
  if have nomarch; then nomarch -l DOCS.PAK | grep -q hello.txt || fail "nomarch -l does not list hello.txt"; fi
  printf 'older remark\r\n' > comment
  run pak h DOCS < VEXtest
  record_file DOCS.PAK > comment
  run pak h docs < VEXtest
  run pak /v DOCS
  grep -c 'older remark' .out > /dev/null && fail "the older remark was kept"
  expect_same_bytes <(sed -n '2,4p' .out) tr -d '\r' < comment

  begin "pak h: refuses a truncated archive and a missing remark file"
  use_standins
  make_pak FOO.PAK
  head -c 20 FOO.PAK > CUT.PAK; cp CUT.PAK cut-before
  printf 'remark\r\n' > comment
  printf '@comment\r\n' > VEXtest
  run pak h CUT < VEXtest
  expect_refused CUT.PAK cut-before
  cp FOO.PAK before
  printf '@missing\r\n' > VEXtest
  run pak h FOO < VEXtest
  expect_refused FOO.PAK before
fi

begin "zoo -comment: the first member's comment, which lsar reads and tests"
use_standins
make_zoo OLDIES.ZOO
record_file OLDIES.ZOO | tail -n +2 > VEXzoo
run zoo -comment oldies < VEXzoo
[ "$STATUS" -eq 0 ] || fail "zoo -comment failed: $(cat .err)"
if have lsar; then
  lsar -t OLDIES.ZOO | grep -q '2 passed, 0 failed' || fail "lsar -t: $(lsar -t OLDIES.ZOO)"
  lsar -j OLDIES.ZOO | grep -qF '"XADComment": "OLDIES.ZOO ' || fail "lsar -j lacks the comment"
fi
run zoo -l OLDIES
# What the program keeps of the listing: no first line, two characters less.
expect_same_bytes <(tail -n +2 .out | cut -c3- | sed -n '/^OLDIES.ZOO/,/^[^ ]/p') \
  printf '%s\n' "$(record OLDIES.ZOO | tr -d '\r')" '------  --- --------  --------- --------'

begin "zoo -comment: refuses a damaged archive and a file of another kind"
use_standins
make_zoo BAD.ZOO
printf '\377' | dd of=BAD.ZOO bs=1 seek=70 conv=notrunc 2> /dev/null
cp BAD.ZOO before
printf 'x\n' > VEXzoo
run zoo -comment BAD < VEXzoo
expect_refused BAD.ZOO before
printf 'plain text' > TEXT.ZOO; cp TEXT.ZOO before
run zoo -comment TEXT < VEXzoo
expect_refused TEXT.ZOO before

begin "round trip: -c stores each record through the stand-ins, -g gives them back"
use_standins
mkdir dl
names=()
if have zip; then make_zip dl/TOOLBOX.ZIP; names+=(TOOLBOX.ZIP); fi
if have arc; then make_pak dl/DOCS.PAK; names+=(DOCS.PAK); fi
make_zoo dl/OLDIES.ZOO; names+=(OLDIES.ZOO)
if have arj; then
  printf 'hello\n' > dl/hello.txt
  (cd dl && arj a GAMES hello.txt < /dev/null > /dev/null) && names+=(GAMES.ARJ)
  rm -f dl/hello.txt
fi
for name in "${names[@]}"; do record "$name"; done > LIST
records_in_order() { local n; grep -E '[.](ZIP|PAK|ZOO|ARJ)$' "$AREA/.stdout" | while read -r n; do record "$n"; done; }
for name in "${names[@]}"; do stamp "dl/$name" '1991-03-15 10:20:30'; done
run_labelist "$AREA/LIST" "$AREA/dl/" -c
expect_status 0
expect_absent LABELIST.err
for name in "${names[@]}"; do expect_mtime "dl/$name" "$(date -d '1991-03-15 10:20:30' +%s).000000000"; done
run_labelist NEW "$AREA/dl/" -g
expect_status 0
# in the order the program took the files
expect_same_bytes NEW records_in_order
expect_absent dl/comment dl/labelist dl/tcomment dl/VEXtest dl/VEXzoo

finish
