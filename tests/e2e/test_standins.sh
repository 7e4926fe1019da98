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
  [ -x "$STANDINS/$name" ] || fail "$name missing in $STANDINS"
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

  begin "pak h: the file named after @ is taken only as a regular file, never through a link"
  use_standins
  make_pak FOO.PAK
  cp FOO.PAK before
  mkdir elsewhere
  printf 'SECRET of another file\r\n' > elsewhere/target
  for kind in link dangling fifo dir; do
    rm -rf comment
    case $kind in
      link) ln -s elsewhere/target comment ;;
      dangling) ln -s elsewhere/none comment ;;
      fifo) mkfifo comment ;;
      dir) mkdir comment ;;
    esac
    printf '@comment\r\n' | timeout 10 pak h FOO > .out 2> .err
    STATUS=$?
    [ "$STATUS" -ne 124 ] || fail "$kind: pak waited on it"
    expect_refused FOO.PAK before
  done
  expect_absent elsewhere/none
fi

if have zip && have arc; then
  begin "pkzip -v and pak /v show each member's size, date, time and CRC as zip and arc stored them"
  use_standins
  printf 'hello\n' > hello.txt
  stamp hello.txt '1991-03-15 10:20:30'
  zip -q A.ZIP hello.txt
  arc a made.arc hello.txt > /dev/null && mv made.arc A.PAK
  run pkzip -v A
  grep -qxF '         6  Stored            6     0%  03-15-91  10:20  363a3020  hello.txt' .out ||
    fail "pkzip -v: $(cat .out)"
  run pak /v A
  grep -qxF '         6  Stored             6     0%  03-15-91  10:20  5A34  hello.txt' .out ||
    fail "pak /v: $(cat .out)"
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

# poke FILE OFFSET NUMBER BYTES: the number written over the file's bytes
# there, least significant first.
poke() { le "$3" "$4" | dd of="$1" bs=1 seek="$2" conv=notrunc 2> /dev/null; }

begin "a ZOO archive whose first entry names itself as the next one is refused, not read forever, either way"
# The first directory entry (at 42, 56 bytes and 10 of its own) points to
# itself as the next one, and its CRC is made right again.
make_zoo LOOP.ZOO
poke LOOP.ZOO 48 42 4
poke LOOP.ZOO 96 0 2
dd if=LOOP.ZOO of=entry bs=1 skip=42 count=66 2> /dev/null
poke LOOP.ZOO 96 "$(crc16 entry)" 2
cp LOOP.ZOO before
use_standins
printf 'x\n' > VEXzoo
run timeout 10 zoo -comment LOOP < VEXzoo
expect_refused LOOP.ZOO before
grep -qF 'directory chain runs backwards' .err || fail "zoo -comment: $(cat .err)"
run timeout 10 zoo -l LOOP
[ "$STATUS" -eq 1 ] || fail "zoo -l: status $STATUS"
record_file LOOP.ZOO | tail -n +2 > LIST
unset LABELIST_ARCHIVERS
run timeout 10 "$LABELIST_BIN" LIST "*.ZOO" -c
[ "$STATUS" -eq 1 ] || fail "-c the program's own way: status $STATUS: $(cat .err)"
cmp -s LOOP.ZOO before || fail "LOOP.ZOO was changed"
grep -qF "directory chain runs backwards" .out .err LABELIST.err || fail "not said why: $(cat .out .err)"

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
#
# What the stand-in programs do to an archive's file, called as the program
# calls them, and what -c does the program's own way (the built-in
# archivers, and arj started directly) and the outside way (the stand-ins on
# PATH, run through the command processor): the same safety on every way.

make_arj() { printf 'hello\n' > hello.txt; arj a made hello.txt < /dev/null > /dev/null; mv made.arj "$1"; rm hello.txt; }

# The kinds whose tools are here to make an archive of: those of the
# stand-ins, and for the program's own way ARJ too.
STANDIN_KINDS=(ZOO)
have zip && STANDIN_KINDS+=(ZIP)
have arc && STANDIN_KINDS+=(PAK)
OWN_KINDS=("${STANDIN_KINDS[@]}")
have arj && OWN_KINDS+=(ARJ)
WAYS=(own path)

