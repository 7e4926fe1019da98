#!/usr/bin/env bash
# Run time of -t and -4 over file areas of growing size, against the bare file
# loop (the same run when every file already bears the -m mark, so that no
# record is searched), and the growth exponent between the two largest sizes
# (1 is linear).
#
#   bench/run.sh [-b path/to/labelist] [SIZE...]     (default 1000 4000 16000 64000)
#
# Every figure is the median of RUNS runs (default 5; BENCH_RUNS sets it).
#
# Each area (bench/area.sh) holds SIZE files and a list of SIZE three-line records in reverse
# order of the files, so that a search from the top of the list would read
# most of it for most files.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
bin=$here/../build/labelist
if [ "${1:-}" = "-b" ]; then bin=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2; fi
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 4000 16000 64000)
[ -x "$bin" ] || { echo "no program at $bin (build the target labelist, or give -b)" >&2; exit 2; }

root=$(mktemp -d "${TMPDIR:-/tmp}/labelist-bench.XXXXXX")
trap 'rm -rf "$root"' EXIT
export TZ=UTC
mark=1:2:4

source "$here/area.sh"

seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

# timed_run AREA OPTION: a fresh copy of the area, run once.
timed_run() {
  local area=$1 option=$2 copy=$root/run
  rm -rf "$copy"; cp -a "$area" "$copy"
  (cd "$copy" && unset LABELIST && seconds "$bin" "$copy/LIST" 'dl/*.ZIP' "$option")
}

# bare_run AREA OPTION: every file marked first, then the timed run skips all.
bare_run() {
  local area=$1 option=$2 copy=$root/run
  rm -rf "$copy"; cp -a "$area" "$copy"
  (cd "$copy" && LABELIST=$mark "$bin" "$copy/LIST" 'dl/*.ZIP' "$option" -m > /dev/null 2>&1 || true
   rm -f dir dl/descript.ion
   LABELIST=$mark seconds "$bin" "$copy/LIST" 'dl/*.ZIP' "$option" -m)
}

runs=${BENCH_RUNS:-5}

# median_of COMMAND...: the median of `runs` timings of the command.
median_of() {
  local i
  for ((i = 0; i < runs; i++)); do "$@"; done | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

declare -A time bare
printf '%8s %6s %10s %10s %7s\n' files option 'run (s)' 'bare (s)' ratio
for size in "${sizes[@]}"; do
  area=$root/area$size
  make_area "$area" "$size"
  for option in -t -4; do
    time[$size$option]=$(median_of timed_run "$area" "$option")
    bare[$size$option]=$(median_of bare_run "$area" "$option")
    printf '%8d %6s %10.3f %10.3f %7.2f\n' "$size" "$option" "${time[$size$option]}" \
      "${bare[$size$option]}" "$(echo "${time[$size$option]} / ${bare[$size$option]}" | bc -l)"
  done
  rm -rf "$area"
done

count=${#sizes[@]}
if [ "$count" -ge 2 ]; then
  small=${sizes[$((count - 2))]} large=${sizes[$((count - 1))]}
  for option in -t -4; do
    exponent=$(echo "l(${time[$large$option]} / ${time[$small$option]}) / l($large / $small)" | bc -l)
    printf 'growth exponent %s, %d to %d files: %.2f\n' "$option" "$small" "$large" "$exponent"
  done
fi
