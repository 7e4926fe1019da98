#!/usr/bin/env bash
# The stand-ins over the seed inputs of their fuzz targets (fuzz/corpus):
# each seed is a comment and an archive. The stand-in either refuses the
# archive and leaves it as it was, or the real readers (unzip, arc,
# nomarch, lsar) accept what it wrote, with the comment in place.
source "$(dirname "$0")/lib.sh"

CORPUS=$E2E_DIR/../../fuzz/corpus
have() { PATH=$BASE_PATH command -v "$1" > /dev/null; }

# split_seed SEED COMMENT ARCHIVE: a 16-bit little-endian length, that
# many bytes of comment (fewer at the end of the seed), the archive.
split_seed() {
  local length
  length=$(od -An -tu1 -N2 "$1" | awk '{ print $1 + 256 * $2 }')
  tail -c +3 "$1" | head -c "$length" > "$2"
  tail -c +$((3 + length)) "$1" > "$3"
}

# stand_in_on KIND SEED: runs the stand-in of KIND on the seed's archive
# with its comment; $STATUS, and ARCHIVE and its copy before the run.
stand_in_on() {
  local kind=$1 seed=$2
  ARCHIVE=SEED.$kind
  split_seed "$seed" comment "$ARCHIVE"
  cp "$ARCHIVE" before
  case $kind in
    ZIP) pkzip -z SEED < comment ;;
    PAK) printf '@comment\r\n' > VEXtest; pak h SEED < VEXtest ;;
    ZOO) zoo -comment SEED < comment ;;
  esac > .out 2> .err
  STATUS=$?
}

# check_refused: the refusal is said and the archive left as it was.
check_refused() {
  [ -s .err ] || fail "refused without a message"
  cmp -s "$ARCHIVE" before || fail "a refused archive was changed"
}

for seed in "$CORPUS"/standin_zip/*; do
  have unzip || break
  begin "ZIP seed $(basename "$seed"): refused unchanged, or read by unzip with its comment"
  use_standins
  stand_in_on ZIP "$seed"
  if [ "$STATUS" -ne 0 ]; then check_refused; continue; fi
  unzip -tq "$ARCHIVE" > .unzip 2>&1 || fail "unzip -tq: $(cat .unzip)"
  if [ -s comment ]; then
    cmp -s <(unzip -z "$ARCHIVE" | tail -n +2) <(tr -d '\r' < comment) || fail "unzip -z shows another comment"
  fi
done

for seed in "$CORPUS"/standin_pak/*; do
  have arc || break
  begin "PAK seed $(basename "$seed"): refused unchanged, or read by arc and nomarch"
  use_standins
  stand_in_on PAK "$seed"
  if [ "$STATUS" -ne 0 ]; then check_refused; continue; fi
  arc t "$ARCHIVE" 2>&1 | grep -q 'No errors detected' || fail "arc t: $(arc t "$ARCHIVE" 2>&1)"
  if have nomarch; then nomarch -t "$ARCHIVE" > .nomarch 2>&1 || fail "nomarch -t: $(cat .nomarch)"; fi
done

for seed in "$CORPUS"/standin_zoo/*; do
  have lsar || break
  begin "ZOO seed $(basename "$seed"): refused unchanged, or tested by lsar"
  use_standins
  stand_in_on ZOO "$seed"
  if [ "$STATUS" -ne 0 ]; then check_refused; continue; fi
  lsar -t "$ARCHIVE" > .lsar 2>&1 || fail "lsar -t: $(cat .lsar)"
  grep -q ' 0 failed' .lsar || fail "lsar -t: $(cat .lsar)"
done

finish
