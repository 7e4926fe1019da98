#!/usr/bin/env bash
# What `cmake --install` puts where: the program, the manual page, the
# README and the stand-in archivers (one program, three links to it),
# below --prefix or DESTDIR, and a tree that still works when moved.
#   LABELIST_BUILD   the build folder to install from
source "$(dirname "$0")/lib.sh"

ROOT=$(cd "$E2E_DIR/../.." && pwd)
LABELIST_BUILD=${LABELIST_BUILD:-$ROOT/build}
ARCHIVERS=libexec/labelist/archivers

# The tree below a folder: one line per entry, type, path and link target.
tree_of() { (cd "$1" && find . -mindepth 1 -printf '%y %P %l\n' | LC_ALL=C sort); }

WANT_TREE="d bin 
d libexec 
d libexec/labelist 
d $ARCHIVERS 
d share 
d share/doc 
d share/doc/labelist 
d share/man 
d share/man/man1 
f $ARCHIVERS/arj 
f $ARCHIVERS/labelist_standin 
f bin/labelist 
f share/doc/labelist/README.md 
f share/man/man1/labelist.1 
l $ARCHIVERS/pak labelist_standin
l $ARCHIVERS/pkzip labelist_standin
l $ARCHIVERS/zoo labelist_standin"
WANT_TREE=$(LC_ALL=C sort <<< "$WANT_TREE")

# expect_installed PREFIX: exactly the files above, the documents as in the
# sources, the programs executable.
expect_installed() {
  local prefix=$1 got
  got=$(tree_of "$prefix")
  [ "$got" == "$WANT_TREE" ] || fail "installed tree differs:$(diff <(echo "$WANT_TREE") <(echo "$got") | sed 's/^/      /')"
  expect_same "$prefix/share/man/man1/labelist.1" "$ROOT/doc/labelist.1"
  expect_same "$prefix/share/doc/labelist/README.md" "$ROOT/README.md"
  expect_same "$prefix/$ARCHIVERS/arj" "$ROOT/archivers/arj"
  local program
  for program in bin/labelist $ARCHIVERS/labelist_standin $ARCHIVERS/arj; do
    [ -x "$prefix/$program" ] || fail "$program is not executable"
  done
}

install_to() { cmake --install "$LABELIST_BUILD" "$@" > "$AREA/.install" 2>&1 || fail "install failed: $(cat "$AREA/.install")"; }

begin "--prefix puts each file in its place, the stand-ins once"
install_to --prefix "$AREA/p"
expect_installed "$AREA/p"

begin "DESTDIR puts the tree of the prefix below it, and nothing else"
DESTDIR=$AREA/stage install_to --prefix /opt/lab
[ "$(ls -A stage)" == opt ] && [ "$(ls -A stage/opt)" == lab ] || fail "stage holds $(find stage -maxdepth 2)"
expect_installed "$AREA/stage/opt/lab"

begin "a moved installation runs the sample job with its own stand-ins"
install_to --prefix "$AREA/p"
mv p moved
"$AREA/moved/bin/labelist" --version > .version || fail "installed program does not run"
grep -qx 'labelist [0-9.]*' .version || fail "--version printed $(cat .version)"
LABELIST_BIN=$AREA/moved/bin/labelist LABELIST_ARCHIVERS=$AREA/moved/$ARCHIVERS \
  bash "$E2E_DIR/test_sample.sh" > .sample 2>&1 || fail "sample job failed: $(cat .sample)"

finish
