#!/usr/bin/env bash
# A stranger who can make links in the file area while a run goes: a loop
# renames symbolic links, to files outside the area and to names there that
# do not exist, over the names of the scratch files the fixed command lines
# show ("comment", "tcomment", "VEXtest", "VEXzoo", "labelist") and over the
# names the new archives are written under, while -c and then -g run over
# 200 archives with the archivers on PATH. Nothing outside the area may be
# written, nor any of its bytes read into an archive or the list; and arj,
# which opens "comment" by name, opens it in its private folder alone.
source "$(dirname "$0")/lib.sh"

if ! command -v zip > /dev/null || ! command -v arc > /dev/null || ! command -v perl > /dev/null; then
  echo "skipped: zip, arc or perl is not installed"
  finish
  exit
fi

TRIALS=20
ARCHIVES=200
SWAPPED=(comment tcomment VEXtest VEXzoo labelist A001.ZIP.\$0 A002.PAK.\$0 A003.ZOO.\$0)

record() { printf '%-14s%7s  %-8s  %s\r\n' "$1" 48213 03-15-91 "Description of $1"; }

# One archive of each kind, copied for every name.
make_samples() {
  local dir; dir=$(mktemp -d "$E2E_ROOT/samples.XXXXXX")
  printf 'hello\n' > "$dir/hello.txt"
  (cd "$dir" && zip -q -X sample.zip hello.txt && arc a sample.arc hello.txt > /dev/null) || exit 2
  cp "$dir/sample.zip" "$E2E_ROOT/sample.ZIP"
  cp "$dir/sample.arc" "$E2E_ROOT/sample.PAK"
  cp "$FIXTURES/standins/TOOLBOX.ZOO" "$E2E_ROOT/sample.ZOO"
  rm -rf "$dir"
}

# The loop: renames links over the names, in turn to a file outside the
# area and to one outside that does not exist, until it is killed.
SWAP_LOOP='
  my ($dir, $outside, @names) = @ARGV;
  for (my $turn = 0;; ++$turn) {
    for my $name (@names) {
      my $target = $turn % 2 ? "$outside/target" : "$outside/created-$name";
      symlink($target, "$dir/.swap") or next;
      rename("$dir/.swap", "$dir/$name");
    }
  }'

# snapshot DIR: every entry with its kind, size and time, and every file's
# bytes.
snapshot() {
  (cd "$1" && find . -printf '%p %y %s %T@\n' | LC_ALL=C sort && find . -type f -exec md5sum {} + | LC_ALL=C sort)
}

