#!/usr/bin/env bash
# Runs that end badly: killed with SIGKILL, which leaves what the run made
# under a name (the private folder the archivers work in, a new archive or
# descript.ion before it took the old one's place)
# for the next run to remove and name; and archivers that never end, which
# LABELIST_TIMEOUT stops with everything they started.
source "$(dirname "$0")/lib.sh"

ORIGINAL='1991-03-15 10:20:30'

# A record in the layout the program writes.
record() { printf '%-14s%7s  %-8s  %s\r\n' "$1" 48213 03-15-91 "Description of $1"; }
records() { local name; for name in "$@"; do record "$name"; done; }

make_zip() {
  local dir; dir=$(mktemp -d "$E2E_ROOT/zip.XXXXXX")
  printf 'hello %s\n' "$1" > "$dir/hello.txt"
  (cd "$dir" && zip -q -X made.zip hello.txt) && mv "$dir/made.zip" "$1"
  rm -rf "$dir"
}
make_arj() {
  local dir; dir=$(mktemp -d "$E2E_ROOT/arj.XXXXXX")
  printf 'hello %s\n' "$1" > "$dir/hello.txt"
  (cd "$dir" && arj a made hello.txt < /dev/null > /dev/null) && mv "$dir/made.arj" "$1"
  rm -rf "$dir"
}
make_pak() {
  local dir; dir=$(mktemp -d "$E2E_ROOT/pak.XXXXXX")
  printf 'hello %s\n' "$1" > "$dir/hello.txt"
  (cd "$dir" && arc a made.arc hello.txt > /dev/null) && mv "$dir/made.arc" "$1"
  rm -rf "$dir"
}

# sleepy NAME PROGRAM: NAME first on PATH, which notes its process group in
# $AREA/sleeping.group and sleeps for $SLEEP seconds (in a child of its
# own) before it starts PROGRAM with its arguments.
sleepy() {
  mkdir -p "$AREA/sleepy"
  cat > "$AREA/sleepy/$1" <<EOF
#!/bin/sh
cut -d' ' -f5 /proc/\$\$/stat > "$AREA/sleeping.group"
sleep "\${SLEEP:-0}" &
wait
exec "$2" "\$@"
EOF
  chmod +x "$AREA/sleepy/$1"
  export PATH=$AREA/sleepy:$PATH
}

# start_labelist ARGS...: the program in the background; $RUN_PID.
start_labelist() {
  "$LABELIST_BIN" "$@" > "$AREA/.stdout" 2> "$AREA/.stderr" < /dev/null &
  RUN_PID=$!
}

# kill_when_sleeping: waits for the sleepy archiver to start, then kills the
# program with SIGKILL, and the archiver with it.
kill_when_sleeping() {
  local i
  for i in $(seq 1 300); do [ -s "$AREA/sleeping.group" ] && break; sleep 0.05; done
  [ -s "$AREA/sleeping.group" ] || { fail "the archiver never started"; return; }
  kill -KILL "$RUN_PID"
  wait "$RUN_PID" 2> /dev/null
  kill -KILL -- "-$(cat "$AREA/sleeping.group")" 2> /dev/null
  rm -f "$AREA/sleeping.group"
}

# ---------------------------------------------------------------------------
# Killed runs and what they leave

if ! command -v arj > /dev/null || ! command -v arc > /dev/null || ! command -v unzip > /dev/null; then
  echo "skipped: arj, arc or unzip is not installed"
  finish
  exit
fi

# A PAK and a ZIP archive, and a run of -c on the archivers on PATH killed
# while pak sleeps on its comment, its private folder under $AREA/tmp.
kill_while_pak_reads_its_comment() {
  mkdir dl tmp
  make_pak dl/A.PAK
  make_zip dl/B.ZIP
  records A.PAK B.ZIP > LIST
  use_standins
  sleepy pak "$STANDINS/pak"
  export TMPDIR=$AREA/tmp
  SLEEP=30 start_labelist "$AREA/LIST" dl/ -c
  kill_when_sleeping
}

