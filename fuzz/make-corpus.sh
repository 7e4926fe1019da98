#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.
# The archives are made with Debian's zip and arc and from the ZOO test
# fixture; run it again after changing what a target reads.
#   fuzz/make-corpus.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
corpus=$here/corpus
zoo_fixture=$here/../tests/e2e/fixtures/standins/TOOLBOX.ZOO
work=$(mktemp -d "${TMPDIR:-/tmp}/labelist-corpus.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# seed TARGET NAME FIRST-FILE REST-FILE: the input of a target that splits
# its input in two (fuzz_input.h): the first part's length in two bytes,
# little-endian, the first part, then the rest.
seed() {
  local target=$1 name=$2 first=$3 rest=$4 length
  length=$(wc -c < "$first")
  mkdir -p "$corpus/$target"
  { printf "\\x$(printf %02x $((length & 255)))\\x$(printf %02x $((length >> 8)))"
    cat "$first" "$rest"; } > "$corpus/$target/$name"
}
# text FILE TEXT: TEXT as it is, with printf escapes.
text() { printf "$2" > "$1"; }
# patch FILE OFFSET BYTE: one byte (octal escape) overwritten.
patch() { printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }

rm -rf "$corpus"
record='TOOLBOX.ZIP     48213  03-15-91  Handy set of small disk utilities\r\n                                | directory sorter, free-space report\r\n'
text record "$record"
text empty ''
text hello.txt 'hello\n'
text readme.txt 'read me first\r\n'
# Fixed dates, so that the seeds come out the same on every run.
export TZ=UTC
touch -d '1991-03-15 12:30:00' hello.txt readme.txt

# ZIP: one member, two members, ZIP64 records, an old comment, cut short.
zip -q -X one.zip hello.txt
zip -q -X two.zip hello.txt readme.txt
zip -q -X -fz zip64.zip hello.txt
cp one.zip commented.zip; printf 'old comment\r\n' | zip -q -z commented.zip
head -c 60 one.zip > cut.zip
seed builtin_zip one record one.zip
seed builtin_zip two empty two.zip
seed builtin_zip zip64 record zip64.zip
seed builtin_zip commented record commented.zip
seed builtin_zip cut record cut.zip
text signature 'a PK\005\006 b'
seed builtin_zip signature signature one.zip
# Records of the archive's own name, which the listing must give back.
for kind in ZIP PAK ZOO; do
  text "own-$kind" "FUZZ.$kind     48213  03-15-91  Handy set of small disk utilities\r\n                                | directory sorter\r\n"
done
seed builtin_zip own own-ZIP two.zip

# ARC/PAK: a plain archive, one with a remark and another extended record
# behind the end marker, and one with bytes after the records.
arc a plain.arc hello.txt readme.txt > /dev/null
text remark 'old remark\r\n'
{ cat plain.arc; printf "\376\001\000\000\\x$(printf %02x "$(wc -c < remark)")\000\000\000"; cat remark
  printf '\376\002\001\000\003\000\000\000abc\376\000'; } > extended.arc
{ cat plain.arc; printf '\376\000\376\001tail'; } > tail.arc
head -c 20 plain.arc > cut.arc
# The remark between two other records, bytes behind the closing record: its
# new archive is parts, copied and made anew in turn.
{ cat plain.arc; printf '\376\002\001\000\003\000\000\000abc'
  printf "\376\001\000\000\\x$(printf %02x "$(wc -c < remark)")\000\000\000"; cat remark
  printf '\376\003\002\000\001\000\000\000x\376\000junk'; } > between.arc
seed builtin_pak plain record plain.arc
seed builtin_pak extended empty extended.arc
seed builtin_pak replaced record extended.arc
seed builtin_pak tail record tail.arc
seed builtin_pak cut record cut.arc
seed builtin_pak between record between.arc
seed builtin_pak own own-PAK plain.arc

# ZOO: the fixture (long entries with their CRC), the same with short
# entries, short entries whose first member is deleted, and short entries
# whose first member is named Ctrl-Z (listed before the comment).
cp "$zoo_fixture" long.zoo
cp long.zoo short.zoo
for type_at in 46 133 208; do patch short.zoo "$type_at" '\001'; done
cp short.zoo deleted.zoo
patch deleted.zoo 72 '\001'
cp short.zoo ctrl-z-name.zoo
patch ctrl-z-name.zoo 80 '\032\000'
text zoo-input 'first line\r\n\r\nthird line\r\n/end\r\nnot stored\r\n'
text ctrl-z 'text\032 ignored'
seed builtin_zoo long record long.zoo
seed builtin_zoo long-input zoo-input long.zoo
seed builtin_zoo short zoo-input short.zoo
seed builtin_zoo deleted record deleted.zoo
seed builtin_zoo ctrl-z ctrl-z short.zoo
seed builtin_zoo own own-ZOO long.zoo
seed builtin_zoo ctrl-z-name own-ZOO ctrl-z-name.zoo

# Description lists: the name searched, then the list.
list_seed() { text name "$2"; text list "$3"; seed list_layout "$1" name list; }
list_seed worked TOOLBOX.ZIP 'NEXT.ARJ 1200 03-16-91 Another file\r\nTOOLBOX.ZIP 48213 03-15-91 Handy set of small disk utilities: directory\r\n     sorter, free-space report, and a file finder that\r\n     | searches inside archives.\r\n     Uploaded by the sysop\r\nNEXTFILE.ARJ 1200 03-16-91 Another file\r\n'
list_seed fields A.ZIP 'A.ZIP\r\nA.ZIP 12\r\nA.ZIP 12 1-1\r\n  | text\r\n'
list_seed long-name LONG-FILE-NAME-OF-TODAY.tar.xz 'LONG-FILE-NAME-OF-TODAY.tar.xz 123456789012 2024-01-05 widened fields\r\n\t\tand a tab line\r\n'
list_seed bars B.ZIP 'B.ZIP 7 03-15-91 first\r\n | \202t\202 ends it\r\n |\r\n | more Upl: cut\r\n\x0cC.ZIP 1 d\r\n'
list_seed bytes C 'C 1 d jazz~\x7f\r\n \x01\x1f control \000nul\r\n end\x1ajunk'
list_seed quoted 'my upload.zip' '"victim.zip TROJAN.zip" 1 d forged\r\nmy upload.zip 2 d bare\r\n"MY UPLOAD.ZIP"\t3 d quoted\r\n'
update_seed() { text name "$2"; text list "$3"; seed list_update "$1" name list; }
update_seed stale A.ZIP 'A.ZIP            99  01-02-95  Desc A\r\n                              | more A\r\nB.ZIP Files bbs form\r\n'
update_seed forms D.ZIP '\357\273\277D.ZIP 1 12/31/1999 four digits\r\r\nD.ZIP 1 12.31.99\n\032tail'
update_seed quoted 'my upload.zip' '"my upload.zip"     1  01-01-90  quoted\r\n'
list_seed whole UTIL 'UTILS.ZIP 1 d not this one\r\nUTIL\t2 d after a tab\r\n'
list_seed bom FIRST.ZIP '\xef\xbb\xbfFIRST.ZIP 1 d first\r\n'
list_seed long-line victim.zip "$(printf '%0199d' 0) victim.zip FORGED\\r\\n victim.zip\\r\\nvictim.zip 2 d own\\r\\n"

# descript.ion: the entries set (name, NUL, text, NUL, ...), then the old
# file.
store_seed() { text entries "$2"; text old "$3"; seed descript_store "$1" entries old; }
store_seed replace 'b.zip\000new text of b\000' 'a.zip first file\r\nb.zip old text\r\nc.zip third\r\n'
store_seed add 'new file.zip\000quoted name\000d.arj\000plain\000' 'a.zip no line end'
store_seed tail 'b.zip\000replaced\000' '"b.zip" quoted entry\r\nb.zip text \004tail kept\r\nb.zipper other\r\n'
store_seed bytes 'x\000a text longer than forty characters, cut at forty\000' 'x old\rlone CR\n\000nul\r\n\032after Ctrl-Z'
store_seed empty 'a.zip\000first\000a.zip\000second\000' ''
store_seed bom 'a.zip\000renewed\000c.zip\000new\000' '\357\273\277a.zip old\r\nb.zip two\r\n'
store_seed lone-cr-last 'a.zip\000renewed\000z.zip\000added\000' 'x.txt one\ra.zip old\ry.txt three\r'
store_seed many-lines 'file550.zip\000past line 500\000new.zip\000added\000' "$(for i in $(seq 1 600); do printf 'file%d.zip entry %d\\r\\n' "$i" "$i"; done)"

# Archive listings: the archive's name, then what its archiver lists.
listing_seed() { text name "$2"; text listing "$3"; seed archive_listing "$1" name listing; }
listing_seed zip TOOLBOX.ZIP 'Archive: TOOLBOX.ZIP\n\nTOOLBOX.ZIP     48213  03-15-91  Handy set of small disk utilities\n                                | directory sorter\nLength      Method       Size  Ratio  Date      Time   CRC-32    Name\n----------  -------  ----------  -----  --------  -----  --------  ----\n         6  Stored            6     0%%  03-15-91  12:30  363a3020  hello.txt\n'
listing_seed pak DOCS.PAK 'Archive: DOCS.PAK\r\nDOCS.PAK 3 01-01-92 Remark\r\n   | second line\r\nLength      Method     Size now  Ratio  Date      Time   CRC   Name\r\n'
listing_seed arj GAME.ARJ 'ARJ listing\r\nGAME.ARJ 7 d text\x1a after the end'
listing_seed zoo OLDIES.ZOO 'Archive OLDIES.ZOO:\nLength    CF  Size Now  Date      Time\n--------  --- --------  --------- --------\n      16   0%%       16  15 Mar 91 12:30:00   readme.txt\n |OLDIES.ZOO 270 03-15-91 Old favourites\n |       | on two lines\n--------  --- --------  --------- --------\n'
listing_seed zoo-cut toolbox.zoo 'x\ny\n\nz'
listing_seed not-archive README.TXT 'README.TXT 1 d text\n'

# Descriptions packed in archives: the archive's name, then the text.
diz_seed() { text name "$2"; text diz "$3"; seed member_description "$1" name diz; }
diz_seed plain GAME.ZIP 'Space Game v1.2\r\nShoot the aliens before they land.\r\n'
diz_seed ansi UTIL.ARJ '\033[1;33mBright\033[0m utility\n\tindented\n\n\r   \r\nlast\001line'
diz_seed art ART.ZIP '.-----------------.\r\n| \202l\202gant tool |\r\n`-----------------'"'"'\r\n'
diz_seed long LONG.ZIP "$(printf 'word%.0s ' $(seq 1 60))"

# Descriptions as uploaders pack them: box art, pipe codes, a SAUCE record.
mkdir -p "$corpus/description_cleaning"
printf '\311\315\315\273 Tool\r\n\272 |14Bright|07 text \272\r\n\310\315\315\274\r\n\032SAUCE00' > "$corpus/description_cleaning/cp437"
printf '\342\225\224\342\225\220\342\225\227\n\342\225\221 Caf\303\251 \342\225\221\n' > "$corpus/description_cleaning/utf8"
printf '\033[1;31m|23Red|0 |99 \260\261\262\333\r\n  indented \263 kept\r\n' > "$corpus/description_cleaning/codes"

# ZIP archives for -d's reader: a description stored and one deflated.
mkdir -p "$corpus/zip_member"
printf 'Cool Tool v1.0\r\nfor DOS\r\n' > FILE_ID.DIZ
printf 'read me\n%.0s' {1..50} > README.TXT
zip -q -X -0 "$corpus/zip_member/stored" FILE_ID.DIZ
zip -q -X -9 "$corpus/zip_member/deflated" FILE_ID.DIZ README.TXT
rm -f FILE_ID.DIZ README.TXT

# JSON as the archive lister writes it.
mkdir -p "$corpus/json"
printf '%s' '{"lsarFormatName":"Zip","lsarContents":[{"XADFileName":"FILE_ID.DIZ","XADIndex":0,"XADFileSize":120,"XADIsDirectory":false}],"lsarProperties":{"XADIsCorrupted":0}}' > "$corpus/json/listing"
printf '%s' '["a\u00e9\ud83d\ude00\n", -0, 1e308, 1.5e-7, true, null, {"":{}}]' > "$corpus/json/values"
printf '%s' '[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]' > "$corpus/json/deep"

# Wildcards: pattern, then name.
n=0
while IFS='|' read -r pattern name; do
  text pattern "$pattern"; text name "$name"
  seed wildcard "case$((n += 1))" pattern name
done <<'CASES'
*.ZIP|toolbox.zip
T??LBOX.*|TOOLBOX.ZIP
?.ZIP|.ZIP
A?B.*|AB.ZIP
*.C|a.b.c
*.*|.profile
FOO.|FOO
caf\202.*|CAF\202.TXT
CASES

# Mark values.
n=0
for mark in '10:20:15' '1:2:3:4' ' 1:2:3x' '-1:20:30' '08:05:07' '999:-99:0'; do
  mkdir -p "$corpus/mark"
  printf '%s' "$mark" > "$corpus/mark/case$((n += 1))"
done
# Samba's user.DOSATTRIB values: the text form, and the text with binary
# DOS information records of versions 1 and 5 (hidden and archive, 0x22):
# the text and its NUL, padding to 2, the version twice, padding to 4, the
# record's words.
zeros() { head -c "$1" /dev/zero; }
mkdir -p "$corpus/dos_attrib"
# Files that are gone: the names of the area, one a line, then the list.
gone_seed() { text names "$2"; text list "$3"; seed gone_records "$1" names list; }
gone_seed mixed 'keep.zip\nMY FILE.ZIP\nother.arj' '\357\273\277KEEP.ZIP 1 01-01-91 kept\r\nGONE.ZIP 2 01-01-91 gone\r\n   | its second line\r\n\r\n"MY FILE.ZIP" quoted\r\nMY FILE.ZIP bare\r\nOTHER.ARJ other case\r\nLOST.ARJ\x1aGONE.ZIP after the end'
gone_seed no-end 'a' 'b\n c\nA x'

printf '0x2' > "$corpus/dos_attrib/text"
printf '0x20\0' > "$corpus/dos_attrib/text-nul"
{ printf '0x22\0\0\1\0\1\0\0\0\42\0\0\0'; zeros 36; } > "$corpus/dos_attrib/v1"
{ printf '0x22\0\0\5\0\5\0\0\0\1\0\0\0\42\0\0\0'; zeros 8; } > "$corpus/dos_attrib/v5"
# Texts in either encoding: code page 437, UTF-8 with and without a byte
# order mark, and UTF-8 broken in the ways a detection must see.
mkdir -p "$corpus/text_encoding"
printf 'FOO.ZIP Caf\202 \304\304\r\n' > "$corpus/text_encoding/cp437"
printf 'FOO.ZIP Caf\303\251 \342\224\200 \360\237\230\200\r\n' > "$corpus/text_encoding/utf8"
printf '\357\273\277a.zip \202\r\n' > "$corpus/text_encoding/bom"
printf '\300\257 \355\240\200 \364\220\200\200 \303' > "$corpus/text_encoding/broken"
echo "seeds written to $corpus"
