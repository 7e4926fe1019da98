#!/usr/bin/env bash
# -4: the short entries in the file area's descript.ion.
source "$(dirname "$0")/lib.sh"

HERE=$FIXTURES/descript
# The list is looked up from the work directory: give it with its full name.

# An area whose descript.ion holds a tail, an upper-case entry, a line of
# 5000 characters, an entry of a file without record and a last line
# without line end.
make_area() {
  cp "$HERE/list" LIST
  mkdir -p dl
  local f
  for f in TOOLBOX.ZIP GAME.ZIP NEW.ARJ README BLITZ.ZIP NOREC.ZIP; do put "dl/$f" "$f"; done
  cp "$HERE/area.ion" dl/descript.ion
}

# expect_no_scratch: dl holds no new copy of descript.ion (".descript.ion."
# and random letters) left behind.
expect_no_scratch() {
  local left; left=$(cd dl && find . -maxdepth 1 -name '.descript.ion.*')
  [ -z "$left" ] || fail "left behind: $left"
}

# expect_stderr_lines LINE...: standard error holds exactly these lines.
expect_stderr_lines() { expect_output "$AREA/.stderr" printf '%s\n' "$@"; }

# expect_hidden FILE: the DOS attribute word is exactly hidden.
expect_hidden() {
  command -v getfattr > /dev/null || return 0
  local attributes
  attributes=$(getfattr --only-values -n user.DOSATTRIB "$1" 2> /dev/null)
  [ "$attributes" == "0x2" ] || fail "$1 has attributes '$attributes', expected 0x2"
}

begin "entries replaced with their tails, new ones appended, every other line kept"
make_area
run_labelist "$AREA/LIST" dl/ -4
expect_status 0
expect_stdout <<'EOT'
Working on...
BLITZ.ZIP
GAME.ZIP
NEW.ARJ
NOREC.ZIP
README
TOOLBOX.ZIP
EOT
expect_same dl/descript.ion "$HERE/area-after.ion"
expect_hidden dl/descript.ion
expect_absent dl/comment
expect_no_scratch

begin "a second run over its own result changes nothing"
make_area
run_labelist "$AREA/LIST" dl/ -4
run_labelist "$AREA/LIST" dl/ -4
expect_status 0
expect_same dl/descript.ion "$HERE/area-after.ion"

# The entries descript.ion gets when the run makes it new.
fresh_entries=('BLITZ.ZIP Super Blitz' 'GAME.ZIP Space game'
  'NEW.ARJ Fresh upload that keeps its place at the' 'README Read me first'
  'TOOLBOX.ZIP Handy set of small disk utilities: direc')

