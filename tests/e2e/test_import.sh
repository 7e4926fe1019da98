#!/usr/bin/env bash
# -d: files that the list holds no record for get one made from the
# FILE_ID.DIZ (else DESC.SDI) packed into their archive, appended to DIRN
# and installed in the same run. The archives are made for each case by
# Debian's zip, arj and arc, and a ZOO archive by make_zoo below; they are
# read through Debian's lsar and unar.
source "$(dirname "$0")/lib.sh"

SCRATCH_FILES=(comment labelist tcomment VEXtest VEXzoo)
MISSING_READERS="labelist: lsar and unar (package unar) are not on PATH; -d takes no description from archives that only they read"
ESC=$'\e'

# A description as uploaders write them: CR LF lines, blank lines, colour
# codes and code page 437 letters (0x81 u with diaeresis, 0x9A U with
# diaeresis), and box drawing (0xC9/0xCD) that ends a line, which goes.
DIZ="${ESC}[1;33m  Cool Tool ${ESC}[0mv1.0 "$'\r\n\r\n   \r\n'"Written by Gr"$'\x81'"n "$'\x9a\xc9\xcd\r\n'"${ESC}[31mRed${ESC}[m line"$'\tend\r\n'
# ... and the record lines made of it for NAME of SIZE bytes.
diz_record() {
  crlf "$1 $2 06-01-91 Cool Tool v1.0" \
    "     Written by Gr"$'\x81'"n "$'\x9a' "     Red line"$'\t'"end"
}
size_of() { stat -c %s -- "$1"; }

# make_zoo ARCHIVE FILE...: a ZOO archive holding the files stored
# uncompressed, with the CRC-16 ZOO keeps for each member.
zoo_entry() {  # NEXT DATA-POS CRC SIZE NAME
  le $((0xFDC4A7DC)) 4; le 1 1; le 0 1; le "$1" 4; le "$2" 4
  le $((((1991 - 1980) << 9) | (6 << 5) | 1)) 2; le $((12 << 11)) 2
  le "$3" 2; le "$4" 4; le "$4" 4; le 1 1; le 0 1; le 0 1; le 0 1; le 0 4; le 0 2
  printf '%s' "$5"; le 0 $((13 - ${#5}))
}
make_zoo() {
  local out=$1 file pos=34 size; shift
  { printf 'ZOO 2.10 Archive.\032\0\0'; le $((0xFDC4A7DC)) 4; le 34 4; le -34 4; le 1 1; le 0 1
    for file in "$@"; do
      size=$(size_of "$file")
      zoo_entry $((pos + 51 + size)) $((pos + 51)) "$(crc16 "$file")" "$size" "$(basename "$file")"
      cat "$file"
      pos=$((pos + 51 + size))
    done
    zoo_entry 0 0 0 0 ""
  } > "$out"
}

# archive KIND ARCHIVE NAME=TEXT...: an archive of that kind (zip, arj,
# arc, zoo) holding members of those names and texts (a name may have a
# directory part), dated 1991-06-01 12:00.
archive() {
  local kind=$1 out=$2 member src=$AREA/.members; shift 2
  rm -rf "$src"; mkdir -p "$src"
  local names=()
  for member in "$@"; do
    mkdir -p "$src/$(dirname "${member%%=*}")"
    printf '%s' "${member#*=}" > "$src/${member%%=*}"
    names+=("${member%%=*}")
  done
  case $kind in
    zip) (cd "$src" && zip -q -X out.zip "${names[@]}") ;;
    arj) (cd "$src" && arj a out.arj "${names[@]}" > /dev/null) ;;
    arc) (cd "$src" && arc a out.arc "${names[@]}" > /dev/null) ;;
    zoo) (cd "$src" && make_zoo out.zoo "${names[@]}") ;;
  esac
  mkdir -p "$(dirname "$out")"
  mv "$src"/out.* "$out"
  rm -rf "$src"
  stamp "$out" '1991-06-01 12:00:00'
}

