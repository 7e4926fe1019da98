#!/usr/bin/env bash
# A full disk: the records that reach the -t file are whole, the summary
# counts what landed, and -m marks no file whose entry or record was lost.
# The file area lies on a small tmpfs made for each case (root only).
source "$(dirname "$0")/lib.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "these cases mount a small tmpfs: run them as root" >&2
  exit 1
fi

MOUNTS=()
cleanup_mounts() { local m; cd / && for m in "${MOUNTS[@]}"; do umount "$m" 2> /dev/null; done; }
trap 'cleanup_mounts; rm -rf "$E2E_ROOT"' EXIT

FILES=1000
MARK=23:59:29
MARK_TIME=23:59:58

# small_disk KIB: a tmpfs of that size at $AREA/disk, made current.
small_disk() {
  export LABELIST=$MARK
  mkdir -p "$AREA/disk"
  mount -t tmpfs -o "size=${1}k" tmpfs "$AREA/disk" || exit 2
  MOUNTS+=("$AREA/disk")
  cd "$AREA/disk" || exit 2
}

# A record of three lines for each of the files, and the files themselves.
make_area() {
  local i
  mkdir -p dl
  for ((i = 1; i <= FILES; i++)); do
    printf -v name 'F%05d.ZIP' "$i"
    : > "dl/$name"
    touch -d '2001-02-03 04:05:06' "dl/$name"
    printf '%s 100 03-15-91 Description of file %d, a handy tool that does\r\n' "$name" "$i"
    printf '     what its name says, and a little more: it is the record\r\n'
    printf '     of file number %d of the full disk.\r\n' "$i"
  done > "$AREA/LIST"
  cp "$AREA/LIST" LIST
}

# fill_to_leave KIB: a filler file takes all but that much space.
fill_to_leave() {
  local free_kib
  free_kib=$(df -k --output=avail . | tail -1)
  [ "$free_kib" -gt "$1" ] || return 0
  dd if=/dev/zero of=filler bs=1k count=$((free_kib - $1)) status=none 2> /dev/null
  sync
}

# How the whole -t file of the area would read, laid out.
expected_records() {
  (cd "$E2E_ROOT" && rm -rf whole && mkdir -p whole/dl && cd whole &&
    cp "$AREA/LIST" LIST && for f in "$AREA"/disk/dl/F*.ZIP; do : > "dl/${f##*/}"; done &&
    "$LABELIST_BIN" LIST dl/ -t"$E2E_ROOT/whole/ALL.TXT" -q > /dev/null 2>&1 && cat ALL.TXT)
}

# The records of a laid-out file, one a line: a record's first line begins
# with its name, its continuation lines with blanks.
records_of() {
  awk '/^[^ ]/ { if (r != "") print r; r = $0; next } { r = r "|" $0 } END { if (r != "") print r }' "$1"
}

# The -t file holds whole records only, each as the layout writes it, and
# ends in a line end.
expect_whole_records() {
  expected_records > "$AREA/.all"
  records_of "$1" | sort > "$AREA/.got"
  records_of "$AREA/.all" | sort > "$AREA/.want"
  [ -z "$(comm -23 "$AREA/.got" "$AREA/.want")" ] || fail "$1 holds a record cut short"
  [ ! -s "$1" ] || [ "$(tail -c 2 "$1" | od -An -c | tr -d ' ')" = '\r\n' ] ||
    fail "$1 does not end in a line end"
  RECORDS_IN_FILE=$(wc -l < "$AREA/.got")
}

