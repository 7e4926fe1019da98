#!/usr/bin/env bash
# A work directory the run cannot write to: one line with the directory and
# the host's reason before the first file, nothing touched, status 1; the
# dry run sees the same. The cases mount a read-only file system and run as
# another user (root only).
source "$(dirname "$0")/lib.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "these cases mount a file system and change users: run them as root" >&2
  exit 1
fi

MOUNTS=()
trap 'cd / && for m in "${MOUNTS[@]}"; do umount "$m" 2> /dev/null; done; rm -rf "$E2E_ROOT"' EXIT

record() { printf '%s 1 01-02-93 the %s archive\r\n' "$1" "$1"; }

# An area of archives with their records in LIST, in DIR.
make_area() {
  mkdir -p "$1"
  local name
  for name in A.ZIP B.ARJ; do
    put "$1/$name" "original $name"
    stamp "$1/$name" '2001-02-03 04:05:06'
  done
  { record A.ZIP; record B.ARJ; } > LIST
}

# A tmpfs at DIR holding an area, then made read-only.
read_only_area() {
  mkdir -p "$1"
  mount -t tmpfs -o size=512k tmpfs "$1" || exit 2
  MOUNTS+=("$1")
  make_area "$1"
  mount -o remount,ro "$1" || exit 2
}

snapshot() { find "$1" -printf '%p %s %T@\n' | LC_ALL=C sort; }

begin "a read-only file system: one line with the reason, nothing touched, status 1; the dry run says the same"
read_only_area "$AREA/dl"
snapshot dl > .before
for options in "-c -4" "-4" "-c -n" "-4 -n"; do
  export LABELIST=23:59:29
  run_labelist LIST dl/ $options
  expect_status 1
  expect_stderr <<< "labelist: cannot make files in $AREA/dl: Read-only file system; no file processed"
  [ ! -s .stdout ] || fail "$options: stdout $(cat .stdout)"
done
snapshot dl > .after
cmp -s .before .after || fail "the area changed"

begin "-t alone needs no file in the work directory; -t into a read-only place is said before any file"
read_only_area "$AREA/dl"
run_labelist LIST dl/ -t
expect_status 0
expect_lines dir 'A.ZIP               1  01-02-93  the A.ZIP archive' \
  'B.ARJ               1  01-02-93  the B.ARJ archive'
for options in "-t$AREA/dl/OUT" "-t$AREA/dl/OUT -n"; do
  run_labelist LIST dl/ $options
  expect_status 1
  expect_stderr <<< "labelist: cannot open $AREA/dl/OUT to append to it: Read-only file system; no file processed"
done

begin "a directory of another user: Permission denied, and no line about time stamps"
if command -v setpriv > /dev/null; then
  home=$(mktemp -d /tmp/labelist-unwritable.XXXXXX)
  chmod 755 "$home"
  (cd "$home" && make_area dl)
  chmod 755 "$home/dl"
  chmod 644 "$home"/dl/*
  (cd "$home" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "$LABELIST_BIN" LIST dl/ -c -4 > "$AREA/.stdout" 2> "$AREA/.stderr" < /dev/null)
  STATUS=$?
  expect_status 1
  expect_stderr <<< "labelist: cannot make files in $home/dl: Permission denied; no file processed"
  rm -rf "$home"
else
  fail "setpriv is needed to run as another user"
fi

begin "under -r an area that cannot be written is skipped and counted, the others are done"
mkdir -p tree/ok tree/ro
make_area tree/ok
cp LIST tree/ok/LIST
make_area tree/ro
mv LIST tree/ro/LIST
# A read-only view of the area on the same file system, which the walk enters.
mount --bind tree/ro tree/ro && MOUNTS+=("$AREA/tree/ro") && mount -o remount,bind,ro tree/ro ||
  exit 2
run_labelist LIST tree -r -4
expect_status 1
expect_stderr_has "cannot make files in $AREA/tree/ro: Read-only file system; area skipped"
expect_lines tree/ok/descript.ion 'A.ZIP the A.ZIP archive' 'B.ARJ the B.ARJ archive'

finish
