#!/usr/bin/env bash
# -r: every area of a tree in one run, each with its own list (or one list
# for all), lock, descript.ion, error log entries and summary line.
source "$(dirname "$0")/lib.sh"

FAKES=$E2E_DIR/fakes

# A tree of areas: bbs/ holds no list (it only holds areas), games/ a list
# in the long form, games/rpg/ one in the FILES.BBS form, utils/ none, and
# a directory whose name begins with a dot and a link to another tree, which
# are never entered.
make_tree() {
  mkdir -p bbs/games/rpg bbs/utils bbs/.private outside
  put bbs/games/G1.ZIP g1
  put bbs/games/G2.ZIP g2
  crlf 'G1.ZIP 10 01-02-93 Game one' 'G2.ZIP 20 01-03-93 Game two' > bbs/games/FILES.BBS
  put bbs/games/rpg/R1.ZIP r1
  stamp bbs/games/rpg/R1.ZIP '1993-04-05 06:07:08'
  crlf 'R1.ZIP       Role game' > bbs/games/rpg/FILES.BBS
  put bbs/utils/U1.ZIP u1
  put bbs/.private/P1.ZIP p1
  crlf 'P1.ZIP 1 01-01-93 private' > bbs/.private/FILES.BBS
  put outside/O1.ZIP o1
  crlf 'O1.ZIP 1 01-01-93 outside' > outside/FILES.BBS
  ln -s ../outside bbs/link
}

G1='G1.ZIP             10  01-02-93  Game one'
G2='G2.ZIP             20  01-03-93  Game two'
R1='R1.ZIP              2  04-05-93  Role game'

begin "each area takes its own list, in pre-order, and areas without one are named and left alone"
make_tree
run_labelist FILES.BBS bbs -r -4 -t
expect_status 0
# Each list is no file of its area; bbs/, which only holds areas, is passed
# over without a word.
expect_stdout <<'EOT'
Working on...
bbs/games/
G1.ZIP
G2.ZIP
Working on...
bbs/games/rpg/
R1.ZIP
EOT
expect_lines dir "$G1" "$G2" "$R1"
expect_lines bbs/games/descript.ion 'G1.ZIP Game one' 'G2.ZIP Game two'
expect_lines bbs/games/rpg/descript.ion 'R1.ZIP Role game'
expect_absent bbs/descript.ion bbs/utils/descript.ion bbs/.private/descript.ion \
  outside/descript.ion
expect_stderr <<'EOT'
labelist: bbs/utils/ has no FILES.BBS; area skipped
labelist: bbs/games/: files taken 2, skipped as marked 0, with a record 2, without 0; descript.ion entries set 2, refused 0; records appended 2
labelist: bbs/games/rpg/: files taken 1, skipped as marked 0, with a record 1, without 0; descript.ion entries set 1, refused 0; records appended 1
labelist: areas taken 2, without their list 1, unreadable 0
labelist: files taken 3, skipped as marked 0, with a record 3, without 0
labelist: descript.ion entries set 3, refused 0; records appended 3
EOT

begin "levels in byte order: a, then a/b, then a-b"
for d in a a/b a-b; do
  mkdir -p "tree/$d"
  put "tree/$d/F.ZIP" f
  crlf "F.ZIP 1 01-01-93 in $d" > "tree/$d/LIST"
done
run_labelist LIST tree/ -r -t -q
expect_status 0
expect_lines dir 'F.ZIP               1  01-01-93  in a' 'F.ZIP               1  01-01-93  in a/b' \
  'F.ZIP               1  01-01-93  in a-b'

begin "at most 64 levels below the FILEMASK's directory are taken; the 64th names what lies deeper"
dir=tree
for level in $(seq 0 66); do
  mkdir -p "$dir"
  put "$dir/F.ZIP" f
  crlf "F.ZIP 1 01-01-93 level $level" > "$dir/LIST"
  dir=$dir/d
