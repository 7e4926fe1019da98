#!/usr/bin/env bash
# A hostile file area: names chosen by strangers (wildcards, backslashes,
# terminal escapes, the program's own scratch names), links and FIFOs
# planted in the area, two runs at once, signals in the middle of a run,
# endless or odd input, and a descript.ion with bytes that text mode would
# lose. The trials of the last parts run in parallel, each in an area of its
# own, and print their counts.
source "$(dirname "$0")/lib.sh"

FAKES=$E2E_DIR/fakes

# A record in the layout the program writes: the short description is
# "Description of NAME".
record() { printf '%-14s%7s  %-8s  %s\r\n' "$1" 48213 03-15-91 "Description of $1"; }
records() { local name; for name in "$@"; do record "$name"; done; }
entry() { printf '%s Description of %s\r\n' "$1" "$1"; }

ORIGINAL='1991-03-15 10:20:30'
ORIGINAL_MTIME="$(date -d "$ORIGINAL" +%s).000000000"

# area FILE...: dl/ with each file (its own name as contents, the original
# stamp) and LIST with a record for each.
area() {
  mkdir -p dl
  local name
  for name in "$@"; do
    printf 'original %s' "$name" > "dl/$name"
    stamp "dl/$name" "$ORIGINAL"
  done
  records "$@" > LIST
}

use_recording_fakes() {
  use_fakes
  export FAKE_LOG=$AREA/log
  mkdir -p "$FAKE_LOG"
  export COMSPEC=$FAKES/recording-sh
}

# snapshot DIR: every entry with its kind, size, mode, time and link
# target, and the bytes of every regular file; equal snapshots mean that
# nothing was touched.
snapshot() {
  (cd "$1" && find . -mindepth 1 -printf '%p %y %s %m %T@ %l\n' | LC_ALL=C sort &&
    find . -type f -exec md5sum {} + | LC_ALL=C sort)
}

expect_unchanged() {
  local now; now=$(snapshot "$1")
  [ "$now" == "$2" ] || fail "$1 was touched:$(diff <(printf '%s\n' "$2") <(printf '%s\n' "$now") | sed 's/^/      /')"
}

expect_one_error_line() {
  local lines; lines=$(wc -l < "$AREA/.stderr")
  [ "$lines" -eq 1 ] || fail "stderr has $lines lines, expected one: $(cat "$AREA/.stderr")"
  expect_stderr_has "$1"
}


expect_stdout_empty() {
  [ ! -s "$AREA/.stdout" ] || fail "stdout not empty: $(cat "$AREA/.stdout")"
}

# Every run is bounded: a run that hangs fails its case, not the suite.
run_labelist() {
  timeout 30 "$LABELIST_BIN" "$@" > "$AREA/.stdout" 2> "$AREA/.stderr" < /dev/null
  STATUS=$?
}

# watchdog PID: kills the process should it still run after 30 seconds;
# gives the watchdog's own pid, to be killed once PID has ended.
watchdog() {
  (sleep 30 && kill -KILL "$1") > /dev/null 2>&1 &
  echo $!
}

# "${DEFAULT_SIGNALS[@]}" COMMAND...: runs the command with SIGINT, SIGTERM
# and SIGHUP at their defaults (a background job of a script starts with
# SIGINT ignored), as the same process, so that $! is the command's.
DEFAULT_SIGNALS=(perl -e '$SIG{$_} = "DEFAULT" for qw(INT TERM HUP); exec {$ARGV[0]} @ARGV or exit 127')

# ---------------------------------------------------------------------------
# Names chosen by strangers

begin "base names holding a wildcard never reach an archiver: they are logged"
area 'A.ARJ' 'X.ARJ' 'Y.ARJ' 'B.ZIP' '*.ARJ' '[xy].arj' '?.zip' 'S[1.PAK'
use_recording_fakes
run_labelist "$AREA/LIST" dl/ -c
expect_status 1
expect_output "$FAKE_LOG/lines" printf '%s\n' \
  'arj c A -zcomment' 'pkzip -z B' 'arj c X -zcomment' 'arj c Y -zcomment'
expect_lines LABELIST.err 'Compression program reports errors in following files' \
  '*.ARJ' '?.zip' 'S[1.PAK' '[xy].arj'
# Each archive got its own record and no other.
for name in A.ARJ X.ARJ Y.ARJ B.ZIP; do
  grep -q "^$name " "dl/$name" || fail "dl/$name lacks its record"
  [ "$(grep -c 'Description of' "dl/$name")" -eq 1 ] || fail "dl/$name holds another record"
done
for name in '*.ARJ' '[xy].arj' '?.zip' 'S[1.PAK'; do
  expect_file "dl/$name" "original $name"
  expect_mtime "dl/$name" "$ORIGINAL_MTIME"
done
grep -qx 'Check LABELIST.ERR' .stdout || fail "closing lines missing"