begin "killed while PAK reads its comment: nothing is left in the area; the next run removes the private folder and names it"
kill_while_pak_reads_its_comment
ls -A dl > in-area; expect_output in-area printf '%s\n' A.PAK B.ZIP
left=$(ls -A tmp)
ls -A "tmp/$left" > in-private; expect_output in-private printf '%s\n' A.PAK comment
SLEEP=0 run_labelist "$AREA/LIST" dl/ -c
expect_status 0
expect_stderr_has "removed what a killed run left in $AREA/dl: $AREA/tmp/$left"
[ -z "$(ls -A tmp)" ] || fail "left in the temporary folder: $(ls -A tmp)"
(cd dl && pak /v A) | grep -q '^A.PAK ' || fail "A.PAK got no comment"
unzip -z dl/B.ZIP | grep -q '^B.ZIP ' || fail "B.ZIP got no comment"
# A second run finds nothing of the kind.
run_labelist "$AREA/LIST" dl/ -c
expect_status 0
! grep -q 'removed what' .stderr || fail "a leftover named again: $(cat .stderr)"
unset TMPDIR

# Every name below the area and the state directory with its kind, mode,
# size, times of change, inode and bytes.
area_and_state() {
  find "$AREA" "$XDG_STATE_HOME" -path "$AREA/.std*" -prune -o -path "$AREA/sleepy" -prune -o \
    -printf '%p %y %m %s %T@ %C@ %i\n' | sort
  find "$AREA" "$XDG_STATE_HOME" -path "$AREA/.std*" -prune -o -path "$AREA/sleepy" -prune -o \
    -type f -exec md5sum {} + | sort
}

begin "a dry run leaves every byte of the area, the journal and the state directory as it was, a killed run's leftovers included"
kill_while_pak_reads_its_comment
left=$(ls -A tmp)
[ -n "$left" ] || fail "the killed run left no private folder"
[ -n "$(ls -A "$XDG_STATE_HOME"/labelist 2> /dev/null)" ] || fail "the killed run left no journal"
mkdir dl/sub && printf 'text\r\n' > dl/sub/C.TXT
was=$(area_and_state)
for options in "-c -4" "-c -4 -tdl/TEXT -m" "-g -d" "-c -4 -r"; do
  # shellcheck disable=SC2086
  SLEEP=0 run_labelist "$AREA/LIST" dl/ -n $options
  ! grep -q 'removed what' .stdout .stderr || fail "-n $options removed a leftover"
  [ "$(area_and_state)" = "$was" ] || fail "-n $options changed: $(diff <(echo "$was") <(area_and_state))"
done
SLEEP=0 run_labelist "$AREA/LIST" dl/ -c
expect_stderr_has "removed what a killed run left in $AREA/dl: $AREA/tmp/$left"
unset TMPDIR

begin "killed, then an upload took the name \"comment\": it is left alone, and nothing fails"
kill_while_pak_reads_its_comment
printf 'an upload\r\n' > dl/upload && mv dl/upload dl/comment
SLEEP=0 run_labelist "$AREA/LIST" dl/ -c
expect_status 0
expect_file dl/comment $'an upload\r\n'
expect_absent LABELIST.err
(cd dl && pak /v A) | grep -q '^A.PAK ' || fail "A.PAK got no comment"
unzip -z dl/B.ZIP | grep -q '^B.ZIP ' || fail "B.ZIP got no comment"
unset TMPDIR

begin "killed while arj works on its private copy: the next run removes the folder and names it"
mkdir dl tmp
make_arj dl/A.ARJ
record A.ARJ > LIST
export TMPDIR=$AREA/tmp
sleepy arj "$(PATH=$BASE_PATH command -v arj)"
SLEEP=30 start_labelist "$AREA/LIST" dl/ -c
kill_when_sleeping
left=$(ls -A tmp)
[ -n "$left" ] || fail "the killed run left no private folder"
SLEEP=0 run_labelist "$AREA/LIST" dl/ -c
expect_status 0
expect_stderr_has "removed what a killed run left in $AREA/dl: $AREA/tmp/$left"
[ -z "$(ls -A tmp)" ] || fail "left in the temporary folder: $(ls -A tmp)"
(cd dl && arj v A.ARJ < /dev/null) | grep -q '^A.ARJ ' || fail "A.ARJ got no comment"
unset TMPDIR

# in_session SID: whether a process of the session SID is there (the fourth
# field after the command's name in /proc/PID/stat).
in_session() {
  cat /proc/[0-9]*/stat 2> /dev/null | sed 's/.*) //' | cut -d' ' -f4 | grep -qx "$1"
}

