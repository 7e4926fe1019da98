# Shared harness of the end-to-end suites. A suite sources this file, then
# runs cases:
#
#   begin "what the case shows"     # fresh scratch area, made current
#   mkdir dl; put dl/FOO.ZIP "..."  # build the file area
#   run_labelist LIST dl/ -t        # $STATUS, $AREA/.stdout, $AREA/.stderr
#   expect_status 0
#   expect_stdout <<< "$(printf 'Working on...\nFOO.ZIP')"
#   expect_lines dir 'line one' 'line two'   # CR LF line ends
#   finish                          # at the end of the suite
#
# LABELIST_BIN names the program; LABELIST_STANDINS the folder of the
# stand-in archivers (put first on PATH by `use_standins`). A case runs the
# archives the program's own way unless it chooses the archivers on PATH
# (`use_standins`, `use_fakes`, `use_outside_archivers`).

set -u

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
FIXTURES=$E2E_DIR/fixtures
LABELIST_BIN=${LABELIST_BIN:-$E2E_DIR/../../build/labelist}
STANDINS=${LABELIST_STANDINS:-$E2E_DIR/../../build/archivers}
E2E_ROOT=$(mktemp -d "${TMPDIR:-/tmp}/labelist-e2e.XXXXXX")
trap '[ -n "${KEEP_E2E:-}" ] || rm -rf "$E2E_ROOT"' EXIT

BASE_PATH=$PATH
export TZ=UTC
unset LABELIST LABELIST_ARCHIVERS LABELIST_TIMEOUT

passed=0
failed=0
case_name=""
case_failed=0
case_count=0

begin() {
  end_case
  case_name=$1
  case_failed=0
  case_count=$((case_count + 1))
  AREA=$E2E_ROOT/case$case_count
  mkdir -p "$AREA"
  cd "$AREA" || exit 2
  export PATH=$BASE_PATH
  export COMSPEC=/bin/sh
  # The journal of the run's own files, kept apart for each case.
  export XDG_STATE_HOME=$E2E_ROOT/state$case_count
  unset LABELIST LABELIST_ARCHIVERS LABELIST_TIMEOUT
}

end_case() {
  [ -n "$case_name" ] || return 0
  if [ "$case_failed" -eq 0 ]; then
    passed=$((passed + 1))
    echo "ok - $case_name"
  else
    failed=$((failed + 1))
    echo "FAILED - $case_name"
  fi
  case_name=""
}

fail() {
  case_failed=1
  echo "    $*" >&2
}

# The archivers on PATH, run through the command processor, instead of the
# program's own way.
use_outside_archivers() { export LABELIST_ARCHIVERS=path; }
# Stand-in archivers first on PATH, and taken.
use_standins() { export PATH=$STANDINS:$BASE_PATH; use_outside_archivers; }
# Test doubles that record what they were given (tests/e2e/fakes), taken.
use_fakes() { export PATH=$E2E_DIR/fakes:$BASE_PATH; use_outside_archivers; }

# put FILE TEXT: writes TEXT to FILE exactly (no line end added).
put() { mkdir -p "$(dirname "$1")"; printf '%s' "$2" > "$1"; }

# crlf LINE...: the lines joined, each ended by CR LF.
crlf() { local l; for l in "$@"; do printf '%s\r\n' "$l"; done; }

# le NUMBER BYTES: the number as that many bytes, least significant first.
le() { local i; for ((i = 0; i < $2; i++)); do printf "\\x$(printf %02x $((($1 >> (8 * i)) & 255)))"; done; }
# crc16 FILE: the CRC-16 of ARC and ZOO of the file's bytes.
crc16() {
  local crc=0 byte bit
  for byte in $(od -An -v -tu1 "$1"); do
    crc=$((crc ^ byte))
    for bit in 1 2 3 4 5 6 7 8; do
      if ((crc & 1)); then crc=$(((crc >> 1) ^ 0xA001)); else crc=$((crc >> 1)); fi
    done
  done
  echo "$crc"
}

# stamp FILE 'YYYY-MM-DD HH:MM:SS[.nnnnnnnnn]'
stamp() { touch -m -d "$2" "$1"; }
# mtime FILE: seconds.nanoseconds since the epoch
mtime() { stat -c '%.9Y' "$1"; }

run_labelist() {
  "$LABELIST_BIN" "$@" > "$AREA/.stdout" 2> "$AREA/.stderr" < /dev/null
  STATUS=$?
}

expect_status() {
  [ "$STATUS" -eq "$1" ] || fail "exit status $STATUS, expected $1 (stderr: $(cat "$AREA/.stderr"))"
}

# expect_stdout: standard output equals standard input of this call, with
# a final line end added to each.
expect_stdout() {
  local want; want=$(cat; echo x); want=${want%x}
  local got; got=$(cat "$AREA/.stdout"; echo x); got=${got%x}
  [ "$got" == "$want" ] || fail "stdout differs:$(diff <(printf '%s' "$want") <(printf '%s' "$got") | sed 's/^/      /')"
}

# expect_stderr: standard error equals standard input of this call, as
# expect_stdout does for standard output.
expect_stderr() {
  local want; want=$(cat; echo x); want=${want%x}
  local got; got=$(cat "$AREA/.stderr"; echo x); got=${got%x}
  [ "$got" == "$want" ] || fail "stderr differs:$(diff <(printf '%s' "$want") <(printf '%s' "$got") | sed 's/^/      /')"
}

# expect_stderr_has TEXT
expect_stderr_has() {
  grep -qF -- "$1" "$AREA/.stderr" || fail "stderr lacks '$1': $(cat "$AREA/.stderr")"
}

# expect_same FILE FIXTURE: byte for byte against a file.
expect_same() {
  if [ ! -f "$1" ]; then fail "$1 missing"; return; fi
  cmp -s "$2" "$1" || fail "$1 differs from $2:$(diff <(od -c "$2") <(od -c "$1") | head -20 | sed 's/^/      /')"
}

# expect_output FILE COMMAND...: FILE holds exactly the bytes COMMAND writes
# (no command substitution, which would drop the final line end).
expect_output() {
  local file=$1; shift
  "$@" > "$AREA/.want"
  expect_same "$file" "$AREA/.want"
}

# expect_file FILE CONTENT: byte for byte.
expect_file() { expect_output "$1" printf '%s' "$2"; }

# expect_lines FILE LINE...: the file holds exactly these lines, each ended
# by CR LF.
expect_lines() { expect_output "$1" crlf "${@:2}"; }

expect_absent() {
  local f; for f in "$@"; do [ ! -e "$f" ] || fail "$f should not exist"; done
}

# expect_mtime FILE SECONDS.NANOS
expect_mtime() {
  local got; got=$(mtime "$1")
  [ "$got" == "$2" ] || fail "$1 has mtime $got, expected $2"
}

finish() {
  end_case
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