# use_way WAY: the program's own way (own) or the stand-ins on PATH (path),
# and KINDS the kinds that way takes.
use_way() {
  if [ "$1" = own ]; then
    export PATH=$BASE_PATH
    unset LABELIST_ARCHIVERS
    KINDS=("${OWN_KINDS[@]}")
  else
    use_standins
    KINDS=("${STANDIN_KINDS[@]}")
  fi
}

# make_archive KIND NAME
make_archive() {
  case $1 in
    ZIP) make_zip "$2" ;;
    PAK) make_pak "$2" ;;
    ZOO) make_zoo "$2" ;;
    ARJ) make_arj "$2" ;;
  esac
}

# store_comment KIND BASE: the stand-in's command line of -c, its input
# prepared from "comment" as the program prepares it; $STATUS, .out, .err.
store_comment() {
  case $1 in
    ZIP) run pkzip -z "$2" < comment ;;
    PAK) printf '@comment\r\n' > VEXtest; run pak h "$2" < VEXtest ;;
    ZOO) tail -n +2 comment > VEXzoo; run zoo -comment "$2" < VEXzoo ;;
  esac
}

# lists_record FILE: the archive's listing (by the stand-ins, and arj's own
# for ARJ) shows the test record.
lists_record() {
  local base=${1%.*}
  case ${1##*.} in
    ZIP|zip) "$STANDINS/pkzip" -v "$base" ;;
    PAK|pak) "$STANDINS/pak" /v "$base" ;;
    ZOO|zoo) "$STANDINS/zoo" -l "$base" ;;
    ARJ|arj) arj v "$1" < /dev/null ;;
  esac 2> /dev/null | grep -q 'Handy set of small disk utilities'
}

lower() { printf '%s' "$1" | tr 'A-Z' 'a-z'; }
owner_mode() { stat -c '%U:%G %a %h' -- "$1"; }
inode() { stat -c '%i' -- "$1"; }

begin "a link beside the archive: the exact name is taken first, a link is refused and stays a link"
use_standins
for kind in "${STANDIN_KINDS[@]}"; do
  low=$(lower "$kind")
  make_archive "$kind" "REAL.$kind"
  ln -s "REAL.$kind" "real.$low"
  cp "REAL.$kind" before
  record_file "REAL.$kind" > comment
  store_comment "$kind" real
  [ "$STATUS" -ne 0 ] && grep -q 'symbolic link' .err || fail "$kind: the link was taken: status $STATUS, $(cat .err)"
  cmp -s before "REAL.$kind" || fail "$kind: the link's target was changed"
  [ -L "real.$low" ] || fail "$kind: real.$low is no longer a link"
  store_comment "$kind" REAL
  [ "$STATUS" -eq 0 ] || fail "$kind: REAL refused: $(cat .err)"
  lists_record "REAL.$kind" || fail "$kind: REAL.$kind lacks the comment"
  [ "$(readlink "real.$low")" = "REAL.$kind" ] || fail "$kind: real.$low was replaced"
  rm -f "REAL.$kind" "real.$low"
done
# The same through the program, either way: it takes the file, and the link
# stays.
for way in "${WAYS[@]}"; do
  use_way "$way"
  mkdir "dl-$way"
  for kind in "${KINDS[@]}"; do
    low=$(lower "$kind")
    make_archive "$kind" "dl-$way/REAL.$kind"
    ln -s "REAL.$kind" "dl-$way/real.$low"
    record "REAL.$kind"
    record "real.$low"
  done > LIST
  run_labelist "$AREA/LIST" "$AREA/dl-$way/" -c
  expect_status 0
  for kind in "${KINDS[@]}"; do
    low=$(lower "$kind")
    (cd "dl-$way" && lists_record "REAL.$kind") || fail "$way $kind: -c did not comment REAL.$kind"
    [ "$(readlink "dl-$way/real.$low")" = "REAL.$kind" ] || fail "$way $kind: -c replaced the link real.$low"
  done
