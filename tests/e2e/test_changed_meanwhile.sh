#!/usr/bin/env bash
# Files that someone else changes while a run works on them: the run's new
# copy never takes the place of what was written meanwhile. strace holds
# the run up at the moment its new copy is synced (fsync), while another
# process changes the file.
source "$(dirname "$0")/lib.sh"

if ! command -v strace > /dev/null || ! command -v zip > /dev/null || ! command -v unzip > /dev/null; then
  echo "skipped: strace, zip or unzip is not installed"
  finish
  exit
fi

record() { printf '%-14s%7s  %-8s  %s\r\n' "$1" 48213 03-15-91 "Description of $1"; }

make_zip() {
  local dir; dir=$(mktemp -d "$E2E_ROOT/zip.XXXXXX")
  printf '%s\n' "$2" > "$dir/$2"
  (cd "$dir" && zip -q -X made.zip "$2") && mv "$dir/made.zip" "$1"
  rm -rf "$dir"
}

# slowed CHANGE ARGS...: the program with ARGS, held up for 3 seconds at each
# fsync; CHANGE (a shell command) runs in the area a second after it
# started.
slowed() {
  local change=$1; shift
  (sleep 1; eval "$change") &
  local changer=$!
  ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=fsync \
    -e inject=fsync:delay_enter=3000000 "$LABELIST_BIN" "$@" > .stdout 2> .stderr < /dev/null
  STATUS=$?
  wait "$changer"
}

begin "an archive rewritten in place while -c works on it keeps what was written; it is named, not logged, and the next run comments it"
mkdir dl
make_zip dl/A.ZIP old.txt
make_zip upload.zip upload.txt
record A.ZIP > LIST
slowed 'cat upload.zip > dl/A.ZIP' "$AREA/LIST" dl/ -c
expect_status 1
expect_stderr_has "labelist: A.ZIP changed during the run; left as it is, for the next run"
cmp -s dl/A.ZIP upload.zip || fail "what was written meanwhile was lost"
expect_absent LABELIST.err
[ "$(ls -A dl)" = A.ZIP ] || fail "dl holds $(ls -A dl)"
run_labelist "$AREA/LIST" dl/ -c
expect_status 0
unzip -l dl/A.ZIP | grep -q ' upload.txt$' || fail "A.ZIP lost upload.txt"
unzip -z dl/A.ZIP | grep -q '^A.ZIP ' || fail "A.ZIP got no comment"

begin "descript.ion appended to while -4 works keeps the entry added, and gets the run's"
mkdir dl
make_zip dl/A.ZIP a.txt
printf 'old.txt An old entry\r\n' > dl/descript.ion
record A.ZIP > LIST
slowed "printf 'new.txt Added meanwhile\\r\\n' >> dl/descript.ion" "$AREA/LIST" dl/ -4
expect_status 0
expect_lines dl/descript.ion 'old.txt An old entry' 'new.txt Added meanwhile' 'A.ZIP Description of A.ZIP'
[ "$(ls -A dl | tr '\n' ' ')" = "A.ZIP descript.ion " ] || fail "dl holds $(ls -A dl)"

finish
