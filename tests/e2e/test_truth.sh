#!/usr/bin/env bash
# What a run tells a script or a cron job: archiver failures logged with
# their exit status, lists that cannot be read and words that are no option
# named on standard error, the summary of every run, and the dry run.
source "$(dirname "$0")/lib.sh"

FAKES=$E2E_DIR/fakes
ERRLOG_HEADER="Compression program reports errors in following files"
DESCRIPTION='Handy set of small disk utilities: directory'

# A record in the layout the program writes, so that it reads back the same.
record_line() { printf '%-14s%7s  %-8s  %s' "$1" 48213 03-15-91 "$DESCRIPTION"; }
record() {
  crlf "$(record_line "$1")" \
    '                               | sorter, free-space report, and a file finder'
}
records() { local name; for name in "$@"; do record "$name"; done; }
# A record whose text fills the most the reader takes in: laid out, it is
# longer than the real arj keeps as a comment.
long_record() {
  local lines=("$(record_line "$1")") i
  for i in $(seq 1 40); do
    lines+=("                               | line $i of a description that goes on and on")
  done
  crlf "${lines[@]}"
}

# The descript.ion entry the program makes of a record: the name as stored
# and 40 characters of the description.
entry_of() { printf '%s %.40s' "$1" "$DESCRIPTION"; }

# An archiver that exits 3 after a complaint, first on PATH.
failing_archiver() {
  mkdir -p "$AREA/bin"
  printf '#!/bin/sh\necho "%s: the archive is damaged" >&2\nexit 3\n' "$1" > "$AREA/bin/$1"
  chmod +x "$AREA/bin/$1"
}

# The fakes and a command processor that records each line it runs.
use_recording_fakes() {
  use_fakes
  export FAKE_LOG=$AREA/log
  mkdir -p "$FAKE_LOG"
  export COMSPEC=$FAKES/recording-sh
}

# The lines on standard error that name FILE: "labelist: FILE: ...".
stderr_lines_of() { grep -F -- "labelist: $1: " "$AREA/.stderr"; }

# expect_failure FILE LINE STATUS: standard error holds, for FILE, exactly
# one line that names its command line and the exit status. STATUS is an
# extended regular expression.
expect_failure() {
  local file=$1 line=$2 status=$3 lines
  lines=$(stderr_lines_of "$file")
  [ "$(printf '%s\n' "$lines" | grep -c .)" -eq 1 ] ||
    fail "expected one line for $file on stderr, got: $lines"
  local quoted; quoted=$(printf '%s' "$line" | sed 's/[][\.*^$+?(){}|/]/\\&/g')
  printf '%s\n' "$lines" | grep -qxE -- "labelist: $file: \"$quoted\" ended with exit status $status" ||
    fail "stderr line for $file does not name \"$line\" and status $status: $lines"
}

expect_stdout_has() { grep -qxF -- "$1" "$AREA/.stdout" || fail "stdout lacks '$1'"; }
expect_stderr_line() { grep -qxF -- "$1" "$AREA/.stderr" || fail "stderr lacks the line '$1': $(cat "$AREA/.stderr")"; }
expect_stderr_lacks() { ! grep -qF -- "$1" "$AREA/.stderr" || fail "stderr has '$1': $(cat "$AREA/.stderr")"; }
# expect_stderr: standard error equals standard input of this call.
expect_closing_lines() {
  expect_stdout_has "There are errors in one or more files"
  expect_stdout_has "Check LABELIST.ERR"
}
expect_unchanged_since() { # FILE COPY
  cmp -s "$1" "$2" || fail "$1 was changed"
}

STAMP='1991-03-15 10:20:30'
STAMP_SECONDS=$(TZ=UTC date -d "$STAMP" +%s).000000000

# put_archives NAME...: dl/NAME for each, with its own bytes and STAMP, and
# a copy of each in kept/ to compare with.
put_archives() {
  local name
  mkdir -p dl kept
  for name in "$@"; do
    put "dl/$name" "original $name"
    stamp "dl/$name" "$STAMP"
    cp -p "dl/$name" "kept/$name"
  done
}
expect_archives_kept() {
  local name
  for name in "$@"; do
    expect_unchanged_since "dl/$name" "kept/$name"
    expect_mtime "dl/$name" "$STAMP_SECONDS"
  done
}

# ---------------------------------------------------------------------------
# Archiver runs that end with a non-zero status

