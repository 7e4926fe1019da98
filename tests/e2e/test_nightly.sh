#!/usr/bin/env bash
# The nightly run from cron: -m marks only work done, -q is silent when all
# went well, and a file without its record is taken again once it has one.
source "$(dirname "$0")/lib.sh"

# zip_of FILE TEXT: a real ZIP archive holding one member with TEXT.
zip_of() {
  local src=$AREA/.zip
  rm -rf "$src"
  mkdir -p "$src"
  printf '%s\n' "$2" > "$src/README.TXT"
  (cd "$src" && zip -q -X out.zip README.TXT)
  mv "$src/out.zip" "$1"
}

# A tree in order: files/ holds only the areas, each with its FILES.BBS and
# a record for every file; dl/ is an area of its own with FILES.LST beside
# it, as the manual's crontab line has it.
make_tree() {
  mkdir -p files/games files/utils dl
  zip_of files/games/GAME.ZIP game
  zip_of files/games/Mixed_Case.zip mixed
  zip_of files/utils/TOOL.ZIP tool
  put files/utils/NOTES.TXT notes
  crlf 'GAME.ZIP 10 01-02-93 A game' 'Mixed_Case.zip 11 01-02-93 Mixed case' > files/games/FILES.BBS
  crlf 'TOOL.ZIP 20 01-03-93 A tool' 'NOTES.TXT 5 01-04-93 Notes' > files/utils/FILES.BBS
  zip_of dl/UP.ZIP up
  crlf 'UP.ZIP 30 01-05-93 An upload' > FILES.LST
}

# The crontab lines: the manual's, and one over a tree of areas.
cron_lines=(
  "FILES.LST dl/ -c -4 -m -q"
  "FILES.BBS files -r -c -4 -m -q"
)

begin "the crontab line, twice over a tree in order: nothing printed, status 0, every file done marked"
for line in "${cron_lines[@]}"; do
  rm -rf files dl FILES.LST
  make_tree
  # shellcheck disable=SC2086  # the line's words
  for pass in 1 2; do
    LABELIST=23:59:29 run_labelist $line
    expect_status 0
    expect_stdout < /dev/null
    expect_stderr < /dev/null
  done
  case $line in
    *-r*) marked=(files/games/GAME.ZIP files/games/Mixed_Case.zip files/utils/TOOL.ZIP files/utils/NOTES.TXT) ;;
    *) marked=(dl/UP.ZIP) ;;
  esac
  for file in "${marked[@]}"; do
    [ "$(date -r "$file" '+%T')" = 23:59:58 ] || fail "$line: $file is not marked"
  done
  unzip -z "${marked[0]}" | grep -q 'A game\|An upload' || fail "$line: no comment in ${marked[0]}"
done
# The names on disk are the uploads' own.
[ "$(ls files/games | tr '\n' ' ')" = "FILES.BBS GAME.ZIP Mixed_Case.zip descript.ion " ] ||
  fail "names changed: $(ls files/games)"

begin "a cron run leaves an upload without its record unmarked; with its record added, the next run installs it"
make_tree
zip_of files/utils/NEW.ZIP new
stamp files/utils/NEW.ZIP '2001-02-03 04:05:06'
before=$(mtime files/utils/NEW.ZIP)
LABELIST=23:59:29 run_labelist FILES.BBS files -r -c -4 -m -q
expect_status 0
expect_stdout < /dev/null
expect_stderr < /dev/null
expect_mtime files/utils/NEW.ZIP "$before"
grep -qi '^new.zip' files/utils/descript.ion && fail "NEW.ZIP has an entry without a record"
crlf 'NEW.ZIP 40 01-06-93 The new one' >> files/utils/FILES.BBS
LABELIST=23:59:29 run_labelist FILES.BBS files -r -c -4 -m
expect_status 0
expect_stderr_has "labelist: files/utils/: files taken 3, skipped as marked 2, with a record 1, without 0"
grep -qx $'NEW.ZIP The new one\r' files/utils/descript.ion || fail "no entry: $(cat files/utils/descript.ion)"
unzip -z files/utils/NEW.ZIP | grep -q 'The new one' || fail "no comment in NEW.ZIP"
[ "$(date -r files/utils/NEW.ZIP '+%T')" = 23:59:58 ] || fail "NEW.ZIP is not marked"

begin "-q is silent on a run that ends well: no area without its list, no cut lines, no stranger's DESCRIPT.ION, no file matching"
make_tree
mkdir -p files/nolist
put files/nolist/LOOSE.ZIP loose
{ crlf 'GAME.ZIP 10 01-02-93 A game'; printf 'X%.0s' {1..250}; printf '\r\n'; } > files/games/FILES.BBS
crlf 'OTHER.ZIP theirs' > files/utils/DESCRIPT.ION
crlf 'TOOL.ZIP old' > files/utils/descript.ion
for line in "FILES.BBS files -r -4 -q" "FILES.LST dl/*.ARJ -4 -q"; do
  # shellcheck disable=SC2086  # the line's words
  run_labelist $line
  expect_status 0
  expect_stdout < /dev/null
  expect_stderr < /dev/null
done
# Without -q each is said.
run_labelist FILES.BBS files -r -4
expect_status 0
expect_stderr_has "files/nolist/ has no FILES.BBS; area skipped"
expect_stderr_has "holds lines longer than 199 bytes"
expect_stderr_has "DESCRIPT.ION is left alone"
expect_stderr_has "areas taken 2, without their list 1, unreadable 0"

begin "a list that is a symbolic link says so, and how areas share one list"
make_tree
mkdir -p files/cdrom1
put files/cdrom1/CD.ZIP cd
crlf 'CD.ZIP 1 01-01-93 On the CD' > shared.bbs
ln -s ../../shared.bbs files/cdrom1/FILES.BBS
run_labelist FILES.BBS files -r -4 -q
expect_status 1
expect_stderr <<'EOT'
labelist: files/cdrom1/FILES.BBS is a symbolic link, which is not followed in the file area (areas share one list when DIRN is an absolute path); area skipped
EOT
run_labelist "$AREA/shared.bbs" files/cdrom1/ -r -4 -q
expect_status 0
expect_lines files/cdrom1/descript.ion 'CD.ZIP On the CD'

finish