# kill_trial DIR DELAY_MS: a -c -4 run the program's own way over ZIP and
# ARJ archives, killed after DELAY_MS, then a normal run. Its result: killed
# (1 when the kill came first), leftovers after the kill, leftovers named
# removed by the next run, leftovers after it, and problems.
kill_trial() {
  local dir=$1 delay=$2 names=() n
  mkdir -p "$dir/dl" "$dir/tmp" && cd "$dir" || return
  for n in $(seq -w 1 12); do
    make_zip "dl/z$n.zip"; make_arj "dl/a$n.arj"
    names+=("z$n.zip" "a$n.arj")
  done
  records "${names[@]}" > LIST
  for i in $(seq 1 300); do printf 'old%03d.txt An old entry\r\n' "$i"; done > dl/descript.ion
  export TMPDIR=$dir/tmp XDG_STATE_HOME=$dir/state
  # In a session of its own (the subshell is no group leader, so setsid
  # starts the program itself), which the archivers it starts stay in.
  setsid "$LABELIST_BIN" "$dir/LIST" dl/ -c -4 > out 2> err < /dev/null &
  local pid=$! killed=0 problems=""
  sleep "$(printf '0.%03d' "$delay")"
  kill -KILL "$pid" 2> /dev/null && killed=1
  wait "$pid" 2> /dev/null
  # An archiver the run started goes on to its end after the kill, and one
  # caught between its start and its program holds the run's descriptors
  # until then: the next run comes after them, as the next one from cron
  # would.
  local i
  for i in $(seq 1 600); do in_session "$pid" || break; sleep 0.05; done
  in_session "$pid" && problems+=" what the killed run started still runs"
  # What the program's own way makes under a name: a new archive or
  # descript.ion beside the old one, arj's private folder.
  leftovers() { (cd dl && ls -A | grep -E '\.\$[0-9]+$|^\.descript\.ion\.') ; ls -A tmp; }
  local before after named
  before=$(leftovers | wc -l)
  "$LABELIST_BIN" "$dir/LIST" dl/ -c -4 > out2 2> err2 < /dev/null || problems+=" the next run failed ($(cat err2))"
  named=$(grep -c '^labelist: removed what a killed run left in ' err2)
  after=$(leftovers | wc -l)
  for n in "${names[@]}"; do
    case $n in
      *.zip) unzip -tq "dl/$n" > /dev/null 2>&1 && unzip -z "dl/$n" | grep -q "^$n " || problems+=" $n" ;;
      *.arj) (cd dl && arj v "$n" < /dev/null) | grep -q "^$n " || problems+=" $n" ;;
    esac
    grep -q "^$n Description of $n" dl/descript.ion || problems+=" entry of $n"
  done
  [ "$(grep -c '^old' dl/descript.ion)" -eq 300 ] || problems+=" old entries lost"
  echo "$killed $before $named $after$problems" > result
}

begin "SIGKILL at random moments of a -c -4 run: the next run removes what it left, names it, and does the work: 24 trials"
for t in $(seq 1 24); do (kill_trial "$AREA/trial$t" "$((RANDOM % 250))") & done
wait
killed=0 left=0 named=0 after=0
for t in $(seq 1 24); do
  read -r k b n a rest < "$AREA/trial$t/result"
  killed=$((killed + k)); left=$((left + b)); named=$((named + n)); after=$((after + a))
  [ "$b" -eq 0 ] || [ "$n" -eq 1 ] || fail "trial $t: $b leftovers, not named as removed"
  [ -z "$rest" ] || fail "trial $t:$rest"
done
echo "    24 trials: $killed killed mid-run; runs that left something: $named, $left leftovers in all; left after the next run: $after"
[ "$after" -eq 0 ] || fail "$after leftovers after the next run"