begin "-g: a wildcard name is not listed either"
area 'A.ZIP' '*.ZIP'
use_recording_fakes
run_labelist NEW dl/ -g
expect_status 1
expect_output "$FAKE_LOG/lines" printf '%s\n' 'pkzip -v A'
expect_lines LABELIST.err 'Compression program reports errors in following files' '*.ZIP'

begin "a name holding a line end or other control bytes is logged on one line, each as '?'"
area "$(printf 'X\nEVIL.ZIP')" "$(printf 'Y\033[2J\032.ZIP')"
run_labelist NEW dl/ -g
expect_status 1
expect_lines LABELIST.err 'Compression program reports errors in following files' \
  'X?EVIL.ZIP' 'Y?[2J?.ZIP'

begin "a name holding backslashes is the file of the area, never a path elsewhere"
mkdir -p outside
put outside/victim.txt 'outside'
stamp outside/victim.txt '2001-01-01 01:01:01'
outside_before=$(mtime outside/victim.txt)
# The victim's absolute path, spelt with backslashes: one name on POSIX.
victim="${AREA//\//\\}\\outside\\victim.txt"
area "$victim" 'SUB\README'
mkdir -p dl/SUB; put dl/SUB/readme 'inner'; stamp dl/SUB/readme '2002-02-02 02:02:02'
inner_before=$(mtime dl/SUB/readme)
run_labelist "$AREA/LIST" dl/ -t -4
expect_status 0
expect_mtime outside/victim.txt "$outside_before"
expect_mtime dl/SUB/readme "$inner_before"
expect_mtime "dl/$victim" "$ORIGINAL_MTIME"
expect_mtime 'dl/SUB\README' "$ORIGINAL_MTIME"
expect_file outside/victim.txt 'outside'
grep -qF -- "$victim " dir || fail "-t lost the record"
cut -d' ' -f1 dl/descript.ion | grep -qxiF -- "$victim" || fail "-4 lost the entry"

begin "a name with a blank or a tab at an end is found in quotes only, never by a shorter name's record"
mkdir -p dl
for name in 'VICTIM.ZIP' 'VICTIM.ZIP ' $'VICTIM.ZIP\t' ' VICTIM.ZIP' 'OWN.ZIP ' 'OWN.ZIP'; do
  put "dl/$name" "original"; stamp "dl/$name" "$ORIGINAL"
done
# An aligned list, as the layout writes it: the blanks behind a name are
# its separator, never part of another name.
crlf 'VICTIM.ZIP   The sysop-approved utility' '"OWN.ZIP " an upload of its own' > LIST
run_labelist "$AREA/LIST" dl/ -t -4
expect_status 0
expect_lines dir '"OWN.ZIP "          8  03-15-91  an upload of its own' \
  'VICTIM.ZIP          8  03-15-91  The sysop-approved utility'
expect_lines dl/descript.ion '"OWN.ZIP " an upload of its own' 'VICTIM.ZIP The sysop-approved utility'
expect_stderr_has "with a record 2, without 4"

begin "names with terminal escapes show '?' on a terminal and stay whole in a file"
area "$(printf 'X\033[2J\033]0;owned\007.TXT')" 'PLAIN.TXT'
(timeout 30 script -qec "$LABELIST_BIN $AREA/LIST dl/ -t 2> $AREA/.stderr" /dev/null < /dev/null > terminal) ||
  fail "script failed"
tr -d '\r' < terminal > shown
expect_output shown printf '%s\n' 'Working on...' 'PLAIN.TXT' 'X?[2J?]0;owned?.TXT'
run_labelist "$AREA/LIST" dl/ -t
expect_status 0
expect_output .stdout printf '%s\n' 'Working on...' 'PLAIN.TXT' "$(printf 'X\033[2J\033]0;owned\007.TXT')"

# ---------------------------------------------------------------------------
# The run's own names

begin "a caller's files named like scratch files in other letter case are kept"
area 'A.ZIP' 'COMMENT' 'LABELIST' 'TCOMMENT' 'Comment' 'VEXZOO' 'vextest'
use_recording_fakes
before=$(snapshot dl)
run_labelist "$AREA/LIST" dl/A.ZIP -t
expect_status 0
expect_unchanged dl "$before"
run_labelist "$AREA/LIST" dl/A.ZIP -c
expect_status 0
for name in 'COMMENT' 'LABELIST' 'TCOMMENT' 'Comment' 'VEXZOO' 'vextest'; do
  expect_file "dl/$name" "original $name"
done
expect_absent dl/comment dl/tcomment

