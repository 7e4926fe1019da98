#!/usr/bin/env bash
# End to end on Windows: labelist.exe under Wine, with Wine's cmd.exe as the
# command processor, fake archivers that are Windows programs, the start
# area on drive C: and the file area on a second drive J:, mapped through
# the prefix's dosdevices to a scratch folder of each case.
#
#   LABELIST_EXE   the Windows program (default: build-win/labelist.exe)
#   WINEPREFIX     left unset, a private prefix is made for the run
source "$(dirname "$0")/../e2e/lib.sh"

WIN_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
LABELIST_EXE=${LABELIST_EXE:-$WIN_DIR/../../build-win/labelist.exe}
[ -f "$LABELIST_EXE" ] || { echo "no $LABELIST_EXE: build with cmake/mingw-w64.cmake first" >&2; exit 2; }

export WINEPREFIX=${WINEPREFIX:-$E2E_ROOT/prefix}
. "$WIN_DIR/wine-env.sh" || exit 2
WINESERVER=${WINESERVER:-$(dirname "$WINE")/wineserver}
trap '"$WINESERVER" -k 2> /dev/null; [ -n "${KEEP_E2E:-}" ] || rm -rf "$E2E_ROOT"' EXIT
# One server for the whole run: a program started while a server that
# just went idle is closing could fail before it runs.
"$WINESERVER" -p

CXX_WIN=${CXX_WIN:-x86_64-w64-mingw32-g++-posix}
command -v "$CXX_WIN" > /dev/null || CXX_WIN=x86_64-w64-mingw32-g++
FAKES=$E2E_ROOT/fakes
mkdir -p "$FAKES"
"$CXX_WIN" -std=c++20 -O1 -static "$WIN_DIR/fake_archiver.cpp" -o "$FAKES/pkzip.exe" || exit 2
for name in arj pak zoo; do cp "$FAKES/pkzip.exe" "$FAKES/$name.exe"; done

DRIVE_C=$WINEPREFIX/drive_c
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# begin_win "what the case shows": a fresh J: and C:\BBS, the fakes on PATH
# and taken (LABELIST_ARCHIVERS=path; unset it for the program's own way).
begin_win() {
  begin "$1"
  use_outside_archivers
  J=$AREA/j
  mkdir -p "$J" "$AREA/log"
  ln -sfn "$J" "$WINEPREFIX/dosdevices/j:"
  C_BBS=$DRIVE_C/bbs
  rm -rf "$C_BBS" "$DRIVE_C/area"
  mkdir -p "$C_BBS"
  export WINEPATH=$(windows_path "$FAKES")
  export FAKE_LOG=$(windows_path "$AREA/log")
}

# run_in UNIX-DIR ARGS...: labelist.exe started in that folder (which Wine
# shows under its drive letter); stdout with its CRs dropped. COMSPEC is
# Wine's cmd.exe: Wine sets it from the prefix, whatever the Unix side says.
run_in() {
  local dir=$1; shift
  (cd "$dir" && "$WINE" "$LABELIST_EXE" "$@") > "$AREA/.raw" 2> "$AREA/.stderr" < /dev/null
  STATUS=$?
  tr -d '\r' < "$AREA/.raw" > "$AREA/.stdout"
}

# run_with_comspec VALUE UNIX-DIR ARGS...: as run_in, with COMSPEC set to
# VALUE (empty: unset) by a cmd.exe that then starts the program. The
# arguments must be plain words for cmd.exe.
run_with_comspec() {
  local value=$1 dir=$2; shift 2
  (cd "$dir" && "$WINE" cmd.exe /c "set COMSPEC=$value&& $(windows_path "$LABELIST_EXE") $*") \
    > "$AREA/.raw" 2> "$AREA/.stderr" < /dev/null
  STATUS=$?
  tr -d '\r' < "$AREA/.raw" > "$AREA/.stdout"
}

# run_with_path VALUE UNIX-DIR ARGS...: as run_in, with PATH set to VALUE by
# a cmd.exe that then starts the program.
run_with_path() {
  local value=$1 dir=$2; shift 2
  (cd "$dir" && "$WINE" cmd.exe /c "set PATH=$value&& $(windows_path "$LABELIST_EXE") $*") \
    > "$AREA/.raw" 2> "$AREA/.stderr" < /dev/null
  STATUS=$?
  tr -d '\r' < "$AREA/.raw" > "$AREA/.stdout"
}

