#!/usr/bin/env bash
# Records found in the description list and laid out anew by -t: the kinds
# of record a list holds, which line a name finds, and -t into the list.
source "$(dirname "$0")/lib.sh"

# expect_lines FILE LINE...: FILE holds exactly these lines, each with CR LF.
expect_lines() {
  local file=$1; shift
  crlf "$@" > "$AREA/.want-lines"
  expect_same "$file" "$AREA/.want-lines"
}

bar='                               | '

begin "-t lays out normal, multi-line, marker, bar, tab-indented and malformed records"
mkdir dl
for f in BAR.ZIP BIN.ZIP LONG.ZIP MARK.ZIP NONE.ZIP ONLY.ZIP TAB.ZIP; do put dl/$f x; done
printf '%s\r\n' \
  'ONLY.ZIP' \
  'BAR.ZIP 48213 03-15-91 Handy set of small disk utilities: directory' \
  '     sorter, free-space report, and a file finder that' \
  '     | searches inside archives.' \
  '     Uploaded by the sysop' \
  'MARK.ZIP 100 01-01-1991 Cut here Upl: gone' \
  '  and this too' \
  'TAB.ZIP 7 02-02-92 one' \
  "$(printf '\ttwo')" \
  'LONG.ZIP 123456789 03-03-93 word' \
  "   $(printf '%0100d' 0) end" > dl/LIST
printf 'BIN.ZIP 1 4-5-93 a\x00hidden\r\n \x82\x83\x01\r\n | \r\n more\x1a BIN.ZIP never\r\n' >> dl/LIST
run_labelist "$AREA/dl/LIST" 'dl/*.ZIP' -t
expect_status 0
expect_lines dir \
  'BAR.ZIP         48213  03-15-91  Handy set of small disk utilities: directory' \
  "${bar}sorter, free-space report, and a file finder" \
  "${bar}that searches inside archives." \
  $'BIN.ZIP             1  4-5-93    a \x82\x83 more' \
  'LONG.ZIP      123456789 03-03-93  word' \
  "${bar}$(printf '%045d' 0)" \
  "${bar}$(printf '%045d' 0)" \
  "${bar}0000000000 end" \
  'MARK.ZIP          100  01-01-19  Cut here' \
  'ONLY.ZIP' \
  'TAB.ZIP             7  02-02-92  one  two'

begin "the first line that holds the whole name wins: duplicates, whole names, letter case, long lines"
mkdir dl
for f in FOO FOO.ZIP LATE.ZIP LIST UTIL foo.zip; do put dl/$f x; done
{
  printf '%s\r\n' 'FOO.ZIP 1 4-5-93 first' 'FOO.ZIP 2 4-5-93 second' 'foo.zip 3 4-5-93 lower' \
    'UTILS.ZIP 5 4-5-93 not the record of UTIL'
  # A long line is read as its first 199 bytes; its tail is no line of its
  # own, and the next line goes on.
  printf '%s' "$(printf '%0199d' 0)"
  printf '%s\r\n' 'LATE.ZIP 4 4-5-93 in the tail of a long line' "$(printf '%0250d' 0)"
} > dl/LIST
run_labelist "$AREA/dl/LIST" 'dl/*.*' -tout
expect_status 0
expect_lines dl/out \
  'FOO.ZIP             1  4-5-93    first' \
  'foo.zip             3  4-5-93    lower'
# Said once for the list, however many of its lines were cut.
[ "$(grep -c 'holds lines longer than 199 bytes' .stderr)" -eq 1 ] ||
  fail "the cut lines are not said once: $(cat .stderr)"
expect_stderr_has "$AREA/dl/LIST: holds lines longer than 199 bytes; only the first 199 bytes of each are read"

begin "-t into the list itself appends each record, and later files still find theirs"
mkdir dl
put dl/A.ZIP x; put dl/B.ZIP x
printf '%s\r\n' 'A.ZIP 1 4-5-93 first' 'B.ZIP 2 4-5-93 second' > dl/LIST
run_labelist "$AREA/dl/LIST" 'dl/*.ZIP' -tLIST
expect_status 0
expect_lines dl/LIST 'A.ZIP 1 4-5-93 first' 'B.ZIP 2 4-5-93 second' \
  'A.ZIP               1  4-5-93    first' 'B.ZIP               2  4-5-93    second'