# A name the fixed command lines show, taken by anything: nothing fails.
# The archivers on PATH work in the run's private folder, where "comment"
# lies for ARJ and PAK, which open it by name; the names of the DOS lines'
# redirections (tcomment, VEXtest, VEXzoo, labelist) are no files of the run
# at all. What holds the name is never touched, nor anything it leads to.
taken_cases=(
  # options  name               kind
  "-c        comment            fifo"
  "-c        comment            file"
  "-c        comment            link"
  "-c        comment            dangling"
  "-c        tcomment           link"
  "-c        tcomment           dangling"
  "-c        VEXtest            dir"
  "-c        VEXzoo             link"
  "-g        labelist           fifo"
  "-g        comment            link"
  "-c_-4     tcomment           fifo"
)
for row in "${taken_cases[@]}"; do
  read -r options name kind <<< "$row"
  options=${options//_/ }
  begin "$kind '$name' in the area under $options: nothing fails, and it is left alone"
  area A.ZIP B.PAK C.ZOO D.ARJ
  mkdir -p elsewhere; put elsewhere/target 'target'
  case $kind in
    fifo) mkfifo "dl/$name" ;;
    file) put "dl/$name" "a caller's $name" ;;
    link) ln -s ../elsewhere/target "dl/$name" ;;
    dangling) ln -s ../elsewhere/created "dl/$name" ;;
    dir) mkdir "dl/$name" ;;
  esac
  use_recording_fakes
  taken_before=$(stat -c '%F %s %Y %N' "dl/$name"); target_before=$(snapshot elsewhere)
  # shellcheck disable=SC2086
  STATUS=0; timeout 30 "$LABELIST_BIN" "$AREA/LIST" dl/ $options > .stdout 2> .stderr < /dev/null || STATUS=$?
  expect_status 0
  expect_absent LABELIST.err
  [ "$(wc -l < "$FAKE_LOG/lines")" -eq 4 ] || fail "not every archive went to its archiver: $(cat "$FAKE_LOG/lines")"
  if [[ $options == *-c* ]]; then
    for n in A.ZIP B.PAK C.ZOO D.ARJ; do grep -q "^$n " "dl/$n" || fail "$n got no comment"; done
  fi
  [ "$(stat -c '%F %s %Y %N' "dl/$name")" == "$taken_before" ] ||
    fail "$name was touched: $(stat -c '%F %s %Y %N' "dl/$name")"
  expect_unchanged elsewhere "$target_before"
done

# PATH's relative entries lead from the current directory, the file area:
# the program passes them over for the programs it starts and for the
# command processor (COMSPEC=sh, found on PATH), and gives the child PATH
# without them, so that the command processor finds the same archiver.
# Uploads named like the programs, where those entries lead, never run.
path_cases=(
  # way   options  archives
  "own    -c       A.ARJ"
  "own    -d_-4    NEW.ZIP"
  "path   -c       A.ZIP_B.ARJ_C.PAK_D.ZOO"
  "path   -g       A.ZIP_B.ARJ"
)
for row in "${path_cases[@]}"; do
  read -r way options archives <<< "$row"
  options=${options//_/ } archives=${archives//_/ }
  begin "PATH=.:rel::... with uploads named like the programs, $way way, $options: no upload runs"
  # shellcheck disable=SC2086
  area $archives
  mkdir -p dl/rel
  for dir in dl dl/rel; do
    for program in arj lsar unar pkzip pak zoo sh; do
      printf '#!/bin/sh\n: > "%s/ran-%s"\n' "$AREA" "$program" > "$dir/$program"
      chmod +x "$dir/$program"
    done
  done
  [ "$way" = own ] || { use_recording_fakes; export COMSPEC=sh; }
  # shellcheck disable=SC2086
  PATH=.:rel::$PATH run_labelist "$AREA/LIST" dl/ $options
  ran=$(ls ran-* 2> /dev/null)
  [ -z "$ran" ] || fail "an upload ran: $ran"
  case $way in
    own) ! grep -q 'not installed\|not on PATH' .stderr || fail "the installed program was not found: $(cat .stderr)" ;;
    path) [ "$(cat log/count)" -eq "$(wc -w <<< "$archives")" ] || fail "$(cat log/count) archiver calls for $archives" ;;
  esac
done

begin "descript.ion that is no regular file: one line, nothing touched"
for kind in link fifo dir; do
  rm -rf dl elsewhere; area A.ZIP
  mkdir -p elsewhere; put elsewhere/target 'a.zip target entry'
  case $kind in
    link) ln -s ../elsewhere/target dl/descript.ion ;;
    fifo) mkfifo dl/descript.ion ;;
    dir) mkdir dl/descript.ion ;;
  esac
  before=$(snapshot dl); target_before=$(snapshot elsewhere)
  STATUS=0; timeout 30 "$LABELIST_BIN" "$AREA/LIST" dl/ -4 > .stdout 2> .stderr < /dev/null || STATUS=$?
  expect_status 1
  expect_one_error_line "descript.ion"
  expect_unchanged dl "$before"
  expect_unchanged elsewhere "$target_before"
done