# No file bears the mark, unless its entry and its record are there.
expect_marks_only_for_landed_work() {
  local f name marked=0
  for f in dl/F*.ZIP; do
    [ "$(date -r "$f" '+%T')" = "$MARK_TIME" ] || continue
    marked=$((marked + 1))
    name=${f##*/}
    grep -q "^$name " T.TXT 2> /dev/null || fail "$name is marked, its record is not in T.TXT"
    grep -q "^$name " dl/descript.ion 2> /dev/null || fail "$name is marked, it has no entry"
  done
  MARKED=$marked
}

summary_count() {
  sed -n "s/.*records appended \([0-9]*\).*/\1/p" "$AREA/.stderr" | tail -1
}

begin "the disk fills while -t writes: the records that land are whole and counted, no file marked"
small_disk 1024
make_area
fill_to_leave 100
run_labelist LIST dl/ -4 -t"$AREA/disk/T.TXT" -m
expect_status 1
expect_stderr_has "cannot write $AREA/disk/T.TXT completely"
expect_whole_records T.TXT
[ "$(summary_count)" = "$RECORDS_IN_FILE" ] ||
  fail "summary says $(summary_count) records appended, T.TXT holds $RECORDS_IN_FILE"
[ "$RECORDS_IN_FILE" -lt "$FILES" ] || fail "the disk was not full"
expect_marks_only_for_landed_work
[ "$MARKED" -eq 0 ] || fail "$MARKED files marked"

begin "the records land but descript.ion cannot be saved: no file is marked"
small_disk 1024
make_area
# Room for the -t file, but not for descript.ion's new copy beside it.
fill_to_leave $(( $(expected_records | wc -c) / 1024 + 12 ))
run_labelist LIST dl/ -4 -t"$AREA/disk/T.TXT" -m
expect_status 1
expect_stderr_has "descript.ion was not updated"
expect_whole_records T.TXT
[ "$RECORDS_IN_FILE" -eq "$FILES" ] || fail "T.TXT holds $RECORDS_IN_FILE records"
[ "$(summary_count)" = "$FILES" ] || fail "summary: $(summary_count)"
expect_marks_only_for_landed_work
[ "$MARKED" -eq 0 ] || fail "$MARKED files marked"
# The next run takes every file again, and with room it marks them all.
rm filler
run_labelist LIST dl/ -4 -t"$AREA/disk/T2.TXT" -m
expect_status 0
expect_stderr_has "skipped as marked 0"
mv T2.TXT T.TXT
expect_marks_only_for_landed_work
[ "$MARKED" -eq "$FILES" ] || fail "$MARKED of $FILES files marked"

# make_archive KIND NAME: a ZIP or ARJ archive of one stored member, its
# size a little over three quarters of a 4 KB page, so that a comment of a
# kilobyte or two makes it need a page more.
make_archive() {
  local dir length=3000 size
  dir=$(mktemp -d "$E2E_ROOT/make.XXXXXX")
  for _ in 1 2 3; do
    head -c "$length" /dev/urandom > "$dir/member.bin"
    rm -f "$dir/made.zip" "$dir/made.arj"
    case $1 in
      ZIP) (cd "$dir" && zip -q -0 made.zip member.bin) ;;
      ARJ) (cd "$dir" && arj a -m0 made member.bin < /dev/null > /dev/null) ;;
    esac
    size=$(stat -c %s "$dir"/made.*)
    length=$((length + 3100 - size % 4096))
  done
  mv "$dir"/made.* "$2"
  rm -rf "$dir"
}

# A long record: laid out, nearly 2 KB, which ARJ keeps whole.
long_record() {
  local i
  printf '%s 3000 03-15-91 A handy tool that does what its name says\r\n' "$1"
  for i in $(seq 1 18); do printf '     and line %d of what it does, which goes on for a while\r\n' "$i"; done
}

begin "a hard-linked ZIP and ARJ on a full disk: nothing written, both still whole; with room, both names get the comment"
if ! command -v arj > /dev/null || ! command -v unzip > /dev/null; then
  echo "    skipped: arj or unzip is not installed"
else
  small_disk 1024
  mkdir -p dl links
  make_archive ZIP dl/TOOL.ZIP
  make_archive ARJ dl/TOOL.ARJ
  # The list and the error log are on another disk.
  { long_record TOOL.ZIP; long_record TOOL.ARJ; } > "$AREA/LIST"
  # descript.ion, too, needs a page more for two entries.
  for i in $(seq 1 100); do printf 'old%03d.txt An old entry, one of a hundred\r\n' "$i"; done |
    head -c 4050 > dl/descript.ion
  for name in TOOL.ZIP TOOL.ARJ descript.ion; do
    ln "dl/$name" "links/$name"
    cp "dl/$name" "$AREA/$name.before"
  done
  fill_to_leave 0
  cd "$AREA" && run_labelist LIST disk/dl/ -c -4 && cd disk
  expect_status 1
  for name in TOOL.ZIP TOOL.ARJ; do
    expect_stderr_has "no room to write $name over in place; left as it was"
    expect_same "dl/$name" "$AREA/$name.before"
    expect_same "links/$name" "$AREA/$name.before"
  done
  expect_stderr_has "descript.ion was not updated"
  expect_same dl/descript.ion "$AREA/descript.ion.before"
  unzip -tq dl/TOOL.ZIP > /dev/null || fail "unzip -t fails on TOOL.ZIP"
  (cd dl && arj t TOOL.ARJ < /dev/null > /dev/null) || fail "arj t fails on TOOL.ARJ"
  expect_lines "$AREA/LABELIST.err" 'Compression program reports errors in following files' \
    TOOL.ARJ TOOL.ZIP
  # With room again, the next run gives every name of each file its comment.
  rm filler
  cd "$AREA" && run_labelist LIST disk/dl/ -c -4 && cd disk
  expect_status 0
  unzip -z links/TOOL.ZIP | grep -q '^TOOL.ZIP  *3000' || fail "TOOL.ZIP's other name has no comment"
  (cd links && arj v TOOL.ARJ < /dev/null) | grep -q '^TOOL.ARJ  *3000' ||
    fail "TOOL.ARJ's other name has no comment"
  grep -q '^TOOL.ZIP A handy' links/descript.ion || fail "descript.ion's other name has no entry"
  unzip -tq links/TOOL.ZIP > /dev/null || fail "unzip -t fails on TOOL.ZIP"
  (cd links && arj t TOOL.ARJ < /dev/null > /dev/null) || fail "arj t fails on TOOL.ARJ"