# Every file of the area with its bytes and modification time.
snapshot() { (cd "$1" && for f in *; do printf '%s %s %s\n' "$f" "$(mtime "./$f")" "$(md5sum < "$f")"; done); }
expect_unchanged() {
  local now; now=$(snapshot "$1")
  [ "$now" == "$2" ] || fail "the area changed:$(diff <(echo "$2") <(echo "$now") | sed 's/^/      /')"
}
expect_no_scratch_files() { local f; for f in "${SCRATCH_FILES[@]}"; do expect_absent "$1/$f"; done; }
# The summary's lines: files taken, marked, with a record, without; then
# the steps' counts as written.
summary() { printf 'labelist: files taken %s, skipped as marked %s, with a record %s, without %s\n' "$@"; }
steps() { printf 'labelist: %s\n' "$1"; }

# PATH holding only the named programs.
path_with() {
  local bin=$AREA/.bin program
  mkdir -p "$bin"
  for program in "$@"; do ln -sf "$(command -v "$program")" "$bin/$program"; done
  export PATH=$bin
}

begin "FILE_ID.DIZ of ZIP, ARJ, ARC and ZOO archives: CR LF, blank lines and colour codes dropped, code page 437 letters kept as the record"
for kind in zip arj arc zoo; do archive "$kind" "up/NEW.${kind^^}" "FILE_ID.DIZ=$DIZ" "README.TXT=read me"; done
put up/NOTES.TXT 'no archive'
crlf 'OLD.ZIP 100 01-01-91 An old file.' > FILES.LST
cp FILES.LST before
before_area=$(snapshot up)
run_labelist "$AREA/FILES.LST" up/ -d
expect_status 0
expect_stdout <<< "$(printf '%s\n' 'Working on...' NEW.ARC NEW.ARJ NEW.ZIP NEW.ZOO NOTES.TXT)"
expect_stderr <<< "labelist: $AREA/FILES.LST holds 1 record of files that are not in up/: OLD.ZIP
$(summary 5 0 4 1; steps 'records imported 4, archives unreadable 0')"
all_records() { cat before; for kind in ARC ARJ ZIP ZOO; do diz_record "NEW.$kind" "$(size_of "up/NEW.$kind")"; done; }
expect_output FILES.LST all_records
expect_unchanged up "$before_area"

begin "DESC.SDI when there is no FILE_ID.DIZ; names in any letter case, at the top level only"
archive zip up/SDI.ZIP "DESC.SDI=From DESC.SDI"$'\r\n' "DOCS/FILE_ID.DIZ=nested"
archive arj up/LOWER.ARJ "file_id.diz=lower case"$'\r\n' "desc.sdi=not this one"
archive zip up/BOTH.ZIP "Desc.Sdi=not this one" "File_Id.Diz=FILE_ID.DIZ first"
archive zip up/NONE.ZIP "DOCS/DESC.SDI=nested" "FILE_ID.TXT=other name"
archive zip up/BLANK.ZIP "FILE_ID.DIZ="$'\r\n \r\n'"${ESC}[0m"$'\r\n' "DESC.SDI=DESC.SDI as FILE_ID.DIZ is blank"
: > FILES.LST
run_labelist FILES.LST up/ -D
expect_status 0
expect_lines FILES.LST \
  "BLANK.ZIP $(size_of up/BLANK.ZIP) 06-01-91 DESC.SDI as FILE_ID.DIZ is blank" \
  "BOTH.ZIP $(size_of up/BOTH.ZIP) 06-01-91 FILE_ID.DIZ first" \
  "LOWER.ARJ $(size_of up/LOWER.ARJ) 06-01-91 lower case" \
  "SDI.ZIP $(size_of up/SDI.ZIP) 06-01-91 From DESC.SDI"

begin "a file that has a record gets nothing, and a second run appends nothing again"
archive zip up/HAS.ZIP "FILE_ID.DIZ=packed text"
archive zip up/NEW.ZIP "FILE_ID.DIZ=new text"
crlf "HAS.ZIP 9 01-01-91 The sysop's own words." > FILES.LST
run_labelist "$AREA/FILES.LST" up/ -d
expect_status 0
expect_lines FILES.LST "HAS.ZIP 9 01-01-91 The sysop's own words." \
  "NEW.ZIP $(size_of up/NEW.ZIP) 06-01-91 new text"
cp FILES.LST after-first
run_labelist "$AREA/FILES.LST" up/ -d
expect_status 0
expect_same FILES.LST after-first

