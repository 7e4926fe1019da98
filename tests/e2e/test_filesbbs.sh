#!/usr/bin/env bash
# Lists in the FILES.BBS form (a name, then the description) mixed with
# records of the full form (name, size, date, description): a FILES.BBS
# line takes its size and date from the file itself.
source "$(dirname "$0")/lib.sh"


LIST_LINES=(
  'ADVDOS.doc   Advanced MS-DOS programming by Ray Duncan'
  '386.doc         80386  processor manual (Russian)'
  'FULL.ZIP 48213 03-15-91 A record of the full form'
  'NAMEONLY.TXT'
  'BBS.ZIP      A FILES.BBS line that goes on'
  '             | on a second line of its own'
  'SIZEONLY.ZIP 123'
  'FRACT.ZIP 99 1/2/91 text'
  $'TAB.ZIP 12\t34 01-02-91 tab text'
  'LONGDATE.ZIP 5 01-02-1991x text'
  'DIGITS.ZIP 2 3 little pigs'
  'BIG.ISO A disc image, eight digits of size'
  $'HIGH.ZIP \x99lkanne aus Zinn'
  'my notes.txt  Notes of the sysop'
)

# file | its size | its date | its record, laid out (lines split at '~')
FILE_TABLE=(
  '386.doc|999|2001-12-31 23:59:58|386.doc           999  12-31-01  80386  processor manual (Russian)'
  'ADVDOS.doc|12345|1994-02-03 10:00:00|ADVDOS.doc      12345  02-03-94  Advanced MS-DOS programming by Ray Duncan'
  'BBS.ZIP|2048|1999-07-04 00:00:00|BBS.ZIP          2048  07-04-99  A FILES.BBS line that goes on on a second~                               | line of its own'
  'BIG.ISO|12345678|2024-02-29 12:00:00|BIG.ISO       12345678 02-29-24  A disc image, eight digits of size'
  'DIGITS.ZIP|10|2000-01-01 00:00:00|DIGITS.ZIP          2  3         little pigs'
  'FRACT.ZIP|10|2000-01-01 00:00:00|FRACT.ZIP          99  1/2/91    text'
  'FULL.ZIP|10|2000-01-01 00:00:00|FULL.ZIP        48213  03-15-91  A record of the full form'
  'HIGH.ZIP|640|2012-10-11 08:00:00|'$'HIGH.ZIP          640  10-11-12  \x99lkanne aus Zinn'
  'LONGDATE.ZIP|10|2000-01-01 00:00:00|LONGDATE.ZIP        5  01-02-19  text'
  'NAMEONLY.TXT|77|1990-01-01 00:00:00|NAMEONLY.TXT'
  'SIZEONLY.ZIP|5|2000-01-01 00:00:00|SIZEONLY.ZIP      123'
  'TAB.ZIP|10|2000-01-01 00:00:00|'$'TAB.ZIP         12\t34  01-02-91  tab text'
  'my notes.txt|31|2008-06-07 18:30:00|"my notes.txt"      31  06-07-08  Notes of the sysop'
)
# field ROW N: the Nth field of a row; the last one runs to the row's end.
field() {
  local row=$1 i
  for ((i = 0; i < $2; i++)); do row=${row#*|}; done
  [ "$2" -lt 3 ] && row=${row%%|*}
  printf '%s' "$row"
}
record_lines() { local row; for row in "$@"; do field "$row" 3 | tr '~' '\n'; echo; done; }
rows_ending_in_zip() { local row; for row in "${FILE_TABLE[@]}"; do [[ $(field "$row" 0) == *.ZIP ]] && printf '%s\n' "$row"; done; }

make_area() {
  crlf "${LIST_LINES[@]}" > LIST
  mkdir -p dl
  local row name
  for row in "${FILE_TABLE[@]}"; do
    name=$(field "$row" 0)
    : > "dl/$name"
    truncate -s "$(field "$row" 1)" "dl/$name"
    stamp "dl/$name" "$(field "$row" 2)"
  done
}

begin "-t: FILES.BBS lines get the file's size and date; records of the full form stay as they are"
make_area
run_labelist "$AREA/LIST" dl/ -t
expect_status 0
mapfile -t want < <(record_lines "${FILE_TABLE[@]}")
expect_lines dir "${want[@]}"
for row in "${FILE_TABLE[@]}"; do
  expect_mtime "dl/$(field "$row" 0)" "$(date -d "$(field "$row" 2)" +%s).000000000"
done

begin "-4: the entries of both forms"
make_area
run_labelist "$AREA/LIST" dl/ -4
expect_status 0
expect_lines dl/descript.ion \
  '386.doc 80386  processor manual (Russian)' \
  'ADVDOS.doc Advanced MS-DOS programming by Ray Dunca' \
  'BBS.ZIP A FILES.BBS line that goes on on a secon' \
  'BIG.ISO A disc image, eight digits of size' \
  'DIGITS.ZIP little pigs' \
  'FRACT.ZIP text' \
  'FULL.ZIP A record of the full form' \
  $'HIGH.ZIP \x99lkanne aus Zinn' \
  'LONGDATE.ZIP text' \
  'NAMEONLY.TXT ' \
  'SIZEONLY.ZIP ' \
  'TAB.ZIP tab text' \
  '"my notes.txt" Notes of the sysop'

begin "-c gives the archivers the records of both forms, and -g reads them back as they were stored"
make_area
use_fakes
export FAKE_LOG=$AREA/log
mkdir -p "$FAKE_LOG"
run_labelist "$AREA/LIST" dl/ -c
expect_status 0
mapfile -t zip_rows < <(rows_ending_in_zip)
n=0
for row in "${zip_rows[@]}"; do
  n=$((n + 1))
  mapfile -t lines < <(record_lines "$row")
  expect_output "log/$n.stdin" crlf '' "${lines[@]}"
done
[ "$n" -eq "$(cat log/count)" ] || fail "$(cat log/count) archiver runs, expected $n"
run_labelist NEW dl/ -g
expect_status 0
mapfile -t want < <(record_lines "${zip_rows[@]}")
expect_lines NEW "${want[@]}"

finish
