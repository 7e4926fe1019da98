#!/usr/bin/env bash
# What the program asks of the system, seen through strace: a new file is
# on the disk before it takes the old one's place, a failed rename fails the
# step and leaves nothing behind, and a file's time is set on the file the
# name holds, never through a link.
source "$(dirname "$0")/lib.sh"

if ! command -v strace > /dev/null || ! command -v zip > /dev/null; then
  echo "skipped: strace or zip is not installed"
  finish
  exit
fi

# The rename calls of this machine's C library (renameat on hosts that
# have no rename system call; renameat too where a file is replaced in a
# folder the run holds).
case $(uname -m) in
  x86_64 | i?86) RENAME=rename,renameat ;;
  *) RENAME=renameat ;;
esac

# traced STRACE-ARGS... -- PROGRAM-ARGS...: the program under strace, its
# trace in $AREA/trace; $STATUS, $AREA/.stdout, $AREA/.stderr as
# run_labelist leaves them. (LeakSanitizer, in a sanitizer build, cannot
# run under ptrace.)
traced() {
  local args=()
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  shift
  ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o "$AREA/trace" "${args[@]}" \
    "$LABELIST_BIN" "$@" > "$AREA/.stdout" 2> "$AREA/.stderr" < /dev/null
  STATUS=$?
}

make_zip() {
  printf 'hello %s\n' "$1" > hello.txt
  zip -q -X "$1" hello.txt && rm hello.txt
}
record() { printf '%-14s%7s  %-8s  %s\r\n' "$1" 48213 03-15-91 "Description of $1"; }

# An area with a ZIP archive, a descript.ion and their records.
make_area() {
  mkdir dl
  (cd dl && make_zip A.ZIP)
  printf 'OLD.TXT An old entry\r\n' > dl/descript.ion
  record A.ZIP > LIST
}

begin "every file that takes another's place is synced first: the new archive and descript.ion"
make_area
traced -e trace=pwrite64,pwritev,fsync,fdatasync,rename,renameat,renameat2 -- "$AREA/LIST" dl/ -c -4
expect_status 0
# Each rename's file: the last one written before it, synced after its last
# write.
renames=0 written="" synced=no
while read -r _ call; do
  case $call in
    pwrite64\(* | pwritev\(*) written=${call#*(}; written=${written%%,*}; synced=no ;;
    fsync\(* | fdatasync\(*)
      fd=${call#*(}; fd=${fd%%)*}
      [ "$fd" = "$written" ] && synced=yes ;;
    rename*\(*)
      renames=$((renames + 1))
      [ "$synced" = yes ] || fail "not synced before it took the name: $call" ;;
  esac
done < trace
[ "$renames" -eq 2 ] || fail "expected the archive and descript.ion renamed: $(cat trace)"
grep -q '^A.ZIP ' dl/descript.ion || fail "descript.ion has no entry of A.ZIP"
unzip -z dl/A.ZIP | grep -q '^A.ZIP ' || fail "A.ZIP got no comment"

begin "a rename that fails: the archive is kept, logged with the system's reason, and nothing is left beside it"
make_area
cp dl/A.ZIP before
traced -e trace="$RENAME" -e inject="$RENAME":error=EIO -- "$AREA/LIST" dl/ -c
expect_status 1
expect_stderr_has "cannot replace A.ZIP: Input/output error"
expect_lines LABELIST.err 'Compression program reports errors in following files' A.ZIP
cmp -s before dl/A.ZIP || fail "A.ZIP was changed"
[ "$(ls -A dl)" = "$(printf 'A.ZIP\ndescript.ion')" ] || fail "left beside the archive: $(ls -A dl)"

begin "a file's time is set on the file, never through a link: the archive's on its new copy, -m's mark on the name"
make_area
LABELIST=1:2:4 traced -e trace=utimensat -- "$AREA/LIST" dl/ -c -m
expect_status 0
grep -q 'utimensat([0-9]*, NULL' trace || fail "the new archive got no time on its descriptor: $(cat trace)"
grep -q 'utimensat(AT_FDCWD, "A.ZIP"' trace || fail "no mark was set: $(cat .stderr)"
! grep 'utimensat(' trace | grep -v 'utimensat([0-9]*, NULL' | grep -vq 'AT_SYMLINK_NOFOLLOW' ||
  fail "a time set through a link: $(grep 'utimensat(' trace | grep -v AT_SYMLINK_NOFOLLOW)"

finish
