#!/usr/bin/env bash
# A run that takes longer than two seconds shows one line of progress on a
# terminal's standard error, rewritten in place and cleared at the end;
# never under -q, never where standard error is no terminal.
source "$(dirname "$0")/lib.sh"

# A slow area: three ZIP archives whose "pkzip" on PATH takes 1.2 seconds.
slow_area() {
  crlf 'A.ZIP 1 01-01-91 one' 'B.ZIP 1 01-01-91 two' 'C.ZIP 1 01-01-91 three' > LIST
  local f
  for f in A B C; do put "dl/sub/$f.ZIP" "$f"; done
  mkdir -p .bin
  printf '#!/bin/sh\ncat > /dev/null\nsleep 1.2\n' > .bin/pkzip
  chmod +x .bin/pkzip
  export PATH=$AREA/.bin:$BASE_PATH
  use_outside_archivers
}

# on_terminal OUT ARG...: runs the program with standard output and
# standard error on a pseudo-terminal; OUT gets what the terminal got.
# With ERROR_TO set, standard error goes to that file instead.
on_terminal() {
  local out=$1; shift
  python3 - "$out" "$LABELIST_BIN" "$@" <<'PY'
import os, pty, sys
out, program, args = sys.argv[1], sys.argv[2], sys.argv[2:]
pid, fd = pty.fork()
if pid == 0:
    if os.environ.get("ERROR_TO"):
        os.dup2(os.open(os.environ["ERROR_TO"], os.O_WRONLY | os.O_CREAT | os.O_TRUNC), 2)
    os.execv(program, args)
got = b""
while True:
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        break
    if not chunk:
        break
    got += chunk
_, status = os.waitpid(pid, 0)
open(out, "wb").write(got)
sys.exit(os.waitstatus_to_exitcode(status))
PY
  STATUS=$?
}

begin "the progress line on a terminal: files done of files found, the area under -r, cleared"
slow_area
on_terminal screen "$AREA/LIST" dl/ -r -c
expect_status 0
grep -qa $'\rlabelist: 2 of 3 files, in dl/sub/\r' screen ||
  fail "no progress line: $(od -c screen | head -20)"
# Always written over, never ended as a line of its own.
! grep -qaP 'of 3 files, in dl/sub/(?!\r)' screen || fail "the progress line took a line"
# Cleared before the summary: blanks over it, the cursor back at its start.
grep -qaP '\r {20,}\rlabelist: dl/: files taken 0' screen || fail "the progress line was not cleared"

begin "no progress line under -q"
slow_area
on_terminal screen "$AREA/LIST" dl/sub/ -c -q
expect_status 0
[ ! -s screen ] || fail "a quiet run showed: $(od -c screen | head)"

begin "no progress line where standard error is no terminal"
slow_area
ERROR_TO=$AREA/err on_terminal screen "$AREA/LIST" dl/sub/ -c
expect_status 0
grep -qa 'labelist: files taken 3' err || fail "no summary: $(cat err)"
! grep -qa 'of 3 files' err screen || fail "progress where standard error is a file"
"$LABELIST_BIN" "$AREA/LIST" dl/sub/ -c 2>&1 | cat > piped
! grep -qa 'of 3 files' piped || fail "progress on a pipe: $(cat piped)"

finish