begin "appends to a file of the area never go through a link planted there"
# Each line: the link's name, where the run starts, the FILEMASK, the options.
# The run starts in the area, or names -tNAME relative to it.
while read -r link start mask options; do
  rm -rf dl elsewhere LABELIST.err dir; area A.ZIP '-rf.zip'
  mkdir -p elsewhere; put elsewhere/target 'victim'
  ln -s "$AREA/elsewhere/target" "dl/$link"
  target_before=$(snapshot elsewhere)
  # shellcheck disable=SC2086 # the options are words
  STATUS=0; (cd "$start" && timeout 30 "$LABELIST_BIN" "$AREA/LIST" "$mask" $options > "$AREA/.stdout" 2> "$AREA/.stderr" < /dev/null) || STATUS=$?
  expect_status 1
  expect_stderr_has "$link"
  expect_unchanged elsewhere "$target_before"
  [ -L "dl/$link" ] || fail "the link dl/$link was replaced"
done <<'CASES'
dir dl A.ZIP -t
out.txt . dl/A.ZIP -tout.txt
LABELIST.err dl *.zip -c
CASES
# A file of the caller's own, outside the area, is taken as named.
rm -rf dl elsewhere dir; area A.ZIP
mkdir -p elsewhere; : > elsewhere/target
ln -s "$AREA/elsewhere/target" dir
run_labelist "$AREA/LIST" dl/A.ZIP -t
expect_status 0
expect_output elsewhere/target record A.ZIP

begin "a list in the file area is never read through a link planted there; one outside is"
# Each line: where the run starts, the DIRN, the FILEMASK.
while read -r start list mask; do
  rm -rf dl elsewhere dir LABELIST.err; area A.ZIP
  mkdir -p elsewhere; record A.ZIP | sed 's/Description of/secret of/' > elsewhere/list
  ln -s "$AREA/elsewhere/list" dl/FILES.BBS
  STATUS=0; (cd "$start" && timeout 30 "$LABELIST_BIN" "$list" "$mask" -t > "$AREA/.stdout" 2> "$AREA/.stderr" < /dev/null) || STATUS=$?
  expect_status 1
  expect_stderr_has "FILES.BBS"
  ! grep -qs "secret" dl/dir dir || fail "the list was read through the link"
done <<'CASES'
dl FILES.BBS A.ZIP
. dl/FILES.BBS dl/A.ZIP
CASES
# The caller's own link outside the area is taken as named.
ln -s "$AREA/elsewhere/list" LINKED.LST
run_labelist "$AREA/LINKED.LST" dl/A.ZIP -t
expect_status 0
grep -q "secret of A.ZIP" dir || fail "the list outside the area was not read: $(cat dir)"

# ---------------------------------------------------------------------------
# Input that is no regular file, or very large

begin "DIRN that is no regular file: one line, status 1, never waited on"
area A.ZIP
mkfifo fifo-list; mkdir dir-list
for list in /dev/zero "$AREA/fifo-list" "$AREA/dir-list"; do
  before=$(snapshot dl)
  STATUS=0; timeout 30 "$LABELIST_BIN" "$list" dl/ -t > .stdout 2> .stderr < /dev/null || STATUS=$?
  expect_status 1
  expect_one_error_line "$list"
  expect_unchanged dl "$before"
done
# Under -g DIRN is the destination: it must be a regular file too.
STATUS=0; timeout 30 "$LABELIST_BIN" "$AREA/fifo-list" dl/ -g > .stdout 2> .stderr < /dev/null || STATUS=$?
expect_status 1
expect_one_error_line "fifo-list"

begin "-tNAME that is a FIFO or a device: one line, status 1, never waited on"
area A.ZIP
mkfifo dl/OUT.TXT
# No reader: the open would wait for one for good.
STATUS=0; (cd dl && timeout 30 "$LABELIST_BIN" "$AREA/LIST" '*.ZIP' -tOUT.TXT > "$AREA/.stdout" 2> "$AREA/.stderr" < /dev/null) || STATUS=$?
expect_status 1
expect_one_error_line "cannot open OUT.TXT to append to it: "
# A reader waiting: the open would go through, and the list would go to it.
cat dl/OUT.TXT > fifo-read &
reader=$!
for target in "$AREA/dl/OUT.TXT" /dev/null; do
  STATUS=0; (cd dl && timeout 30 "$LABELIST_BIN" "$AREA/LIST" '*.ZIP' "-t$target" > "$AREA/.stdout" 2> "$AREA/.stderr" < /dev/null) || STATUS=$?
  expect_status 1
  expect_one_error_line "cannot open $target to append to it: "
done
kill "$reader" 2> /dev/null; wait "$reader" 2> /dev/null
[ ! -s fifo-read ] || fail "the FIFO was written: $(cat fifo-read)"