begin "-d -c -4 -t in one run installs the imported record everywhere, as -g then reads back"
for kind in zip arj zoo; do archive "$kind" "up/NEW.${kind^^}" "FILE_ID.DIZ=$DIZ"; done
archive arc up/NEW.PAK "FILE_ID.DIZ=$DIZ"
put FILES.LST ""
run_labelist "$AREA/FILES.LST" up/ -d -c -4 -t
expect_status 0
expect_stderr <<< "$(summary 4 0 4 0
  steps 'records imported 4, archives unreadable 0; descript.ion entries set 4, refused 0; archive comments installed 4, failed 0; records appended 4')"
# The sizes are those of the archives with their comments, as they are
# after the run; the dates those of the uploads.
declare -A size
for kind in ARJ PAK ZIP ZOO; do size[$kind]=$(size_of "up/NEW.$kind"); done
imported() { for kind in ARJ PAK ZIP ZOO; do diz_record "NEW.$kind" "${size[$kind]}"; done; }
expect_output FILES.LST imported
# Laid out, code page letters kept; the description wraps at 78.
laid_out() {
  for kind in ARJ PAK ZIP ZOO; do
    printf '%-14s%7s  06-01-91  Cool Tool v1.0 Written by Gr\x81n \x9a Red line end\r\n' "NEW.$kind" "${size[$kind]}"
  done
}
expect_output dir laid_out
short() { printf 'NEW.%s Cool Tool v1.0 Written by Gr\x81n \x9a Red lin\r\n' ARJ PAK ZIP ZOO; }
expect_output up/descript.ion short
for f in up/NEW.*; do
  [ "$(date -r "$f" '+%F %T')" == "1991-06-01 12:00:00" ] || fail "$f is dated $(date -r "$f" '+%F %T')"
done
expect_no_scratch_files up
: > BACK.LST
run_labelist "$AREA/BACK.LST" up/ -g
expect_status 0
expect_same BACK.LST dir

begin "a FILE_ID.DIZ framed in box art, with pipe codes and a SAUCE record, gives its words alone; UTF-8 box art too (its text then in the list's code page)"
sauce="SAUCE00$(printf 'x%.0s' {1..121})"
art=$'\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb DebugPascal\r\n\xba |14Pascal debugger|07 \xba\r\n\xba  for DOS \xb3 386+ \xba\r\n\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbc\r\n\x1a'"$sauce"
utf8=$'\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\n\xe2\x95\x91 |11Caf\xc3\xa9 tools \xe2\x95\x91\n\xe2\x95\x9a\xe2\x95\x90\xe2\x95\x9d\n'
archive zip up/ART.ZIP "FILE_ID.DIZ=$art"
archive arj up/UTF.ARJ "FILE_ID.DIZ=$utf8"
: > FILES.LST
run_labelist "$AREA/FILES.LST" up/ -d
expect_status 0
expect_lines FILES.LST "ART.ZIP $(size_of up/ART.ZIP) 06-01-91 DebugPascal" "     Pascal debugger" \
  "     for DOS "$'\xb3'" 386+" "UTF.ARJ $(size_of up/UTF.ARJ) 06-01-91 Caf"$'\x82'" tools"

begin "a list in the FILES.BBS form with LF line ends gets records in its own form, from -d and from -g"
use_standins
archive zip up/NEW.ZIP "FILE_ID.DIZ=New upload"$'\r\n'"second line"
archive zip up/BACK.ZIP "README=no description"
printf 'OLD.ZIP Old file\n\t\t| its second line\nTWO.ZIP Another\n' > FILES.BBS
cp FILES.BBS before
run_labelist "$AREA/FILES.BBS" up/ -d
expect_status 0
expect_output FILES.BBS printf '%s%s\n' "$(cat before)" $'\nNEW.ZIP New upload\n\t\t| second line'
printf 'BACK.ZIP %s\n' "$(printf 'word %.0s' {1..20})back" > comment.lst
run_labelist "$AREA/comment.lst" up/BACK.ZIP -c
expect_status 0
cp before GOT.BBS
run_labelist "$AREA/GOT.BBS" up/BACK.ZIP -g
expect_status 0
# Laid out as -g lays out every record, at 78 columns.
nine="$(printf 'word %.0s' {1..8})word"
expect_output GOT.BBS printf '%s\n' "$(cat before)" "BACK.ZIP $nine" $'\t\t| '"$nine" $'\t\t| word word back'
# A list mostly in the full form keeps it, CR LF and all.
crlf 'OLD.ZIP 9 01-01-91 Old file' 'TWO.ZIP Another' 'SIX.ZIP 6 01-01-91 Six' > FILES.LST
cp FILES.LST before
run_labelist "$AREA/FILES.LST" up/NEW.ZIP -d
expect_status 0
expect_output FILES.LST eval 'cat before; crlf "NEW.ZIP $(size_of up/NEW.ZIP) 06-01-91 New upload" "     second line"'

