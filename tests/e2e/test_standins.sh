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

# ---------------------------------------------------------------- files

make_arj() { printf 'hello\n' > hello.txt; arj a made hello.txt < /dev/null > /dev/null; mv made.arj "$1"; rm hello.txt; }

# The kinds whose tools are here to make an archive of.
KINDS=(ZOO)
have zip && KINDS+=(ZIP)
have arc && KINDS+=(PAK)
have arj && KINDS+=(ARJ)

# make_archive KIND NAME
make_archive() {
  case $1 in
    ZIP) make_zip "$2" ;;
    PAK) make_pak "$2" ;;
    ZOO) make_zoo "$2" ;;
    ARJ) make_arj "$2" ;;
  esac
}

# store_comment KIND BASE: the archiver's command line of -c, its input
# prepared from "comment" as the program prepares it; $STATUS, .out, .err.
store_comment() {
  case $1 in
    ZIP) run pkzip -z "$2" < comment ;;
    PAK) printf '@comment\r\n' > VEXtest; run pak h "$2" < VEXtest ;;
    ZOO) tail -n +2 comment > VEXzoo; run zoo -comment "$2" < VEXzoo ;;
    ARJ) run arj c "$2" -zcomment ;;
  esac
}

# lists_record FILE: the archive's listing shows the test record.
lists_record() {
  local base=${1%.*}
  case ${1##*.} in
    ZIP|zip) pkzip -v "$base" ;;
    PAK|pak) pak /v "$base" ;;
    ZOO|zoo) zoo -l "$base" ;;
    ARJ|arj) arj v "$base" ;;
  esac 2> /dev/null | grep -q 'Handy set of small disk utilities'
}

owner_mode() { stat -c '%U:%G %a %h' -- "$1"; }
inode() { stat -c '%i' -- "$1"; }

begin "a link beside the archive: the exact name is taken first, a link is refused and stays a link"
use_standins
for kind in "${KINDS[@]}"; do
  lower=$(printf '%s' "$kind" | tr 'A-Z' 'a-z')
  make_archive "$kind" "REAL.$kind"
  ln -s "REAL.$kind" "real.$lower"
  cp "REAL.$kind" before
  record_file "REAL.$kind" > comment
  store_comment "$kind" real
  [ "$STATUS" -ne 0 ] && grep -q 'symbolic link' .err || fail "$kind: the link was taken: status $STATUS, $(cat .err)"
  cmp -s before "REAL.$kind" || fail "$kind: the link's target was changed"
  [ -L "real.$lower" ] || fail "$kind: real.$lower is no longer a link"
  store_comment "$kind" REAL
  [ "$STATUS" -eq 0 ] || fail "$kind: REAL refused: $(cat .err)"
  lists_record "REAL.$kind" || fail "$kind: REAL.$kind lacks the comment"
  [ "$(readlink "real.$lower")" = "REAL.$kind" ] || fail "$kind: real.$lower was replaced"
  rm -f "REAL.$kind" "real.$lower"
done
# The same through the program: it takes the file, and the link stays.
mkdir dl
for kind in "${KINDS[@]}"; do
  lower=$(printf '%s' "$kind" | tr 'A-Z' 'a-z')
  make_archive "$kind" "dl/REAL.$kind"
  ln -s "REAL.$kind" "dl/real.$lower"
  record "REAL.$kind"
  record "real.$lower"
done > LIST
run_labelist "$AREA/LIST" "$AREA/dl/" -c
expect_status 0
for kind in "${KINDS[@]}"; do
  lower=$(printf '%s' "$kind" | tr 'A-Z' 'a-z')
  (cd dl && lists_record "REAL.$kind") || fail "$kind: -c did not comment REAL.$kind"
  [ "$(readlink "dl/real.$lower")" = "REAL.$kind" ] || fail "$kind: -c replaced the link real.$lower"
done

begin "-c keeps each archive's owner, group, mode, extended attributes and hard links"
use_standins
mkdir dl
# Files are given away to nobody only by root; others keep their own.
owner=nobody:nogroup
[ "$(id -u)" -eq 0 ] || owner=$(id -un):$(id -gn)
for kind in "${KINDS[@]}"; do
  for name in "ONE$kind" "TWO$kind"; do
    make_archive "$kind" "dl/$name.$kind"
    chown "$owner" "dl/$name.$kind"
    chmod 664 "dl/$name.$kind"
    setfattr -n user.origin -v upload "dl/$name.$kind" 2> /dev/null
    record "$name.$kind"
  done
  ln "dl/TWO$kind.$kind" "dl/two$kind.link"