begin "a 50 MB line in DIRN is read in linear time and bounded memory"
area A.ZIP
# long_line_run BYTES: a run over a list whose first line is that long; sets
# elapsed_ms, and leaves the peak memory in .rss where /usr/bin/time is.
long_line_run() {
  { head -c "$1" /dev/zero | tr '\0' 'x'; printf '\r\n'; record A.ZIP; } > BIG
  rm -f .rss dir
  local started; started=$(date +%s%N)
  if [ -x /usr/bin/time ]; then
    timeout 60 /usr/bin/time -f '%M' -o .rss "$LABELIST_BIN" "$AREA/BIG" dl/ -t > .stdout 2> .stderr < /dev/null
    STATUS=$?
  else
    run_labelist "$AREA/BIG" dl/ -t
  fi
  elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))
  expect_status 0
  grep -qF 'Description of A.ZIP' dir || fail "the record after a $1-byte line was not found"
}
# Time against a line a tenth as long, so that the check holds in any build
# type and on a busy machine: linear reading takes about ten times as long,
# reading that grows with the square of the line about a hundred times.
long_line_run 5242880
tenth_ms=$elapsed_ms
long_line_run 52428800
list_kb=$(( $(stat -c %s BIG) / 1024 ))
[ "$elapsed_ms" -le $(( 30 * tenth_ms + 1000 )) ] ||
  fail "a 50 MB line took $elapsed_ms ms, a 5 MB line $tenth_ms ms"
# Sanitizer builds keep freed memory.
if [ -s .rss ] && ! grep -q __asan_init "$LABELIST_BIN"; then
  rss_kb=$(cat .rss)
  [ "$rss_kb" -le $(( 3 * list_kb + 20000 )) ] || fail "peak memory $rss_kb kB for a list of $list_kb kB"
  echo "    50 MB line: $elapsed_ms ms (5 MB: $tenth_ms ms), peak memory $rss_kb kB for a list of $list_kb kB"
else
  echo "    50 MB line: $elapsed_ms ms (5 MB: $tenth_ms ms)"
fi

# ---------------------------------------------------------------------------
# descript.ion keeps every byte it does not replace

ctrl_z=$'\x1a'
descript_cases=(
  # name: old descript.ion | descript.ion after -4 on a.zip and b.zip
  "ctrl-z|a.zip old\r\nx.txt other\r\n${ctrl_z}b.zip after the end\r\nbinary\x00tail|a.zip Description of a.zip\r\nx.txt other\r\nb.zip Description of b.zip\r\n${ctrl_z}b.zip after the end\r\nbinary\x00tail"
  "cr-only|x.txt one\ra.zip old\ry.txt three\r|x.txt one\ra.zip Description of a.zip\ry.txt three\rb.zip Description of b.zip\r\n"
  "lf-only|a.zip old\nx.txt two\n|a.zip Description of a.zip\nx.txt two\nb.zip Description of b.zip\r\n"
  "mixed|x.txt crlf\r\na.zip lone cr\rb.zip lf\ny.txt cr cr lf\r\r\nlast|x.txt crlf\r\na.zip Description of a.zip\rb.zip Description of b.zip\ny.txt cr cr lf\r\r\nlast"
)
for row in "${descript_cases[@]}"; do
  IFS='|' read -r label old new <<< "$row"
  begin "descript.ion ($label): each line keeps its line end, bytes after Ctrl-Z stay"
  area a.zip b.zip
  printf "$old" > dl/descript.ion
  run_labelist "$AREA/LIST" dl/ -4
  expect_status 0
  printf "$new" > .want-ion
  cmp -s .want-ion dl/descript.ion || fail "descript.ion differs:$(diff <(od -c .want-ion) <(od -c dl/descript.ion) | head -20 | sed 's/^/      /')"
done

# descript.ion's new copy is written under a name of the run's own making
# (".descript.ion." and random letters, made only where free): an upload
# holding the name of old, descript.ion.new, is a file like any other.
for kind in file link dangling; do
  begin "$kind 'descript.ion.new' in the area under -4: left alone, descript.ion written"
  area A.ZIP
  mkdir -p elsewhere; put elsewhere/target 'target'
  case $kind in
    file) put dl/descript.ion.new "a caller's descript.ion.new" ;;
    link) ln -s ../elsewhere/target dl/descript.ion.new ;;
    dangling) ln -s ../elsewhere/created dl/descript.ion.new ;;
  esac
  taken_before=$(stat -c '%F %s %Y %N' dl/descript.ion.new); target_before=$(snapshot elsewhere)
  run_labelist "$AREA/LIST" dl/ -4
  expect_status 0
  expect_output dl/descript.ion entry A.ZIP
  [ "$(stat -c '%F %s %Y %N' dl/descript.ion.new)" == "$taken_before" ] ||
    fail "descript.ion.new was touched: $(stat -c '%F %s %Y %N' dl/descript.ion.new)"
  expect_unchanged elsewhere "$target_before"
  [ -z "$(find dl -name '.descript.ion.*')" ] || fail "left behind: $(find dl -name '.descript.ion.*')"
