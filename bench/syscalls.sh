#!/usr/bin/env bash
# System calls per file of -t, -4 and the bare file loop (every file already
# bears the -m mark, so nothing is searched or written), counted with
# `strace -f -c` over an area of SIZE files (default 4000). The fixed cost of
# a run (start-up, reading the list) is taken out by counting a run over one
# file as well: the figure is the cost of each further file.
#
#   bench/syscalls.sh [-b path/to/labelist] [SIZE]
#
# With -c, the system calls of -c on the program's own way per archive of
# a small ZIP archive (one member), each given its record as its comment:
# a run over 2 x COUNT archives against one over COUNT (default 500), on a
# tmpfs where there is one, the difference divided by COUNT.
#
#   bench/syscalls.sh [-b path/to/labelist] -c [COUNT]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
bin=$here/../build/labelist
if [ "${1:-}" = "-b" ]; then bin=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2; fi
comments=
if [ "${1:-}" = "-c" ]; then comments=yes; shift; fi
size=${1:-4000}
[ -x "$bin" ] || { echo "no program at $bin (build the target labelist, or give -b)" >&2; exit 2; }
command -v strace > /dev/null || { echo "strace is not installed" >&2; exit 2; }

base=${TMPDIR:-/tmp}
if [ -n "$comments" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; fi
root=$(mktemp -d "$base/labelist-syscalls.XXXXXX")
trap 'rm -rf "$root"' EXIT
export TZ=UTC
mark=1:2:4

source "$here/area.sh"

# calls AREA OPTION [bare]: the system calls of one run on a fresh copy.
calls() {
  local area=$1 option=$2 bare=${3:-} copy=$root/run
  rm -rf "$copy"; cp -a "$area" "$copy"
  cd "$copy"
  if [ -n "$bare" ]; then
    LABELIST=$mark "$bin" "$copy/LIST" 'dl/*.ZIP' "$option" -m > /dev/null 2>&1 || true
    rm -f dir dl/descript.ion
    export LABELIST=$mark
    set -- "$option" -m
  else
    unset LABELIST
    set -- "$option"
  fi
  strace -f -c -o "$root/count" "$bin" "$copy/LIST" 'dl/*.ZIP' "$@" > /dev/null 2>&1 || true
  unset LABELIST
  cd "$root"
  awk '$NF == "total" { print ($4 ~ /^[0-9]+$/) ? $4 : $3 }' "$root/count"
}

total() { awk '$NF == "total" { print ($4 ~ /^[0-9]+$/) ? $4 : $3 }' "$1"; }

# zip_area DIR COUNT: DIR/dl with COUNT copies of one small ZIP archive,
# DIR/LIST with a two-line record for each.
zip_area() {
  local dir=$1 count=$2 i name
  mkdir -p "$dir/dl"
  printf 'a member of the benchmark archives\n' > "$root/member.txt"
  (cd "$root" && rm -f template.zip && zip -q -X template.zip member.txt)
  for ((i = 1; i <= count; i++)); do
    printf -v name 'F%07d.ZIP' "$i"
    cp "$root/template.zip" "$dir/dl/$name"
    printf '%s %d 03-15-91 Description of file number %d, a handy tool\r\n' "$name" $((i * 37)) "$i"
    printf '     that does what its name says, and a little more.\r\n'
  done > "$dir/LIST"
}

# comment_calls AREA: the system calls of labelist -c on a fresh copy.
comment_calls() {
  local copy=$root/run
  rm -rf "$copy"; cp -a "$1" "$copy"
  (cd "$copy" && strace -f -c -o "$root/count" "$bin" LIST dl/ -c -q > /dev/null 2>&1) || true
  total "$root/count"
}

if [ -n "$comments" ]; then
  command -v zip > /dev/null || { echo "zip is needed (scripts/deps.sh)" >&2; exit 2; }
  count=${1:-500}
  zip_area "$root/half" "$count"
  zip_area "$root/whole" $((2 * count))
  half=$(comment_calls "$root/half")
  whole=$(comment_calls "$root/whole")
  printf -- '-c over %d and %d ZIP archives on %s: %d and %d calls, %.2f an archive\n' \
    "$count" $((2 * count)) "$base" "$half" "$whole" "$(echo "($whole - $half) / $count" | bc -l)"
  exit 0
fi

make_area "$root/one" 1
make_area "$root/many" "$size"
printf '%-10s %10s %14s\n' run "calls" "per file"
for run in -t -4 bare; do
  if [ "$run" = bare ]; then option=-t; flag=bare; else option=$run; flag=; fi
  one=$(calls "$root/one" "$option" $flag)
  many=$(calls "$root/many" "$option" $flag)
  printf '%-10s %10d %14.2f\n' "$run" "$many" "$(echo "($many - $one) / ($size - 1)" | bc -l)"
done