done
run_labelist LIST tree/ -r -t
expect_status 0
mapfile -t taken < <(for level in $(seq 0 64); do printf 'F.ZIP               1  01-01-93  level %s\n' "$level"; done)
expect_lines dir "${taken[@]}"
expect_stderr_has "holds directories deeper than 64 levels; they are not taken"
grep -qE ": tree/(d/){64} holds directories deeper" .stderr || fail "not named by the 64th level: $(cat .stderr)"

begin "one absolute list serves every area; the wildcard applies in each"
make_tree
crlf 'G1.ZIP 10 01-02-93 Game one' 'R1.ZIP 2 04-05-93 Role game' 'U1.ZIP 3 01-01-93 Util one' > ALL.LST
run_labelist "$AREA/ALL.LST" 'bbs/?1.ZIP' -r -4 -q
expect_status 0
[ ! -s .stdout ] || fail "stdout under -q: $(cat .stdout)"
expect_lines bbs/games/descript.ion 'G1.ZIP Game one'
expect_lines bbs/games/rpg/descript.ion 'R1.ZIP Role game'
expect_lines bbs/utils/descript.ion 'U1.ZIP Util one'
expect_absent bbs/descript.ion outside/descript.ion

begin "the dry run walks the same way and says which list each area would use"
make_tree
run_labelist FILES.BBS bbs/ -r -4 -n
expect_status 0
grep -qx "    list: $AREA/bbs/games/FILES.BBS" .stdout || fail "no list line: $(cat .stdout)"
grep -qx "    list: $AREA/bbs/games/rpg/FILES.BBS" .stdout || fail "no list line: $(cat .stdout)"
expect_stderr_has "dry run: areas taken 2, without their list 1, unreadable 0"
expect_absent bbs/games/descript.ion bbs/games/rpg/descript.ion

begin "a second run with -m skips every file of every area"
make_tree
export LABELIST=23:59:29
run_labelist FILES.BBS bbs -r -4 -m -q
expect_status 0
rm bbs/games/descript.ion bbs/games/rpg/descript.ion
run_labelist FILES.BBS bbs -r -4 -m
expect_status 0
expect_stderr_has "labelist: files taken 3, skipped as marked 3, with a record 0, without 0"
expect_absent bbs/games/descript.ion bbs/games/rpg/descript.ion

begin "-g and -d under -r: each area's records go into its own list, made where missing"
mkdir -p bbs/old bbs/new
put bbs/old/OLD.ZIP old
crlf 'OLD.ZIP 3 01-01-93 Old one' > bbs/old/FILES.BBS
use_fakes
export FAKE_LOG=$AREA/log
mkdir -p "$FAKE_LOG"
run_labelist FILES.BBS bbs -r -c -q
expect_status 0
rm bbs/old/FILES.BBS
run_labelist FILES.BBS bbs -r -g -q
expect_status 0
expect_lines bbs/old/FILES.BBS 'OLD.ZIP             3  01-01-93  Old one'
expect_absent bbs/FILES.BBS bbs/new/FILES.BBS
if command -v lsar > /dev/null && command -v zip > /dev/null; then
  (cd bbs/new && printf 'Cool tool\r\n' > FILE_ID.DIZ && zip -q NEW.ZIP FILE_ID.DIZ && rm FILE_ID.DIZ)
  crlf 'KEEP.ZIP 1 01-01-93 kept' > bbs/new/FILES.BBS
  run_labelist FILES.BBS bbs -r -d -q
  expect_status 0
  grep -q '^NEW.ZIP .* Cool tool' bbs/new/FILES.BBS || fail "no record imported: $(cat bbs/new/FILES.BBS)"
else
  fail "zip and lsar are needed (scripts/deps.sh)"
fi

