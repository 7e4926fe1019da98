#!/usr/bin/env bash
# One encoding per file: text carried from the list into descript.ion, the
# -t file or (from FILE_ID.DIZ) into the list goes into that file's
# encoding, UTF-8 or code page 437; names keep their bytes. And -4's
# entries: no trailing blank, and the whole description under --long.
source "$(dirname "$0")/lib.sh"

BOM=$'\xef\xbb\xbf'
# "Café ─" in code page 437 and in UTF-8; "naïve €" in UTF-8 and as code
# page 437 holds it (no euro sign there).
CAFE_437=$'Caf\x82 \xc4'
CAFE_UTF8=$'Caf\xc3\xa9 \xe2\x94\x80'
NAIVE_UTF8=$'na\xc3\xafve \xe2\x82\xac'
NAIVE_437=$'na\x8bve ?'

# area LIST-LINE...: the list LIST of those lines and dl/FOO.ZIP.
area() {
  crlf "$@" > LIST
  put dl/FOO.ZIP 'foo'
}

# laid_out TEXT: FOO.ZIP's record as the layout writes it.
laid_out() { printf '%-14s%7s  %s  %s' FOO.ZIP 1234 03-15-91 "$1"; }

# words N: N words "wNNNN" (five bytes each) joined by blanks.
words() {
  local i out=""
  for ((i = 1; i <= $1; i++)); do out+=$(printf 'w%04d ' "$i"); done
  printf '%s' "${out% }"
}

begin "-4: no trailing blank where the cut at 40 bytes ends on one"
area 'FOO.ZIP 1234 03-15-91 123456789 123456789 123456789 123456789 12345'
run_labelist "$AREA/LIST" dl/ -4 -q
expect_status 0
expect_lines dl/descript.ion 'FOO.ZIP 123456789 123456789 123456789 123456789'

# The description stands on the first line and on continuation lines of
# ten words each; the entry is all of it on one line, joined by blanks.
for total in 34 834; do
  all=$(words "$total")
  begin "--long: a description of ${#all} bytes on the entry's one line, cut at 4,096"
  {
    printf 'FOO.ZIP 1234 03-15-91 %s\r\n' "$(words 3)"
    for ((first = 4; first <= total; first += 10)); do
      line=""
      for ((i = first; i < first + 10 && i <= total; i++)); do line+=$(printf 'w%04d ' "$i"); done
      printf '   %s\r\n' "$line"
    done
  } > LIST
  put dl/FOO.ZIP 'foo'
  printf 'FOO.ZIP old\x04data of another program\r\n' > dl/descript.ion
  run_labelist "$AREA/LIST" dl/ -4 --long -q
  expect_status 0
  entry=${all:0:4096}
  entry=${entry% }
  expect_lines dl/descript.ion "FOO.ZIP $entry "$'\x04''data of another program'
done

begin "--long leaves -t's record as it is"
area 'FOO.ZIP 1234 03-15-91 one two' '   three four'
run_labelist "$AREA/LIST" dl/ -4 --long -t -q
expect_status 0
expect_lines dl/descript.ion 'FOO.ZIP one two three four'
expect_lines dir "$(laid_out 'one two three four')"

begin "a descript.ion with a byte order mark given code page 437 text: UTF-8 it stays"
area "FOO.ZIP 1234 03-15-91 $CAFE_437"
printf '%sOTHER.ZIP caf\xc3\xa9\r\n' "$BOM" > dl/descript.ion
run_labelist "$AREA/LIST" dl/ -4 -q
expect_status 0
expect_file dl/descript.ion "${BOM}OTHER.ZIP caf"$'\xc3\xa9\r\n'"FOO.ZIP $CAFE_UTF8"$'\r\n'
[ "$(tail -c +4 dl/descript.ion | iconv -f UTF-8 -t UTF-8 2>&1 | tail -1)" == "FOO.ZIP Café ─"$'\r' ] ||
  fail "descript.ion does not read back as UTF-8"

begin "a code page descript.ion given UTF-8 text: code page 437 it stays, ? where it has no letter"
area "FOO.ZIP 1234 03-15-91 $NAIVE_UTF8"
printf 'OTHER.ZIP caf\x82\r\n' > dl/descript.ion
run_labelist "$AREA/LIST" dl/ -4 -q
expect_status 0
expect_lines dl/descript.ion $'OTHER.ZIP caf\x82' "FOO.ZIP $NAIVE_437"
[ "$(iconv -f CP437 -t UTF-8 < dl/descript.ion | tail -1)" == "FOO.ZIP naïve ?"$'\r' ] ||
  fail "descript.ion does not read back as code page 437"

