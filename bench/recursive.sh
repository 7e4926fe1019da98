#!/usr/bin/env bash
# -r over a tree of areas against the same work done area by area from a
# shell loop, side by side in one run, and how the cost grows with the
# number of areas.
#
#   bench/recursive.sh [-b path/to/labelist] [AREAS...]   (default 25 50 100)
#
# Each tree holds AREAS areas of 200 files, each with a FILES.BBS of a
# three-line record per file, in reverse order of the files. The two ways
# run in turn (A B A B ...), each on a fresh copy; the figures are medians
# of RUNS pairs (default 5; BENCH_RUNS sets it).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
bin=$here/../build/labelist
if [ "${1:-}" = "-b" ]; then bin=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2; fi
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(25 50 100)
[ -x "$bin" ] || { echo "no program at $bin (build the target labelist, or give -b)" >&2; exit 2; }
runs=${BENCH_RUNS:-5}
files=200

root=$(mktemp -d "${TMPDIR:-/tmp}/labelist-bench-r.XXXXXX")
trap 'rm -rf "$root"' EXIT
export TZ=UTC

# make_tree DIR AREAS
make_tree() {
  local dir=$1 areas=$2 a i
  for ((a = 1; a <= areas; a++)); do
    printf -v area '%s/area%03d' "$dir" "$a"
    mkdir -p "$area"
    (cd "$area" && for ((i = 1; i <= files; i++)); do printf -v name 'F%05d.ZIP' "$i"; : > "$name"; done)
    for ((i = files; i >= 1; i--)); do
      printf 'F%05d.ZIP %d 03-15-91 Description of file %d of area %d, a handy tool\r\n' \
        "$i" "$((i * 37))" "$i" "$a"
      printf '     that does what its name says, and a little more:\r\n'
      printf '     | it is the benchmark record of file %d.\r\n' "$i"
    done > "$area/FILES.BBS"
  done
}

now() { date +%s%N; }

# The tree walked in one run.
walked() {
  (cd "$1" && "$bin" FILES.BBS tree -r -4 -t -q > /dev/null 2>&1) || true
}
# The same work, one run per area.
looped() {
  local area
  for area in "$1"/tree/*/; do
    (cd "$area" && "$bin" FILES.BBS ./ -4 -t"$1/dir" -q > /dev/null 2>&1) || true
  done
}

# timed WAY TREE: milliseconds of WAY on a fresh copy of TREE.
timed() {
  local copy=$root/run t
  rm -rf "$copy"; mkdir -p "$copy"; cp -a "$2" "$copy/tree"
  t=$(now); "$1" "$copy"; echo $(( ($(now) - t) / 1000000 ))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-7s %12s %12s %8s\n' areas '-r (ms)' 'loop (ms)' ratio
declare -A walkedMs
for n in "${counts[@]}"; do
  tree=$root/tree$n
  make_tree "$tree" "$n"
  w=(); l=()
  for ((r = 0; r < runs; r++)); do
    w+=("$(timed walked "$tree")")
    l+=("$(timed looped "$tree")")
  done
  wm=$(printf '%s\n' "${w[@]}" | median)
  lm=$(printf '%s\n' "${l[@]}" | median)
  walkedMs[$n]=$wm
  printf '%-7s %12s %12s %8.2f\n' "$n" "$wm" "$lm" "$(echo "$wm / $lm" | bc -l)"
  rm -rf "$tree"
done
first=${counts[0]}
last=${counts[-1]}
if [ "$first" != "$last" ]; then
  printf 'growth exponent of -r from %s to %s areas: %.2f (1 is linear)\n' "$first" "$last" \
    "$(echo "l(${walkedMs[$last]} / ${walkedMs[$first]}) / l($last / $first)" | bc -l)"
fi