begin "archivers missing from PATH: every archive logged with the shell's status 127"
put_archives BAR.ARJ BAZ.PAK FOO.ZIP QUX.ZOO
records BAR.ARJ BAZ.PAK FOO.ZIP QUX.ZOO > LIST
mkdir nothing
use_outside_archivers
PATH=$AREA/nothing run_labelist "$AREA/LIST" "$AREA/dl/" -c
expect_status 1
expect_lines LABELIST.err "$ERRLOG_HEADER" BAR.ARJ BAZ.PAK FOO.ZIP QUX.ZOO
expect_closing_lines
expect_failure BAR.ARJ 'arj c BAR -zcomment >tcomment' 127
expect_failure BAZ.PAK 'pak h BAZ <VEXtest >tcomment' 127
expect_failure FOO.ZIP 'pkzip -z FOO <comment >tcomment' 127
expect_failure QUX.ZOO 'zoo -comment QUX <VEXzoo >tcomment' 127
expect_archives_kept BAR.ARJ BAZ.PAK FOO.ZIP QUX.ZOO
expect_absent dl/comment dl/tcomment dl/VEXtest dl/VEXzoo dl/labelist

begin "archivers missing from PATH under -g: logged, and no listing searched"
put_archives FOO.ZIP QUX.ZOO
mkdir nothing
use_outside_archivers
PATH=$AREA/nothing run_labelist NEW "$AREA/dl/" -g
expect_status 1
expect_lines LABELIST.err "$ERRLOG_HEADER" FOO.ZIP QUX.ZOO
expect_failure FOO.ZIP 'pkzip -v FOO >labelist' 127
expect_failure QUX.ZOO 'zoo -l QUX >comment' 127
expect_absent NEW dl/labelist dl/comment

begin "a damaged archive: the stand-in refuses it, and the file is logged"
use_standins
put_archives BAD.ZIP
record BAD.ZIP > LIST
run_labelist "$AREA/LIST" "$AREA/dl/" -c
expect_status 1
expect_lines LABELIST.err "$ERRLOG_HEADER" BAD.ZIP
expect_closing_lines
expect_failure BAD.ZIP 'pkzip -z BAD <comment >tcomment' '[1-9][0-9]*'
expect_archives_kept BAD.ZIP

begin "a damaged archive: the built-in archiver refuses it, its reason under the failure line"
put_archives BAD.ZIP BAD.PAK BAD.ZOO
records BAD.ZIP BAD.PAK BAD.ZOO > LIST
run_labelist "$AREA/LIST" "$AREA/dl/" -c
expect_status 1
expect_lines LABELIST.err "$ERRLOG_HEADER" BAD.PAK BAD.ZIP BAD.ZOO
expect_closing_lines
expect_stderr << EOF
labelist: BAD.PAK: the built-in PAK archiver failed
    BAD.PAK: not an ARC/PAK archive
labelist: BAD.ZIP: the built-in ZIP archiver failed
    BAD.ZIP: not a ZIP archive (too short)
labelist: BAD.ZOO: the built-in ZOO archiver failed
    BAD.ZOO: not a ZOO archive
labelist: the files are listed in $AREA/LABELIST.err
labelist: files taken 3, skipped as marked 0, with a record 3, without 0
labelist: archive comments installed 0, failed 3
EOF
expect_archives_kept BAD.ZIP BAD.PAK BAD.ZOO
expect_absent dl/comment dl/tcomment dl/VEXtest dl/VEXzoo

begin "an archiver that exits 3: logged, the others of the run still done"
put_archives BAZ.PAK FOO.ZIP
records BAZ.PAK FOO.ZIP > LIST
use_recording_fakes
failing_archiver pak
export PATH=$AREA/bin:$PATH
run_labelist "$AREA/LIST" "$AREA/dl/" -c
expect_status 1
expect_lines LABELIST.err "$ERRLOG_HEADER" BAZ.PAK
expect_closing_lines
expect_failure BAZ.PAK 'pak h BAZ <VEXtest >tcomment' 3
# What the archiver wrote to its standard error is gathered and follows
# its failure line.
grep -A1 -F 'labelist: BAZ.PAK: ' .stderr | tail -1 | grep -qx '    pak: the archive is damaged' ||
  fail "the archiver's own words do not follow its failure line: $(cat .stderr)"