begin "-d -c on the outside way: the list, the comment and the -t file give the size the archive has with its comment"
use_standins
archive zip up/NEW.ZIP "FILE_ID.DIZ=new text"
archive arj up/NEW.arj "FILE_ID.DIZ=new text"
before_sizes="$(size_of up/NEW.arj) $(size_of up/NEW.ZIP)"
: > FILES.LST
run_labelist "$AREA/FILES.LST" up/ -d -c -t
expect_status 0
[ "$(size_of up/NEW.arj) $(size_of up/NEW.ZIP)" != "$before_sizes" ] || fail "the comments did not change the sizes"
expect_lines FILES.LST "NEW.ZIP $(size_of up/NEW.ZIP) 06-01-91 new text" "NEW.arj $(size_of up/NEW.arj) 06-01-91 new text"
expect_output dir printf '%-14s%7s  06-01-91  new text\r\n' NEW.ZIP "$(size_of up/NEW.ZIP)" NEW.arj "$(size_of up/NEW.arj)"
: > BACK.LST
run_labelist "$AREA/BACK.LST" up/ -g
expect_status 0
expect_same BACK.LST dir

begin "a list whose last line has no line end gets one before the record"
archive zip up/NEW.ZIP "FILE_ID.DIZ=new text"
printf 'OLD.ZIP 9 01-01-91 Last line' > FILES.LST
run_labelist "$AREA/FILES.LST" up/ -d -t
expect_status 0
expect_lines FILES.LST 'OLD.ZIP 9 01-01-91 Last line' "NEW.ZIP $(size_of up/NEW.ZIP) 06-01-91 new text"
expect_output dir printf '%-14s%7s  06-01-91  new text\r\n' NEW.ZIP "$(size_of up/NEW.ZIP)"

begin "a dry run reads the archives, prints the record it would import and plans with it, and changes nothing"
use_standins
archive zip up/NEW.ZIP "FILE_ID.DIZ=new text"$'\r\n'"second line"
archive zip up/OLD.ZIP "FILE_ID.DIZ=not taken"
cp up/NEW.ZIP up/DMG.ZIP
printf '\x55' | dd of=up/DMG.ZIP bs=1 seek=45 conv=notrunc status=none
stamp up/DMG.ZIP '1991-06-01 12:00:00'
put up/NOTES.TXT 'no archive'
crlf 'OLD.ZIP 9 01-01-91 Listed.' > FILES.LST
cp FILES.LST before
before_area=$(snapshot up)
run_labelist "$AREA/FILES.LST" up/ -d -c -4 -t -n
expect_status 1
new_size=$(size_of up/NEW.ZIP)
expect_stdout <<EOT
Working on...
DMG.ZIP
    no record
NEW.ZIP
    import: NEW.ZIP $new_size 06-01-91 new text
    import:      second line
    append to: $AREA/FILES.LST
    $(printf '%-14s%7s  06-01-91  new text second line' NEW.ZIP "$new_size")
    append to: $AREA/dir
    descript.ion: NEW.ZIP new text second line
    run: pkzip -z NEW <comment >tcomment
NOTES.TXT
    no record
OLD.ZIP
    $(printf '%-14s%7s  01-01-91  Listed.' OLD.ZIP 9)
    append to: $AREA/dir
    descript.ion: OLD.ZIP Listed.
    run: pkzip -z OLD <comment >tcomment
