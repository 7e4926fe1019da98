#!/usr/bin/env bash
# Lists that stay true: -u brings the records' sizes and dates to the
# files', every other byte of the list kept; --catalogue writes the -t file
# anew from the run's records.
source "$(dirname "$0")/lib.sh"

FAKES=$E2E_DIR/fakes
DAY='2024-05-06 10:00:00'

# sized FILE BYTES: a file of that many bytes, dated $DAY.
sized() { mkdir -p "$(dirname "$1")"; head -c "$2" /dev/zero > "$1"; stamp "$1" "$DAY"; }

# The list of the refresh cases, and what -u makes of it: stale sizes and
# dates made the files' in the record's own date form, a record of the
# FILES.BBS form, one already true (an LF line end), one of a file that is
# not there and one whose date is of no form the program reads all left as
# they are, continuation lines and line ends kept.
stale_list() {
  printf 'A.ZIP            99  01-02-95  Desc A\r\n'
  printf '                              | more A\r\n'
  printf 'B.ZIP Files bbs form desc\r\n'
  printf 'C.ZIP        1  05-06-24  True already\n'
  printf 'D.ZIP 1 12/31/1999 Four-digit year\r\n'
  printf 'E.ZIP       77  01-01-90  No file of this name\r\n'
  printf 'F.ZIP       77  2024-05-06  Another date form\r\n'
}
fresh_list() {
  printf 'A.ZIP             6  05-06-24  Desc A\r\n'
  printf '                              | more A\r\n'
  printf 'B.ZIP Files bbs form desc\r\n'
  printf 'C.ZIP        1  05-06-24  True already\n'
  printf 'D.ZIP 12345 05/06/2024 Four-digit year\r\n'
  printf 'E.ZIP       77  01-01-90  No file of this name\r\n'
  printf 'F.ZIP       77  2024-05-06  Another date form\r\n'
}
stale_area() {
  sized "$1/A.ZIP" 6
  sized "$1/B.ZIP" 40
  sized "$1/C.ZIP" 1
  sized "$1/D.ZIP" 12345
  sized "$1/F.ZIP" 5
}

# ---------------------------------------------------------------------------
# -u

begin "-u: stale sizes and dates refreshed, every other byte kept, the list's mode too"
stale_area dl
stale_list > LIST
chmod 640 LIST
run_labelist LIST dl/ -u
expect_status 0
expect_output LIST fresh_list
[ "$(stat -c %a LIST)" = 640 ] || fail "the list's mode became $(stat -c %a LIST)"
expect_stderr_has "records updated 2"
run_labelist LIST dl/ --update
expect_output LIST fresh_list
expect_stderr_has "records updated 0"

begin "-u -n: the records that would change shown, the list untouched"
stale_area dl
stale_list > LIST
run_labelist LIST dl/ -u -n
expect_status 0
expect_output LIST stale_list
grep -qF "    update in $AREA/LIST: A.ZIP             6  05-06-24  Desc A" .stdout ||
  fail "the dry run does not show A.ZIP's update: $(cat .stdout)"
grep -qF "    update in $AREA/LIST: D.ZIP 12345 05/06/2024 Four-digit year" .stdout ||
  fail "the dry run does not show D.ZIP's update: $(cat .stdout)"
[ "$(grep -c 'update in' .stdout)" -eq 2 ] || fail "other updates shown: $(cat .stdout)"
expect_stderr_has "dry run: records updated 2"

begin "-u under -r: each area's own list rewritten, and a shared one once for the run"
stale_area bbs/one
stale_list > bbs/one/FILES.BBS
sized bbs/one/two/A.ZIP 6
printf 'A.ZIP 1 01-01-90 Deeper\r\n' > bbs/one/two/FILES.BBS
run_labelist FILES.BBS bbs -r -u
expect_status 0
expect_output bbs/one/FILES.BBS fresh_list
expect_lines bbs/one/two/FILES.BBS 'A.ZIP 6 05-06-24 Deeper'
mkdir shared && sized shared/G.ZIP 300 && sized shared/sub/H.ZIP 4000
printf 'G.ZIP 1 01-01-90 Gee\r\nH.ZIP 1 01-01-90 Aitch\r\n' > ALL
run_labelist "$AREA/ALL" shared -r -u
expect_status 0
expect_lines ALL 'G.ZIP 300 05-06-24 Gee' 'H.ZIP 4000 05-06-24 Aitch'
expect_stderr_has "labelist: records updated 2"

begin "-u: a list changed by another while the run went is left as the other left it"
sized dl/A.ZIP 6
printf 'A.ZIP 1 01-01-90 One\r\n' > LIST
mkdir -p bin
# The archiver of -c on PATH stands for whoever edits the list meanwhile.
cat > bin/pkzip <<EOT
#!/bin/sh
printf 'A.ZIP 1 01-01-90 Edited\r\n' > "$AREA/LIST"
EOT
chmod +x bin/pkzip
PATH=$AREA/bin:$BASE_PATH LABELIST_ARCHIVERS=path run_labelist LIST dl/ -u -c
expect_status 1
expect_stderr_has "LIST was not updated: it changed since the run read it"
expect_lines LIST 'A.ZIP 1 01-01-90 Edited'

