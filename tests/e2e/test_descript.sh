#!/usr/bin/env bash
# -4: the short entries in the file area's descript.ion.
source "$(dirname "$0")/lib.sh"

HERE=$FIXTURES/descript
# The list is looked up from the work directory: give it with its full name.
limit='You have exceded 500 file limit'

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
descript.ion
EOT
expect_same dl/descript.ion "$HERE/area-after.ion"
expect_hidden dl/descript.ion
expect_absent dl/descript.ion.new dl/comment

begin "a second run over its own result changes nothing"
make_area
run_labelist "$AREA/LIST" dl/ -4
run_labelist "$AREA/LIST" dl/ -4
expect_status 0
expect_same dl/descript.ion "$HERE/area-after.ion"

begin "an upper-case DESCRIPT.ION is a file of its own: kept, descript.ion made beside it"
make_area
mv dl/descript.ion dl/DESCRIPT.ION
run_labelist "$AREA/LIST" dl/ -4
expect_status 0
expect_same dl/DESCRIPT.ION "$HERE/area.ion"
[ -f dl/descript.ion ] || fail "descript.ion was not made"
grep -aqi '^toolbox.zip ' dl/descript.ion || fail "descript.ion lacks the entry of toolbox.zip"
expect_hidden dl/descript.ion

begin "past 500 lines: the rest kept at the end, new entries refused"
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
$limit
$limit
descript.ion
file10.zip
file550.zip
$limit
EOT
expect_same dl/descript.ion "$HERE/big-after.ion"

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
expect_stderr_has "its name holds a character that an entry cannot carry"
expect_lines dl/descript.ion 'old.zip kept' 'a.zip Plain name'

# The new file cannot be written (no file may grow past 1 kB, as on a full
# disk); the old one must survive as it was, and nothing is left beside it.
begin "descript.ion not updated when the new file cannot be written"
make_area
(trap "" XFSZ; ulimit -f 1; run_labelist "$AREA/LIST" dl/ -4; echo "$STATUS" > .status)
STATUS=$(cat .status)
expect_status 1
expect_stderr_has "descript.ion was not updated"
expect_same dl/descript.ion "$HERE/area.ion"
expect_absent dl/descript.ion.new

finish