begin "the list is opened for reading once per run, whatever the options"
if ! command -v strace > /dev/null; then
  echo "    skipped: strace is not installed"
else
  mkdir dl diz
  put dl/A.ZIP x; put dl/B.ZIP x
  put diz/FILE_ID.DIZ 'imported text'
  (cd diz && zip -q -X ../dl/C.ZIP FILE_ID.DIZ)
  for options in "-t" "-4" "-tLIST" "-c -4 -t -n" "-d -t" "-d -tLIST"; do
    printf '%s\r\n' 'A.ZIP 1 4-5-93 first' 'B.ZIP 2 4-5-93 second' > LIST
    rm -f dl/descript.ion
    # shellcheck disable=SC2086 # the options are words
    # (-y: a name opened relative to a folder shows that folder's path.)
    COMSPEC=/bin/sh strace -f -qq -y -e trace=open,openat -o .trace \
      "$LABELIST_BIN" "$AREA/LIST" 'dl/*.ZIP' $options > .stdout 2> .stderr < /dev/null
    reads=$(grep -F -e "\"$AREA/LIST\"" -e "<$AREA>, \"LIST\"" .trace | grep -c 'O_RDONLY' || true)
    [ "$reads" -eq 1 ] || fail "$options: the list was opened for reading $reads times"
  done
  grep -q '^C.ZIP' LIST || fail "-d appended no record"
fi

begin "-4 reads the area's directory once, --prune again before it takes records out, and -r makes the journal's folders once a run"
if ! command -v strace > /dev/null; then
  echo "    skipped: strace is not installed"
else
  mkdir -p dl/a dl/b dl/c
  put dl/A.ZIP x
  # opendir opens its directory non-blocking: once for the files, their
  # own files among them, descript.ion in other letter case and the report
  # of files gone; under --prune once more after the loop, so that a file
  # that arrived meanwhile keeps its record.
  for case in "1:" "2:--prune=$AREA/pruned"; do
    printf '%s\r\n' 'A.ZIP 1 4-5-93 first' > LIST
    # shellcheck disable=SC2086 # no option is no word
    strace -f -qq -y -e trace=openat -o .trace "$LABELIST_BIN" "$AREA/LIST" dl/ -4 ${case#*:} \
      > .stdout 2> .stderr
    reads=$(grep -c "O_NONBLOCK|O_CLOEXEC|O_DIRECTORY) = [0-9]*<$AREA/dl>" .trace || true)
    [ "$reads" -eq "${case%%:*}" ] || fail "${case#*:}: the directory was read $reads times"
  done
  grep -q '^A.ZIP' dl/descript.ion || fail "descript.ion has no entry"
  for area in dl/a dl/b dl/c; do
    put $area/X.ZIP x
    printf '%s\r\n' 'X.ZIP 1 4-5-93 x' > $area/FILES.BBS
  done
  strace -f -qq -e trace=mkdir,mkdirat -o .trace "$LABELIST_BIN" FILES.BBS dl -r -4 > .stdout 2> .stderr
  # The state directory's path from / down, made once for the four areas.
  made=$(grep -c "\"$XDG_STATE_HOME" .trace || true)
  [ "$made" -le 2 ] || fail "the journal's folders were made $made times"
  [ -d "$XDG_STATE_HOME/labelist" ] || fail "no state directory"
fi

begin "a relative list is the start directory's, also once the work directory is current"
mkdir dl
put dl/A.ZIP x
printf '%s\r\n' 'A.ZIP 1 4-5-93 first' > LIST
run_labelist LIST 'dl/*.ZIP' -t
expect_status 0
expect_lines dir 'A.ZIP               1  4-5-93    first'

begin "a -t destination that cannot be opened is reported and fails the run"
mkdir dl dir
put dl/A.ZIP x
printf '%s\r\n' 'A.ZIP 1 4-5-93 first' > dl/LIST
run_labelist "$AREA/dl/LIST" 'dl/*.ZIP' -tnosuch/out
expect_status 1
expect_stderr_has "nosuch/out"

finish