begin "-u, --catalogue: the list and the -t file replaced in the folder they were found in, not through a link put in its place"
sized dl/A.ZIP 6
mkdir -p lists decoy bin
printf 'A.ZIP 1 01-01-90 One\r\n' > lists/LIST
printf 'old catalogue\r\n' > lists/CAT
printf 'decoy list\r\n' > decoy/LIST
printf 'decoy catalogue\r\n' > decoy/CAT
# The archiver of -c stands for a stranger who, while the run goes, moves
# the folder away and puts a link to another one in its place.
cat > bin/pkzip <<EOT
#!/bin/sh
mv "$AREA/lists" "$AREA/moved" && ln -s decoy "$AREA/lists"
EOT
chmod +x bin/pkzip
PATH=$AREA/bin:$BASE_PATH LABELIST_ARCHIVERS=path \
  run_labelist "$AREA/lists/LIST" dl/ -u -c -t"$AREA/lists/CAT" --catalogue
expect_status 0
expect_lines moved/LIST 'A.ZIP 6 05-06-24 One'
grep -q '^A.ZIP .*One' moved/CAT || fail "the catalogue: $(cat moved/CAT)"
expect_lines decoy/LIST 'decoy list'
expect_lines decoy/CAT 'decoy catalogue'

begin "-u -m under -r: a shared list that cannot be rewritten leaves unmarked the files whose records wait for it"
export LABELIST=11:11:11
mkdir -p shared/sub bin
sized shared/G.ZIP 300
sized shared/sub/H.ZIP 4000
sized shared/sub/K.ZIP 1
printf 'G.ZIP 1 01-01-90 Gee\r\nH.ZIP 1 01-01-90 Aitch\r\nK.ZIP 1 05-06-24 True\r\n' > ALL
# The archiver of -c stands for whoever edits the list meanwhile.
cat > bin/pkzip <<EOT
#!/bin/sh
printf 'X.ZIP 1 01-01-90 Added\r\n' >> "$AREA/ALL"
EOT
chmod +x bin/pkzip
unmarked=$(date -d "$DAY" +%s).000000000
PATH=$AREA/bin:$BASE_PATH LABELIST_ARCHIVERS=path run_labelist "$AREA/ALL" shared -r -u -m -c
expect_status 1
expect_stderr_has "ALL was not updated: it changed since the run read it"
expect_mtime shared/G.ZIP "$unmarked"
expect_mtime shared/sub/H.ZIP "$unmarked"
[ "$(mtime shared/sub/K.ZIP)" != "$unmarked" ] || fail "K.ZIP, whose work all landed, is not marked"
# Once the list lands, they are marked.
run_labelist "$AREA/ALL" shared -r -u -m
expect_status 0
expect_stderr_has "records updated 2"
expect_stderr_has "skipped as marked 1"
for f in shared/G.ZIP shared/sub/H.ZIP; do
  [ "$(mtime "$f")" != "$unmarked" ] || fail "$f is not marked after its record landed"
done
expect_lines ALL 'G.ZIP 300 05-06-24 Gee' 'H.ZIP 4000 05-06-24 Aitch' 'K.ZIP 1 05-06-24 True' \
  'X.ZIP 1 01-01-90 Added' 'X.ZIP 1 01-01-90 Added' 'X.ZIP 1 01-01-90 Added'
unset LABELIST

if command -v unzip > /dev/null; then
  begin "-u -c: the record shows the archive's size after its comment, in the list, the comment and -t"
  mkdir dl
  printf 'hello\n' > hello.txt
  zip -q -X dl/T.ZIP hello.txt
  stamp dl/T.ZIP "$DAY"
  printf 'T.ZIP            99  01-02-95  An archive whose comment names its size\r\n' > LIST
  run_labelist LIST dl/ -u -c -t"$AREA/dir"
  expect_status 0
  size=$(stat -c %s dl/T.ZIP)
  expect_output LIST printf 'T.ZIP %13s  05-06-24  An archive whose comment names its size\r\n' "$size"
  unzip -z dl/T.ZIP | grep -qF "$(printf '%-14s%7s  05-06-24' T.ZIP "$size")" ||
    fail "the comment does not show the size $size: $(unzip -z dl/T.ZIP)"
  grep -qF "$(printf '%-14s%7s  05-06-24' T.ZIP "$size")" dir || fail "-t's record: $(cat dir)"
  expect_mtime dl/T.ZIP "$(date -d "$DAY" +%s).000000000"
  # A second run finds everything true.
  run_labelist LIST dl/ -u -c
  expect_status 0
  [ "$(stat -c %s dl/T.ZIP)" = "$size" ] || fail "the size changed to $(stat -c %s dl/T.ZIP)"
  expect_stderr_has "records updated 0"
fi

# ---------------------------------------------------------------------------
# --catalogue