! grep -qx 'pak: the archive is damaged' .stderr || fail "the archiver wrote to the run's own stderr"
[ -z "$(stderr_lines_of FOO.ZIP)" ] || fail "FOO.ZIP named on stderr: $(stderr_lines_of FOO.ZIP)"
[ "$(head -c 8 dl/FOO.ZIP)" = "FAKE ZIP" ] || fail "FOO.ZIP got no comment"
expect_mtime dl/FOO.ZIP "$STAMP_SECONDS"
expect_archives_kept BAZ.PAK
expect_absent dl/VEXtest dl/tcomment

begin "a second failing run appends its own header, as before"
put_archives FOO.ZIP
record FOO.ZIP > LIST
failing_archiver pkzip
export PATH=$AREA/bin:$PATH
use_outside_archivers
run_labelist "$AREA/LIST" "$AREA/dl/" -c
run_labelist "$AREA/LIST" "$AREA/dl/" -c -4
expect_status 1
expect_lines LABELIST.err "$ERRLOG_HEADER" FOO.ZIP "$ERRLOG_HEADER" FOO.ZIP
expect_failure FOO.ZIP 'pkzip -z FOO <comment >tcomment' 3

begin "-g: a listing that ends with a non-zero status is not searched"
put_archives FOO.ZIP GOOD.ZIP
mkdir -p "$AREA/bin"
# It prints a listing that holds the record, and then fails.
cat > "$AREA/bin/pkzip" <<EOF
#!/bin/sh
printf 'Searching ZIP: %s.ZIP\r\n' "\$2"
printf '%s\r\n' "\$2.ZIP          48213  03-15-91  $DESCRIPTION"
[ "\$2" = GOOD ] || { echo "pkzip: the archive is damaged" >&2; exit 3; }
EOF
chmod +x "$AREA/bin/pkzip"
export PATH=$AREA/bin:$PATH
use_outside_archivers
run_labelist NEW "$AREA/dl/" -g
expect_status 1
expect_lines LABELIST.err "$ERRLOG_HEADER" FOO.ZIP
expect_failure FOO.ZIP 'pkzip -v FOO >labelist' 3
expect_lines NEW "$(record_line GOOD.ZIP)"
expect_absent dl/labelist

begin "the command processor cannot be started: logged and named, as when it fails"
put_archives FOO.ZIP
record FOO.ZIP > LIST
use_outside_archivers
export COMSPEC=$AREA/no-such-shell
run_labelist "$AREA/LIST" "$AREA/dl/" -c
expect_status 1
expect_lines LABELIST.err "$ERRLOG_HEADER" FOO.ZIP
expect_closing_lines
[ "$(stderr_lines_of FOO.ZIP)" = 'labelist: FOO.ZIP: "pkzip -z FOO <comment >tcomment" was not run: the command processor (COMSPEC) could not be started' ] ||
  fail "no one line names FOO.ZIP, its command line and why: $(cat .stderr)"
expect_archives_kept FOO.ZIP