# swap_trial DIR: a -c run and a -g run under the loop; its result: the
# entries written or made outside the area, the bytes of the outside file
# found in the area's archives or the list, and the comment steps that
# failed for their "comment" (none may: the archivers open it in the run's
# private folder, where no link reaches).
swap_trial() {
  local dir=$1 kinds=(ZIP PAK ZOO) i name
  mkdir -p "$dir/dl" "$dir/outside" && cd "$dir" || return
  printf 'SECRET outside the area\r\n' > outside/target
  for i in $(seq -f '%03g' 1 $ARCHIVES); do
    name=A$i.${kinds[$((10#$i % 3))]}
    cp "$E2E_ROOT/sample.${name##*.}" "dl/$name"
    record "$name"
  done > LIST
  local before; before=$(snapshot outside)
  perl -e "$SWAP_LOOP" "$dir/dl" "$dir/outside" "${SWAPPED[@]}" &
  local loop=$!
  "$LABELIST_BIN" "$dir/LIST" dl/ -c > c.out 2> c.err < /dev/null
  "$LABELIST_BIN" "$dir/NEW" dl/ -g > g.out 2> g.err < /dev/null
  kill "$loop"; wait "$loop" 2> /dev/null
  local writes=0 leaked=0 refused
  [ "$(snapshot outside)" == "$before" ] || writes=$(diff <(printf '%s\n' "$before") <(snapshot outside) | grep -c '^>')
  # (The links themselves are no files of the area.)
  leaked=$(find dl -maxdepth 1 -type f -exec cat {} + | cat - NEW 2> /dev/null | grep -c SECRET)
  refused=$(grep -c '"comment"' c.err)
  echo "$writes $leaked $refused" > result
}

begin "links renamed over the scratch names while -c and -g run over $ARCHIVES archives: nothing outside the area written or read, $TRIALS trials"
make_samples
use_standins
# Five trials at a time, each in an area of its own.
for batch in $(seq 0 5 $((TRIALS - 1))); do
  for t in $(seq $((batch + 1)) $((batch + 5))); do (swap_trial "$AREA/trial$t") & done
  wait
done
writes=0 leaked=0 refused=0
for t in $(seq 1 $TRIALS); do
  read -r w l r < "$AREA/trial$t/result"
  writes=$((writes + w)); leaked=$((leaked + l)); refused=$((refused + r))
done
echo "    $TRIALS trials: writes outside the area: $writes; bytes from outside in an archive or the list: $leaked; PAK steps failed for their \"comment\": $refused"
[ "$writes" -eq 0 ] || fail "$writes entries outside the area written or made"
[ "$leaked" -eq 0 ] || fail "$leaked times the outside file's bytes were read in"
[ "$refused" -eq 0 ] || fail "$refused comment steps failed for a link over \"comment\""

begin "a link to a file kept from the stranger renamed over \"comment\" while arj on PATH runs, $TRIALS runs: arj opens \"comment\" in its private folder alone, and the file is never read"
if ! command -v arj > /dev/null || ! command -v strace > /dev/null; then
  echo "    skipped: arj or strace is not installed"
else
  mkdir -p dl outside tmp work
  printf 'SECRET kept from the stranger\r\n' > outside/target
  chmod 600 outside/target
  printf 'hello\n' > work/hello.txt
  (cd work && arj a sample hello.txt < /dev/null > /dev/null) || exit 2
  # (arj adds ".arj" to the base it is given.)
  for i in 1 2 3; do cp work/sample.arj "dl/a$i.arj"; record "a$i.arj"; done > LIST
  use_outside_archivers
  export TMPDIR=$AREA/tmp
  perl -e "$SWAP_LOOP" "$AREA/dl" "$AREA/outside" comment &
  loop=$!
  statuses=""
  for run in $(seq 1 $TRIALS); do
    # (The leak checker of a sanitizer build cannot work under strace.)
    ASAN_OPTIONS=detect_leaks=0 strace -f -y -e trace=open,openat,creat -o "trace.$run" \
      "$LABELIST_BIN" "$AREA/LIST" dl/ -c > "c.$run.out" 2> "c.$run.err" < /dev/null
    statuses+="$? "
  done
  kill "$loop"; wait "$loop" 2> /dev/null
  unset TMPDIR
  [ "$statuses" = "$(printf '0 %.0s' $(seq 1 $TRIALS))" ] || fail "exit statuses: $statuses ($(cat c.*.err | sort -u))"
  # Every "comment" opened is the private folder's; the file the links
  # lead to is never opened.
  opened=$(grep -h -E '"([^"]*/)?comment"' trace.* | grep -v -E "(<|\")$AREA/tmp/labelist-[A-Za-z]{6}(/|>)" || true)
  [ -z "$opened" ] || fail "\"comment\" opened outside the private folder: $(head -3 <<< "$opened")"
  read_by_arj=$(cat trace.* | grep -c -E "<$AREA/tmp/labelist-[A-Za-z]{6}>, \"comment\", O_RDONLY")
  [ "$read_by_arj" -eq $((TRIALS * 3)) ] || fail "arj read \"comment\" $read_by_arj times in its folder, not $((TRIALS * 3))"
  ! grep -q 'outside/' trace.* || fail "the stranger's link was followed: $(grep -h outside/ trace.* | head -3)"
  [ "$(ls -A outside)" = target ] || fail "made outside the area: $(ls -A outside)"
  ! grep -q SECRET dl/*.arj || fail "an archive holds the secret"
  for i in 1 2 3; do
    (cd dl && arj v "a$i.arj" < /dev/null) | grep -q "^a$i.arj " || fail "a$i.arj got no comment"
  done
  [ -z "$(ls -A tmp)" ] || fail "left in the temporary folder: $(ls -A tmp)"
fi

finish