done

begin "descript.ion keeps its mode, owner, group, extended attributes and other names"
# Files are given away to nobody only by root; others keep their own.
owner=nobody:nogroup
[ "$(id -u)" -eq 0 ] || owner=$(id -un):$(id -gn)
for names in one two; do
  rm -rf dl; area A.ZIP
  printf 'x.txt other\r\n' > dl/descript.ion
  chown "$owner" dl/descript.ion
  chmod 660 dl/descript.ion
  setfattr -n user.origin -v sysop dl/descript.ion 2> /dev/null
  [ $names = two ] && ln dl/descript.ion dl/files.bbs
  before=$(stat -c '%U:%G %a %h' dl/descript.ion)
  run_labelist "$AREA/LIST" dl/ -4
  expect_status 0
  [ "$(stat -c '%U:%G %a %h' dl/descript.ion)" == "$before" ] ||
    fail "$names: descript.ion is $(stat -c '%U:%G %a %h' dl/descript.ion), was $before"
  expect_output dl/descript.ion crlf 'x.txt other' 'A.ZIP Description of A.ZIP'
  if [ $names = two ]; then cmp -s dl/descript.ion dl/files.bbs || fail "the other name was cut off"; fi
  if command -v getfattr > /dev/null && getfattr -n user.origin dl/descript.ion > /dev/null 2>&1; then
    [ "$(getfattr --only-values -n user.origin dl/descript.ion)" = sysop ] || fail "$names: user.origin lost"
  fi
  [ -z "$(find dl -name '.descript.ion.*')" ] || fail "$names: left behind: $(find dl -name '.descript.ion.*')"
done

# ---------------------------------------------------------------------------
# One run at a time

begin "a second run in a directory in use says so and touches nothing"
area A.ZIP B.ZIP
use_recording_fakes
before=$(snapshot dl)
STATUS=0
timeout 30 flock dl "$LABELIST_BIN" "$AREA/LIST" dl/ -c -4 > .stdout 2> .stderr < /dev/null || STATUS=$?
expect_status 1
expect_one_error_line "another run"
expect_stdout_empty
expect_unchanged dl "$before"
expect_absent "$FAKE_LOG/lines"

# A slow stand-in for pkzip: -z BASE stores its standard input as the
# comment of BASE.zip, after a pause, through a file of its own.
make_slow_pkzip() {
  mkdir -p "$1"
  cat > "$1/pkzip" <<'EOT'
#!/bin/sh
[ "$1" = "-z" ] || exit 2
sleep "${SLOW_ARCHIVER:-0.02}"
{ printf 'FAKE ZIP\r\n'; cat; } > "$2.zip.$$" && mv "$2.zip.$$" "$2.zip"
EOT
  chmod +x "$1/pkzip"
}

# Two runs at the same moment, on A*.zip and on B*.zip of one area, each
# with -c -4. Whatever the order, every archive holds nothing or its own
# record, descript.ion holds an entry for every commented archive, and a run
# turned away changed nothing.
concurrency_trial() {
  local dir=$1 names=() n
  mkdir -p "$dir" && cd "$dir" || return
  for n in 01 02 03 04 05 06 07 08; do names+=("a$n.zip" "b$n.zip"); done
  area "${names[@]}"
  printf 'keep.txt kept entry\r\n' > dl/descript.ion
  SLOW_ARCHIVER=0.01 "${DEFAULT_SIGNALS[@]}" "$LABELIST_BIN" "$dir/LIST" 'dl/a*.zip' -c -4 > a.out 2> a.err < /dev/null &
  local first=$!
  SLOW_ARCHIVER=0.01 "${DEFAULT_SIGNALS[@]}" "$LABELIST_BIN" "$dir/LIST" 'dl/b*.zip' -c -4 > b.out 2> b.err < /dev/null &
  local second=$!
  local dog_a dog_b; dog_a=$(watchdog $first); dog_b=$(watchdog $second)
  wait $first; local status_a=$?
  wait $second; local status_b=$?
  kill "$dog_a" "$dog_b" 2> /dev/null
  local wrong=0 lost=0 stamps=0 turned_away=0 problems=""
  for run in a b; do
    local status; [ $run = a ] && status=$status_a || status=$status_b
    if [ "$status" -eq 1 ] && grep -q 'another run' $run.err; then
      turned_away=$((turned_away + 1))
    elif [ "$status" -ne 0 ]; then
      problems+=" run $run status $status ($(cat $run.err))"
    fi
  done
  for n in "${names[@]}"; do
    [ "$(stat -c '%.9Y' "dl/$n")" == "$ORIGINAL_MTIME" ] || stamps=$((stamps + 1))
    if head -c 8 "dl/$n" | grep -q 'FAKE ZIP'; then
      grep -q "^$n " "dl/$n" && [ "$(grep -c 'Description of' "dl/$n")" -eq 1 ] || wrong=$((wrong + 1))
      grep -qxF "$(entry "$n")" dl/descript.ion || lost=$((lost + 1))
    elif [ "$(cat "dl/$n")" != "original $n" ]; then
      wrong=$((wrong + 1))
    fi
  done
  grep -qx $'keep.txt kept entry\r' dl/descript.ion || lost=$((lost + 1))
  echo "$turned_away $wrong $lost $stamps$problems" > result
}