done > LIST
declare -A inode_before
for file in dl/*; do inode_before[$file]=$(inode "$file"); done
attributes=$(getfattr --only-values -n user.origin "dl/ONE${KINDS[0]}.${KINDS[0]}" 2> /dev/null)
run_labelist "$AREA/LIST" "$AREA/dl/" -c
expect_status 0
for kind in "${KINDS[@]}"; do
  for name in "ONE$kind" "TWO$kind"; do
    file=dl/$name.$kind
    links=1; [ "$name" = "TWO$kind" ] && links=2
    [ "$(owner_mode "$file")" = "$owner 664 $links" ] || fail "$file: $(owner_mode "$file")"
    if [ "$attributes" = upload ]; then
      [ "$(getfattr --only-values -n user.origin "$file" 2> /dev/null)" = upload ] || fail "$file lost user.origin"
    fi
    (cd dl && lists_record "$name.$kind") || fail "$file lacks its comment"
  done
  # Hard links: the same file under both names, commented.
  [ "$(inode "dl/TWO$kind.$kind")" = "${inode_before[dl/TWO$kind.$kind]}" ] || fail "TWO$kind.$kind: the link was broken"
  cmp -s "dl/TWO$kind.$kind" "dl/two$kind.link" || fail "two$kind.link differs from TWO$kind.$kind"
  # One name: a new file took its place in one step.
  [ "$(inode "dl/ONE$kind.$kind")" != "${inode_before[dl/ONE$kind.$kind]}" ] || fail "ONE$kind.$kind was rewritten in place"
done
[ "$(ls -A dl | wc -l)" -eq $((3 * ${#KINDS[@]})) ] || fail "files left behind: $(ls -A dl)"

begin "a read-only archive is refused with a non-zero status and left unchanged, also under -c"
use_standins
mkdir dl
for kind in "${KINDS[@]}"; do
  make_archive "$kind" "dl/RO.$kind"
  chmod 444 "dl/RO.$kind"
  cp -p "dl/RO.$kind" "before.$kind"
done
record_file RO > dl/comment
for kind in "${KINDS[@]}"; do
  (cd dl && store_comment "$kind" RO && echo "$STATUS" > ../.status && cp .err ../.err.$kind)
  [ "$(cat .status)" -ne 0 ] || fail "$kind: exit status 0"
  grep -q 'read-only' ".err.$kind" || fail "$kind: no read-only message: $(cat ".err.$kind")"
  cmp -s "dl/RO.$kind" "before.$kind" || fail "$kind: the read-only archive was changed"
done
rm -f dl/comment dl/VEXtest dl/VEXzoo dl/.out dl/.err
for kind in "${KINDS[@]}"; do record "RO.$kind"; done > LIST
run_labelist "$AREA/LIST" "$AREA/dl/" -c
for kind in "${KINDS[@]}"; do
  cmp -s "dl/RO.$kind" "before.$kind" || fail "$kind: -c changed the read-only archive"
  [ "$(stat -c %a "dl/RO.$kind")" = 444 ] || fail "$kind: mode $(stat -c %a "dl/RO.$kind")"
done

if have arj; then
  begin "arj: a cut comment and arj's own failures give a non-zero exit status"
  use_standins
  make_arj GAMES.ARJ
  line() { printf 'line %03d %060d\r\n' "$1" 0; }
  for i in $(seq 1 50); do line "$i"; done > lines
  for case in "2043 0" "2044 1" "2900 1"; do
    set -- $case
    head -c "$1" lines > comment
    run arj c GAMES -zcomment
    [ "$STATUS" -eq "$2" ] || fail "$1 bytes: exit status $STATUS, expected $2 ($(cat .err))"
    if [ "$2" -ne 0 ]; then grep -q 'cut' .err || fail "$1 bytes: no message that the comment was cut"; fi
  done
  run arj c NOSUCH -zcomment
  [ "$STATUS" -ne 0 ] || fail "a missing archive: exit status 0"
  printf 'no arj archive' > BAD.ARJ; cp BAD.ARJ before
  run arj c BAD -zcomment
  [ "$STATUS" -ne 0 ] || fail "a damaged archive: exit status 0"
  cmp -s BAD.ARJ before || fail "the damaged archive was changed"
  expect_absent ARJTEMP.'$00'

  begin "arj: of names in other letter case the one spelt as given is taken; where none or two are, none"
  use_standins
  make_arj a.Arj; make_arj A.ARJ; make_arj x.arj; make_arj x.ARJ
  printf 'new comment\r\n' > comment
  for case in "a a.Arj" "A A.ARJ" "x -"; do
    set -- $case
    cp a.Arj a.before; cp A.ARJ A.before; cp x.arj x.before; cp x.ARJ X.before
    run arj c "$1" -zcomment
    if [ "$2" = - ]; then
      [ "$STATUS" -eq 6 ] && grep -q 'more than one archive' .err || fail "$1: status $STATUS, $(cat .err)"
    else
      [ "$STATUS" -eq 0 ] || fail "$1: status $STATUS, $(cat .err)"
      arj v "$2" 2> /dev/null | grep -q 'new comment' || fail "$1: $2 lacks the comment"
    fi
    for other in a.Arj:a A.ARJ:A x.arj:x x.ARJ:X; do
      [ "${other%%:*}" = "$2" ] || cmp -s "${other%%:*}" "${other#*:}.before" || fail "$1: ${other%%:*} was changed"
    done
    rm -f a.Arj A.ARJ x.arj x.ARJ; mv a.before a.Arj; mv A.before A.ARJ; mv x.before x.arj; mv X.before x.ARJ
  done
  [ -z "$(find . -name '.arj-new.*')" ] || fail "a new file was left behind"
fi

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
# The records in the order the program took the files; arj names its
# archive GAMES.arj, which finds the record of GAMES.ARJ.
records_in_order() {
  local n name
  grep -iE '[.](zip|pak|zoo|arj)$' "$AREA/.stdout" | while read -r n; do
    for name in "${names[@]}"; do [ "${name,,}" != "${n,,}" ] || record "$name"; done
  done
}
# The files as they lie in dl (GAMES.arj too: a stamp by the record's name
# would make an empty GAMES.ARJ beside it).
for file in dl/*; do stamp "$file" '1991-03-15 10:20:30'; done
run_labelist "$AREA/LIST" "$AREA/dl/" -c
expect_status 0
expect_absent LABELIST.err
for file in dl/*; do expect_mtime "$file" "$(date -d '1991-03-15 10:20:30' +%s).000000000"; done
run_labelist NEW "$AREA/dl/" -g
expect_status 0
expect_same_bytes NEW records_in_order
expect_absent dl/comment dl/labelist dl/tcomment dl/VEXtest dl/VEXzoo

finish