REAL_ARJ=$(PATH=$BASE_PATH command -v arj)
if [ -n "$REAL_ARJ" ]; then
  # make_arj NAME: a real ARJ archive of one small file, named NAME.
  make_arj() {
    local dir; dir=$(mktemp -d "$AREA/.arj.XXXXXX")
    printf 'hello\n' > "$dir/hello.txt"
    (cd "$dir" && "$REAL_ARJ" a made hello.txt < /dev/null > /dev/null) || fail "arj a failed"
    mv "$dir/made.arj" "$1"
    rm -rf "$dir"
  }

  begin "the real arj run directly on an archive it cannot find: logged with arj's status"
  # As a user has it: Debian's arj on PATH as arj, no wrapper. It looks for
  # DOOM_WAD.arj, not for the DOOM_WAD.ARJ that is there.
  mkdir -p dl kept bin
  make_arj dl/DOOM_WAD.ARJ
  stamp dl/DOOM_WAD.ARJ "$STAMP"
  cp -p dl/DOOM_WAD.ARJ kept/
  record DOOM_WAD.ARJ > LIST
  ln -s "$REAL_ARJ" bin/arj
  export PATH=$AREA/bin:/usr/bin:/bin
  use_outside_archivers
  run_labelist "$AREA/LIST" "$AREA/dl/" -c
  expect_status 1
  expect_lines LABELIST.err "$ERRLOG_HEADER" DOOM_WAD.ARJ
  expect_closing_lines
  expect_failure DOOM_WAD.ARJ 'arj c DOOM_WAD -zcomment >tcomment' 6
  # What arj wrote to its standard output ("tcomment") follows that line.
  grep -A3 -F 'labelist: DOOM_WAD.ARJ: ' .stderr | grep -qx "    Can't find DOOM_WAD.arj" ||
    fail "arj's own reason does not follow the failure line: $(cat .stderr)"
  expect_archives_kept DOOM_WAD.ARJ
  rm -f LABELIST.err
  run_labelist NEW "$AREA/dl/" -g
  expect_status 1
  expect_lines LABELIST.err "$ERRLOG_HEADER" DOOM_WAD.ARJ
  expect_failure DOOM_WAD.ARJ 'arj v DOOM_WAD >labelist' 6
  expect_absent NEW
  # The program's own way hands arj the archive itself, whatever its case.
  rm -f LABELIST.err
  unset LABELIST_ARCHIVERS
  run_labelist "$AREA/LIST" "$AREA/dl/" -c
  expect_status 0
  run_labelist NEW "$AREA/dl/" -g
  expect_status 0
  expect_output NEW record DOOM_WAD.ARJ
  expect_absent LABELIST.err

  begin "a comment that arj cuts: the file is logged with the reason, the others done"
  mkdir -p dl
  make_arj dl/LONG.ARJ
  make_arj dl/SHORT.ARJ
  { long_record LONG.ARJ; record SHORT.ARJ; } > LIST
  run_labelist "$AREA/LIST" "$AREA/dl/" -c
  expect_status 1
  expect_lines LABELIST.err "$ERRLOG_HEADER" LONG.ARJ
  expect_closing_lines
  [ "$(stderr_lines_of LONG.ARJ | grep -c .)" -eq 1 ] &&
    stderr_lines_of LONG.ARJ | grep -qE '^labelist: LONG.ARJ: arj c \(on a private copy\) ran, but the comment was cut: it has [0-9]+ bytes, and arj keeps at most 2043$' ||
    fail "no one line says that arj cut the comment: $(cat .stderr)"
  [ -z "$(stderr_lines_of SHORT.ARJ)" ] || fail "SHORT.ARJ named on stderr"

  begin "a damaged ARJ archive: arj's status and its own words follow the failure line"
  put_archives BAD.ARJ
  record BAD.ARJ > LIST
  run_labelist "$AREA/LIST" "$AREA/dl/" -c
  expect_status 1
  expect_lines LABELIST.err "$ERRLOG_HEADER" BAD.ARJ
  stderr_lines_of BAD.ARJ | grep -qxE 'labelist: BAD.ARJ: arj c \(on a private copy\) ended with exit status [1-9][0-9]*' ||
    fail "no line names arj's status: $(cat .stderr)"
  grep -A20 -F 'labelist: BAD.ARJ: ' .stderr | grep -q '^    .*ARJ' || fail "arj's own output is not shown: $(cat .stderr)"
  [ "$(grep -c '^    ' .stderr)" -le 20 ] || fail "more than 20 lines of arj's output: $(cat .stderr)"
  expect_archives_kept BAD.ARJ
else
  echo "skipped: the real arj is not installed"
fi

# ---------------------------------------------------------------------------
# The command line

begin "a list that cannot be read: \"No such file\", its name and the reason on stderr, status 1"
mkdir -p dl
for list in FILES.LST "$AREA/none/FILES.LST"; do
  for options in "-c" "-t -4" "-c -n"; do
    # shellcheck disable=SC2086 # the options are words
    run_labelist "$list" dl/ $options
    expect_status 1
    expect_stdout <<< "No such file"
    expect_stderr <<< "labelist: $list: No such file or directory"
  done
done

begin "the usage text and \"Nothing to do\" stay quiet, with status 0"
put LIST ''
run_labelist
expect_status 0
[ "$(wc -l < .stdout)" -eq 18 ] || fail "usage is $(wc -l < .stdout) lines"
expect_stderr < /dev/null
for args in "LIST" "LIST dl/" "LIST dl/ -m"; do
  # shellcheck disable=SC2086 # the arguments are words
  run_labelist $args
  expect_status 0
  expect_stdout <<< "Nothing to do"
  expect_stderr < /dev/null
done