fi

begin "-u -c -t with no room for the comment: the list and the -t record show the size the archive kept"
if ! command -v unzip > /dev/null; then
  echo "    skipped: unzip is not installed"
else
  small_disk 1024
  mkdir -p dl links
  make_archive ZIP dl/TOOL.ZIP
  ln dl/TOOL.ZIP links/TOOL.ZIP
  cp dl/TOOL.ZIP "$AREA/TOOL.ZIP.before"
  size=$(stat -c %s dl/TOOL.ZIP)
  # The list and the -t file are on another disk.
  long_record TOOL.ZIP > "$AREA/LIST"
  fill_to_leave 0
  cd "$AREA" && run_labelist LIST disk/dl/ -u -c -t"$AREA/dir" && cd disk
  expect_status 1
  expect_stderr_has "no room to write TOOL.ZIP over in place; left as it was"
  expect_same dl/TOOL.ZIP "$AREA/TOOL.ZIP.before"
  grep -q "^TOOL.ZIP $size " "$AREA/LIST" || fail "the list's record: $(head -1 "$AREA/LIST")"
  grep -qF "$(printf '%-14s%7s  ' TOOL.ZIP "$size")" "$AREA/dir" ||
    fail "the -t record does not show $size: $(head -1 "$AREA/dir")"
fi

begin "a full state directory: the journal's writes fail; the run says so once and goes on, and a run killed then blocks no later one"
mkdir -p dl state tmp bin log
mount -t tmpfs -o size=64k tmpfs "$AREA/state" || exit 2
MOUNTS+=("$AREA/state")
dd if=/dev/zero of=state/filler bs=1k count=1024 status=none 2> /dev/null
export XDG_STATE_HOME=$AREA/state TMPDIR=$AREA/tmp
for name in A.ARJ B.PAK C.ZIP; do put "dl/$name" "original $name"; done
printf '%-14s%7s  %-8s  %s\r\n' A.ARJ 1 03-15-91 'The A tool' B.PAK 2 03-15-91 'The B tool' \
  C.ZIP 3 03-15-91 'The C tool' > LIST
# The archivers on PATH; arj, while $AREA/hold is there, notes its process
# group and waits.
use_fakes
export FAKE_LOG=$AREA/log PATH=$AREA/bin:$PATH
cat > bin/arj << EOF
#!/bin/sh
if [ -e "$AREA/hold" ]; then
  cut -d' ' -f5 /proc/\$\$/stat > "$AREA/holding.group"
  sleep 30
fi
exec "$E2E_DIR/fakes/arj" "\$@"
EOF
chmod +x bin/arj
journal_lines() { grep -c 'cannot keep the journal' "$AREA/.stderr"; }
# A run killed while arj waits, the journal unwritten: nothing of it is
# left in the area.
: > hold
"$LABELIST_BIN" "$AREA/LIST" dl/ -c > .stdout 2> .stderr < /dev/null &
run=$!
for i in $(seq 1 300); do [ -s holding.group ] && break; sleep 0.05; done
[ -s holding.group ] || fail "arj was never started"
kill -KILL "$run"
wait "$run" 2> /dev/null
kill -KILL -- "-$(cat holding.group)" 2> /dev/null
rm -f hold
ls -A dl > in-area
expect_output in-area printf '%s\n' A.ARJ B.PAK C.ZIP
# The next run, on the same full state directory: every archive gets its
# comment, and the lost journal is said once.
run_labelist "$AREA/LIST" dl/ -c
expect_status 0
[ "$(journal_lines)" -eq 1 ] || fail "the lost journal is said $(journal_lines) times: $(cat .stderr)"
expect_stderr_has "No space left on device"
for name in A.ARJ B.PAK C.ZIP; do grep -q "^$name " "dl/$name" || fail "$name got no comment"; done
ls -A dl > in-area
expect_output in-area printf '%s\n' A.ARJ B.PAK C.ZIP
unset XDG_STATE_HOME TMPDIR

finish