# Names differ by letter case alone here. A DESCRIPT.ION (copied from a DOS
# disk) is the directory's descript.ion when it is the only file of that
# name in any case, none has the name exactly, and it belongs to the user of
# the run or to the directory's owner; an uploader's DESCRIPT.ION is left
# alone. Giving files away needs root: without it the rows that do are left
# out.
case_rows=(
  # names                       file owner  dir owner  taken          stderr line
  "DESCRIPT.ION                 self        self       DESCRIPT.ION   -"
  "DESCRIPT.ION                 nobody      nobody     DESCRIPT.ION   -"
  "DESCRIPT.ION                 nobody      self       descript.ion   DESCRIPT.ION_belongs_to_another_user_and_is_left_alone:_the_entries_go_to_a_new_descript.ion"
  "DESCRIPT.ION,descript.ion    self        self       descript.ion   DESCRIPT.ION_is_left_alone:_the_entries_go_to_descript.ion"
  "DESCRIPT.ION,Descript.Ion    self        self       descript.ion   DESCRIPT.ION,_Descript.Ion_are_left_alone:_the_entries_go_to_a_new_descript.ion"
)
for row in "${case_rows[@]}"; do
  read -r names file_owner dir_owner taken note <<< "$row"
  [ "$file_owner$dir_owner" = selfself ] || [ "$(id -u)" -eq 0 ] || continue
  begin "$names, the file of $file_owner in a directory of $dir_owner: the entries go to $taken"
  make_area
  rm dl/descript.ion
  IFS=, read -r -a files <<< "$names"
  for f in "${files[@]}"; do
    cp "$HERE/area.ion" "dl/$f"
    chmod 640 "dl/$f"
    [ "$file_owner" = self ] || chown "$file_owner" "dl/$f"
  done
  [ "$dir_owner" = self ] || chown "$dir_owner" dl
  before=$(stat -c '%U %a' "dl/${files[0]}")
  run_labelist "$AREA/LIST" dl/ -4
  expect_status 0
  # No descript.ion, in any letter case, is a file of the loop.
  # The entries and records of files that are not in dl/ are named: those
  # of the file taken, when it was there, and those of the list.
  lines=("labelist: $AREA/LIST holds 3 records of files that are not in dl/: file10.zip, file550.zip, BRANDNEW.ZIP"
    "labelist: files taken 6, skipped as marked 0, with a record 5, without 1"
    'labelist: descript.ion entries set 5, refused 0')
  [[ ",$names," != *",$taken,"* ]] ||
    lines=("labelist: dl/$taken holds 3 entries of files that are not in dl/: other.txt, readme.txt, last.zip" "${lines[@]}")
  [ "$note" = - ] || lines=("labelist: ${note//_/ }" "${lines[@]}")
  expect_stderr_lines "${lines[@]}"
  for f in "${files[@]}"; do
    [ "$f" = "$taken" ] || expect_same "dl/$f" "$HERE/area.ion"
  done
  if [ "$taken" = "${files[0]}" ]; then
    expect_same "dl/$taken" "$HERE/area-after.ion"
    [ "$(stat -c '%U %a' "dl/$taken")" = "$before" ] ||
      fail "$taken is $(stat -c '%U %a' "dl/$taken"), was $before"
  elif [ "${files[1]:-}" = "$taken" ]; then
    expect_same "dl/$taken" "$HERE/area-after.ion"
  else
    expect_lines "dl/$taken" "${fresh_entries[@]}"
  fi
  expect_hidden "dl/$taken"
  expect_no_scratch
done