begin "a list in other letter case is the area's own when the directory's owner made it, never a stranger's"
mkdir -p bbs/own bbs/upload
put bbs/own/A.ZIP a
crlf 'A.ZIP 1 01-01-93 own list' > bbs/own/files.bbs
put bbs/upload/B.ZIP b
crlf 'B.ZIP 1 01-01-93 planted list' > bbs/upload/Files.Bbs
if [ "$(id -u)" -eq 0 ]; then chown nobody bbs/upload/Files.Bbs; fi
run_labelist FILES.BBS bbs -r -t
expect_status 0
if [ "$(id -u)" -eq 0 ]; then
  expect_lines dir 'A.ZIP               1  01-01-93  own list'
  expect_stderr_has "bbs/upload/Files.Bbs belongs to another user and is not taken for FILES.BBS"
  expect_stderr_has "bbs/upload/ has no FILES.BBS; area skipped"
else
  expect_output dir crlf 'A.ZIP               1  01-01-93  own list' \
    'B.ZIP               1  01-01-93  planted list'
fi

begin "a failed archiver is logged by its path from the FILEMASK's directory"
make_tree
mkdir -p bin
printf '#!/bin/sh\necho "pkzip: damaged" >&2\nexit 3\n' > bin/pkzip
chmod +x bin/pkzip
export PATH=$AREA/bin:$BASE_PATH
use_outside_archivers
run_labelist FILES.BBS bbs -r -c -q
expect_status 1
expect_lines LABELIST.err 'Compression program reports errors in following files' \
  games/G1.ZIP games/G2.ZIP games/rpg/R1.ZIP
expect_stderr_has 'games/G1.ZIP: "pkzip -z G1 <comment >tcomment" ended with exit status 3'

begin "-d: an archive that cannot be read is named by its path and logged, in each area"
make_tree
mkdir -p diz
printf 'good %.0s' {1..100} > diz/FILE_ID.DIZ
(cd diz && zip -q -X ../CUT4.ZIP FILE_ID.DIZ)
printf '\x55' | dd of=CUT4.ZIP bs=1 seek=45 conv=notrunc status=none  # inside the description
cp CUT4.ZIP bbs/games/CUT4.ZIP
cp CUT4.ZIP bbs/games/rpg/CUT4.ZIP
run_labelist FILES.BBS bbs -r -d -q
expect_status 1
expect_stderr_has 'cannot read the description in games/CUT4.ZIP: lsar finds FILE_ID.DIZ damaged (wrong checksum); no description taken from it'
expect_stderr_has 'cannot read the description in games/rpg/CUT4.ZIP: lsar finds FILE_ID.DIZ damaged (wrong checksum); no description taken from it'
expect_lines LABELIST.err 'Compression program reports errors in following files' \
  games/CUT4.ZIP games/rpg/CUT4.ZIP
expect_stdout <<'EOT'
There are errors in one or more files
Check LABELIST.ERR
EOT

begin "links a stranger put in the top area (the -t file, the error log) or in an area (its list's folder, its list) are never written or read through"
# top/ is where the sysop starts: an area itself, whose files the run
# appends to while it works in the areas below it.
make_links_tree() {
  rm -rf top victims
  mkdir -p top/a top/b top/c victims/lists
  put top/a/A1.ZIP a1
  crlf 'A1.ZIP 1 01-01-93 Area a' > top/a/FILES.BBS
  put victims/target 'kept'
  crlf 'B1.ZIP 1 01-01-93 not the area'"'"'s list' > victims/lists/FILES.BBS
}
make_links_tree
ln -s ../victims/target top/dir
(cd top && run_labelist FILES.BBS '*.*' -r -t)
expect_status 1
expect_stderr_has "to append to it"
expect_file victims/target kept
make_links_tree
ln -s ../victims/target top/LABELIST.err
mkdir -p bin
printf '#!/bin/sh\necho "pkzip: damaged" >&2\nexit 3\n' > bin/pkzip
chmod +x bin/pkzip
(cd top && PATH=$AREA/bin:$BASE_PATH LABELIST_ARCHIVERS=path run_labelist FILES.BBS '*.*' -r -c -q)
expect_status 1
expect_stderr_has "cannot open the error log"
expect_file victims/target kept
make_links_tree
put top/b/B1.ZIP b1
ln -s ../../victims/lists top/b/lists
mkdir -p top/c/lists
put top/c/C1.ZIP c1
ln -s ../../../victims/lists/FILES.BBS top/c/lists/FILES.BBS
cp victims/lists/FILES.BBS victims.before
(cd top && run_labelist lists/FILES.BBS '*.*' -r -t)
expect_status 1
expect_stderr_has "top/b/lists/FILES.BBS lies outside the area (a link on its way); area skipped"
expect_stderr_has "top/c/lists/FILES.BBS cannot be read"
expect_same victims/lists/FILES.BBS victims.before
! grep -q "not the area" top/dir 2> /dev/null || fail "an outside list was read: $(cat top/dir)"
(cd top && run_labelist lists/FILES.BBS '*.*' -r -g)
expect_status 1
expect_same victims/lists/FILES.BBS victims.before