# link_trial DIR DELAY_MS: as kill_trial, over ZIP and ARJ archives of
# 1 MB that each have a second name outside the area, so that each is
# written over in place. Its result: killed, lines of rewrites put right by
# the next run, and problems.
link_trial() {
  local dir=$1 delay=$2 names=() n problems="" killed=0
  mkdir -p "$dir/dl" "$dir/links" "$dir/tmp" && cd "$dir" || return
  head -c 1000000 /dev/urandom > noise.bin
  for n in $(seq -w 1 6); do
    (mkdir -p "src$n" && cp noise.bin "src$n/noise$n.bin" && cd "src$n" &&
      zip -q -0 -X "../dl/z$n.zip" "noise$n.bin" && arj a -m0 "../dl/a$n.arj" "noise$n.bin" < /dev/null > /dev/null)
    names+=("z$n.zip" "a$n.arj")
  done
  for n in "${names[@]}"; do ln "dl/$n" "links/$n"; done
  records "${names[@]}" > LIST
  export TMPDIR=$dir/tmp XDG_STATE_HOME=$dir/state
  "$LABELIST_BIN" "$dir/LIST" dl/ -c > out 2> err < /dev/null &
  local pid=$!
  sleep "$(printf '0.%03d' "$delay")"
  kill -KILL "$pid" 2> /dev/null && killed=1
  wait "$pid" 2> /dev/null
  # The arj it started may still hold the directory's lock for a moment.
  local tries status
  for tries in $(seq 1 100); do
    "$LABELIST_BIN" "$dir/LIST" dl/ -c > out2 2> err2 < /dev/null
    status=$?
    [ "$status" -ne 0 ] && grep -q 'another run is working' err2 || break
    sleep 0.1
  done
  [ "$status" -eq 0 ] || problems+=" the next run failed ($(cat err2))"
  for n in "${names[@]}"; do
    [ "dl/$n" -ef "links/$n" ] || problems+=" $n lost its second name"
    case $n in
      *.zip) unzip -tq "dl/$n" > /dev/null 2>&1 && unzip -z "dl/$n" | grep -q "^$n " || problems+=" $n" ;;
      *.arj) (cd dl && arj t "$n" < /dev/null > /dev/null && arj v "$n" < /dev/null | grep -q "^$n ") || problems+=" $n" ;;
    esac
  done
  echo "$killed $(grep -c 'killed run wrote over' err2)$problems" > result
}

begin "SIGKILL at random moments of -c over hard-linked ZIP and ARJ archives, written over in place: nothing is left damaged after the next run: 16 trials"
for t in $(seq 1 16); do (link_trial "$AREA/trial$t" "$((RANDOM % 120))") & done
wait
killed=0 repaired=0
for t in $(seq 1 16); do
  read -r k r rest < "$AREA/trial$t/result"
  killed=$((killed + k)); repaired=$((repaired + r))
  [ -z "$rest" ] || fail "trial $t:$rest"
done
echo "    16 trials: $killed killed mid-run; rewrites put right by the next run: $repaired"