begin "words that are no option are ignored and named on stderr, each once, in order"
put LIST ''
run_labelist LIST -c 'j:\dl\'
expect_status 0
expect_stdout <<< "Nothing to do"
expect_stderr <<< 'labelist: ignored "j:\dl\": not an option'
mkdir dl
run_labelist LIST dl/ -x -t -4x -cx -- ''
expect_status 0
head -n 5 .stderr > .ignored
cmp -s .ignored <(printf '%s\n' \
  'labelist: ignored "-x": not an option' \
  'labelist: ignored "-4x": not an option' \
  'labelist: ignored "-cx": not an option' \
  'labelist: ignored "--": not an option' \
  'labelist: ignored "": not an option') || fail "ignored words: $(cat .stderr)"

begin "every form of an option is taken without a word on stderr"
put LIST ''
mkdir dl
run_labelist LIST dl/ -C -c -4 -G -g -M -m -T -t -tOUT -n -N --dry-run --DRY-RUN -q -Q --quiet
expect_status 0
expect_stderr_lacks "not an option"

begin "a long option mistyped stops the run before anything is touched, with the nearest one named"
put LIST 'FOO.ZIP 1 1-2-93 foo
'
mkdir dl
put dl/FOO.ZIP foo
use_recording_fakes
for word in --dryrun --dry --Dry_Run; do
  run_labelist LIST dl/ -c -4 -t "$word"
  expect_status 2
  [ ! -s .stdout ] || fail "$word: stdout $(cat .stdout)"
  [ "$(wc -l < .stderr)" -eq 1 ] || fail "$word: stderr $(cat .stderr)"
  expect_stderr_has "\"$word\" is no option (the nearest is --dry-run)"
  expect_stderr_has "usage: labelist DIRN FILEMASK"
  expect_absent dir dl/descript.ion "$FAKE_LOG/lines"
done
run_labelist LIST dl/ -4 --verbose
expect_status 2
expect_stderr_has "the nearest is --version"
expect_absent dl/descript.ion

begin "-q: no progress and no summary, failures still on stderr, the same exit status"
put LIST 'FOO.ZIP 1 1-2-93 foo
BAZ.PAK 2 1-2-93 baz
'
mkdir dl
put dl/FOO.ZIP foo
put dl/BAZ.PAK baz
put dl/NEW.ZIP new
use_recording_fakes
failing_archiver pak
export PATH=$AREA/bin:$PATH
run_labelist LIST dl/ -c -t -q
expect_status 1
expect_stdout <<'EOT'
There are errors in one or more files
Check LABELIST.ERR
EOT
expect_failure BAZ.PAK 'pak h BAZ <VEXtest >tcomment' 3
# The closing lines name the log as DOS did; on this host it is named as on disk.
expect_stderr_has "labelist: the files are listed in $(pwd -P)/LABELIST.err"
[ -f LABELIST.err ] || fail "no LABELIST.err"
expect_stderr_lacks "files taken"
run_labelist LIST dl/ -t --quiet
expect_status 0
[ ! -s .stdout ] || fail "stdout $(cat .stdout)"
[ ! -s .stderr ] || fail "stderr $(cat .stderr)"
run_labelist LIST dl/ -t -q -n
expect_status 0
expect_stdout <<EOT
BAZ.PAK
    BAZ.PAK             2  1-2-93    baz
    append to: $AREA/dir
FOO.ZIP
    FOO.ZIP             1  1-2-93    foo
    append to: $AREA/dir
NEW.ZIP
    no record
EOT
[ ! -s .stderr ] || fail "stderr $(cat .stderr)"

begin "a FILEMASK that names a directory without its separator: one line, status 1, nothing touched"
put LIST 'FOO.ZIP 1 1-2-93 foo
'
mkdir -p area/dl
put area/dl/FOO.ZIP foo
for mask in area/dl "$AREA/area/dl"; do
  run_labelist LIST "$mask" -4 -t
  expect_status 1
  [ ! -s .stdout ] || fail "$mask: stdout $(cat .stdout)"
  expect_stderr <<< "labelist: $mask is a directory: write $mask/ for its files"
  expect_absent dir area/dl/descript.ion
done
run_labelist LIST area/dl/ -4
expect_status 0

begin "a FILEMASK that matches no file: one line on stderr, status 0"
put LIST ''
mkdir -p dl empty
put dl/FOO.ZIP foo
for mask in 'dl/*.ARJ' 'empty/'; do
  run_labelist LIST "$mask" -c
  expect_status 0
  expect_stdout <<< "Working on..."
  expect_stderr <<EOF