begin "two runs at once on one area: 24 trials"
make_slow_pkzip "$AREA/bin"
export PATH=$AREA/bin:$BASE_PATH COMSPEC=/bin/sh LABELIST_ARCHIVERS=path
for t in $(seq 1 24); do (concurrency_trial "$AREA/trial$t") & done
wait
turned=0 wrong=0 lost=0 stamps=0
for t in $(seq 1 24); do
  read -r a w l s rest < "$AREA/trial$t/result"
  turned=$((turned + a)); wrong=$((wrong + w)); lost=$((lost + l)); stamps=$((stamps + s))
  [ -z "$rest" ] || fail "trial $t:$rest"
done
echo "    24 trials: $turned runs turned away, $((48 - turned)) ran; archives with another's comment: $wrong; descript.ion entries lost: $lost; stamps lost: $stamps"
[ "$wrong" -eq 0 ] || fail "$wrong archives got another file's comment"
[ "$lost" -eq 0 ] || fail "$lost descript.ion entries lost"
[ "$stamps" -eq 0 ] || fail "$stamps stamps lost"

# ---------------------------------------------------------------------------
# Signals

SCRATCH=(comment tcomment VEXtest VEXzoo labelist)
# scratch_left DIR: the run's own files left in DIR, descript.ion's new copy
# (under a name of its own making) included.
scratch_left() {
  local f
  for f in "${SCRATCH[@]}"; do [ -e "$1/$f" ] && echo "$f"; done
  (cd "$1" && find . -maxdepth 1 -name '.descript.ion.*' -printf '%f\n')
}

# The archiver runs in a process group of its own: SIGINT and SIGTERM are
# passed on to it (as Ctrl-C at the terminal would reach it), SIGHUP is not,
# and it finishes then.
begin "a stop signal during an archiver: SIGINT and SIGTERM reach it, after SIGHUP it finishes; the run stops after that file"
for sig in INT TERM HUP; do
  rm -rf dl slow bin LIST LABELIST.err
  area -d.zip a.zip b.zip c.zip
  printf 'keep.txt kept entry\r\n' > dl/descript.ion
  make_slow_pkzip slow
  mkdir -p bin
  # The archiver of b.zip signals the program, then does its work.
  cat > bin/pkzip <<EOT
#!/bin/sh
[ "\$2" = b ] && kill -$sig "\$(cat "$AREA/labelist.pid")"
exec "$AREA/slow/pkzip" "\$@"
EOT
  chmod +x bin/pkzip
  PATH=$AREA/bin:$BASE_PATH COMSPEC=/bin/sh LABELIST_ARCHIVERS=path SLOW_ARCHIVER=0.5 "${DEFAULT_SIGNALS[@]}" "$LABELIST_BIN" "$AREA/LIST" dl/ -c -4 \
    > .stdout 2> .stderr < /dev/null &
  echo $! > labelist.pid
  dog=$(watchdog "$(cat labelist.pid)")
  wait "$(cat labelist.pid)"
  STATUS=$?
  kill "$dog" 2> /dev/null
  expect_status $((128 + $(kill -l $sig)))
  expect_stderr_has "stopped"
  grep -q "^a.zip " dl/a.zip || fail "$sig: a.zip has no comment"
  if [ $sig = HUP ]; then
    grep -q "^b.zip " dl/b.zip || fail "$sig: b.zip has no comment"
    logged=(-d.zip)
  else
    # Stopped by the signal, the archiver left the archive as it was.
    expect_file dl/b.zip 'original b.zip'
    logged=(-d.zip b.zip)
  fi
  expect_file dl/c.zip 'original c.zip'
  for n in -d.zip a.zip b.zip c.zip; do expect_mtime "dl/$n" "$ORIGINAL_MTIME"; done
  # The entries set so far are saved.
  { crlf 'keep.txt kept entry'; entry -d.zip; entry a.zip; entry b.zip; } > .want-ion
  cmp -s .want-ion dl/descript.ion || fail "$sig: descript.ion is $(od -c dl/descript.ion | head -5)"
  [ -z "$(scratch_left dl)" ] || fail "$sig: left behind: $(scratch_left dl)"
  # The files logged get the closing lines.
  expect_lines LABELIST.err 'Compression program reports errors in following files' "${logged[@]}"
  tail -2 .stdout | grep -qx 'Check LABELIST.ERR' || fail "$sig: closing lines missing: $(cat .stdout)"