EOT
expect_stderr <<< "$(echo "labelist: cannot read the description in DMG.ZIP: lsar finds FILE_ID.DIZ damaged (wrong checksum); no description taken from it"
  echo "labelist: dry run: files taken 4, skipped as marked 0, with a record 2, without 2"
  echo "labelist: dry run: records imported 1, archives unreadable 1; descript.ion entries set 2, refused 0; archive comments installed 2, failed 0; records appended 2")"
expect_same FILES.LST before
expect_unchanged up "$before_area"
expect_absent dir

begin "a dry run of -u -d -c plans each comment once, as the real run stores it once"
archive zip up/NEW.ZIP "FILE_ID.DIZ=new text"
archive zip up/OLD.ZIP "FILE_ID.DIZ=not taken"
crlf 'OLD.ZIP a record of the FILES.BBS form' > FILES.BBS
run_labelist "$AREA/FILES.BBS" up/ -u -d -c -n
expect_status 0
[ "$(grep -c '^    comment: by the built-in ZIP archiver$' .stdout)" = 2 ] ||
  fail "the plan: $(cat .stdout)"
expect_stderr_has "archive comments installed 2, failed 0"

begin "lsar or unar missing from PATH: one line, the archives only they read get no record, status 1"
archive zoo up/NEW.ZOO "FILE_ID.DIZ=new text"
archive zip up/OLD.ZIP "FILE_ID.DIZ=packed"
crlf 'OLD.ZIP 9 01-01-91 Listed.' > FILES.LST
for programs in "" "lsar" "unar"; do
  rm -rf "$AREA/.bin" up/descript.ion
  path_with $programs
  run_labelist "$AREA/FILES.LST" up/ -d -4
  export PATH=$BASE_PATH
  expect_status 1
  expect_stderr <<< "$(echo "$MISSING_READERS"; summary 2 0 1 1
    steps 'records imported 0, archives unreadable 0; descript.ion entries set 1, refused 0')"
  expect_stdout <<< "$(printf '%s\n' 'Working on...' NEW.ZOO OLD.ZIP)"
  expect_lines FILES.LST 'OLD.ZIP 9 01-01-91 Listed.'
  expect_lines up/descript.ion 'OLD.ZIP Listed.'
done
# Under -m the file whose description could not be read is not done: it
# keeps its old stamp, and the next run with lsar and unar imports it.
stamp up/NEW.ZOO '1991-06-01 12:00:00'
stamp up/OLD.ZIP '1991-06-01 12:00:00'
path_with
LABELIST=10:20:15 run_labelist "$AREA/FILES.LST" up/ -d -4 -m
export PATH=$BASE_PATH
expect_status 1
[ "$(date -r up/NEW.ZOO '+%F %T')" == "1991-06-01 12:00:00" ] || fail "NEW.ZOO was marked"
[ "$(date -r up/OLD.ZIP '+%F %T')" == "1991-06-01 10:20:30" ] || fail "OLD.ZIP is not marked"

begin "ARJ archives are read with arj, ARC and PAK with nomarch, else arc, without lsar and unar; each reader's own reason where it cannot"
# The small ARJ of the upload that unar refused: three short lines.
archive arj up/T.ARJ "FILE_ID.DIZ=Line one"$'\r\n'"Line two"$'\r\n'"Line three"$'\r\n'
archive arc up/T.ARC "FILE_ID.DIZ=From an ARC"$'\r\n'
archive arc up/T.PAK "DESC.SDI=From a PAK"$'\r\n'
cp up/T.ARJ up/BAD.ARJ
offset=$(grep -abo 'Line two' up/BAD.ARJ | head -n 1 | cut -d: -f1)
printf 'X' | dd of=up/BAD.ARJ bs=1 seek="$offset" conv=notrunc status=none
stamp up/BAD.ARJ '1991-06-01 12:00:00'
for programs in "arj nomarch" "arj arc"; do
  : > FILES.LST
  path_with $programs
  run_labelist "$AREA/FILES.LST" up/ -d
  export PATH=$BASE_PATH
  expect_status 1
  [ "$(grep -c 'cannot read the description in BAD.ARJ: arj ended with status' .stderr)" -eq 1 ] ||
    fail "with $programs, BAD.ARJ is not refused in arj's words: $(cat .stderr)"
  expect_lines FILES.LST "T.ARC $(size_of up/T.ARC) 06-01-91 From an ARC" \
    "T.ARJ $(size_of up/T.ARJ) 06-01-91 Line one" "     Line two" "     Line three" \
    "T.PAK $(size_of up/T.PAK) 06-01-91 From a PAK"
