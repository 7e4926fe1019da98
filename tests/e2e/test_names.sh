#!/usr/bin/env bash
# Descriptions in any code page, names in any letter case, and names with
# several dots or with blanks: through -t, -4, and -c then -g with the
# stand-in archivers, byte for byte.
source "$(dirname "$0")/lib.sh"

# An empty ZIP archive: its end record alone. The stand-in stores the
# comment behind it.
zip_bytes() { printf 'PK\005\006\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'; }
make_zip() { mkdir -p "$(dirname "$1")"; zip_bytes > "$1"; }

# The archive with the comment that -c stores (an empty line, then the
# record's lines), its length in the end record.
zip_with_comment() {
  local comment=$AREA/.zip-comment length
  crlf '' "$@" > "$comment"
  length=$(wc -c < "$comment")
  printf 'PK\005\006\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
  printf "\\$(printf %03o $((length % 256)))\\$(printf %03o $((length / 256)))"
  cat "$comment"
}

# ---------------------------------------------------------------------------
# Letters and signs of the code page, UTF-8, and the final characters that
# the trim keeps. CAFE.ZIP's second line is cut one word early, so that no
# continuation line begins with a byte from 0x80 up (which would end the
# record when it is read back).

CODEPAGE_LIST=(
  'BLITZ.ZIP 400 03-16-91 Attack of the Blitz'
  '     | Tilde ~ and braces {}'
  $'BOX.ZIP 20 03-19-91 Menu \xc4\xc4\xc4\xd9'
  $'     \xb3 side bar \xb3'
  $'CAFE.ZIP 1200 03-15-91 Caf\x82 M\x81ller: K\x84se, Kn\x94del und Stra\xe1e'
  $'     im Men\x81 \x84lter als der Jazz'
  $'CAFE2.ZIP 1 03-18-91 Tout au caf\xc3\xa9'
  'EDGE.ZIP 8 03-21-91 Ends before a letter in column 0'
  $'\x8eRGER.ZIP 9 03-21-91 \x8erger \x81ber \x99l'
  'JAZZ.ZIP 300 03-16-91 All that jazz'
  'STOP.ZIP 7 03-20-91 Before the rule'
  $'     | \xcd\xcd\xcd\xcd'
  '     after the rule'
  'TILDE.ZIP 10 03-20-91 Home is ~'
  $'UTF8.ZIP 5000 03-17-91 Caf\xc3\xa9 M\xc3\xbcller \xe2\x80\x93 na\xc3\xafve fa\xc3\xa7ade, cr\xc3\xa8me br\xc3\xbbl\xc3\xa9e from Z\xc3\xbcrich'
  $'     | Sm\xc3\xb6rg\xc3\xa5sbord \xe2\x80\x94 d\xc3\xa9j\xc3\xa0 vu'
)
CODEPAGE_FILES=(BLITZ.ZIP BOX.ZIP CAFE.ZIP CAFE2.ZIP EDGE.ZIP JAZZ.ZIP STOP.ZIP TILDE.ZIP UTF8.ZIP $'\x8eRGER.ZIP')
# The records laid out, file by file in the order of the loop.
CODEPAGE_RECORDS=(
  'BLITZ.ZIP         400  03-16-91  Attack of the Blitz Tilde ~ and braces {}'
  $'BOX.ZIP            20  03-19-91  Menu \xc4\xc4\xc4\xd9 \xb3 side bar \xb3'
  $'CAFE.ZIP         1200  03-15-91  Caf\x82 M\x81ller: K\x84se, Kn\x94del und Stra\xe1e im'
  $'                               | Men\x81 \x84lter als der Jazz'
  $'CAFE2.ZIP           1  03-18-91  Tout au caf\xc3\xa9'
  'EDGE.ZIP            8  03-21-91  Ends before a letter in column 0'
  'JAZZ.ZIP          300  03-16-91  All that jazz'
  'STOP.ZIP            7  03-20-91  Before the rule'
  'TILDE.ZIP          10  03-20-91  Home is ~'
  $'UTF8.ZIP         5000  03-17-91  Caf\xc3\xa9 M\xc3\xbcller \xe2\x80\x93 na\xc3\xafve fa\xc3\xa7ade, cr\xc3\xa8me'
  $'                               | br\xc3\xbbl\xc3\xa9e from Z\xc3\xbcrich Sm\xc3\xb6rg\xc3\xa5sbord \xe2\x80\x94'
  $'                               | d\xc3\xa9j\xc3\xa0 vu'
  $'\x8eRGER.ZIP           9  03-21-91  \x8erger \x81ber \x99l'
)
# The lines of each file's record, by file.
declare -A CODEPAGE_RECORD_OF=(
  [BLITZ.ZIP]=0 [BOX.ZIP]=1 [CAFE.ZIP]=2,3 [CAFE2.ZIP]=4 [EDGE.ZIP]=5 [JAZZ.ZIP]=6
  [STOP.ZIP]=7 [TILDE.ZIP]=8 [UTF8.ZIP]=9,10,11 [$'\x8eRGER.ZIP']=12
)
record_of() {
  local i; for i in ${CODEPAGE_RECORD_OF[$1]//,/ }; do printf '%s\n' "${CODEPAGE_RECORDS[$i]}"; done
}

make_codepage_area() {
  crlf "${CODEPAGE_LIST[@]}" > LIST
  local name; for name in "${CODEPAGE_FILES[@]}"; do make_zip "dl/$name"; done
}

begin "-t: code page letters, line drawing, UTF-8 and a final z, { } or ~ come through byte for byte"
make_codepage_area
run_labelist "$AREA/LIST" dl/ -t
expect_status 0
expect_lines dir "${CODEPAGE_RECORDS[@]}"

begin "-4: the entries keep the same letters and final characters"
make_codepage_area
run_labelist "$AREA/LIST" dl/ -4
expect_status 0
expect_lines dl/descript.ion \
  'BLITZ.ZIP Attack of the Blitz Tilde ~ and braces {' \
  $'BOX.ZIP Menu \xc4\xc4\xc4\xd9 \xb3 side bar \xb3' \
  $'CAFE.ZIP Caf\x82 M\x81ller: K\x84se, Kn\x94del und Stra\xe1e im' \
  $'CAFE2.ZIP Tout au caf\xc3\xa9' \
  'EDGE.ZIP Ends before a letter in column 0' \
  'JAZZ.ZIP All that jazz' \
  'STOP.ZIP Before the rule' \
  'TILDE.ZIP Home is ~' \
  $'UTF8.ZIP Caf\xc3\xa9 M\xc3\xbcller \xe2\x80\x93 na\xc3\xafve fa\xc3\xa7ade, cr\xc3\xa8me' \
  $'\x8eRGER.ZIP \x8erger \x81ber \x99l'

begin "-c stores the records as archive comments and -g reads them back byte for byte"
make_codepage_area
use_standins
run_labelist "$AREA/LIST" dl/ -c
expect_status 0
for name in "${CODEPAGE_FILES[@]}"; do
  mapfile -t lines < <(record_of "$name")
  expect_output "dl/$name" zip_with_comment "${lines[@]}"
done
run_labelist NEW dl/ -g
expect_status 0
expect_lines NEW "${CODEPAGE_RECORDS[@]}"
expect_absent LABELIST.err

# ---------------------------------------------------------------------------
# Letter case

CASE_LIST=(
  'PKT_TOOL.ZIP 100 01-01-92 Packet tool, listed in capitals'
  'readme.zip 200 01-02-92 Read me, listed in lower case'
  'Mixed.Zip 300 01-03-92 A case variant of both'
  'MIXED.ZIP 301 01-03-92 Exact for the capitals'
  'mixed.zip 302 01-03-92 Exact for the lower case'
  'Other.Zip 400 01-04-92 Only a variant'
)
# file name | the record it gets
CASE_TABLE=(
  'MIXED.ZIP|MIXED.ZIP         301  01-03-92  Exact for the capitals'
  'MiXeD.zip|Mixed.Zip         300  01-03-92  A case variant of both'
  'OTHER.ZIP|Other.Zip         400  01-04-92  Only a variant'
  'README.ZIP|readme.zip        200  01-02-92  Read me, listed in lower case'
  'mixed.zip|mixed.zip         302  01-03-92  Exact for the lower case'
  'pkt_tool.zip|PKT_TOOL.ZIP      100  01-01-92  Packet tool, listed in capitals'
)
make_case_area() {
  crlf "${CASE_LIST[@]}" > LIST
  local row; for row in "${CASE_TABLE[@]}"; do make_zip "dl/${row%%|*}"; done
}
case_records() { local row; for row in "${CASE_TABLE[@]}"; do printf '%s\n' "${row#*|}"; done; }

begin "a list in capitals finds lower-case files and the reverse; an exact match comes first"
make_case_area
run_labelist "$AREA/LIST" dl/ -t
expect_status 0
mapfile -t want < <(case_records)
expect_lines dir "${want[@]}"

begin "-c and -g find the records in other letter case too"
make_case_area
use_standins
run_labelist "$AREA/LIST" dl/ -c
expect_status 0
for row in "${CASE_TABLE[@]}"; do
  expect_output "dl/${row%%|*}" zip_with_comment "${row#*|}"
done
run_labelist NEW dl/ -g
expect_status 0
expect_lines NEW "${want[@]}"

begin "descript.ion: an entry in other letter case is replaced in place with its tail; names as stored"
mkdir dl
crlf 'UTILS.ZIP 10 01-01-93 New utilities' 'DUP.ZIP 20 01-01-93 New dup' \
  'MY FILE.ZIP 30 01-01-93 New spaced' 'NEW.ZIP 40 01-01-93 Brand new' \
  'PAIR.ZIP 50 01-01-93 New capitals' 'Pair.zip 60 01-01-93 New mixed' > LIST
for name in utils.zip dup.zip 'My File.zip' NEW.ZIP PAIR.ZIP Pair.zip; do make_zip "dl/$name"; done
crlf 'first.zip First entry' $'UTILS.ZIP old text\x04tail data' 'Dup.zip a variant entry' \
  'dup.zip the exact entry' '"MY FILE.ZIP" quoted old' $'PAIR.ZIP the capitals\' own\x04pair tail' \
  'last line' > dl/descript.ion
run_labelist "$AREA/LIST" dl/ -4
expect_status 0
# PAIR.ZIP's entry stays its own: Pair.zip, a file of its own, gets a new one.
expect_lines dl/descript.ion 'first.zip First entry' $'utils.zip New utilities \x04tail data' \
  'Dup.zip a variant entry' 'dup.zip New dup' '"My File.zip" New spaced' \
  $'PAIR.ZIP New capitals \x04pair tail' 'last line' 'NEW.ZIP Brand new' 'Pair.zip New mixed'

# ---------------------------------------------------------------------------
# Names with several dots and with blanks

LONG_LIST=(
  'tool-1.2.zip 1234 05-06-93 Tool, version one point two'
  'my upload.zip 99 05-07-93 An upload with blanks in its name'
  'Old.Tar.ZOO 5 05-08-93 A zoo archive with two dots'
  'v1.0 notes.TXT 6 05-09-93 No archive: nothing to run'
)
LONG_RECORDS=(
  'Old.Tar.ZOO         5  05-08-93  A zoo archive with two dots'
  '"my upload.zip"      99  05-07-93  An upload with blanks in its name'
  'tool-1.2.zip     1234  05-06-93  Tool, version one point two'
  '"v1.0 notes.TXT"       6  05-09-93  No archive: nothing to run'
)
make_long_area() {
  crlf "${LONG_LIST[@]}" > LIST
  make_zip dl/tool-1.2.zip
  make_zip 'dl/my upload.zip'
  cp "$FIXTURES/standins/TOOLBOX.ZOO" dl/Old.Tar.ZOO
  put 'dl/v1.0 notes.TXT' 'notes'
}

begin "-t and -4: names with several dots and with blanks keep their records"
make_long_area
run_labelist "$AREA/LIST" dl/ -t -4
expect_status 0
expect_lines dir "${LONG_RECORDS[@]}"
expect_lines dl/descript.ion 'Old.Tar.ZOO A zoo archive with two dots' \
  '"my upload.zip" An upload with blanks in its name' 'tool-1.2.zip Tool, version one point two' \
  '"v1.0 notes.TXT" No archive: nothing to run'

begin "-c comments tool-1.2.zip, my upload.zip and Old.Tar.ZOO, and -g reads them back"
make_long_area
use_standins
run_labelist "$AREA/LIST" dl/ -c
expect_status 0
expect_output dl/tool-1.2.zip zip_with_comment "${LONG_RECORDS[2]}"
expect_output 'dl/my upload.zip' zip_with_comment "${LONG_RECORDS[1]}"
expect_file 'dl/v1.0 notes.TXT' 'notes'
run_labelist NEW dl/ -g
expect_status 0
expect_lines NEW "${LONG_RECORDS[@]:0:3}"
expect_absent LABELIST.err

finish