done

# signal_trial DIR SIGNAL TARGET DELAY_MS: a -c -4 run over 30 archives with
# an archiver of 20 ms, sent SIGNAL after DELAY_MS, to the program alone
# ("pid"), which passes SIGINT and SIGTERM on to the archiver, or to its
# whole process group as a terminal does ("group").
signal_trial() {
  local dir=$1 sig=$2 target=$3 delay=$4 names=() n
  mkdir -p "$dir" && cd "$dir" || return
  for n in $(seq -w 1 30); do names+=("f$n.zip"); done
  area "${names[@]}"
  printf 'keep.txt kept entry\r\nzz.txt last entry\r\n' > dl/descript.ion
  if [ "$target" = group ]; then
    setsid "${DEFAULT_SIGNALS[@]}" "$LABELIST_BIN" "$dir/LIST" dl/ -c -4 > out 2> err < /dev/null &
  else
    "${DEFAULT_SIGNALS[@]}" "$LABELIST_BIN" "$dir/LIST" dl/ -c -4 > out 2> err < /dev/null &
  fi
  local pid=$! dog
  dog=$(watchdog $pid)
  sleep "$(printf '0.%03d' "$delay")"
  if [ "$target" = group ]; then kill -s "$sig" -- "-$pid" 2> /dev/null; else kill -s "$sig" "$pid" 2> /dev/null; fi
  wait $pid 2> /dev/null
  local status=$? stopped=0 stamps=0 scratch=0 entries=0 commented=0 unmatched=0 problems=""
  kill "$dog" 2> /dev/null
  if [ $status -eq $((128 + $(kill -l "$sig"))) ]; then
    stopped=1
  elif [ $status -ne 0 ]; then
    problems+=" status $status ($(cat err))"
  fi
  for n in "${names[@]}"; do
    [ "$(stat -c '%.9Y' "dl/$n")" == "$ORIGINAL_MTIME" ] || stamps=$((stamps + 1))
    local has_entry=0 has_comment=0
    grep -qxF "$(entry "$n")" dl/descript.ion && has_entry=1
    head -c 8 "dl/$n" | grep -q 'FAKE ZIP' && has_comment=1
    entries=$((entries + has_entry)); commented=$((commented + has_comment))
    # An archive commented without its entry is an entry lost; an entry
    # without its comment can only be the file in hand.
    [ $has_comment -eq 1 ] && [ $has_entry -eq 0 ] && unmatched=$((unmatched + 1))
  done
  [ "$target" = pid ] && [ $((entries - commented)) -gt 1 ] && problems+=" $entries entries for $commented comments"
  scratch=$((scratch + $(scratch_left dl | wc -l)))
  # Signalled itself, the archiver may leave its own; after a SIGHUP to the
  # program alone it finishes.
  [ "$target" = pid ] && [ "$sig" = HUP ] && ls dl | grep -q '\.zip\.' && scratch=$((scratch + 1))
  head -2 dl/descript.ion | cmp -s - <(printf 'keep.txt kept entry\r\nzz.txt last entry\r\n') || problems+=" old entries lost"
  echo "$stopped $stamps $scratch $entries $unmatched$problems" > result
}

begin "stop signals at random moments during -c -4: 24 trials to the program, 12 to its group"
make_slow_pkzip "$AREA/bin"
export PATH=$AREA/bin:$BASE_PATH COMSPEC=/bin/sh LABELIST_ARCHIVERS=path SLOW_ARCHIVER=0.02
signals=(TERM INT HUP)
trials=()
for t in $(seq 1 36); do
  target=pid; [ "$t" -gt 24 ] && target=group
  trials+=("$t ${signals[$((t % 3))]} $target $((RANDOM % 900))")
done
for row in "${trials[@]}"; do
  read -r t sig target delay <<< "$row"
  (signal_trial "$AREA/signal$t" "$sig" "$target" "$delay") &
done
wait
stopped=0 stamps=0 scratch=0 entries=0 unmatched=0
for row in "${trials[@]}"; do
  read -r t sig target delay <<< "$row"
  read -r s st sc e u rest < "$AREA/signal$t/result"
  stopped=$((stopped + s)); stamps=$((stamps + st)); scratch=$((scratch + sc))
  entries=$((entries + e)); unmatched=$((unmatched + u))
  [ -z "$rest" ] || fail "trial $t (SIG$sig to the $target after $delay ms):$rest"
done
echo "    36 trials: $stopped stopped by the signal, $((36 - stopped)) finished first; stamps lost: $stamps; scratch files left: $scratch; entries saved: $entries; commented archives without entry: $unmatched"
[ "$stamps" -eq 0 ] || fail "$stamps time stamps lost"
[ "$scratch" -eq 0 ] || fail "$scratch scratch files left behind"
[ "$unmatched" -eq 0 ] || fail "$unmatched commented archives lost their entry"

finish