done
expect_no_scratch_files up
expect_absent up/FILE_ID.DIZ up/DESC.SDI

begin "a damaged archive is reported and logged, and the run goes on with the next file"
archive zip up/A.ZIP "FILE_ID.DIZ=first one"
archive zip up/C.ZIP "FILE_ID.DIZ=$(printf 'good %.0s' {1..100})"
cp up/C.ZIP up/B.ZIP
printf '\x55' | dd of=up/B.ZIP bs=1 seek=45 conv=notrunc status=none  # inside the description
stamp up/B.ZIP '1991-06-01 12:00:00'
put up/D.ZIP 'not an archive at all'
: > FILES.LST
before_area=$(snapshot up)
run_labelist "$AREA/FILES.LST" up/ -d
expect_status 1
# Logged as an archiver that failed is, with the closing lines.
expect_stderr <<< "$(echo "labelist: cannot read the description in B.ZIP: lsar finds FILE_ID.DIZ damaged (wrong checksum); no description taken from it"
  echo "labelist: the files are listed in $AREA/LABELIST.err"
  summary 4 0 2 2; steps 'records imported 2, archives unreadable 1')"
expect_stdout <<< "$(printf '%s\n' 'Working on...' A.ZIP B.ZIP C.ZIP D.ZIP \
  'There are errors in one or more files' 'Check LABELIST.ERR')"
expect_lines LABELIST.err 'Compression program reports errors in following files' B.ZIP
expect_lines FILES.LST "A.ZIP $(size_of up/A.ZIP) 06-01-91 first one" \
  "C.ZIP $(size_of up/C.ZIP) 06-01-91 $(printf 'good %.0s' {1..35})good" \
  "     $(printf 'good %.0s' {1..37})good" "     $(printf 'good %.0s' {1..25})good"
expect_unchanged up "$before_area"

begin "names that a command line would interpret, and names with blanks, are read as they are; a name that cannot begin a record is reported"
name=$'-x;`touch${IFS}HACKED`$HOME\xe9\'.zip'
archive zip "up/$name" "FILE_ID.DIZ=strange name"
archive zip "up/my upload.zip" "FILE_ID.DIZ=blank in the name"
archive zip "up/ LEAD.ZIP" "FILE_ID.DIZ=leading blank"
archive zip up/$'CTL\tX.ZIP' "FILE_ID.DIZ=tab in the name"
: > FILES.LST
before_area=$(snapshot up)
run_labelist "$AREA/FILES.LST" up/ -d -t
expect_status 1
expect_stderr <<< "$(for bad in ' LEAD.ZIP' $'CTL\tX.ZIP'; do
    echo "labelist: the name $bad begins with a blank or holds control characters and cannot stand in the list; no description taken from it"
  done
  summary 4 0 2 2; steps 'records imported 2, archives unreadable 0; records appended 2')"
# A name with a blank is written in quotes, so that it cannot pose as the
# name in front of its blank.
expect_lines FILES.LST "$name $(size_of "up/$name") 06-01-91 strange name" \
  "\"my upload.zip\" $(size_of "up/my upload.zip") 06-01-91 blank in the name"
# The records read back whole: the name with its blank, the size and date
# (a name this long moves the later fields right).
laid_out_names() {
  printf '%s %7s  06-01-91  strange name\r\n' "$name" "$(size_of "up/$name")"
  printf '%-16s%7s  06-01-91  blank in the name\r\n' '"my upload.zip"' "$(size_of "up/my upload.zip")"
}
expect_output dir laid_out_names
expect_unchanged up "$before_area"
expect_absent HACKED up/HACKED
cp FILES.LST after-first
run_labelist "$AREA/FILES.LST" up/ -d
expect_same FILES.LST after-first