labelist: no file matches "$mask"
labelist: files taken 0, skipped as marked 0, with a record 0, without 0
labelist: archive comments installed 0, failed 0
EOF
done

# ---------------------------------------------------------------------------
# The summary and the dry run on a mixed area

# start/ holds the list, an error log from an earlier run and the -t
# destination; dl/ holds three archives that get a comment (one of them
# through an archiver that exits 3), an archive without a record, a file
# with a record that is no archive, a file that bears the mark, and a
# descript.ion of 500 lines in which only bar.arj of them has an entry.
MIXED=(BAR.ARJ BAZ.PAK FOO.ZIP NEW.ZIP NOTE.TXT OLD.ZOO)
make_mixed_area() {
  mkdir -p start dl
  records BAR.ARJ BAZ.PAK FOO.ZIP NOTE.TXT OLD.ZOO > start/LIST
  crlf "$ERRLOG_HEADER" EARLIER.ZIP > start/LABELIST.err
  crlf "an earlier line" > start/dir
  local name i
  for name in "${MIXED[@]}"; do put "dl/$name" "original $name"; stamp "dl/$name" '1991-03-15 11:00:00'; done
  stamp dl/OLD.ZOO '1991-03-15 10:20:30'
  {
    for i in $(seq 1 499); do printf 'file%03d.zip an entry of its own\r\n' "$i"; done
    printf 'bar.arj the old entry\r\n'
  } > dl/descript.ion
  stamp dl/descript.ion '1991-03-14 09:00:00'
  use_recording_fakes
  failing_archiver pak
  export PATH=$AREA/bin:$PATH
  export LABELIST=10:20:15
  cd start || exit 2
  START=$(pwd -P)
}
MIXED_OPTIONS=(-c -4 -t -m)

# snapshot DIR: every name below DIR, DIR included, with its type, size,
# mode, and modification and change times to the nanosecond; then each
# file's checksum and extended attributes. The harness's own .stdout and
# .stderr are left out: they exist before the run and are written by it.
snapshot() {
  local not_ours=(! -name .stdout ! -name .stderr)
  find "$1" "${not_ours[@]}" -printf '%p %y %s %m %T@ %C@\n' | LC_ALL=C sort
  find "$1" -type f "${not_ours[@]}" -exec sha256sum {} + | LC_ALL=C sort -k 2
  if command -v getfattr > /dev/null; then
    find "$1" "${not_ours[@]}" -exec getfattr -h -d -m - {} + 2> /dev/null
  fi
}
# The snapshots are kept outside the case's folder, which is compared whole.
take_snapshot() {
  : > "$AREA/.stdout"
  : > "$AREA/.stderr"
  snapshot "$AREA" > "$E2E_ROOT/$1"
}
expect_snapshot_unchanged() {
  snapshot "$AREA" > "$E2E_ROOT/now"
  cmp -s "$E2E_ROOT/$1" "$E2E_ROOT/now" ||
    fail "the dry run changed the area:$(diff "$E2E_ROOT/$1" "$E2E_ROOT/now" | head -20 | sed 's/^/      /')"
}

begin "the summary counts every kind of file of a mixed area"
make_mixed_area
run_labelist "$START/LIST" "$AREA/dl/" "${MIXED_OPTIONS[@]}"
expect_status 1
expect_stdout <<EOF
Working on...
BAR.ARJ
BAZ.PAK
FOO.ZIP
NEW.ZIP
NOTE.TXT
OLD.ZOO
There are errors in one or more files
Check LABELIST.ERR
EOF
expect_failure BAZ.PAK 'pak h BAZ <VEXtest >tcomment' 3
tail -n 2 "$AREA/.stderr" > "$AREA/.summary"
cmp -s "$AREA/.summary" <(printf '%s\n' \
  'labelist: files taken 6, skipped as marked 1, with a record 4, without 1' \
  'labelist: descript.ion entries set 4, refused 0; archive comments installed 2, failed 1; records appended 4') ||
  fail "summary: $(cat "$AREA/.summary")"
