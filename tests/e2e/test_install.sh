#!/usr/bin/env bash
# What `cmake --install` puts where: the program, the manual page, the
# README with the Markdown files of doc/, copyright and changelog, and the
# stand-in archivers (one program, three links to it), below --prefix or
# DESTDIR, and a tree that still works when moved.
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
d share/doc/labelist/doc 
d share/man 
d share/man/man1 
f $ARCHIVERS/labelist_standin 
f bin/labelist 
f share/doc/labelist/README.md 
f share/doc/labelist/changelog.gz 
f share/doc/labelist/copyright 
f share/man/man1/labelist.1.gz 
l $ARCHIVERS/pak labelist_standin
l $ARCHIVERS/pkzip labelist_standin
l $ARCHIVERS/zoo labelist_standin"
# Every Markdown file of the sources' doc/ is installed, and nothing else
# of that folder (the manual page, copyright and changelog have their own
# places above).
DOC_PAGES=$(cd "$ROOT/doc" && ls -- *.md)
[ -n "$DOC_PAGES" ] || { echo "no doc/*.md in the sources" >&2; exit 1; }
for page in $DOC_PAGES; do WANT_TREE+=$'\n'"f share/doc/labelist/doc/$page "; done
WANT_TREE=$(LC_ALL=C sort <<< "$WANT_TREE")

# expect_gzipped FILE SOURCE: FILE is SOURCE compressed by gzip, with
# neither the source's name nor a time stamp in its header (bytes 3 to 7
# zero), so that two builds make the same package.
expect_gzipped() {
  if [ ! -f "$1" ]; then fail "$1 missing"; return; fi
  gzip -dc "$1" 2> /dev/null | cmp -s "$2" - || fail "$1 does not unpack to $2"
  [ "$(od -An -tx1 -j3 -N5 "$1" | tr -d ' \n')" == 0000000000 ] || fail "$1 stores a name or a time stamp"
}

# expect_installed PREFIX: exactly the files above, the documents as in the
# sources, the programs executable.
expect_installed() {
  local prefix=$1 got
  got=$(tree_of "$prefix")
  [ "$got" == "$WANT_TREE" ] || fail "installed tree differs:$(diff <(echo "$WANT_TREE") <(echo "$got") | sed 's/^/      /')"
  expect_gzipped "$prefix/share/man/man1/labelist.1.gz" "$ROOT/doc/labelist.1"
  expect_gzipped "$prefix/share/doc/labelist/changelog.gz" "$ROOT/doc/changelog"
  expect_same "$prefix/share/doc/labelist/copyright" "$ROOT/doc/copyright"
  expect_same "$prefix/share/doc/labelist/README.md" "$ROOT/README.md"
  for page in $DOC_PAGES; do
    expect_same "$prefix/share/doc/labelist/doc/$page" "$ROOT/doc/$page"
  done
  local program
  for program in bin/labelist $ARCHIVERS/labelist_standin; do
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

begin "the changelog's first entry is the version the program reports"
install_to --prefix "$AREA/p"
version=$("$AREA/p/bin/labelist" --version) || fail "installed program does not run"
head=$(gzip -dc p/share/doc/labelist/changelog.gz | head -n 1)
case $head in
  "labelist (${version#labelist }) "*) ;;
  *) fail "labelist --version says \"$version\", the changelog begins \"$head\"" ;;
esac

begin "a moved installation runs the sample job with its own stand-ins"
install_to --prefix "$AREA/p"
mv p moved
"$AREA/moved/bin/labelist" --version > .version || fail "installed program does not run"
grep -qx 'labelist [0-9.]*' .version || fail "--version printed $(cat .version)"
LABELIST_BIN=$AREA/moved/bin/labelist LABELIST_STANDINS=$AREA/moved/$ARCHIVERS \
  bash "$E2E_DIR/test_sample.sh" > .sample 2>&1 || fail "sample job failed: $(cat .sample)"

finish