done

begin "-c keeps each archive's owner, group, mode, extended attributes and hard links, either way"
# Files are given away to nobody only by root; others keep their own.
owner=nobody:nogroup
[ "$(id -u)" -eq 0 ] || owner=$(id -un):$(id -gn)
for way in "${WAYS[@]}"; do
  use_way "$way"
  dl=dl-$way
  mkdir "$dl"
  for kind in "${KINDS[@]}"; do
    for name in "ONE$kind" "TWO$kind"; do
      make_archive "$kind" "$dl/$name.$kind"
      chown "$owner" "$dl/$name.$kind"
      chmod 664 "$dl/$name.$kind"
      setfattr -n user.origin -v upload "$dl/$name.$kind" 2> /dev/null
      record "$name.$kind"
    done
    ln "$dl/TWO$kind.$kind" "$dl/two$kind.link"
  done > LIST
  declare -A inode_before=()
  for file in "$dl"/*; do inode_before[$file]=$(inode "$file"); done
  attributes=$(getfattr --only-values -n user.origin "$dl/ONE${KINDS[0]}.${KINDS[0]}" 2> /dev/null)
  run_labelist "$AREA/LIST" "$AREA/$dl/" -c
  expect_status 0
  for kind in "${KINDS[@]}"; do
    for name in "ONE$kind" "TWO$kind"; do
      file=$dl/$name.$kind
      links=1; [ "$name" = "TWO$kind" ] && links=2
      [ "$(owner_mode "$file")" = "$owner 664 $links" ] || fail "$way $file: $(owner_mode "$file")"
      if [ "$attributes" = upload ]; then
        [ "$(getfattr --only-values -n user.origin "$file" 2> /dev/null)" = upload ] || fail "$way $file lost user.origin"
      fi
      (cd "$dl" && lists_record "$name.$kind") || fail "$way $file lacks its comment"
    done
    # Hard links: the same file under both names, commented.
    [ "$(inode "$dl/TWO$kind.$kind")" = "${inode_before[$dl/TWO$kind.$kind]}" ] || fail "$way TWO$kind.$kind: the link was broken"
    cmp -s "$dl/TWO$kind.$kind" "$dl/two$kind.link" || fail "$way two$kind.link differs from TWO$kind.$kind"
    # One name: a new file took its place in one step.
    [ "$(inode "$dl/ONE$kind.$kind")" != "${inode_before[$dl/ONE$kind.$kind]}" ] || fail "$way ONE$kind.$kind was rewritten in place"
  done
  [ "$(ls -A "$dl" | wc -l)" -eq $((3 * ${#KINDS[@]})) ] || fail "$way: files left behind: $(ls -A "$dl")"
done

begin "a read-only archive is refused with a non-zero status and left unchanged, also under -c either way"
use_standins
mkdir dl
for kind in "${STANDIN_KINDS[@]}"; do
  make_archive "$kind" "dl/RO.$kind"
  chmod 444 "dl/RO.$kind"
  cp -p "dl/RO.$kind" "before.$kind"
done
record_file RO > dl/comment
for kind in "${STANDIN_KINDS[@]}"; do
  (cd dl && store_comment "$kind" RO && echo "$STATUS" > ../.status && cp .err ../.err.$kind)
  [ "$(cat .status)" -ne 0 ] || fail "$kind: exit status 0"
  grep -q 'read-only' ".err.$kind" || fail "$kind: no read-only message: $(cat ".err.$kind")"
  cmp -s "dl/RO.$kind" "before.$kind" || fail "$kind: the read-only archive was changed"
done
rm -rf dl
# Through the program, the owner's write bit, and the DOS attribute as Samba
# keeps it (the text form; the binary one in test_samba.sh) with the mode
# left 644: each file is logged and left as it was.
for way in "${WAYS[@]}"; do
  use_way "$way"
  dl=dl-$way
  mkdir "$dl"
  names=()
  for kind in "${KINDS[@]}"; do
    make_archive "$kind" "$dl/RO.$kind"
    chmod 444 "$dl/RO.$kind"
    names+=("RO.$kind")
    if setfattr -n user.DOSATTRIB -v '"0x21"' "$dl/RO.$kind" 2> /dev/null; then
      make_archive "$kind" "$dl/SMB.$kind"
      setfattr -n user.DOSATTRIB -v '"0x21"' "$dl/SMB.$kind"
      names+=("SMB.$kind")
    fi
  done
  for name in "${names[@]}"; do cp -p "$dl/$name" "before-$way-$name"; record "$name"; done > LIST
  run_labelist "$AREA/LIST" "$AREA/$dl/" -c
  expect_status 1
  for name in "${names[@]}"; do
    cmp -s "$dl/$name" "before-$way-$name" || fail "$way: -c changed the read-only $name"
    [ "$(stat -c %a "$dl/$name")" = "$(stat -c %a "before-$way-$name")" ] || fail "$way: $name has mode $(stat -c %a "$dl/$name")"
    grep -qxF "$name"$'\r' LABELIST.err || fail "$way: $name is not logged"
    expect_stderr_has "labelist: $name: not run: $name is read-only"
  done
  # A dry run says so too.
  run_labelist "$AREA/LIST" "$AREA/$dl/" -c -n
  expect_status 1
  for name in "${names[@]}"; do
    grep -qxF "    not run: $name is read-only (its DOS attribute, or no write permission); left unchanged" .stdout ||
      fail "$way: the dry run does not refuse $name: $(cat .stdout)"
  done
  rm -f LABELIST.err
done

begin "the built-in archivers write the very bytes the stand-ins write"
for way in "${WAYS[@]}"; do mkdir "dl-$way"; done
for kind in "${STANDIN_KINDS[@]}"; do
  make_archive "$kind" "dl-own/SAME.$kind"
  cp "dl-own/SAME.$kind" "dl-path/SAME.$kind"
  record "SAME.$kind"
done > LIST
for way in "${WAYS[@]}"; do
  use_way "$way"
  run_labelist "$AREA/LIST" "$AREA/dl-$way/" -c
  expect_status 0
done
for kind in "${STANDIN_KINDS[@]}"; do
  cmp -s "dl-own/SAME.$kind" "dl-path/SAME.$kind" || fail "$kind: the built-in archiver wrote other bytes"
  (cd dl-own && lists_record "SAME.$kind") || fail "$kind: SAME.$kind lacks the comment"
done

begin "nothing set up: the comments -c writes are read by unzip, zipinfo, zipfile, lsar, arc, nomarch and arj"
mkdir dl
unset COMSPEC
names=()
for kind in "${OWN_KINDS[@]}"; do make_archive "$kind" "dl/READ.$kind"; names+=("READ.$kind"); done
for name in "${names[@]}"; do record "$name"; done > LIST
run_labelist "$AREA/LIST" "$AREA/dl/" -c
expect_status 0
first=$(printf '%-14s%7s  %-8s  %s' READ.ZIP 48213 03-15-91 'Handy set of small disk utilities: directory')
if have zip; then
  unzip -z dl/READ.ZIP | grep -qxF "$first" || fail "unzip -z: $(unzip -z dl/READ.ZIP)"
  zipinfo -z dl/READ.ZIP | grep -qxF "$first" || fail "zipinfo -z: $(zipinfo -z dl/READ.ZIP)"
  unzip -tq dl/READ.ZIP > /dev/null || fail "unzip -t fails"
  python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).comment.decode())' dl/READ.ZIP |
    grep -qF "$first" || fail "python's zipfile reads no comment"
fi
if have arc; then
  arc t dl/READ.PAK 2>&1 | grep -q 'No errors detected' || fail "arc t: $(arc t dl/READ.PAK 2>&1)"
  if have nomarch; then nomarch -t dl/READ.PAK > /dev/null 2>&1 || fail "nomarch -t fails"; fi
fi
if have lsar; then
  lsar -t dl/READ.ZOO | grep -q ' 0 failed' || fail "lsar -t: $(lsar -t dl/READ.ZOO)"
  lsar -j dl/READ.ZOO | grep -qF '"XADComment": "READ.ZOO ' || fail "lsar -j lacks the ZOO comment"
fi
if have arj; then
  arj v dl/READ.ARJ < /dev/null | grep -q '^READ.ARJ .*Handy set' || fail "arj v: $(arj v dl/READ.ARJ)"
fi
run_labelist NEW "$AREA/dl/" -g
expect_status 0
for name in $(printf '%s\n' "${names[@]}" | LC_ALL=C sort); do record "$name"; done > want
expect_same NEW want

if have arj; then
  begin "ARJ: of names in other letter case each archive gets its own record, and no other's"
  use_way own
  mkdir dl private
  for name in a.Arj A.ARJ x.arj x.ARJ; do make_arj "dl/$name"; record "$name"; done > LIST
  TMPDIR=$AREA/private run_labelist "$AREA/LIST" "$AREA/dl/" -c
  expect_status 0
  for name in a.Arj A.ARJ x.arj x.ARJ; do
    arj v "dl/$name" < /dev/null > .listing 2> /dev/null
    [ "$(grep -c 'Handy set of small disk utilities' .listing)" -eq 1 ] && grep -q "^$name " .listing ||
      fail "$name does not hold its own record: $(cat .listing)"
  done
  # The private directory arj worked in is gone, with all it held.
  [ -z "$(ls -A private)" ] || fail "left in the temporary directory: $(find private)"
  [ "$(ls -A dl | wc -l)" -eq 4 ] || fail "files left in the area: $(ls -A dl)"

  begin "ARJ: a damaged archive is logged with arj's status and left unchanged"
  use_way own
  mkdir dl
  printf 'no arj archive' > dl/BAD.ARJ
  cp dl/BAD.ARJ before
  record BAD.ARJ > LIST
  run_labelist "$AREA/LIST" "$AREA/dl/" -c
  expect_status 1
  cmp -s dl/BAD.ARJ before || fail "the damaged archive was changed"
  expect_stderr_has 'labelist: BAD.ARJ: arj c (on a private copy) ended with exit status'
  expect_stderr_has 'BAD.ARJ is not an ARJ archive'
  [ "$(ls -A dl)" = BAD.ARJ ] || fail "files left in the area: $(ls -A dl)"
fi

begin "round trip: -c stores each record, -g gives them back, either way"
for way in "${WAYS[@]}"; do
  use_way "$way"
  dl=dl-$way
  mkdir "$dl"
  names=()
  if have zip; then make_zip "$dl/TOOLBOX.ZIP"; names+=(TOOLBOX.ZIP); fi
  if have arc; then make_pak "$dl/DOCS.PAK"; names+=(DOCS.PAK); fi
  make_zoo "$dl/OLDIES.ZOO"; names+=(OLDIES.ZOO)
  if [ "$way" = own ] && have arj; then make_arj "$dl/GAMES.ARJ"; names+=(GAMES.ARJ); fi
  for name in "${names[@]}"; do record "$name"; done > LIST
  for file in "$dl"/*; do stamp "$file" '1991-03-15 10:20:30'; done
  run_labelist "$AREA/LIST" "$AREA/$dl/" -c
  expect_status 0
  expect_absent LABELIST.err
  for file in "$dl"/*; do expect_mtime "$file" "$(date -d '1991-03-15 10:20:30' +%s).000000000"; done
  rm -f "NEW-$way"
  run_labelist "NEW-$way" "$AREA/$dl/" -g
  expect_status 0
  # The records in the order the program took the files.
  for name in $(printf '%s\n' "${names[@]}" | LC_ALL=C sort); do record "$name"; done > "want-$way"
  expect_same "NEW-$way" "want-$way"
  expect_absent "$dl/comment" "$dl/labelist" "$dl/tcomment" "$dl/VEXtest" "$dl/VEXzoo"
done

finish