begin "a directory that cannot be read is named and counted, and the walk goes on"
if [ "$(id -u)" -eq 0 ] && command -v setpriv > /dev/null; then
  # Root reads every directory: the run is made as nobody in a tree of its own.
  home=$(mktemp -d /tmp/labelist-r.XXXXXX)
  chmod 755 "$home"
  (cd "$home" && make_tree && mkdir -p bbs/locked && put bbs/locked/L.ZIP l &&
    crlf 'L.ZIP 1 01-01-93 locked' > bbs/locked/FILES.BBS)
  chown -R nobody "$home"
  chmod 000 "$home/bbs/locked"
  (cd "$home" && setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "$LABELIST_BIN" FILES.BBS bbs -r -t > "$AREA/.stdout" 2> "$AREA/.stderr" < /dev/null)
  STATUS=$?
  expect_status 1
  expect_stderr_has "bbs/locked/ cannot be"
  expect_stderr_has "unreadable 1"
  expect_output "$home/dir" crlf "$G1" "$G2" "$R1"
  chmod 755 "$home/bbs/locked"
  rm -rf "$home"
elif [ "$(id -u)" -ne 0 ]; then
  make_tree
  mkdir -p bbs/locked
  chmod 000 bbs/locked
  run_labelist FILES.BBS bbs -r -t
  chmod 755 bbs/locked
  expect_status 1
  expect_stderr_has "bbs/locked/ cannot be"
  expect_lines dir "$G1" "$G2" "$R1"
else
  fail "setpriv is needed to run as another user"
fi

begin "a stop signal in the middle of the walk: the area in hand is saved, the later ones untouched"
make_tree
mkdir -p bin
cat > bin/pkzip <<EOT
#!/bin/sh
[ "\$2" = G2 ] && kill -TERM "\$(cat "$AREA/labelist.pid")"
exec "$FAKES/pkzip" "\$@"
EOT
chmod +x bin/pkzip
export FAKE_LOG=$AREA/log
mkdir -p "$FAKE_LOG"
PATH=$AREA/bin:$BASE_PATH COMSPEC=/bin/sh LABELIST_ARCHIVERS=path \
  perl -e '$SIG{TERM} = "DEFAULT"; exec {$ARGV[0]} @ARGV or exit 127' \
  "$LABELIST_BIN" FILES.BBS bbs -r -c -4 > .stdout 2> .stderr < /dev/null &
echo $! > labelist.pid
wait "$(cat labelist.pid)"
STATUS=$?
expect_status 143
# The files taken and the areas done: the tree's later areas were not
# searched, so no count of them can be given.
expect_stderr_has "stopped by signal 15 after 2 files in 1 area"
expect_lines bbs/games/descript.ion 'G1.ZIP Game one' 'G2.ZIP Game two'
expect_absent bbs/games/rpg/descript.ion bbs/games/comment bbs/games/tcomment
expect_file bbs/games/rpg/R1.ZIP r1

finish