# The user's temporary folder, as Windows names it and on the Unix side.
WIN_TEMP=$("$WINE" cmd.exe /c 'echo %TEMP%' 2> /dev/null | tr -d '\r')
unix_of_c() { local rest=${1#[Cc]:\\}; printf '%s/%s' "$DRIVE_C" "${rest//\\//}"; }

# expect_private_cwd N: call N ran in a folder of the run's own in the
# user's temporary folder, gone once the run is done; never in the area.
expect_private_cwd() {
  local cwd; cwd=$(tr -d '\r' < "$AREA/log/$1.cwd")
  [[ ${cwd,,} == "${WIN_TEMP,,}"\\labelist-?????? ]] || fail "call $1 ran in $cwd, not in a private folder of $WIN_TEMP"
  [ ! -e "$(unix_of_c "$cwd")" ] || fail "$cwd is left"
}

# The DOS attribute letters that cmd's attrib shows for a file, e.g. "H".
attributes_of() {
  "$WINE" cmd.exe /c attrib "$1" 2> /dev/null | tr -d '\r' | cut -c1-10 | tr -d ' A'
}

record_lines() {
  printf '%-14s%7s  %-8s  %s\n' "$1" 48213 03-15-91 'Handy set of small disk utilities: directory'
  printf '%s\n' '                               | sorter, free-space report, and a file finder'
}
record() { local lines; mapfile -t lines < <(record_lines "$1"); crlf "${lines[@]}"; }
comment_of() { printf '\r\n'; record "$1"; }
faked_zip() { printf 'FAKE ZIP\r\n'; comment_of "$1"; }
expect_argv() { expect_output "$AREA/log/$1.argv" printf '%s\n' "${@:2}"; }
expect_calls() {
  local got; got=$(cat "$AREA/log/count" 2> /dev/null || echo 0)
  [ "$got" -eq "$1" ] || fail "$got archiver calls, expected $1"
}

# The file area of the example run: three archives whose names start with
# 't' (one in lower case), one that does not, and the description list.
make_example_area() {
  mkdir -p "$J/DL"
  local name
  for name in TOOLBOX.ZIP TERM.ZIP tiny.zip OTHER.ZIP; do
    put "$J/DL/$name" "original $name"
    stamp "$J/DL/$name" '1991-03-15 10:20:30.123456700'
  done
  { record TOOLBOX.ZIP; record TERM.ZIP; record tiny.zip; record OTHER.ZIP; } > "$C_BBS/dir4"
}

begin_win "the example run: LABELIST c:\\bbs\\dir4 j:\\dl\\t*.zip -c -4, started in C:\\BBS"
make_example_area
before=$(mtime "$J/DL/TOOLBOX.ZIP")
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\t*.zip' -c -4
expect_status 0
expect_stdout <<'EOT'
Working on...
TERM.ZIP
TOOLBOX.ZIP
tiny.zip
EOT
expect_calls 3
# The archiver takes the name as found: only descript.ion's entry is lowered.
expect_argv 2 pkzip -z TOOLBOX
expect_private_cwd 2
expect_output "$AREA/log/2.stdin" comment_of TOOLBOX.ZIP
for name in TERM TOOLBOX; do
  expect_output "$J/DL/$name.ZIP" faked_zip "$name.ZIP"
  expect_mtime "$J/DL/$name.ZIP" "$before"
done
expect_output "$J/DL/tiny.zip" faked_zip tiny.zip
expect_file "$J/DL/OTHER.ZIP" "original OTHER.ZIP"
expect_output "$J/DL/descript.ion" crlf \
  'term.zip Handy set of small disk utilities: direc' \
  'toolbox.zip Handy set of small disk utilities: direc' \
  'tiny.zip Handy set of small disk utilities: direc'
[ "$(attributes_of 'J:\DL\descript.ion')" = H ] || fail "descript.ion is not hidden only: $(attributes_of 'J:\DL\descript.ion')"
expect_absent "$J/DL/comment" "$J/DL/labelist" "$J/DL/tcomment" "$C_BBS/LABELIST.err"
[ "$(ls "$C_BBS")" = dir4 ] || fail "C:\\BBS holds $(ls "$C_BBS")"

begin_win "a second run replaces the hidden descript.ion, and -t writes dir in the start directory"
make_example_area
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\t*.zip' -4
run_in "$C_BBS" 'c:\bbs\dir4' 'J:\DL\TOOLBOX.ZIP' -4 -t
expect_status 0
expect_stdout <<'EOT'
Working on...
TOOLBOX.ZIP
EOT
expect_output "$C_BBS/dir" record TOOLBOX.ZIP
[ "$(attributes_of 'J:\DL\descript.ion')" = H ] || fail "descript.ion is not hidden only"
[ "$(grep -c . "$J/DL/descript.ion")" -eq 3 ] || fail "descript.ion: $(cat "$J/DL/descript.ion")"

begin_win "J:\\*.ZIP works in the root of J:; J:\\DL names the folder DL, which matches no file: one line, status 1"
make_example_area
put "$J/ROOT.ZIP" "root"
put "$J/DL.ZIP" "dl"
record ROOT.ZIP >> "$C_BBS/dir4"
run_in "$C_BBS" 'c:\bbs\dir4' 'J:\*.ZIP' -t
expect_stdout <<'EOT'
Working on...
DL.ZIP
ROOT.ZIP
EOT
expect_output "$C_BBS/dir" record ROOT.ZIP
put "$J/DL.TXT" "a file named like the folder"
run_in "$C_BBS" 'c:\bbs\dir4' 'J:\DL' -t
expect_status 1
expect_stdout < /dev/null
expect_stderr_has 'J:\DL is a directory: write J:\DL\ for its files'
run_in "$C_BBS" 'c:\bbs\dir4' 'J:\DL.*' -t
expect_stdout <<'EOT'
Working on...
DL.TXT
DL.ZIP
EOT

begin_win "c:bbs is bbs below C's current directory, whatever drive the run starts on"
mkdir -p "$DRIVE_C/area/bbs" "$J/start"
put "$DRIVE_C/area/bbs/TOOLBOX.ZIP" "in C:\\AREA\\BBS"
put "$C_BBS/TOOLBOX.ZIP" "in C:\\BBS"
record TOOLBOX.ZIP > "$DRIVE_C/area/list"
# Started in C:\AREA: C's current directory is C:\AREA.
run_in "$DRIVE_C/area" 'c:\area\list' 'c:bbs\*.zip' -c
expect_status 0
expect_stdout <<'EOT'
Working on...
TOOLBOX.ZIP
EOT
expect_private_cwd 1
expect_output "$DRIVE_C/area/bbs/TOOLBOX.ZIP" faked_zip TOOLBOX.ZIP
expect_file "$C_BBS/TOOLBOX.ZIP" "in C:\\BBS"
# Started on J:, C's current directory is its root.
put "$DRIVE_C/area/bbs/TOOLBOX.ZIP" "in C:\\AREA\\BBS"
run_in "$J/start" 'c:\area\list' 'c:bbs\*.zip' -c
expect_private_cwd 2
expect_file "$DRIVE_C/area/bbs/TOOLBOX.ZIP" "in C:\\AREA\\BBS"

begin_win "the outside way works on private copies: an upload named comment is neither read nor touched"
mkdir -p "$J/DL"
put "$J/DL/GAMES.ARJ" "original GAMES.ARJ"
put "$J/DL/TOOLBOX.ZIP" "original TOOLBOX.ZIP"
put "$J/DL/comment" "SECRET an upload"
{ record GAMES.ARJ; record TOOLBOX.ZIP; } > "$C_BBS/dir4"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\GAMES.ARJ' -c
expect_status 0
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\TOOLBOX.ZIP' -c
expect_status 0
expect_calls 2
expect_argv 1 arj c GAMES -zcomment
expect_argv 2 pkzip -z TOOLBOX
expect_private_cwd 1
expect_private_cwd 2
{ printf 'FAKE ARJ\r\n'; comment_of GAMES.ARJ; } > "$AREA/.want-arj"
expect_same "$J/DL/GAMES.ARJ" "$AREA/.want-arj"
expect_output "$J/DL/TOOLBOX.ZIP" faked_zip TOOLBOX.ZIP
expect_file "$J/DL/comment" "SECRET an upload"
[ "$(ls -A "$J/DL" | tr '\n' ' ')" = "GAMES.ARJ TOOLBOX.ZIP comment " ] || fail "J:\DL holds $(ls -A "$J/DL")"

begin_win "PATH's relative entries are passed over: programs uploaded where they lead never run"
make_example_area
put "$J/DL/GAMES.ARJ" "original GAMES.ARJ"
record GAMES.ARJ >> "$C_BBS/dir4"
for dir in "$J/DL" "$C_BBS"; do
  cp "$FAKES/pkzip.exe" "$dir/arj.exe"
  printf '@echo ran > C:\\PWNED\r\n' > "$dir/PKZIP.BAT"
done
# The program's own way finds no arj: ".", "DL" and "J:" lead from the
# current directory.
unset LABELIST_ARCHIVERS
run_with_path '.;DL;J:;bbs' "$C_BBS" 'c:\bbs\dir4' 'j:\dl\GAMES.ARJ' -c
expect_status 1
expect_stderr_has 'arj is not installed (no arj on PATH)'
expect_calls 0
expect_file "$J/DL/GAMES.ARJ" "original GAMES.ARJ"
# The outside way finds pkzip where PATH leads from a root.
use_outside_archivers
run_with_path ".;J:;$(windows_path "$FAKES");DL" "$C_BBS" 'c:\bbs\dir4' 'j:\dl\TOOLBOX.ZIP' -c
expect_status 0
expect_calls 1
expect_argv 1 pkzip -z TOOLBOX
expect_output "$J/DL/TOOLBOX.ZIP" faked_zip TOOLBOX.ZIP
expect_absent "$DRIVE_C/PWNED"

begin_win "archiver runs that cannot be started are logged in the start directory on C:"
make_example_area
for comspec in 'C:\no\such\cmd.exe' ''; do
  rm -f "$C_BBS"/LABELIST.*
  run_with_comspec "$comspec" "$C_BBS" 'c:\bbs\dir4' 'j:\dl\TOOLBOX.ZIP' -c
  expect_status 1
  expect_stdout <<'EOT'
Working on...
TOOLBOX.ZIP
There are errors in one or more files
Check LABELIST.ERR
EOT
  grep -q 'TOOLBOX' "$C_BBS"/LABELIST.* 2> /dev/null || fail "no LABELIST.err in C:\\BBS naming TOOLBOX.ZIP"
  expect_file "$J/DL/TOOLBOX.ZIP" "original TOOLBOX.ZIP"
  expect_mtime "$J/DL/TOOLBOX.ZIP" "$(mtime "$J/DL/TERM.ZIP")"
done
expect_calls 0

begin_win "the program's own way needs no COMSPEC: ZIP comments written by the built-in archiver, ARJ ones by arj.exe from PATH"
unset LABELIST_ARCHIVERS
mkdir -p "$J/DL" "$AREA/zip"
printf 'hello\n' > "$AREA/zip/hello.txt"
(cd "$AREA/zip" && zip -q -X TOOLBOX.ZIP hello.txt) || fail "zip failed"
cp "$AREA/zip/TOOLBOX.ZIP" "$J/DL/TOOLBOX.ZIP"
cp "$AREA/zip/TOOLBOX.ZIP" "$J/DL/RO.ZIP"
put "$J/DL/GAMES.ARJ" "original GAMES.ARJ"
stamp "$J/DL/TOOLBOX.ZIP" '1991-03-15 10:20:30.123456700'
before=$(mtime "$J/DL/TOOLBOX.ZIP")
"$WINE" cmd.exe /c attrib +r 'J:\DL\RO.ZIP' > /dev/null 2>&1
{ record TOOLBOX.ZIP; record GAMES.ARJ; record RO.ZIP; } > "$C_BBS/dir4"
run_with_comspec '' "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.*' -c
expect_status 1
expect_stdout <<'EOT'
Working on...
GAMES.ARJ
RO.ZIP
TOOLBOX.ZIP
There are errors in one or more files
Check LABELIST.ERR
EOT
unzip -z "$J/DL/TOOLBOX.ZIP" | tail -n +2 > "$AREA/.zip-comment"
zip_comment() { echo; record_lines "$1"; }
expect_output "$AREA/.zip-comment" zip_comment TOOLBOX.ZIP
expect_mtime "$J/DL/TOOLBOX.ZIP" "$before"
# arj.exe got a copy in the temporary folder, never the archive's name.
expect_calls 1
sed -n 2p "$AREA/log/1.argv" | grep -qx c || fail "arj was not given c: $(cat "$AREA/log/1.argv")"
sed -n 3p "$AREA/log/1.argv" | grep -q '\\archive.arj$' || fail "arj was not given the copy: $(cat "$AREA/log/1.argv")"
! grep -qi 'GAMES' "$AREA/log/1.argv" || fail "the archive's name reached arj: $(cat "$AREA/log/1.argv")"
{ printf 'FAKE ARJ\r\n'; comment_of GAMES.ARJ; } > "$AREA/.want-arj"
expect_same "$J/DL/GAMES.ARJ" "$AREA/.want-arj"
# The read-only archive is refused and logged, and left as it was.
cmp -s "$J/DL/RO.ZIP" "$AREA/zip/TOOLBOX.ZIP" || fail "RO.ZIP was changed"
grep -qF 'RO.ZIP: not run: RO.ZIP is read-only' "$AREA/.stderr" || fail "RO.ZIP not refused: $(cat "$AREA/.stderr")"
grep -q '^RO.ZIP' "$C_BBS"/LABELIST.* 2> /dev/null || fail "RO.ZIP is not logged"
[ "$(ls -A "$J/DL" | sort | tr '\n' ' ')" = "GAMES.ARJ RO.ZIP TOOLBOX.ZIP " ] || fail "J:\DL holds $(ls -A "$J/DL")"
# -g reads the record back the same way.
: > "$C_BBS/NEW"
run_with_comspec '' "$C_BBS" 'c:\bbs\NEW' 'j:\dl\TOOLBOX.ZIP' -g
expect_status 0
expect_output "$C_BBS/NEW" record TOOLBOX.ZIP
"$WINE" cmd.exe /c attrib -r 'J:\DL\RO.ZIP' > /dev/null 2>&1

begin_win "an upload named like an archive but for letter case (GOOD.ZIP, good.zip): both are kept whole, each with its comment"
unset LABELIST_ARCHIVERS
mkdir -p "$J/DL" "$AREA/zip"
printf 'good\n' > "$AREA/zip/good.txt"
printf 'upload\n' > "$AREA/zip/upload.txt"
(cd "$AREA/zip" && zip -q -X GOOD.ZIP good.txt && zip -q -X upload.zip upload.txt) || fail "zip failed"
cp "$AREA/zip/GOOD.ZIP" "$J/DL/GOOD.ZIP"
cp "$AREA/zip/upload.zip" "$J/DL/good.zip"
record GOOD.ZIP > "$C_BBS/dir4"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\GOOD.ZIP' -c
expect_status 0
[ "$(ls -A "$J/DL" | sort | tr '\n' ' ')" = "GOOD.ZIP good.zip " ] || fail "J:\DL holds $(ls -A "$J/DL")"
for pair in GOOD.ZIP:good.txt good.zip:upload.txt; do
  unzip -l "$J/DL/${pair%%:*}" 2> /dev/null | grep -q " ${pair#*:}\$" || fail "${pair%%:*} lost ${pair#*:}"
  unzip -z "$J/DL/${pair%%:*}" | grep -q '^GOOD.ZIP ' || fail "${pair%%:*} got no comment"
done

begin_win "names that cmd.exe would interpret are quoted; names it cannot take are refused"
mkdir -p "$J/DL"
names=('A&B.ZIP' 'P(1)^X.ZIP' 'E;F=G.ZIP' '100%.ZIP' 'WOW!.ZIP')
for name in "${names[@]}"; do put "$J/DL/$name" "original"; done
for name in "${names[@]}"; do record "$name"; done > "$C_BBS/dir4"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.zip' -c
expect_status 1
expect_calls 3
expect_argv 1 pkzip -z 'A&B'
expect_argv 3 pkzip -z 'P(1)^X'
expect_argv 2 pkzip -z 'E;F=G'
for name in 'A&B.ZIP' 'P(1)^X.ZIP' 'E;F=G.ZIP'; do expect_output "$J/DL/$name" faked_zip "$name"; done
for name in '100%.ZIP' 'WOW!.ZIP'; do
  expect_file "$J/DL/$name" "original"
  grep -qF "$name" "$C_BBS"/LABELIST.* 2> /dev/null || fail "$name is not logged"
done
expect_absent "$J/DL/G" "$J/DL/F"

begin_win "names outside ASCII on the command line are taken in the OEM code page, as the names found"
# Wine hands the program the Unix words as Unicode: é is 0x82 in code page
# 437, where the C runtime's argv would have 0xE9 of the ANSI code page.
mkdir -p "$J/DL"
put "$J/DL/CAFé.ZIP" "original"
put "$J/DL/CAFE.ZIP" "original"
{ record $'CAF\x82.ZIP'; record CAFE.ZIP; } > "$C_BBS/dir4"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\café.zip' '-tc:\bbs\café.txt'
expect_status 0
expect_stdout <<EOT
Working on...
$(printf 'CAF\x82.ZIP')
EOT
expect_output "$C_BBS/café.txt" record $'CAF\x82.ZIP'
[ "$(ls "$C_BBS" | LC_ALL=C sort | tr '\n' ' ')" = "café.txt dir4 " ] || fail "C:\\BBS holds $(ls "$C_BBS")"

begin_win "/?, --help and -h alone tell today's options with DOS paths, --version the version; with more words /? is a list"
version=$(sed -n 's/^project(labelist VERSION \([0-9.]*\).*/\1/p' "$WIN_DIR/../../CMakeLists.txt")
run_in "$C_BBS"
grep -q '^LABELIST DIRN FILEMASK' "$AREA/.stdout" || fail "no usage text: $(cat "$AREA/.stdout")"
run_in "$C_BBS" --help
expect_status 0
cp "$AREA/.stdout" "$AREA/help"
grep -qF 'labelist c:\bbs\dir4 j:\dl\t*.zip -c -4' "$AREA/help" || fail "no DOS example: $(cat "$AREA/help")"
! grep -q '/srv/' "$AREA/help" || fail "POSIX paths in the help on Windows"
for word in '/?' -h --HELP; do
  run_in "$C_BBS" "$word"
  expect_status 0
  expect_stdout < "$AREA/help"
done
run_in "$C_BBS" --version
expect_status 0
expect_stdout <<< "labelist $version"
is_missing_list() {
  run_in "$C_BBS" "$@"
  expect_status 1
  expect_stdout <<< "No such file"
  expect_stderr_has "$1: "
}
is_missing_list '/?' 'j:\dl\' -t
is_missing_list -h 'j:\dl\'
run_in "$C_BBS" '/?' --help
expect_status 0
expect_stdout < "$AREA/help"
run_in "$C_BBS" --version 'j:\dl\'
expect_stdout <<< "labelist $version"
run_in "$C_BBS" dir4 'j:\dl\' -c --dryrun
expect_status 2
expect_stderr_has '"--dryrun" is no option (the nearest is --dry-run)'

begin_win "-m: 23:59:29 stamps 23:59:58 and the next run skips the file; 23:59:58 is no mark"
make_example_area
export LABELIST=23:59:58
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\TOOLBOX.ZIP' -t -m
expect_status 0
expect_stderr_has "LABELIST=23:59:58 is no mark"
export LABELIST=23:59:29
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\TOOLBOX.ZIP' -t -m
expect_status 0
[ "$(date -r "$J/DL/TOOLBOX.ZIP" '+%T')" = "23:59:58" ] || fail "TOOLBOX.ZIP: $(date -r "$J/DL/TOOLBOX.ZIP" '+%T')"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\TOOLBOX.ZIP' -t -m
expect_stderr_has "skipped as marked 1"
unset LABELIST

begin_win "names in any letter case: a list in capitals, an old upper-case entry replaced with its tail, names lowered"
mkdir -p "$J/DL"
put "$J/DL/pkt_tool.zip" "original"
put "$J/DL/Utils.Zip" "original"
crlf 'PKT_TOOL.ZIP 100 01-01-92 Packet tool' 'UTILS.ZIP 10 01-01-93 New utilities' > "$C_BBS/dir4"
crlf 'first.zip First' $'UTILS.ZIP old text\x04tail' > "$J/DL/descript.ion"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.zip' -c -4
expect_status 0
expect_calls 2
expect_argv 1 pkzip -z Utils
expect_argv 2 pkzip -z pkt_tool
expect_output "$J/DL/pkt_tool.zip" eval "printf 'FAKE ZIP\r\n'; crlf '' 'PKT_TOOL.ZIP      100  01-01-92  Packet tool'"
expect_output "$J/DL/descript.ion" crlf 'first.zip First' $'utils.zip New utilities \x04tail' \
  'pkt_tool.zip Packet tool'

for way in path own; do
  begin_win "-c -4 on the $way way: the archives keep their names as they were, only descript.ion's entries are lowered"
  [ "$way" = path ] || unset LABELIST_ARCHIVERS
  mkdir -p "$J/DL" "$AREA/src"
  for name in MYFILE.ZIP Mixed_Case.zip; do
    printf 'member\n' > "$AREA/src/M.TXT"
    (cd "$AREA/src" && rm -f out.zip && zip -q -X out.zip M.TXT) && mv "$AREA/src/out.zip" "$J/DL/$name"
  done
  crlf 'MYFILE.ZIP 1 01-01-93 My file' 'MIXED_CASE.ZIP 2 01-01-93 Mixed' > "$C_BBS/dir4"
  run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.zip' -c -4
  expect_status 0
  [ "$(ls "$J/DL" | tr '\n' ' ')" = "MYFILE.ZIP Mixed_Case.zip descript.ion " ] ||
    fail "names changed: $(ls "$J/DL")"
  expect_lines "$J/DL/descript.ion" 'myfile.zip My file' 'mixed_case.zip Mixed'
  if [ "$way" = path ]; then
    expect_argv 1 pkzip -z MYFILE
    expect_argv 2 pkzip -z Mixed_Case
  else
    unzip -z "$J/DL/MYFILE.ZIP" | grep -q 'My file' || fail "no comment in MYFILE.ZIP"
  fi
done

begin_win "the dry run on the own way: an archive the built-in archiver would not take is planned as failed"
unset LABELIST_ARCHIVERS
mkdir -p "$J/DL"
printf '<html>Not found</html>\r\n' > "$J/DL/PAGE.ZIP"
# A ZOO archive that lists but holds no member to bear a comment.
{ printf 'ZOO 2.10 Archive.\032\0\0'; le $((0xFDC4A7DC)) 4; le 34 4; le -34 4; le 1 1; le 0 1
  le $((0xFDC4A7DC)) 4; le 1 1; le 0 $((1 + 4 + 4 + 2 + 2 + 2 + 4 + 4)); le 1 1; le 0 $((3 + 4 + 2 + 13))
} > "$J/DL/EMPTY.ZOO"
cp "$J/DL/EMPTY.ZOO" "$AREA/empty.zoo"
{ record PAGE.ZIP; record EMPTY.ZOO; } > "$C_BBS/dir4"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.*' -c -n
expect_status 1
for row in 'PAGE.ZIP ZIP' 'EMPTY.ZOO ZOO'; do
  read -r name kind <<< "$row"
  grep -A2 -x "$name" "$AREA/.stdout" |
    grep -q "^    not run: the built-in $kind archiver would refuse it: " ||
    fail "plan of $name: $(cat "$AREA/.stdout")"
done
expect_stderr_has 'dry run: archive comments installed 0, failed 2'
expect_lines "$J/DL/PAGE.ZIP" '<html>Not found</html>'
cmp -s "$J/DL/EMPTY.ZOO" "$AREA/empty.zoo" || fail "EMPTY.ZOO changed"

begin_win "-m without LABELIST: one line, under -q and -n too, and no file is marked"
mkdir -p "$J/DL"
put "$J/DL/TOOLBOX.ZIP" "original"
record TOOLBOX.ZIP > "$C_BBS/dir4"
before=$(mtime "$J/DL/TOOLBOX.ZIP")
for extra in -q -n; do
  run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.zip' -4 -m "$extra"
  expect_status 0
  [ "$(tr -d '\r' < "$AREA/.stderr" | head -n 1)" = "labelist: -m: LABELIST is not set, so no file is marked" ] ||
    fail "$extra: $(cat "$AREA/.stderr")"
  expect_mtime "$J/DL/TOOLBOX.ZIP" "$before"
done

# Lines "fileN.zip entry N" from FROM to TO, CR LF.
numbered_entries() { local i; for ((i = $1; i <= $2; i++)); do printf 'file%d.zip entry %d\r\n' "$i" "$i"; done; }

begin_win "descript.ion past 500 lines, begun with a byte order mark: every entry kept or set, the mark stays"
mkdir -p "$J/DL"
for name in FILE1.ZIP FILE550.ZIP BRANDNEW.ZIP; do put "$J/DL/$name" "original"; done
crlf 'FILE1.ZIP 1 01-01-92 First file' 'FILE550.ZIP 2 01-01-92 Past line 500' \
  'BRANDNEW.ZIP 3 01-01-92 Added at the end' > "$C_BBS/dir4"
{ printf '\xef\xbb\xbf'; numbered_entries 1 600; } > "$J/DL/descript.ion"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.zip' -4
expect_status 0
expect_stdout <<'EOT'
Working on...
BRANDNEW.ZIP
FILE1.ZIP
FILE550.ZIP
EOT
{
  printf '\xef\xbb\xbf'
  crlf 'file1.zip First file'
  numbered_entries 2 549
  crlf 'file550.zip Past line 500'
  numbered_entries 551 600
  crlf 'brandnew.zip Added at the end'
} > "$AREA/.want-ion"
expect_same "$J/DL/descript.ion" "$AREA/.want-ion"
tr -d '\r' < "$AREA/.stderr" | grep -qx 'labelist: descript.ion entries set 3, refused 0' ||
  fail "stderr: $(cat "$AREA/.stderr")"
[ -z "$(find "$J/DL" -name '.descript.ion.*')" ] || fail "left behind: $(ls -A "$J/DL")"

begin_win "tool-1.2.zip and my upload.zip get their comments; a relative DIRN is the start directory's"
mkdir -p "$J/DL"
put "$J/DL/tool-1.2.zip" "original"
put "$J/DL/my upload.zip" "original"
crlf 'tool-1.2.zip 1234 05-06-93 Tool, version one point two' \
  'my upload.zip 99 05-07-93 An upload with blanks in its name' > "$C_BBS/dir4"
run_in "$C_BBS" dir4 'j:\dl\*.zip' -c -t
expect_status 0
expect_argv 1 pkzip -z 'my upload'
expect_argv 2 pkzip -z tool-1.2
expect_output "$C_BBS/dir" crlf '"my upload.zip"      99  05-07-93  An upload with blanks in its name' \
  'tool-1.2.zip     1234  05-06-93  Tool, version one point two'
expect_output "$J/DL/my upload.zip" eval "printf 'FAKE ZIP\r\n'; crlf '' '\"my upload.zip\"      99  05-07-93  An upload with blanks in its name'"
expect_output "$J/DL/tool-1.2.zip" eval "printf 'FAKE ZIP\r\n'; crlf '' 'tool-1.2.zip     1234  05-06-93  Tool, version one point two'"

begin_win "a record holds the whole name: UTIL is not UTILS.ZIP, a quoted name poses as no other; a byte order mark is no part of the first name"
mkdir -p "$J/DL"
for name in FIRST.ZIP UTIL UTILS.ZIP victim.zip 'victim.zip TROJAN.zip'; do put "$J/DL/$name" x; done
{ printf '\xef\xbb\xbf'
  crlf 'FIRST.ZIP 1 01-01-93 First after the mark' 'UTILS.ZIP 10 01-01-93 New utilities' \
    '"victim.zip TROJAN.zip" 2 01-01-93 Quoted upload'; } > "$C_BBS/dir4"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.*' -t
expect_status 0
expect_output "$C_BBS/dir" crlf 'FIRST.ZIP           1  01-01-93  First after the mark' \
  'UTILS.ZIP          10  01-01-93  New utilities' \
  '"victim.zip TROJAN.zip"       2  01-01-93  Quoted upload'

begin_win "code page letters and a final z come through byte for byte; FILES.BBS lines take the file's size and date"
mkdir -p "$J/DL"
put "$J/DL/CAFE.ZIP" "x"
: > "$J/DL/ADVDOS.doc"
truncate -s 12345 "$J/DL/ADVDOS.doc"
stamp "$J/DL/ADVDOS.doc" '1994-02-03 10:00:00'
crlf $'CAFE.ZIP 1200 03-15-91 Caf\x82 M\x81ller' $'     | Kn\x94del und Jazz' \
  'ADVDOS.doc   Advanced MS-DOS programming by Ray Duncan' > "$C_BBS/dir4"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.*' -t
expect_status 0
expect_output "$C_BBS/dir" crlf 'ADVDOS.doc      12345  02-03-94  Advanced MS-DOS programming by Ray Duncan' \
  $'CAFE.ZIP         1200  03-15-91  Caf\x82 M\x81ller Kn\x94del und Jazz'

begin_win "-m: a file whose archiver could not be run keeps its old stamp, unmarked"
make_example_area
before=$(mtime "$J/DL/TOOLBOX.ZIP")
export LABELIST=10:20:30
run_with_comspec '' "$C_BBS" 'c:\bbs\dir4' 'j:\dl\TOOLBOX.ZIP' -c -m
expect_status 1
expect_mtime "$J/DL/TOOLBOX.ZIP" "$before"
run_with_comspec '' "$C_BBS" 'c:\bbs\dir4' 'j:\dl\TOOLBOX.ZIP' -4 -m
expect_status 0
[ "$(date -r "$J/DL/TOOLBOX.ZIP" '+%T')" = "10:20:30" ] || fail "TOOLBOX.ZIP is not marked: $(date -r "$J/DL/TOOLBOX.ZIP" '+%T')"
unset LABELIST

begin_win "-d without lsar and unar on PATH: one line, the run goes on; programs in the file area are never run"
mkdir -p "$J/DL"
put "$J/DL/NEW.ZIP" "not read"
put "$J/DL/OLD.ZIP" "original"
record OLD.ZIP > "$C_BBS/dir4"
for name in lsar unar; do cp "$FAKES/pkzip.exe" "$J/DL/$name.exe"; done
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.zip' -d -4
expect_status 1
expect_stdout <<'EOT'
Working on...
NEW.ZIP
OLD.ZIP
EOT
[ "$(tr -d '\r' < "$AREA/.stderr" | head -n 1)" = "labelist: lsar and unar (unar's command-line tools for Windows, lsar.exe and unar.exe) are not on PATH; -d takes no description from archives that only they read" ] ||
  fail "stderr: $(cat "$AREA/.stderr")"
expect_calls 0
expect_output "$C_BBS/dir4" record OLD.ZIP
expect_lines "$J/DL/descript.ion" 'old.zip Handy set of small disk utilities: direc'

begin_win "-d reads a ZIP upload's FILE_ID.DIZ itself, without lsar and unar, cleaned, into the list's own form"
mkdir -p "$J/DL" "$AREA/zip"
printf '\xc9\xcd\xcd\xcd\xbb\r\n\xba |14Cool Tool |07\xba\r\n\xba for DOS \xba\r\n\xc8\xcd\xcd\xcd\xbc\r\n\x1aSAUCE00' > "$AREA/zip/FILE_ID.DIZ"
(cd "$AREA/zip" && zip -q -X -9 "$J/DL/NEW.ZIP" FILE_ID.DIZ) || fail "zip failed"
crlf 'OLD.ZIP An old upload' '     | with a second line' > "$C_BBS/dir4"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.zip' -d
expect_status 0
expect_lines "$C_BBS/dir4" 'OLD.ZIP An old upload' '     | with a second line' 'NEW.ZIP Cool Tool' '     | for DOS'

begin_win "-r over a tree of areas on J:: each area's own FILES.BBS, areas without one skipped, one list for all"
mkdir -p "$J/BBS/GAMES/RPG" "$J/BBS/UTILS"
put "$J/BBS/GAMES/G1.ZIP" g1
record G1.ZIP > "$J/BBS/GAMES/FILES.BBS"
put "$J/BBS/GAMES/RPG/R1.ZIP" r1
record R1.ZIP > "$J/BBS/GAMES/RPG/FILES.BBS"
put "$J/BBS/UTILS/U1.ZIP" u1
run_in "$C_BBS" FILES.BBS 'j:\bbs' -r -4 -t
expect_status 0
expect_stdout <<'EOT'
Working on...
j:\bbs\GAMES\
G1.ZIP
Working on...
j:\bbs\GAMES\RPG\
R1.ZIP
EOT
expect_stderr_has 'j:\bbs\UTILS\ has no FILES.BBS; area skipped'
grep -q 'j:\\bbs\\ has no' "$AREA/.stderr" && fail "j:\bbs\, which only holds areas, was named"
expect_stderr_has 'areas taken 2, without their list 1, unreadable 0'
expect_output "$C_BBS/dir" eval 'record G1.ZIP; record R1.ZIP'
expect_lines "$J/BBS/GAMES/descript.ion" 'g1.zip Handy set of small disk utilities: direc'
expect_lines "$J/BBS/GAMES/RPG/descript.ion" 'r1.zip Handy set of small disk utilities: direc'
expect_absent "$J/BBS/descript.ion" "$J/BBS/UTILS/descript.ion"
{ record U1.ZIP; record G1.ZIP; } > "$C_BBS/all"
rm "$J/BBS/GAMES/descript.ion"
run_in "$C_BBS" 'c:\bbs\all' 'j:\bbs\u*.zip' -r -4 -q
expect_status 0
expect_lines "$J/BBS/UTILS/descript.ion" 'u1.zip Handy set of small disk utilities: direc'
expect_absent "$J/BBS/GAMES/descript.ion"

begin_win "-r with a list in a folder of each area (LISTS\\FILES.BBS): each area's own is read"
mkdir -p "$J/BBS/GAMES/LISTS" "$J/BBS/UTILS/LISTS"
put "$J/BBS/GAMES/G1.ZIP" g1
record G1.ZIP > "$J/BBS/GAMES/LISTS/FILES.BBS"
put "$J/BBS/UTILS/U1.ZIP" u1
record U1.ZIP > "$J/BBS/UTILS/LISTS/FILES.BBS"
run_in "$C_BBS" 'lists\files.bbs' 'j:\bbs\*.zip' -r -4 -q
expect_status 0
expect_lines "$J/BBS/GAMES/descript.ion" 'g1.zip Handy set of small disk utilities: direc'
expect_lines "$J/BBS/UTILS/descript.ion" 'u1.zip Handy set of small disk utilities: direc'

begin_win "an uploaded PKZIP.BAT (or PKZIP.COM) in the file area is never run in place of the archiver on PATH"
make_example_area
printf '@echo ran > C:\\PWNED\r\n' > "$J/DL/PKZIP.BAT"
cp "$J/DL/PKZIP.BAT" "$J/DL/PKZIP.CMD"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\TOOLBOX.ZIP' -c
expect_status 0
expect_calls 1
expect_argv 1 pkzip -z TOOLBOX
expect_output "$J/DL/TOOLBOX.ZIP" faked_zip TOOLBOX.ZIP
# With no pkzip on PATH, the archive is logged; the upload still never runs.
export WINEPATH='C:\nothing'
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\TOOLBOX.ZIP' -c
expect_status 1
expect_stderr_has 'TOOLBOX.ZIP: "pkzip -z TOOLBOX <comment >tcomment" was not run: its archiver is not on PATH'
expect_absent "$DRIVE_C/PWNED"
# The dry run asks the same: the archiver is not on PATH (the upload is no
# archiver), and on the own way neither is arj.
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\TOOLBOX.ZIP' -c -n
expect_status 1
grep -qx '    not run: pkzip is not on PATH' "$AREA/.stdout" || fail "plan: $(cat "$AREA/.stdout")"
expect_stderr_has 'dry run: archive comments installed 0, failed 1'
unset LABELIST_ARCHIVERS
put "$J/DL/TOOLBOX.ARJ" "an archive"
record TOOLBOX.ARJ > "$C_BBS/dir4"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\TOOLBOX.ARJ' -c -n
expect_status 1
grep -qx '    not run: arj is not installed (no arj on PATH)' "$AREA/.stdout" || fail "plan: $(cat "$AREA/.stdout")"
expect_absent "$DRIVE_C/PWNED"

begin_win "an archiver that runs past LABELIST_TIMEOUT is stopped and logged; the run goes on"
make_example_area
export LABELIST_TIMEOUT=1 FAKE_SLEEP=60000
started=$(date +%s)
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\T*.ZIP' -c
expect_status 1
[ $(($(date +%s) - started)) -lt 30 ] || fail "the run took $(($(date +%s) - started)) seconds"
expect_stderr_has 'TERM.ZIP: "pkzip -z TERM <comment >tcomment" ran longer than 1 second (LABELIST_TIMEOUT) and was stopped'
expect_stderr_has 'TOOLBOX.ZIP: "pkzip -z TOOLBOX <comment >tcomment" ran longer than 1 second (LABELIST_TIMEOUT) and was stopped'
expect_file "$J/DL/TOOLBOX.ZIP" "original TOOLBOX.ZIP"
unset LABELIST_TIMEOUT FAKE_SLEEP

begin_win "-u: stale sizes and dates on J: refreshed in each record's own form; FILES.BBS lines and every other byte kept"
mkdir -p "$J/DL"
for entry in A.ZIP:6 B.ZIP:40 C.ZIP:1 D.ZIP:12345; do
  head -c "${entry#*:}" /dev/zero > "$J/DL/${entry%%:*}"
  stamp "$J/DL/${entry%%:*}" '2024-05-06 10:00:00'
done
stale() {
  printf 'A.ZIP            99  01-02-95  Desc A\r\n                              | more A\r\n'
  printf 'B.ZIP Files bbs form desc\r\nC.ZIP        1  05-06-24  True already\n'
  printf 'D.ZIP 1 12/31/1999 Four-digit year\r\n'
}
fresh() {
  printf 'A.ZIP             6  05-06-24  Desc A\r\n                              | more A\r\n'
  printf 'B.ZIP Files bbs form desc\r\nC.ZIP        1  05-06-24  True already\n'
  printf 'D.ZIP 12345 05/06/2024 Four-digit year\r\n'
}
stale > "$C_BBS/dir4"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.zip' -u -n
expect_status 0
expect_output "$C_BBS/dir4" stale
grep -qF 'update in c:\bbs\dir4: D.ZIP 12345 05/06/2024 Four-digit year' "$AREA/.stdout" ||
  fail "the dry run: $(cat "$AREA/.stdout")"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.zip' --update
expect_status 0
expect_output "$C_BBS/dir4" fresh
expect_stderr_has 'records updated 2'
# Under -r each area's own list, in the file area, is rewritten.
mkdir -p "$J/BBS/GAMES"
head -c 300 /dev/zero > "$J/BBS/GAMES/G1.ZIP"
stamp "$J/BBS/GAMES/G1.ZIP" '2024-05-06 10:00:00'
printf 'G1.ZIP 1 01-01-90 Game one\r\n' > "$J/BBS/GAMES/FILES.BBS"
run_in "$C_BBS" FILES.BBS 'j:\bbs' -r -u -q
expect_status 0
expect_lines "$J/BBS/GAMES/FILES.BBS" 'G1.ZIP 300 05-06-24 Game one'

begin_win "-u -c on the program's own way: the ZIP's comment and its record show the size with the comment"
unset LABELIST_ARCHIVERS
mkdir -p "$J/DL" "$AREA/zip"
printf 'hello\n' > "$AREA/zip/hello.txt"
(cd "$AREA/zip" && zip -q -X T.ZIP hello.txt) || fail "zip failed"
cp "$AREA/zip/T.ZIP" "$J/DL/T.ZIP"
stamp "$J/DL/T.ZIP" '2024-05-06 10:00:00'
printf 'T.ZIP            99  01-02-95  An archive whose comment names its size\r\n' > "$C_BBS/dir4"
run_with_comspec '' "$C_BBS" 'c:\bbs\dir4' 'j:\dl\T.ZIP' -u -c -t
expect_status 0
size=$(stat -c %s "$J/DL/T.ZIP")
expect_output "$C_BBS/dir4" printf 'T.ZIP %13s  05-06-24  An archive whose comment names its size\r\n' "$size"
unzip -z "$J/DL/T.ZIP" | grep -qF "$(printf '%-14s%7s  05-06-24' T.ZIP "$size")" ||
  fail "the comment does not show $size: $(unzip -z "$J/DL/T.ZIP")"
expect_output "$C_BBS/dir" printf '%-14s%7s  05-06-24  An archive whose comment names its size\r\n' T.ZIP "$size"

begin_win "--catalogue: the -t file written anew, the same on every run, also under -m"
mkdir -p "$J/DL"
put "$J/DL/A.ZIP" a
put "$J/DL/B.ZIP" b
put "$J/DL/N.ZIP" n
stamp "$J/DL/A.ZIP" '2024-05-06 10:00:00'
stamp "$J/DL/B.ZIP" '2024-05-06 10:00:00'
{ record B.ZIP; record A.ZIP; } > "$C_BBS/dir4"
printf 'old catalogue\r\n' > "$C_BBS/dir"
# What -t appends to a new file, in the run's order: the catalogue.
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.zip' '-tc:\bbs\want'
expect_status 0
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.zip' -t --catalogue
expect_status 0
expect_same "$C_BBS/dir" "$C_BBS/want"
export LABELIST=11:11:11
for pass in first second; do
  run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.zip' -t --catalogue -m
  expect_status 0
  expect_same "$C_BBS/dir" "$C_BBS/want"
done
# N.ZIP, which has no record, is never marked.
expect_stderr_has 'skipped as marked 2'
unset LABELIST
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.zip' -t
expect_output "$C_BBS/dir" cat "$C_BBS/want" "$C_BBS/want"

begin_win "descript.ion and -t in their own encodings: the OEM code page (437 here) or UTF-8; --utf8 and --long"
# Café ─ in code page 437 and in UTF-8; naïve € in UTF-8 and in 437, which
# has no euro sign.
mkdir -p "$J/DL" "$J/NEW"
put "$J/DL/CAFE.ZIP" x
put "$J/DL/NAIVE.ZIP" x
put "$J/NEW/CAFE.ZIP" x
crlf $'CAFE.ZIP 1 01-01-93 Caf\x82 \xc4' > "$C_BBS/dir4"
crlf $'NAIVE.ZIP 2 01-01-93 na\xc3\xafve \xe2\x82\xac' '   and more' > "$C_BBS/utf8"
printf '\xef\xbb\xbfold.zip caf\xc3\xa9\r\n' > "$J/DL/descript.ion"
crlf $'OLD.ZIP 1 01-01-93 Caf\x82' > "$C_BBS/dir"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\cafe.zip' -4 -q
expect_status 0
run_in "$C_BBS" 'c:\bbs\utf8' 'j:\dl\naive.zip' -4 -t --long -q
expect_status 0
with_bom() { printf '\xef\xbb\xbf'; crlf "$@"; }
expect_output "$J/DL/descript.ion" with_bom $'old.zip caf\xc3\xa9' \
  $'cafe.zip Caf\xc3\xa9 \xe2\x94\x80' $'naive.zip na\xc3\xafve \xe2\x82\xac and more'
expect_output "$C_BBS/dir" crlf $'OLD.ZIP 1 01-01-93 Caf\x82' \
  $'NAIVE.ZIP           2  01-01-93  na\x8bve ? and more'
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\new\cafe.zip' -4 --utf8 -q
expect_status 0
expect_output "$J/NEW/descript.ion" with_bom $'cafe.zip Caf\xc3\xa9 \xe2\x94\x80'

# Records and descript.ion entries of files that are gone, in each form of
# the list: named, then taken out by --prune with every other byte kept.
gone_rows=(
  # eol    last
  '\r\n    \r\n'
  '\n      -'
)
for row in "${gone_rows[@]}"; do
  read -r eol last <<< "$row"
  [ "$last" = - ] && last=''
  begin_win "files that are gone (line ends '$eol'): named, then pruned into C:\\BBS\\Gone.Txt with every other byte kept"
  mkdir -p "$J/DL/SUB"
  put "$J/DL/KEEP.ZIP" k
  put "$J/DL/other.arj" o
  put "$J/DL/ZZZ.ZIP" z
  lines=('KEEP.ZIP 1234 01-01-91 Kept' 'GONE.ZIP 4321 01-01-91 Deleted upload'
    '                               | its second line' 'OTHER.ARJ found in other letter case'
    '"OLD FILE.ZIP" renamed away' 'LOST.ARJ 10 02-02-92 Lost' 'SUB a directory' 'ZZZ.ZIP last')
  kept=("${lines[0]}" "${lines[3]}" "${lines[6]}" "${lines[7]}")
  as_list() { local i; for ((i = 1; i < $#; i++)); do printf '%s%b' "${!i}" "$eol"; done; printf '%s%b' "${!#}" "$last"; }
  as_list "${lines[@]}" > "$C_BBS/dir4"
  cp "$C_BBS/dir4" "$AREA/list.before"
  crlf 'keep.zip Kept' 'lost.zip Deleted' 'other.arj found' '"gone two.zip" Renamed' > "$J/DL/descript.ion"
  run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\' -t
  expect_status 0
  expect_stderr_has 'j:\dl\descript.ion holds 2 entries of files that are not in j:\dl\: lost.zip, gone two.zip'
  expect_stderr_has 'holds 3 records of files that are not in j:\dl\: GONE.ZIP, OLD FILE.ZIP, LOST.ARJ'
  expect_same "$C_BBS/dir4" "$AREA/list.before"
  run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\' '--prune=c:\bbs\Gone.Txt' -q
  expect_status 0
  expect_stderr < /dev/null
  expect_output "$C_BBS/dir4" as_list "${kept[@]}"
  expect_lines "$J/DL/descript.ion" 'keep.zip Kept' 'other.arj found'
  expect_lines "$C_BBS/Gone.Txt" 'lost.zip Deleted' '"gone two.zip" Renamed' "${lines[1]}" "${lines[2]}" \
    "${lines[4]}" "${lines[5]}"
done

# Banners of the list are no records of files, and neither is a line whose
# first word no Windows file could bear: they stay, byte for byte.
win_banner_rows=(
  # fate  line
  'keep   Welcome to the file area'
  'keep   === Utilities ==='
  'keep   What?.ZIP is what we ask'
  'keep   C:\BBS\FILES.ZIP the sysop'\''s copy'
  'keep   Read.Me. a dot at the end'
  'gone   GONE.ZIP 4321 01-01-91 Deleted upload'
  'gone   OLD.ARJ an old upload'
  'keep   KEEP.ZIP 1 01-01-91 Kept'
)
begin_win "banners and names no Windows file could bear stay in the list byte for byte; records of files that are gone are pruned"
mkdir -p "$J/DL"
put "$J/DL/KEEP.ZIP" k
kept_lines=()
gone_lines=()
all_lines=()
for row in "${win_banner_rows[@]}"; do
  all_lines+=("${row:7}")
  if [ "${row:0:4}" = keep ]; then kept_lines+=("${row:7}"); else gone_lines+=("${row:7}"); fi
done
crlf "${all_lines[@]}" > "$C_BBS/dir4"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\' '--prune=c:\bbs\gone.txt'
expect_status 0
expect_stderr_has 'holds 2 records of files that are not in j:\dl\: GONE.ZIP, OLD.ARJ'
expect_lines "$C_BBS/dir4" "${kept_lines[@]}"
expect_lines "$C_BBS/gone.txt" "${gone_lines[@]}"

begin_win "a list in capitals over a lower-case area prunes nothing; --prune=j:\\dl\\gone.txt lies in the area: status 2"
mkdir -p "$J/DL"
put "$J/DL/tool.zip" t
crlf 'TOOL.ZIP 10 01-01-91 A tool' > "$C_BBS/dir4"
cp "$C_BBS/dir4" "$AREA/list.before"
crlf 'Gone.Zip Gone' > "$J/DL/descript.ion"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\' '--prune=j:\dl\gone.txt'
expect_status 2
expect_absent "$J/DL/gone.txt"
expect_lines "$J/DL/descript.ion" 'Gone.Zip Gone'
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\' '--prune=c:\bbs\gone.txt'
expect_status 0
expect_same "$C_BBS/dir4" "$AREA/list.before"
expect_file "$J/DL/descript.ion" ''
expect_lines "$C_BBS/gone.txt" 'Gone.Zip Gone'

begin_win "-r with one list for every area on J:: only what no area holds is pruned"
mkdir -p "$J/BBS/A" "$J/BBS/B/C"
put "$J/BBS/A/X.ZIP" x
put "$J/BBS/B/C/Y.ZIP" y
crlf 'X.ZIP in a' 'Y.ZIP in c, below b' 'Z.ZIP in no area' > "$C_BBS/all"
run_in "$C_BBS" 'c:\bbs\all' 'j:\bbs' -r '--prune=c:\bbs\gone.txt'
expect_status 0
expect_stderr_has 'holds 1 record of files that are not in any area of j:\bbs\: Z.ZIP'
expect_lines "$C_BBS/all" 'X.ZIP in a' 'Y.ZIP in c, below b'
expect_lines "$C_BBS/gone.txt" 'Z.ZIP in no area'

begin_win "--no-description: a placeholder record made, the file left unmarked, the real record installed once written"
mkdir -p "$J/DL"
put "$J/DL/A.ZIP" a
put "$J/DL/NEW.ZIP" new
touch -m -d '2020-01-01 10:00:00' "$J/DL/A.ZIP" "$J/DL/NEW.ZIP"
crlf 'A.ZIP 1 01-01-20 Has its record' > "$C_BBS/dir4"
export LABELIST=23:59:29
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.zip' -4 -m '--no-description=No description yet'
expect_status 0
expect_lines "$C_BBS/dir4" 'A.ZIP 1 01-01-20 Has its record' 'NEW.ZIP 3 01-01-20 No description yet'
expect_lines "$J/DL/descript.ion" 'a.zip Has its record' 'new.zip No description yet'
[ "$(date -r "$J/DL/A.ZIP" '+%T')" = "23:59:58" ] || fail "A.ZIP is not marked"
[ "$(date -r "$J/DL/NEW.ZIP" '+%T')" = "10:00:00" ] || fail "NEW.ZIP was marked"
crlf 'A.ZIP 1 01-01-20 Has its record' 'NEW.ZIP 3 01-01-20 A new game' > "$C_BBS/dir4"
run_in "$C_BBS" 'c:\bbs\dir4' 'j:\dl\*.zip' -4 -m '--no-description=No description yet'
expect_status 0
expect_lines "$J/DL/descript.ion" 'a.zip Has its record' 'new.zip A new game'
[ "$(date -r "$J/DL/NEW.ZIP" '+%T')" = "23:59:58" ] || fail "NEW.ZIP is not marked"
unset LABELIST

finish
