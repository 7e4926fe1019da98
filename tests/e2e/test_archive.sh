#!/usr/bin/env bash
# Archive comments: -c installs each archive's record through its archiver,
# -g lists the archive and appends the record found in its comment. The
# archivers are fakes that record what they were given (tests/e2e/fakes),
# run by a command processor that records each command line; the last cases
# run the program's own way for ARJ against the real arj.
source "$(dirname "$0")/lib.sh"

FAKES=$E2E_DIR/fakes
ARCHIVE_FIXTURES=$FIXTURES/archive
SCRATCH_FILES=(comment labelist tcomment VEXtest VEXzoo)

# A record in the layout the program writes, so that it reads back the same.
record_lines() {
  # A name that holds a blank is written in quotes.
  local shown=$1 width=14
  [[ $1 != *' '* ]] || shown="\"$1\""
  # A longer name moves the fields after it, one blank between.
  [ ${#shown} -lt $width ] || width=$((${#shown} + 1))
  printf '%-*s%7s  %-8s  %s\n' "$width" "$shown" 48213 03-15-91 'Handy set of small disk utilities: directory'
  printf '%s\n' '                               | sorter, free-space report, and a file finder'
  printf '%s\n' '                               | that searches inside archives.'
}
record() { local lines; mapfile -t lines < <(record_lines "$1"); crlf "${lines[@]}"; }
records() { local name; for name in "$@"; do record "$name"; done; }

# The fakes and the recording command processor, logging into $AREA/log.
use_recording_fakes() {
  use_fakes
  export FAKE_LOG=$AREA/log
  mkdir -p "$FAKE_LOG"
  export COMSPEC=$FAKES/recording-sh
}

words() { printf '%s\n' "$@"; }
# "comment" as the record search writes it: an empty line, then the record.
comment_of() { printf '\r\n'; record "$1"; }
# An archive as a fake rewrote it: "FAKE KIND", then the comment it got.
faked() { printf 'FAKE %s\r\n' "$1"; shift; "$@"; }

expect_lines() { expect_output "$FAKE_LOG/lines" words "$@"; }
expect_no_scratch_files() { local f; for f in "${SCRATCH_FILES[@]}"; do expect_absent "$1/$f"; done; }
expect_stdout_has() { grep -qxF -- "$1" "$AREA/.stdout" || fail "stdout lacks '$1'"; }
expect_stdout_lacks() { ! grep -qF -- "$1" "$AREA/.stdout" || fail "stdout has '$1'"; }

ERRLOG_HEADER="Compression program reports errors in following files"
ARCHIVES=(BAR.ARJ BAZ.PAK FOO.ZIP Lower.zip QUX.ZOO)

# dl/ with one archive of each kind (ZIP twice, once with its extension in
# lower case), a file that is no archive, and LIST with a record for each.
make_file_area() {
  local name
  mkdir -p dl
  for name in "${ARCHIVES[@]}" NOTE.TXT; do
    put "dl/$name" "original $name"
    stamp "dl/$name" '1991-03-15 10:20:30'
  done
  records "${ARCHIVES[@]}" NOTE.TXT > LIST
}

begin "-c: each kind gets its command line and the record as its archiver needs it"
make_file_area
use_recording_fakes
mkdir -p tmp
TMPDIR=$AREA/tmp run_labelist "$AREA/LIST" "$AREA/dl/" -c
expect_status 0
# The command processor gets the lines without their redirections: the
# program feeds the archiver's standard input and gathers its output.
expect_lines \
  'arj c BAR -zcomment' \
  'pak h BAZ' \
  'pkzip -z FOO' \
  'pkzip -z Lower' \
  'zoo -comment QUX'
# Each runs in the area's private folder (under TMPDIR, for the user alone,
# gone after the run) on a copy of the archive under its own name, with
# "comment" beside it for ARJ and PAK alone, which open it by name; nothing
# of the file area is there, and no other scratch file is made.
private=$(cat log/1.cwd)
[[ $private == "$AREA/tmp/labelist-"* ]] || fail "the archivers ran in $private"
expect_absent "$private"
for n in 1 2 3 4 5; do
  expect_output "log/$n.cwd" words "$private"
  expect_output "log/$n.mode" words 700
  expected=("${ARCHIVES[$((n - 1))]}"); [ $n -le 2 ] && expected+=(comment)
  expect_output "log/$n.dir" words "${expected[@]}"
done
# ARJ is pointed to "comment" whole, with its empty first line.
expect_output log/1.argv words arj c BAR -zcomment
expect_output log/1.file comment_of BAR.ARJ
# PAK reads "@comment" and then the file it names.
expect_output log/2.stdin crlf @comment
expect_output log/2.file comment_of BAZ.PAK
# PKZIP reads "comment" whole from its standard input.
expect_output log/3.argv words pkzip -z FOO
expect_output log/3.stdin comment_of FOO.ZIP
expect_output log/4.stdin comment_of Lower.zip
# ZOO reads the record without the empty first line.
expect_output log/5.stdin record QUX.ZOO
# The fakes rewrote every archive; each keeps its time stamp all the same.
expect_output dl/FOO.ZIP faked ZIP comment_of FOO.ZIP
expect_output dl/QUX.ZOO faked ZOO record QUX.ZOO
for name in "${ARCHIVES[@]}" NOTE.TXT; do
  expect_mtime "dl/$name" "$(date -d '1991-03-15 10:20:30' +%s).000000000"
done
expect_file dl/NOTE.TXT "original NOTE.TXT"
expect_no_scratch_files dl
expect_absent LABELIST.err

begin "-g after -c gives back every archive's record; ZOO's listing is converted"
make_file_area
use_recording_fakes
run_labelist "$AREA/LIST" "$AREA/dl/" -c
expect_status 0
rm -f "$FAKE_LOG/lines"
run_labelist NEW "$AREA/dl/" -g
expect_status 0
expect_lines \
  'arj v BAR' \
  'pak /v BAZ' \
  'pkzip -v FOO' \
  'pkzip -v Lower' \
  'zoo -l QUX'
expect_output NEW records "${ARCHIVES[@]}"
expect_no_scratch_files dl
expect_absent LABELIST.err

begin "-g: the ZOO listing loses its first line, two columns, and lines of one or two characters"
mkdir dl
put dl/QUX.ZOO "zoo archive"
use_recording_fakes
export FAKE_LISTING=$ARCHIVE_FIXTURES/zoo-listing.txt
run_labelist NEW "$AREA/dl/" -g
expect_status 0
expect_lines 'zoo -l QUX'
expect_output NEW record QUX.ZOO
expect_no_scratch_files dl

begin "-c -4: the base name reaches the archiver and the error log as stored on disk"
mkdir dl
put dl/FOO.ZIP "zip archive"
put dl/-X.ZIP "refused"
records FOO.ZIP -X.ZIP > LIST
use_recording_fakes
run_labelist "$AREA/LIST" "$AREA/dl/" -c -4
expect_status 1
expect_lines 'pkzip -z FOO'
expect_output dl/FOO.ZIP faked ZIP comment_of FOO.ZIP
expect_output LABELIST.err crlf "$ERRLOG_HEADER" -X.ZIP

begin "-t -c: an archiver finds in the -t file every record appended before it started"
mkdir dl
put dl/A.ZIP 'original A.ZIP'
put dl/B.ZIP 'original B.ZIP'
records A.ZIP B.ZIP > LIST
use_recording_fakes
FAKE_TEXT=$AREA/dl/TEXT run_labelist "$AREA/LIST" dl/ -tTEXT -c
expect_status 0
expect_output dl/TEXT records A.ZIP B.ZIP
expect_output log/1.text record A.ZIP
expect_same log/2.text dl/TEXT

begin "COMSPEC not set: the archivers on PATH run through /bin/sh"
make_file_area
use_recording_fakes
unset COMSPEC FAKE_LISTING
run_labelist "$AREA/LIST" "$AREA/dl/" -c
expect_status 0
run_labelist NEW "$AREA/dl/" -g
expect_status 0
expect_output NEW records "${ARCHIVES[@]}"
expect_output dl/FOO.ZIP faked ZIP comment_of FOO.ZIP
expect_output dl/QUX.ZOO faked ZOO record QUX.ZOO
# The suite's recording command processor was not asked: /bin/sh ran them.
expect_absent LABELIST.err log/lines
for name in "${ARCHIVES[@]}"; do
  expect_mtime "dl/$name" "$(date -d '1991-03-15 10:20:30' +%s).000000000"
done
expect_no_scratch_files dl

begin "archivers missing from the search path, or failing on the file, are errors"
make_file_area
use_outside_archivers
export COMSPEC=/bin/sh
export PATH=/usr/bin:/bin  # no pkzip, pak or zoo; arj, if there, fails on these files
run_labelist "$AREA/LIST" "$AREA/dl/" -c
expect_status 1
expect_output LABELIST.err crlf "$ERRLOG_HEADER" "${ARCHIVES[@]}"
expect_stdout_has "There are errors in one or more files"
expect_no_scratch_files dl

begin "base names the shell would interpret are passed quoted, or refused and logged"
mkdir dl
# shellcheck disable=SC2016 # the names hold these characters literally
names=('$(touch${IFS}PWNED).zip' '-rf.zip' '`touch${IFS}PWNED`.PAK' "it's.ARJ" 'x;touch${IFS}PWNED;.zip')
for name in "${names[@]}"; do put "dl/$name" "archive $name"; done
records "${names[@]}" > LIST
use_recording_fakes
run_labelist "$AREA/LIST" "$AREA/dl/" -c
expect_status 1
expect_lines \
  "pkzip -z '\$(touch\${IFS}PWNED)'" \
  "pak h '\`touch\${IFS}PWNED\`'" \
  "arj c 'it'\\''s' -zcomment" \
  "pkzip -z 'x;touch\${IFS}PWNED;'"
# Each archiver got the base name as it stands, and found its archive.
expect_output log/1.argv words pkzip -z '$(touch${IFS}PWNED)'
expect_output log/2.argv words pak h '`touch${IFS}PWNED`'
expect_output log/3.argv words arj c "it's" -zcomment
expect_output log/4.argv words pkzip -z 'x;touch${IFS}PWNED;'
for name in '$(touch${IFS}PWNED).zip' '`touch${IFS}PWNED`.PAK' "it's.ARJ" 'x;touch${IFS}PWNED;.zip'; do
  [ "$(head -c 5 "dl/$name")" = "FAKE " ] || fail "no comment stored in $name"
done
expect_file dl/-rf.zip "archive -rf.zip"
rm -f "$FAKE_LOG/lines"
run_labelist NEW "$AREA/dl/" -g
expect_status 1
expect_lines \
  "pkzip -v '\$(touch\${IFS}PWNED)'" \
  "pak /v '\`touch\${IFS}PWNED\`'" \
  "arj v 'it'\\''s'" \
  "pkzip -v 'x;touch\${IFS}PWNED;'"
expect_output LABELIST.err crlf "$ERRLOG_HEADER" -rf.zip "$ERRLOG_HEADER" -rf.zip
[ -z "$(find "$E2E_ROOT" -name PWNED)" ] || fail "a command in a file name was run"
expect_no_scratch_files dl

begin "a base that ends in the extension (victim.zip of victim.zip.zip) is refused, not sent to that archive"
mkdir dl
names=(victim.zip victim.zip.zip tool.ARJ.arj)
for name in "${names[@]}"; do put "dl/$name" "archive $name"; done
records "${names[@]}" > LIST
use_recording_fakes
run_labelist "$AREA/LIST" "$AREA/dl/" -c
expect_status 1
expect_lines "pkzip -z victim"
expect_file dl/victim.zip.zip "archive victim.zip.zip"
expect_file dl/tool.ARJ.arj "archive tool.ARJ.arj"
# Logged in the order the directory gives the names.
for name in victim.zip.zip tool.ARJ.arj; do
  grep -qxF "$name"$'\r' LABELIST.err || fail "$name is not logged"
done
grep -qxF victim.zip$'\r' LABELIST.err && fail "victim.zip is logged"
expect_stderr_has "victim.zip.zip"
expect_no_scratch_files dl

# ---------------------------------------------------------------------------
# The arj stand-in and the real arj

REAL_ARJ=$(PATH=$BASE_PATH command -v arj)
if [ -z "$REAL_ARJ" ]; then
  echo "skipped: the real arj is not installed"
  finish
  exit
fi
ARJ_COMMENT_LIMIT=2043

# make_arj NAME: a real ARJ archive of one small file, named NAME.
make_arj() {
  local dir; dir=$(mktemp -d "$AREA/.arj.XXXXXX")
  printf 'hello\n' > "$dir/hello.txt"
  (cd "$dir" && "$REAL_ARJ" a made hello.txt < /dev/null > /dev/null) || fail "arj a failed"
  mv "$dir/made.arj" "$1"
  rm -rf "$dir"
}

# arj_comment NAME: the comment that `arj v` shows between the archive's
# dates and its table, as stored (a comment that ends in a line end).
arj_comment() {
  "$REAL_ARJ" v "$1" < /dev/null | sed -n '/^Archive created/,/^Sequence\/Pathname/p' | sed '1d;$d'
}
# expect_arj_comment ARCHIVE COMMAND...: the archive's comment is what
# COMMAND writes.
expect_arj_comment() {
  local archive=$1; shift
  arj_comment "$archive" > "$AREA/.got-comment"
  expect_output "$AREA/.got-comment" "$@"
}

begin "the real arj keeps comments of $ARJ_COMMENT_LIMIT bytes, not one more"
make_arj t.arj
head -c $((ARJ_COMMENT_LIMIT - 2)) /dev/zero | tr '\0' x > comment
printf '\r\n' >> comment
"$REAL_ARJ" c t -zcomment < /dev/null > /dev/null
expect_arj_comment t.arj cat comment
printf 'y' >> comment
"$REAL_ARJ" c t -zcomment < /dev/null > /dev/null
[ "$(arj_comment t.arj | wc -c)" -lt "$(wc -c < comment)" ] || fail "arj kept a longer comment"

begin "ARJ the program's own way: each archive in any letter case gets its own record, arj started directly"
mkdir dl
# shellcheck disable=SC2016 # the names hold these characters literally
arj_names=(FOO.ARJ foo.arj Mixed.Arj TOOL-1.2.ARJ 'My Up.arj' -rf.arj '$(id)*?.ARJ')
for name in "${arj_names[@]}"; do make_arj "dl/$name"; done
records "${arj_names[@]}" > LIST
if command -v strace > /dev/null; then
  # (LeakSanitizer, in a sanitizer build, cannot run under ptrace.)
  ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=execve -o "$AREA/trace" \
    "$LABELIST_BIN" "$AREA/LIST" "$AREA/dl/" -c \
    > .stdout 2> .stderr < /dev/null
  STATUS=$?
  # Nothing but arj, once for each archive, and never its name.
  grep 'execve(.* = 0$' trace > started
  arjs=$(grep -c "execve(\"$REAL_ARJ\"" started)
  [ "$arjs" -eq ${#arj_names[@]} ] && [ "$(wc -l < started)" -eq $((arjs + 1)) ] ||
    fail "expected the program and ${#arj_names[@]} starts of arj: $(cut -c1-100 started)"
  ! grep -qE 'FOO|foo[.]arj|Mixed|TOOL-1|My Up|-rf[.]|[(]id[)]' started || fail "a name reached arj's command line"
else
  run_labelist "$AREA/LIST" "$AREA/dl/" -c
fi
expect_status 0
for name in "${arj_names[@]}"; do expect_arj_comment "dl/$name" comment_of "$name"; done
[ "$(ls -A dl | wc -l)" -eq ${#arj_names[@]} ] || fail "files left behind: $(ls -A dl)"
expect_absent LABELIST.err

begin "ARJ the program's own way with no arj installed: each archive logged with that reason"
mkdir dl nothing
make_arj dl/FOO.ARJ
cp dl/FOO.ARJ kept.arj
record FOO.ARJ > LIST
PATH=$AREA/nothing run_labelist "$AREA/LIST" "$AREA/dl/" -c
expect_status 1
expect_output LABELIST.err crlf "$ERRLOG_HEADER" FOO.ARJ
expect_stderr_has "labelist: FOO.ARJ: not run: arj is not installed (no arj on PATH)"
cmp -s dl/FOO.ARJ kept.arj || fail "FOO.ARJ was changed"
PATH=$AREA/nothing run_labelist NEW "$AREA/dl/" -g
expect_status 1
expect_stderr_has "labelist: FOO.ARJ: not run: arj is not installed (no arj on PATH)"
expect_absent NEW

begin "round trip with real ARJ archives: -c stores the record, -g gives it back"
mkdir dl
make_arj dl/FOO.ARJ
make_arj dl/foo.arj
stamp dl/FOO.ARJ '1991-03-15 10:20:30'
stamp dl/foo.arj '1991-03-16 11:22:34'
records FOO.ARJ foo.arj > LIST
run_labelist "$AREA/LIST" "$AREA/dl/" -c
expect_status 0
expect_arj_comment dl/FOO.ARJ comment_of FOO.ARJ
expect_arj_comment dl/foo.arj comment_of foo.arj
expect_mtime dl/FOO.ARJ "$(date -d '1991-03-15 10:20:30' +%s).000000000"
expect_mtime dl/foo.arj "$(date -d '1991-03-16 11:22:34' +%s).000000000"
run_labelist NEW "$AREA/dl/" -g
expect_status 0
expect_output NEW records FOO.ARJ foo.arj
expect_no_scratch_files dl
expect_absent LABELIST.err

finish