catalogue_area() {
  sized dl/A.ZIP 6
  sized dl/B.ZIP 40
  sized dl/C.ZIP 1
  sized dl/N.ZIP 2
  printf 'C.ZIP 1 05-06-24 Third\r\nA.ZIP 6 05-06-24 First\r\n  | and more\r\nB.ZIP The FILES.BBS form\r\n' > LIST
  printf 'old catalogue\r\n' > CAT
  # What -t appends to an empty file: the catalogue's records.
  run_labelist LIST dl/ -t"$AREA/WANT"
}

begin "--catalogue: the -t file written anew, the same file on each run, also under -m"
catalogue_area
run_labelist LIST dl/ -t"$AREA/CAT" --catalogue
expect_status 0
expect_same CAT WANT
expect_stderr_has "records in the catalogue 3"
run_labelist LIST dl/ -t"$AREA/CAT" --catalogue
expect_same CAT WANT
export LABELIST=11:11:11
for pass in first second; do
  run_labelist LIST dl/ -t"$AREA/CAT" --catalogue -m
  expect_status 0
  expect_same CAT WANT
done
# N.ZIP, which has no record, is never marked.
expect_stderr_has "skipped as marked 3"
unset LABELIST
# Without it, -t appends.
run_labelist LIST dl/ -t"$AREA/CAT"
expect_output CAT cat WANT WANT

begin "--catalogue: an old catalogue that began with a byte order mark keeps it"
catalogue_area
printf '\357\273\277old catalogue\r\n' > CAT
run_labelist LIST dl/ -t"$AREA/CAT" --catalogue
expect_status 0
expect_output CAT sh -c 'printf "\357\273\277"; cat WANT'

begin "--catalogue: a dry run leaves the old catalogue, and --catalogue wants -t"
catalogue_area
run_labelist LIST dl/ -t"$AREA/CAT" --catalogue -n
expect_status 0
expect_lines CAT 'old catalogue'
grep -qF "    catalogue: $AREA/CAT" .stdout || fail "the dry run does not name the catalogue"
run_labelist LIST dl/ -4 --catalogue
expect_stderr_has "--catalogue is ignored without -t"
run_labelist LIST dl/ -t"$AREA/LIST" --catalogue
expect_status 1
expect_stderr_has "which --catalogue would replace"

begin "--catalogue: a run stopped by SIGTERM leaves the old catalogue"
catalogue_area
mkdir -p bin
cat > bin/pkzip <<EOT
#!/bin/sh
[ "\$2" = B ] && kill -TERM "\$(cat "$AREA/labelist.pid")"
exec "$FAKES/pkzip" "\$@"
EOT
chmod +x bin/pkzip
export FAKE_LOG=$AREA/log
mkdir -p "$FAKE_LOG"
PATH=$AREA/bin:$BASE_PATH LABELIST_ARCHIVERS=path \
  perl -e '$SIG{TERM} = "DEFAULT"; exec {$ARGV[0]} @ARGV or exit 127' \
  "$LABELIST_BIN" LIST dl/ -c -t"$AREA/CAT" --catalogue > .stdout 2> .stderr < /dev/null &
echo $! > labelist.pid
wait "$(cat labelist.pid)"
STATUS=$?
expect_status 143
expect_stderr_has "stopped by signal 15"
expect_stderr_has "$AREA/CAT is left as it was: the run was stopped"
expect_lines CAT 'old catalogue'

if command -v strace > /dev/null; then
  # A run killed as the new copy was about to take the file's place leaves
  # it under its own name; the next run removes it, says so, and does the
  # work.
  for what in list catalogue; do
    begin "killed as the new $what takes its place: the next run removes the copy left beside it"
    catalogue_area
    mkdir -p shared/sub && sized shared/A.ZIP 6 && sized shared/sub/B.ZIP 40
    printf 'A.ZIP 1 01-01-90 First\r\nB.ZIP 1 01-01-90 Second\r\n' > ALL
    case $what in
      list) args=("$AREA/ALL" shared -r -u) file=ALL ;;
      catalogue) args=(LIST dl/ -t"$AREA/CAT" --catalogue) file=CAT ;;
    esac
    cp "$file" before
    # SIGKILL as the new copy is renamed to the file's name, the rename left
    # undone.
    (ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=rename,renameat,renameat2 \
      -e inject=rename,renameat,renameat2:error=EIO:signal=KILL:when=1 \
      "$LABELIST_BIN" "${args[@]}" > .stdout 2> .stderr < /dev/null
      true) 2> /dev/null
    expect_same "$file" before
    left=$(ls -A | grep -F "$file.\$") || fail "the killed run left no new copy beside $file"
    run_labelist "${args[@]}"
    expect_status 0
    expect_stderr_has "removed what a killed run left beside $AREA/$file: $left"
    expect_absent "$left"
    case $what in
      list) expect_lines ALL 'A.ZIP 6 05-06-24 First' 'B.ZIP 40 05-06-24 Second' ;;
      catalogue) expect_same CAT WANT ;;
    esac
  done
fi

finish
