#!/usr/bin/env bash
# -d over ZIP uploads made here, against the speed of a sysop's own script:
# a shell loop of `unzip -p ARCHIVE FILE_ID.DIZ`, one archive a call.
#
#   bench/import.sh [-b path/to/labelist] [COUNT]      (default 1000)
#
# COUNT archives made with Info-ZIP zip, each holding a FILE_ID.DIZ of a
# few lines and a larger member, deflated; the list is empty, so that every
# archive is read and gets its record. Both ways run on a fresh copy, in
# turns, on a tmpfs where there is one (/dev/shm), and each figure is the
# median of RUNS runs (BENCH_RUNS, default 5). Times in milliseconds; the
# ratio is the figure (the program aims at 0.25 of the loop or less).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
bin=$here/../build/labelist
if [ "${1:-}" = "-b" ]; then bin=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2; fi
count=${1:-1000}
[ -x "$bin" ] || { echo "no program at $bin (build the target labelist, or give -b)" >&2; exit 2; }
runs=${BENCH_RUNS:-5}
for tool in zip unzip; do
  command -v "$tool" > /dev/null || { echo "$tool is needed (scripts/deps.sh)" >&2; exit 2; }
done

base=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; fi
root=$(mktemp -d "$base/labelist-bench-d.XXXXXX")
trap 'rm -rf "$root"' EXIT
export TZ=UTC
unset LABELIST_ARCHIVERS

# The area: dl/ with the uploads, and an empty LIST.
area=$root/area
mkdir -p "$area/dl" "$root/src"
for ((i = 0; i < 200; i++)); do printf 'Line %d of the documentation of the program.\n' "$i"; done > "$root/src/README.TXT"
for ((i = 1; i <= count; i++)); do
  printf 'Handy tool number %d v1.%d\r\nDoes what its name says,\r\nand a little more.\r\n' "$i" "$((i % 10))" > "$root/src/FILE_ID.DIZ"
  (cd "$root/src" && zip -q -X "$area/dl/$(printf 'U%07d.ZIP' "$i")" FILE_ID.DIZ README.TXT)
done
: > "$area/LIST"

now() { date +%s%N; }

# timed WAY: milliseconds of WAY on a fresh copy of the area.
timed() {
  local copy=$root/run t
  rm -rf "$copy"
  cp -a "$area" "$copy"
  t=$(now)
  (cd "$copy" && "$1") > /dev/null 2>&1 || true
  echo $((($(now) - t) / 1000000))
  rm -rf "$copy"
}

import() { "$bin" LIST dl/ -d -q; }
unzip_loop() {
  local f
  for f in dl/*.ZIP; do unzip -p "$f" FILE_ID.DIZ > /dev/null; done
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The records must all be there, or the figure means nothing.
copy=$root/check
cp -a "$area" "$copy"
(cd "$copy" && "$bin" LIST dl/ -d -q)
[ "$(grep -c '^U' "$copy/LIST")" -eq "$count" ] || { echo "-d did not import every archive" >&2; exit 1; }
rm -rf "$copy"

mine=() loop=()
for ((r = 0; r < runs; r++)); do
  mine+=("$(timed import)")
  loop+=("$(timed unzip_loop)")
done
m=$(median "${mine[@]}") l=$(median "${loop[@]}")
printf '%d ZIP uploads: labelist -d %d ms, a loop of unzip -p %d ms: %s times\n' "$count" "$m" "$l" \
  "$(awk -v a="$m" -v b="$l" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }')"