# Killed at the one moment a rewrite in place leaves the file damaged: the
# new bytes written, shorter than the old ones, the old end not yet cut off.
if command -v strace > /dev/null; then
  begin "killed between writing a shorter archive over a hard-linked one and cutting its end: the next run undoes it, says so, and comments it"
  mkdir dl links src
  printf 'hello\n' > src/hello.txt
  long=$(printf 'an old comment line that is long enough %.0s' $(seq 1 12))
  (cd src && zip -q -X ../dl/A.ZIP hello.txt && printf '%s\n' "$long" | zip -q -z ../dl/A.ZIP &&
    printf '%s\n' "$long" > comment && arj a ../dl/B.ARJ hello.txt < /dev/null > /dev/null &&
    arj c ../dl/B.ARJ -zcomment < /dev/null > /dev/null) || fail "the archives could not be made"
  ln dl/A.ZIP links/A.ZIP && ln dl/B.ARJ links/B.ARJ
  cp dl/A.ZIP A.before && cp dl/B.ARJ B.before
  records A.ZIP B.ARJ > LIST
  ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=ftruncate \
    -e inject=ftruncate:delay_enter=30000000 "$LABELIST_BIN" "$AREA/LIST" dl/A.ZIP -c > /dev/null 2>&1 &
  tracer=$!
  for i in $(seq 1 100); do
    cmp -s dl/A.ZIP A.before || break
    sleep 0.05
  done
  child=$(pgrep -P "$tracer")
  [ -n "$child" ] && kill -KILL "$child"
  wait "$tracer" 2> /dev/null
  cmp -s dl/A.ZIP A.before && fail "the killed run wrote nothing over A.ZIP"
  run_labelist "$AREA/LIST" dl/ -c
  expect_status 0
  expect_stderr_has "labelist: undid what a killed run wrote over in A.ZIP; it holds what it held before"
  [ dl/A.ZIP -ef links/A.ZIP ] && [ dl/B.ARJ -ef links/B.ARJ ] || fail "an archive lost its second name"
  unzip -tq dl/A.ZIP > /dev/null 2>&1 || fail "A.ZIP is damaged"
  unzip -z dl/A.ZIP | grep -q '^A.ZIP ' || fail "A.ZIP got no comment"
  ! unzip -z dl/A.ZIP | grep -q 'an old comment' || fail "A.ZIP kept its old comment"
  (cd dl && arj t B.ARJ < /dev/null > /dev/null) || fail "B.ARJ is damaged"
  (cd dl && arj v B.ARJ < /dev/null) | grep -q '^B.ARJ ' || fail "B.ARJ got no comment"

  begin "the same over a hard-linked ZIP of 4 GiB of nothing with its comment at its end: the next run undoes it in small memory, its holes kept"
  mkdir dl links
  long=$(printf 'an old comment line that is long enough %.0s' $(seq 1 12))
  # An empty directory named at the end of 4 GiB of nothing, and a long comment.
  truncate -s $(((4 << 30) - 22)) dl/BIG.ZIP
  perl -e 'print pack("VvvvvVVv", 0x06054b50, 0, 0, 0, 0, 0, 0, length($ARGV[0])), $ARGV[0]' \
    "$long" >> dl/BIG.ZIP
  ln dl/BIG.ZIP links/BIG.ZIP
  tail -c 4096 dl/BIG.ZIP > end.before
  size=$(stat -c %s dl/BIG.ZIP)
  record BIG.ZIP > LIST
  ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=ftruncate \
    -e inject=ftruncate:delay_enter=30000000 "$LABELIST_BIN" "$AREA/LIST" dl/BIG.ZIP -c > /dev/null 2>&1 &
  tracer=$!
  for i in $(seq 1 100); do
    tail -c 4096 dl/BIG.ZIP | cmp -s - end.before || break
    sleep 0.05
  done
  child=$(pgrep -P "$tracer")
  [ -n "$child" ] && kill -KILL "$child"
  wait "$tracer" 2> /dev/null
  tail -c 4096 dl/BIG.ZIP | cmp -s - end.before && fail "the killed run wrote nothing over BIG.ZIP"
  /usr/bin/time -f %M -o peak "$LABELIST_BIN" "$AREA/LIST" dl/ -c > "$AREA/.stdout" 2> "$AREA/.stderr" < /dev/null
  STATUS=$?
  expect_status 0
  expect_stderr_has "labelist: undid what a killed run wrote over in BIG.ZIP; it holds what it held before"
  [ "$(tail -n 1 peak)" -lt 40000 ] || fail "the repair took $(tail -n 1 peak) KB"
  [ dl/BIG.ZIP -ef links/BIG.ZIP ] || fail "BIG.ZIP lost its second name"
  [ "$(du -k dl/BIG.ZIP | cut -f1)" -lt 1024 ] || fail "BIG.ZIP lost its holes"
  { printf '\r\n'; record BIG.ZIP; } > comment
  [ "$(stat -c %s dl/BIG.ZIP)" -eq $((size - ${#long} + $(stat -c %s comment))) ] ||
    fail "BIG.ZIP has the wrong size"
  tail -c "$(stat -c %s comment)" dl/BIG.ZIP | cmp -s - comment || fail "BIG.ZIP has the wrong comment"
fi

# ---------------------------------------------------------------------------
# Archivers that never end

begin "an archiver on PATH that sleeps past LABELIST_TIMEOUT is stopped with what it started, logged and named"
mkdir dl
make_zip dl/A.ZIP
make_zip dl/B.ZIP
records A.ZIP B.ZIP > LIST
use_standins
# A's archiver sleeps, with a child of its own; B's does its work.
mkdir -p bin
cat > bin/pkzip <<EOF
#!/bin/sh
if [ "\$2" = A ]; then sh -c 'echo \$\$ > "$AREA/child.pid"; exec sleep 60' & sleep 60; fi
exec "$STANDINS/pkzip" "\$@"
EOF
chmod +x bin/pkzip
export PATH=$AREA/bin:$PATH LABELIST_TIMEOUT=1
started=$(date +%s)
run_labelist "$AREA/LIST" dl/ -c
expect_status 1
[ $(($(date +%s) - started)) -lt 15 ] || fail "the run took $(($(date +%s) - started)) seconds"
expect_stderr_has 'labelist: A.ZIP: "pkzip -z A <comment >tcomment" ran longer than 1 second (LABELIST_TIMEOUT) and was stopped'
expect_lines LABELIST.err 'Compression program reports errors in following files' A.ZIP
unzip -z dl/B.ZIP | grep -q '^B.ZIP ' || fail "B.ZIP got no comment"
# (A process that ended but was not reaped yet shows Z.)
state=$(sed 's/.*) //' "/proc/$(cat child.pid)/stat" 2> /dev/null | cut -c1)
[ -z "$state" ] || [ "$state" = Z ] || fail "what the archiver started still runs"

begin "archivers on PATH that leave a process behind: the run goes on as each ends; what stayed in its group is stopped, what left the group goes on"
mkdir dl
for name in A B C; do make_zip "dl/$name.ZIP"; done
records A.ZIP B.ZIP C.ZIP > LIST
use_standins
# Each pkzip leaves a sleep in its process group and one in a session of
# its own (noted once it is there), both holding its output open.
mkdir -p bin
cat > bin/pkzip <<EOF
#!/bin/sh
sleep 60 &
echo \$! >> "$AREA/in-group.pids"
setsid sh -c 'echo \$\$ > "$AREA/left.\$\$"; exec sleep 60' &
while ! ls "$AREA"/left.* > /dev/null 2>&1; do sleep 0.01; done
cat "$AREA"/left.* >> "$AREA/left-group.pids"; rm -f "$AREA"/left.*
exec "$STANDINS/pkzip" "\$@"
EOF
chmod +x bin/pkzip
export PATH=$AREA/bin:$PATH LABELIST_TIMEOUT=20
started=$(date +%s)
run_labelist "$AREA/LIST" dl/ -c
took=$(($(date +%s) - started))
expect_status 0
[ "$took" -lt 10 ] || fail "the run took $took seconds"
for name in A B C; do unzip -z "dl/$name.ZIP" | grep -q "^$name.ZIP " || fail "$name.ZIP got no comment"; done
[ "$(wc -l < in-group.pids)" -eq 3 ] && [ "$(wc -l < left-group.pids)" -eq 3 ] ||
  fail "the archivers left $(cat in-group.pids left-group.pids | wc -l) processes, not 6"
# (A process that ended but was not reaped yet shows Z.)
for pid in $(cat in-group.pids); do
  state=$(sed 's/.*) //' "/proc/$pid/stat" 2> /dev/null | cut -c1)
  [ -z "$state" ] || [ "$state" = Z ] || fail "what stayed in the archiver's group still runs ($pid)"
done
for pid in $(cat left-group.pids); do
  kill -0 "$pid" 2> /dev/null || fail "what left the archiver's group was stopped ($pid)"
done
# What goes on holds nothing of the run's: the next run takes the area.
run_labelist "$AREA/LIST" dl/ -4
expect_status 0
expect_lines dl/descript.ion 'A.ZIP Description of A.ZIP' 'B.ZIP Description of B.ZIP' \
  'C.ZIP Description of C.ZIP'
for pid in $(cat left-group.pids); do kill -KILL "$pid" 2> /dev/null; done

begin "arj started directly, and lsar under -d, stopped past LABELIST_TIMEOUT; the run goes on"
mkdir dl
make_arj dl/A.ARJ
# A kind that only lsar and unar read.
printf 'LZH upload' > dl/NEW.LZH
record A.ARJ > LIST
mkdir -p bin
for program in arj lsar; do printf '#!/bin/sh\nexec sleep 60\n' > "bin/$program"; chmod +x "bin/$program"; done
export PATH=$AREA/bin:$PATH LABELIST_TIMEOUT=1
started=$(date +%s)
run_labelist "$AREA/LIST" dl/ -c -d
expect_status 1
[ $(($(date +%s) - started)) -lt 15 ] || fail "the run took $(($(date +%s) - started)) seconds"
expect_stderr_has 'labelist: A.ARJ: arj c (on a private copy) ran longer than 1 second (LABELIST_TIMEOUT) and was stopped'
expect_stderr_has 'labelist: cannot read the description in NEW.LZH: lsar ran longer than 1 second (LABELIST_TIMEOUT) and was stopped; no description taken from it'
# The archive -d could not read is logged as the archiver that failed is.
expect_lines LABELIST.err 'Compression program reports errors in following files' A.ARJ NEW.LZH

begin "LABELIST_TIMEOUT that is no number of seconds stops a run with -c before anything is touched"
mkdir dl
make_zip dl/A.ZIP
record A.ZIP > LIST
cp dl/A.ZIP kept.zip
LABELIST_TIMEOUT=10m run_labelist "$AREA/LIST" dl/ -c
expect_status 1
expect_stderr <<< 'labelist: LABELIST_TIMEOUT=10m is no time limit (a whole number of seconds from 1 to 2000000; unset, 600); no file processed'
cmp -s dl/A.ZIP kept.zip || fail "A.ZIP was changed"

finish