expect_lines LABELIST.err "$ERRLOG_HEADER" EARLIER.ZIP "$ERRLOG_HEADER" BAZ.PAK
# Every entry is kept: the 499 lines of other files, bar.arj's replaced, and
# the three new ones after them.
mixed_entries_after() {
  local i
  for i in $(seq 1 499); do printf 'file%03d.zip an entry of its own\r\n' "$i"; done
  crlf "$(entry_of BAR.ARJ)" "$(entry_of BAZ.PAK)" "$(entry_of FOO.ZIP)" "$(entry_of NOTE.TXT)"
}
expect_output "$AREA/dl/descript.ion" mixed_entries_after

begin "a dry run on the mixed area prints its plan and leaves everything as it was"
make_mixed_area
take_snapshot mixed
run_labelist "$START/LIST" "$AREA/dl/" "${MIXED_OPTIONS[@]}" -n
expect_status 0
expect_snapshot_unchanged mixed
expect_stdout <<EOF
mark: the files taken are stamped 10:20:30
Working on...
BAR.ARJ
    $(record_line BAR.ARJ)
    append to: $START/dir
    descript.ion: $(entry_of BAR.ARJ)
    run: arj c BAR -zcomment >tcomment
BAZ.PAK
    $(record_line BAZ.PAK)
    append to: $START/dir
    descript.ion: $(entry_of BAZ.PAK)
    run: pak h BAZ <VEXtest >tcomment
FOO.ZIP
    $(record_line FOO.ZIP)
    append to: $START/dir
    descript.ion: $(entry_of FOO.ZIP)
    run: pkzip -z FOO <comment >tcomment
NEW.ZIP
    no record
NOTE.TXT
    $(record_line NOTE.TXT)
    append to: $START/dir
    descript.ion: $(entry_of NOTE.TXT)
OLD.ZOO
    skipped: bears the mark
EOF
expect_stderr <<EOF
labelist: $AREA/dl/descript.ion holds 499 entries of files that are not in $AREA/dl/: file001.zip, file002.zip, file003.zip, file004.zip, file005.zip, ... (494 more)
labelist: dry run: files taken 6, skipped as marked 1, with a record 4, without 1
labelist: dry run: descript.ion entries set 4, refused 0; archive comments installed 3, failed 0; records appended 4
EOF
# The lines it would run are those the real run then runs, which the
# command processor gets without their redirections (the program opens
# those itself).
grep '^    run: ' "$AREA/.stdout" | sed 's/^    run: //; s/ [<>][A-Za-z]*//g' > "$AREA/.planned"
run_labelist "$START/LIST" "$AREA/dl/" "${MIXED_OPTIONS[@]}"
expect_status 1
cmp -s "$AREA/.planned" "$FAKE_LOG/lines" ||
  fail "planned and run lines differ:$(diff "$AREA/.planned" "$FAKE_LOG/lines" | sed 's/^/      /')"

begin "-n, -N and --dry-run: nothing created, changed or run, also under -g"
mkdir -p start dl
put dl/FOO.ZIP "original"
record FOO.ZIP > start/LIST
use_recording_fakes
cd start || exit 2
START=$(pwd -P)
take_snapshot small
for option in -n -N --dry-run; do
  run_labelist "$AREA/start/LIST" "$AREA/dl/" -c -4 -t"$AREA/dl/OUT" "$option"
  expect_status 0
  expect_stdout <<EOF
Working on...
FOO.ZIP
    $(record_line FOO.ZIP)
    append to: $AREA/dl/OUT
    descript.ion: $(entry_of FOO.ZIP)
    run: pkzip -z FOO <comment >tcomment
EOF
  run_labelist NEW "$AREA/dl/" -g "$option"
  expect_status 0
  expect_stdout <<EOF
Working on...
FOO.ZIP
    run: pkzip -v FOO >labelist
    append to: $START/NEW
EOF
done
expect_snapshot_unchanged small

begin "a dry run ends with status 1 where the real run could be seen to fail"
mkdir dl
put LIST ''
run_labelist MISSING dl/ -c -n
expect_status 1
expect_stderr <<< "labelist: MISSING: No such file or directory"
run_labelist LIST "$AREA/no-such-dir/" -c --dry-run
expect_status 1
grep -qF "$AREA/no-such-dir" .stderr || fail "the work directory is not named: $(cat .stderr)"
expect_absent LABELIST.err