begin "a dry run names the files in other case it would leave alone, and changes nothing"
make_area
cp dl/descript.ion dl/DESCRIPT.ION
before=$(cd dl && ls -lA --time-style=full-iso && md5sum ./*)
run_labelist "$AREA/LIST" dl/ -4 -n
expect_status 0
expect_stderr_has "labelist: DESCRIPT.ION is left alone: the entries go to descript.ion"
grep -qx '    descript.ion: TOOLBOX.ZIP Handy set of small disk utilities: direc .tail data' .stdout ||
  fail "the plan lacks TOOLBOX.ZIP's entry: $(cat .stdout)"
[ "$(cd dl && ls -lA --time-style=full-iso && md5sum ./*)" == "$before" ] || fail "the dry run changed dl"

begin "past 500 lines: every line kept, each file's entry replaced or added"
cp "$HERE/list" LIST
mkdir dl
put dl/BRANDNEW.ZIP x
put dl/file10.zip x
put dl/file550.zip x
cp "$HERE/big.ion" dl/descript.ion
run_labelist "$AREA/LIST" dl/ -4
expect_status 0
expect_stdout <<EOT
Working on...
BRANDNEW.ZIP
file10.zip
file550.zip
EOT
expect_same dl/descript.ion "$HERE/big-after.ion"

begin "1,200 files, no descript.ion: every one gets its entry"
mkdir dl
for i in $(seq -w 1 1200); do
  printf 'F%s.ZIP 100 01-01-92 Upload number %s\r\n' "$i" "$i"
  : > "dl/F$i.ZIP"
done > LIST
run_labelist "$AREA/LIST" dl/ -4
expect_status 0
expect_stderr_lines 'labelist: files taken 1200, skipped as marked 0, with a record 1200, without 0' \
  'labelist: descript.ion entries set 1200, refused 0'
expect_output dl/descript.ion awk 'BEGIN { for (i = 1; i <= 1200; i++) printf "F%04d.ZIP Upload number %04d\r\n", i, i }'

# Editors of today may begin a file with a UTF-8 byte order mark: the first
# line's name follows it, and it stays in front.
begin "a byte order mark before the first entry: that entry is found, the mark kept"
mkdir dl
crlf 'GAME.ZIP 1200 03-16-91 Space game' 'NEW.ARJ 300 03-17-91 Fresh upload' > LIST
put dl/GAME.ZIP x
put dl/NEW.ARJ x
{ printf '\xef\xbb\xbf'; crlf 'GAME.ZIP old entry' 'other.txt kept'; } > dl/descript.ion
run_labelist "$AREA/LIST" dl/ -4
expect_status 0
{ printf '\xef\xbb\xbf'; crlf 'GAME.ZIP Space game' 'other.txt kept' 'NEW.ARJ Fresh upload'; } > .want-ion
expect_same dl/descript.ion .want-ion

begin "no record for any file: descript.ion is neither read nor written"
cp "$HERE/list" LIST
mkdir dl
put dl/NOREC.ZIP x
run_labelist "$AREA/LIST" dl/ -4
expect_status 0
expect_absent dl/descript.ion
put dl/descript.ion "$(crlf 'norec.zip kept')"
stamp dl/descript.ion '2001-02-03 04:05:06'
run_labelist "$AREA/LIST" dl/ -4
expect_file dl/descript.ion "$(crlf 'norec.zip kept')"
expect_mtime dl/descript.ion 981173106.000000000

begin "a name with blanks is quoted and found again"
mkdir dl
put LIST "$(crlf 'my file.zip 12 01-01-92 Spaced name')"
put "dl/my file.zip" x
put dl/descript.ion "$(crlf '"my file.zip" old text' 'my other entry')"
run_labelist "$AREA/LIST" dl/ -4
expect_status 0
quoted=$(grep -ac '^"my file.zip" ' dl/descript.ion)
[ "$quoted" -eq 1 ] || fail "expected one quoted entry, found $quoted"
grep -aq 'old text' dl/descript.ion && fail "the old entry was not replaced"
grep -aq '^my other entry' dl/descript.ion || fail "another entry was lost"

begin "a name that holds a double quote gets no entry, and the run says so"
mkdir dl
# The name x"y finds its record in the list; no line of descript.ion can
# carry it. No line of the list holds a line end inside a name: the file
# "x" plus its line end finds no record at all.
put LIST "$(crlf 'x"y 1 01-01-92 Quoted name' 'x' 'a.zip 1 01-01-92 Plain name')"
put dl/'x"y' x
put dl/$'x\n' x
put dl/a.zip a
crlf 'old.zip kept' > dl/descript.ion
run_labelist "$AREA/LIST" dl/ -4
expect_status 1
expect_stderr_has "cannot enter x\"y in descript.ion: its name holds a character that an entry cannot carry"
expect_lines dl/descript.ion 'old.zip kept' 'a.zip Plain name'
# The dry run says the same, with the same status.
run_labelist "$AREA/LIST" dl/ -4 -n
expect_status 1
grep -qF "descript.ion: no entry, its name holds a character that an entry cannot carry" .stdout || fail "the dry run does not say the entry is refused: $(cat .stdout)"

# The new file cannot be written (no file may grow past 1 kB, as on a full
# disk); the old one must survive as it was, and nothing is left beside it.
begin "descript.ion not updated when the new file cannot be written"
make_area
(trap "" XFSZ; ulimit -f 1; run_labelist "$AREA/LIST" dl/ -4; echo "$STATUS" > .status)
STATUS=$(cat .status)
expect_status 1
expect_stderr_has "descript.ion was not updated"
expect_same dl/descript.ion "$HERE/area.ion"
expect_no_scratch

finish