begin "names keep their bytes: a code page name in a UTF-8 descript.ion"
crlf $'CAF\x90.ZIP 1234 03-15-91 '"$CAFE_437" > LIST
put $'dl/CAF\x90.ZIP' 'x'
printf '%sOTHER.ZIP caf\xc3\xa9\r\n' "$BOM" > dl/descript.ion
run_labelist "$AREA/LIST" dl/ -4 -q
expect_status 0
expect_file dl/descript.ion "${BOM}OTHER.ZIP caf"$'\xc3\xa9\r\nCAF\x90.ZIP '"$CAFE_UTF8"$'\r\n'

begin "a new descript.ion takes the list's encoding; under --utf8 it is UTF-8 with a byte order mark"
area "FOO.ZIP 1234 03-15-91 $CAFE_437"
run_labelist "$AREA/LIST" dl/ -4 -q
expect_lines dl/descript.ion "FOO.ZIP $CAFE_437"
rm dl/descript.ion
run_labelist "$AREA/LIST" dl/ -4 --utf8 -q
expect_status 0
expect_file dl/descript.ion "${BOM}FOO.ZIP $CAFE_UTF8"$'\r\n'
crlf "FOO.ZIP 1234 03-15-91 $CAFE_UTF8" > LIST
rm dl/descript.ion
run_labelist "$AREA/LIST" dl/ -4 -q
expect_file dl/descript.ion "${BOM}FOO.ZIP $CAFE_UTF8"$'\r\n'

begin "the -t file: text in its encoding, a new one in the list's"
area "FOO.ZIP 1234 03-15-91 $NAIVE_UTF8"
crlf $'BAR.ZIP 1 01-01-91 caf\x82' > old
run_labelist "$AREA/LIST" dl/ -t"$AREA/old" -q
expect_status 0
expect_lines old $'BAR.ZIP 1 01-01-91 caf\x82' "$(laid_out "$NAIVE_437")"
run_labelist "$AREA/LIST" dl/ -tnew -q
expect_status 0
expect_lines dl/new "$(laid_out "$NAIVE_UTF8")"

begin "an all-ASCII list stays code page 437: a UTF-8 FILE_ID.DIZ goes in converted"
crlf 'OLD.ZIP 100 01-01-91 An old file.' > LIST
mkdir -p .m dl
printf '%s\r\n' "$NAIVE_UTF8 tool" > .m/FILE_ID.DIZ
(cd .m && zip -q -X ../dl/NEW.ZIP FILE_ID.DIZ)
touch -d '1991-06-01 12:00:00' dl/NEW.ZIP
run_labelist "$AREA/LIST" dl/ -d -4 -q
expect_status 0
expect_lines LIST 'OLD.ZIP 100 01-01-91 An old file.' \
  "NEW.ZIP $(stat -c %s dl/NEW.ZIP) 06-01-91 $NAIVE_437 tool"
expect_lines dl/descript.ion "NEW.ZIP $NAIVE_437 tool"

begin "a UTF-8 list takes a code page 437 FILE_ID.DIZ converted"
crlf "OLD.ZIP 100 01-01-91 $CAFE_UTF8" > LIST
mkdir -p .m dl
printf '%s\r\n' "$CAFE_437 tool" > .m/FILE_ID.DIZ
(cd .m && zip -q -X ../dl/NEW.ZIP FILE_ID.DIZ)
touch -d '1991-06-01 12:00:00' dl/NEW.ZIP
run_labelist "$AREA/LIST" dl/ -d -q
expect_status 0
expect_lines LIST "OLD.ZIP 100 01-01-91 $CAFE_UTF8" \
  "NEW.ZIP $(stat -c %s dl/NEW.ZIP) 06-01-91 $CAFE_UTF8 tool"

begin "archive comments take the record's bytes as they are, and -g brings them back so"
crlf "FOO.ZIP 1234 03-15-91 $NAIVE_UTF8" > LIST
mkdir -p .m dl
printf 'x' > .m/X.TXT
(cd .m && zip -q -X ../dl/FOO.ZIP X.TXT)
run_labelist "$AREA/LIST" dl/ -c -q
expect_status 0
[ "$(unzip -z dl/FOO.ZIP | tail -1)" == "$(laid_out "$NAIVE_UTF8")" ] ||
  fail "the comment is not the record's bytes: $(unzip -z dl/FOO.ZIP | od -c | head)"
crlf $'OLD.ZIP 1 01-01-91 caf\x82' > BACK
run_labelist "$AREA/BACK" dl/ -g -q
expect_status 0
expect_lines BACK $'OLD.ZIP 1 01-01-91 caf\x82' "$(laid_out "$NAIVE_UTF8")"

finish