begin "the dry run asks whether the program it would start is there: one that is not is planned as failed, as the real run fails"
# way, archive, COMSPEC, the plan's line
missing_rows=(
  "own   FOO.ARJ /bin/sh         not run: arj is not installed (no arj on PATH)"
  "path  FOO.ZIP /bin/sh         not run: pkzip is not on PATH"
  "path  FOO.ZIP /no/such/shell  not run: the command processor (COMSPEC) cannot be found"
)
for row in "${missing_rows[@]}"; do
  read -r way archive comspec shown <<< "$row"
  rm -rf dl LABELIST.err
  mkdir -p dl empty
  put "dl/$archive" 'an archive'
  record "$archive" > LIST
  [ "$way" = path ] && use_outside_archivers || unset LABELIST_ARCHIVERS
  for dry in -n ""; do
    PATH=$AREA/empty COMSPEC=$comspec run_labelist "$AREA/LIST" dl/ -c $dry
    expect_status 1
  done
  PATH=$AREA/empty COMSPEC=$comspec run_labelist "$AREA/LIST" dl/ -c -n
  grep -qxF "    $shown" .stdout || fail "$way $archive $comspec: the plan lacks '$shown': $(cat .stdout)"
  expect_stderr_has "dry run: archive comments installed 0, failed 1"
done

begin "the dry run asks the built-in archiver whether it takes the archive and the comment: one it refuses is planned as failed, and left as it was"
mkdir -p dl src
printf 'hello\n' > src/HELLO.TXT
(cd src && zip -q -X ../GOOD.ZIP HELLO.TXT)
cp GOOD.ZIP dl/GOOD.ZIP
# A sound archive whose record holds the ZIP end record's signature, which
# the built-in archiver refuses as a comment.
cp GOOD.ZIP dl/SIG.ZIP
head -c 40 GOOD.ZIP > dl/CUT.ZIP
printf '<html><body>Not found</body></html>\n' > dl/PAGE.ZIP
# A ZOO archive whose only entry ends the chain: it lists, but holds no
# member to bear a comment.
{ printf 'ZOO 2.10 Archive.\032\0\0'; le $((0xFDC4A7DC)) 4; le 34 4; le -34 4; le 1 1; le 0 1
  le $((0xFDC4A7DC)) 4; le 1 1; le 0 $((1 + 4 + 4 + 2 + 2 + 2 + 4 + 4)); le 1 1; le 0 $((3 + 4 + 2 + 13))
} > dl/EMPTY.ZOO
refused_rows=(
  # archive   the step's line in the plan
  'CUT.ZIP    not run: the built-in ZIP archiver would refuse it: CUT.ZIP: '
  'PAGE.ZIP   not run: the built-in ZIP archiver would refuse it: PAGE.ZIP: '
  'EMPTY.ZOO  not run: the built-in ZOO archiver would refuse it: EMPTY.ZOO: the archive holds no member to comment on'
  'SIG.ZIP    not run: the built-in ZIP archiver would refuse it: SIG.ZIP: comment refused: it holds the end record signature "PK\5\6"'
  'GOOD.ZIP   comment: by the built-in ZIP archiver'
)
{ records CUT.ZIP EMPTY.ZOO GOOD.ZIP PAGE.ZIP
  crlf "$(printf '%-14s%7s  %-8s  %s' SIG.ZIP 48213 03-15-91 $'Ends in PK\5\6 for a reason')"
} > LIST
take_snapshot damaged
run_labelist "$AREA/LIST" dl/ -c -n
expect_status 1
expect_snapshot_unchanged damaged
for row in "${refused_rows[@]}"; do
  read -r name shown <<< "$row"
  grep -A2 -x "$name" .stdout | grep -qF -- "    $shown" ||
    fail "$name is not planned as '$shown': $(cat .stdout)"
done
expect_stderr_has "dry run: archive comments installed 1, failed 4"
# The real run fails the same four, and -g's dry run lists the ZOO
# archive that takes no comment.
run_labelist "$AREA/LIST" dl/ -c
expect_status 1
expect_stderr_has "archive comments installed 1, failed 4"
expect_stderr_has 'SIG.ZIP: comment refused: it holds the end record signature "PK\5\6"'
expect_unchanged_since dl/SIG.ZIP GOOD.ZIP
run_labelist "$AREA/NEW" dl/EMPTY.ZOO -g -n
expect_status 0
grep -qx '    listing: by the built-in ZOO archiver' .stdout || fail "-g's plan: $(cat .stdout)"

finish
