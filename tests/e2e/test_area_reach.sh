#!/usr/bin/env bash
# How far a run reaches in a tree of areas whose directories strangers make
# and rename: a directory named like a path up and out of the tree, an area
# renamed away and replaced by a link while the run works in it, and areas
# whose path is longer than the system takes. Every file of an area is
# reached from the directory the run holds; nothing outside the tree is read
# or written. Where the suite runs as root, the stranger is a user of its
# own (nobody), in a tree outside the suite's private folder.
source "$(dirname "$0")/lib.sh"

if [ "$(id -u)" -eq 0 ] && ! command -v setpriv > /dev/null; then
  echo "skipped: setpriv is needed to act as another user"
  finish
  exit
fi

# as_stranger COMMAND...: runs the command as the stranger.
as_stranger() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
  else
    "$@"
  fi
}

# A folder the stranger can reach, with a tree "bbs/up" the stranger owns.
make_home() {
  HOME_DIR=$(mktemp -d /tmp/labelist-reach.XXXXXX)
  chmod 755 "$HOME_DIR"
  mkdir -p "$HOME_DIR/bbs/up"
  [ "$(id -u)" -ne 0 ] || chown nobody "$HOME_DIR/bbs/up"
}

# snapshot DIR: every entry with its kind, size, mode and link target, and
# every file's bytes.
snapshot() {
  (cd "$1" && find . -printf '%p %y %s %m %l\n' | LC_ALL=C sort &&
    find . -type f -exec md5sum {} + | LC_ALL=C sort)
}

expect_unchanged() {
  local now; now=$(snapshot "$1")
  [ "$now" == "$2" ] || fail "$1 was touched:$(diff <(printf '%s\n' "$2") <(printf '%s\n' "$now") | sed 's/^/      /')"
}

# A fake archive whose listing holds the record of NAME (the fakes print the
# archive's lines after the first).
record() { printf '%-14s%7s  %-8s  %s\r\n' "$1" 1 01-01-93 "$2"; }
fake_archive() { { printf 'FAKE ZIP\r\n'; record "$2" "$3"; } > "$1"; }

in_home() {
  (cd "$HOME_DIR" && "$LABELIST_BIN" "$@" > "$AREA/.stdout" 2> "$AREA/.stderr" < /dev/null)
  STATUS=$?
}

begin "a directory named like a path out of the tree is one area: its list is its own, never the one the name spells"
make_home
# Seen as a path with DOS separators, the name leads from bbs/up/x up to
# $HOME_DIR/secret (which holds a list) and $HOME_DIR/empty (which holds
# none).
mkdir -p "$HOME_DIR/secret" "$HOME_DIR/empty"
crlf 'A.ZIP 1 01-01-93 the secret list' > "$HOME_DIR/secret/FILES.BBS"
secret_before=$(snapshot "$HOME_DIR/secret"); empty_before=$(snapshot "$HOME_DIR/empty")
for target in secret empty; do
  area="$HOME_DIR/bbs/up/x\\..\\..\\..\\$target"
  as_stranger mkdir -p "$HOME_DIR/bbs/up/x" "$area"
  fake_archive "$area/A.ZIP" A.ZIP "the stranger's record"
  [ "$(id -u)" -ne 0 ] || chown nobody "$area/A.ZIP"