begin "an upload whose name holds another file's name and a blank cannot pose as that file"
use_standins
archive zip up/victim.zip "README.TXT=no description packed"
forger="victim.zip TROJAN - do not download.zip"
archive zip "up/$forger" "FILE_ID.DIZ=the forger's own words"
crlf 'victim.zip The real victim' > up/descript.ion
victim_bytes=$(md5sum < up/victim.zip)
: > FILES.LST
run_labelist "$AREA/FILES.LST" up/ -d
expect_status 0
expect_lines FILES.LST "\"$forger\" $(size_of "up/$forger") 06-01-91 the forger's own words"
run_labelist "$AREA/FILES.LST" up/ -c -4
expect_status 0
expect_stderr <<< "$(summary 2 0 1 1
  steps 'descript.ion entries set 1, refused 0; archive comments installed 1, failed 0')"
# The quoted name moves the description on; its first line's part is the
# entry.
expect_lines up/descript.ion 'victim.zip The real victim' "\"$forger\" the forger's own"
[ "$(md5sum < up/victim.zip)" == "$victim_bytes" ] || fail "victim.zip got a comment"

# Lines are read as their first 199 bytes, so a name past them could not be
# found again: -d refuses it, and its tail never reads as a line of its own.
begin "a name too long for a line of the list gets no record, and its tail cannot pose as another file"
use_standins
archive zip up/victim.zip "README.TXT=no description packed"
long=$(printf 'A%.0s' {1..199})" victim.zip FORGED description by attacker.zip"
archive zip "up/$long" "FILE_ID.DIZ=forged"
crlf 'victim.zip The real victim' > up/descript.ion
victim_bytes=$(md5sum < up/victim.zip)
: > FILES.LST
run_labelist "$AREA/FILES.LST" up/ -d -c -4
expect_status 1
expect_stderr <<< "$(echo "labelist: the name $long is too long for a line of the list, where its record could not be found again; no description taken from it"
  summary 2 0 0 2; steps 'records imported 0, archives unreadable 0; descript.ion entries set 0, refused 0; archive comments installed 0, failed 0')"
expect_file FILES.LST ""
expect_lines up/descript.ion 'victim.zip The real victim'
[ "$(md5sum < up/victim.zip)" == "$victim_bytes" ] || fail "victim.zip got a comment"

begin "a long name gets its record once: a second -d run appends nothing, also where the name is too long"
fits=$(printf 'L%.0s' {1..150}).zip
too_long=$(printf 'T%.0s' {1..200}).zip
archive zip "up/$fits" "FILE_ID.DIZ=fits a line"
archive zip "up/$too_long" "FILE_ID.DIZ=too long"
: > FILES.LST
for run in first second; do
  run_labelist "$AREA/FILES.LST" up/ -d
  expect_status 1
  [ "$(grep -c "the name $too_long is too long" .stderr)" -eq 1 ] ||
    fail "the $run run does not refuse $too_long once: $(cat .stderr)"
  expect_lines FILES.LST "$fits $(size_of "up/$fits") 06-01-91 fits a line"
done

begin "-d is an action of its own; with -g it is ignored with one line"
archive zip up/NEW.ZIP "FILE_ID.DIZ=new text"
: > FILES.LST
run_labelist FILES.LST up/ -d
expect_status 0
expect_stdout <<< "$(printf '%s\n' 'Working on...' NEW.ZIP)"
expect_lines FILES.LST "NEW.ZIP $(size_of up/NEW.ZIP) 06-01-91 new text"
: > GOT.LST
use_standins
run_labelist GOT.LST up/ -g -d -c
expect_status 0
expect_stderr <<< "$(printf '%s\n' 'labelist: -c and -4 are ignored together with -g' 'labelist: -d is ignored together with -g'
  summary 1 0 0 1; steps 'records read back 0, archive listings failed 0')"
expect_file GOT.LST ""
run_labelist MISSING.LST up/ -d
expect_status 1
expect_stdout <<< "No such file"
expect_stderr <<< "labelist: MISSING.LST: No such file or directory"
expect_absent MISSING.LST up/MISSING.LST
for word in -dx d -d4; do
  run_labelist FILES.LST up/ "$word"
  expect_status 0
  expect_stdout <<< "Nothing to do"
  expect_stderr <<< "labelist: ignored \"$word\": not an option"
done

finish