done
in_home FILES.BBS bbs -r -t -4
expect_status 0
expect_stderr_has '\..\..\..\secret/ has no FILES.BBS; area skipped'
! grep -qs 'secret list' "$HOME_DIR/dir" "$HOME_DIR"/bbs/up/*/descript.ion || fail "the list outside the tree was read"
use_fakes
export FAKE_LOG=$AREA/log
mkdir -p "$FAKE_LOG"
in_home FILES.BBS bbs -r -g
expect_status 0
for target in secret empty; do
  expect_output "$HOME_DIR/bbs/up/x\\..\\..\\..\\$target/FILES.BBS" \
    record A.ZIP "the stranger's record"
done
expect_unchanged "$HOME_DIR/secret" "$secret_before"
expect_unchanged "$HOME_DIR/empty" "$empty_before"
rm -rf "$HOME_DIR"

begin "an area renamed away and replaced by a link while -g works in it: the records go to the area held, nothing to the link's target"
# Each line: the DIRN and FILEMASK, from the home folder ($HOME_DIR stands
# for it).
while read -r list mask options; do
  make_home
  mkdir -p "$HOME_DIR/elsewhere" "$HOME_DIR/bin"
  crlf 'OTHER.ZIP 1 01-01-93 another directory'"'"'s list' > "$HOME_DIR/elsewhere/FILES.BBS"
  elsewhere_before=$(snapshot "$HOME_DIR/elsewhere")
  as_stranger mkdir "$HOME_DIR/bbs/up/x"
  for name in A B; do fake_archive "$HOME_DIR/bbs/up/x/$name.ZIP" "$name.ZIP" "record of $name"; done
  [ "$(id -u)" -ne 0 ] || chown -R nobody "$HOME_DIR/bbs/up/x"
  # When the first archive is opened, the stranger renames the area away and
  # puts a link to another directory in its place.
  cat > "$HOME_DIR/bin/pkzip" <<EOT
#!/bin/sh
if [ ! -e "$HOME_DIR/swapped" ]; then
  : > "$HOME_DIR/swapped"
  $(declare -f as_stranger)
  as_stranger sh -c 'mv "$HOME_DIR/bbs/up/x" "$HOME_DIR/bbs/up/x.away" && ln -s ../../elsewhere "$HOME_DIR/bbs/up/x"'
fi
exec "$E2E_DIR/fakes/pkzip" "\$@"
EOT
  chmod +x "$HOME_DIR/bin/pkzip"
  export FAKE_LOG=$AREA/log$RANDOM
  mkdir -p "$FAKE_LOG"
  # shellcheck disable=SC2086 # the options are words
  PATH=$HOME_DIR/bin:$BASE_PATH LABELIST_ARCHIVERS=path in_home "${list//\$HOME_DIR/$HOME_DIR}" "$mask" $options
  expect_status 0
  [ -L "$HOME_DIR/bbs/up/x" ] || fail "$list: the area was not swapped"
  expect_unchanged "$HOME_DIR/elsewhere" "$elsewhere_before"
  (record A.ZIP 'record of A' && record B.ZIP 'record of B') > "$AREA/want"
  expect_same "$HOME_DIR/bbs/up/x.away/FILES.BBS" "$AREA/want"
  rm -rf "$HOME_DIR"
done <<'CASES'
FILES.BBS bbs -r -g
$HOME_DIR/bbs/up/x/FILES.BBS bbs/up/x/ -g
CASES

begin "an area renamed away and replaced by a link while -u works in it: its list is rewritten where the run found it"
# Each line: the DIRN and FILEMASK, from the home folder. The other
# directory's list is byte for byte the area's, so that a rewrite through
# the link would find it unchanged.
while read -r list mask options; do
  make_home
  mkdir -p "$HOME_DIR/elsewhere" "$HOME_DIR/bin"
  as_stranger mkdir "$HOME_DIR/bbs/up/x"
  for name in A B; do fake_archive "$HOME_DIR/bbs/up/x/$name.ZIP" "$name.ZIP" "record of $name"; done
  (record A.ZIP 'record of A' && record B.ZIP 'record of B') > "$HOME_DIR/bbs/up/x/FILES.BBS"
  cp "$HOME_DIR/bbs/up/x/FILES.BBS" "$HOME_DIR/elsewhere/FILES.BBS"
  [ "$(id -u)" -ne 0 ] || chown -R nobody "$HOME_DIR/bbs/up/x"
  elsewhere_before=$(snapshot "$HOME_DIR/elsewhere")
  cat > "$HOME_DIR/bin/pkzip" <<EOT
#!/bin/sh
if [ ! -e "$HOME_DIR/swapped" ]; then
  : > "$HOME_DIR/swapped"
  $(declare -f as_stranger)
  as_stranger sh -c 'mv "$HOME_DIR/bbs/up/x" "$HOME_DIR/bbs/up/x.away" && ln -s ../../elsewhere "$HOME_DIR/bbs/up/x"'
fi
EOT
  chmod +x "$HOME_DIR/bin/pkzip"
  # shellcheck disable=SC2086 # the options are words
  PATH=$HOME_DIR/bin:$BASE_PATH LABELIST_ARCHIVERS=path \
    in_home "${list//\$HOME_DIR/$HOME_DIR}" "$mask" -u -c $options
  expect_status 0
  [ -L "$HOME_DIR/bbs/up/x" ] || fail "$list: the area was not swapped"
  expect_unchanged "$HOME_DIR/elsewhere" "$elsewhere_before"
  for name in A B; do
    size=$(stat -c %s "$HOME_DIR/bbs/up/x.away/$name.ZIP")
    grep -q "^$name.ZIP *$size  .*record of $name" "$HOME_DIR/bbs/up/x.away/FILES.BBS" ||
      fail "$list: $name.ZIP's record not updated: $(cat "$HOME_DIR/bbs/up/x.away/FILES.BBS")"
  done
  rm -rf "$HOME_DIR"
done <<'CASES'
FILES.BBS bbs -r
$HOME_DIR/bbs/up/x/FILES.BBS bbs/up/x/
CASES

begin "areas whose path is longer than the system takes are taken like any other"
# 18 levels of 240-byte names: a path of more than 4,300 bytes.
long=$(printf 'd%.0s' $(seq 240))
deep_cd() { local i; for i in $(seq 18); do cd "$long" || return 1; done; }
mkdir bbs
(cd bbs && for i in $(seq 18); do mkdir "$long" && cd "$long" || exit 1; done &&
  put A.ZIP 'not an archive' && fake_archive B.ZIP B.ZIP 'record of B' &&
  crlf 'A.ZIP 1 01-01-93 deep down' > FILES.BBS)
[ "$(cd bbs && deep_cd && pwd -P | wc -c)" -gt 4096 ] || fail "the tree is not deep enough"
run_labelist FILES.BBS bbs -r -t -4 -q
expect_status 0
expect_lines dir 'A.ZIP               1  01-01-93  deep down'
(cd bbs && deep_cd && cat descript.ion) > descript.got
expect_lines descript.got 'A.ZIP deep down'
use_fakes
export FAKE_LOG=$AREA/log
mkdir -p "$FAKE_LOG"
run_labelist FILES.BBS bbs -r -g -q
expect_status 0
(cd bbs && deep_cd && cat FILES.BBS) > list.got
(crlf 'A.ZIP 1 01-01-93 deep down' && record B.ZIP 'record of B') > list.want
expect_same list.got list.want

finish
