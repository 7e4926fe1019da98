#!/usr/bin/env bash
# System calls per file of -t, -4 and the bare file loop (every file already
# bears the -m mark, so nothing is searched or written), counted with
# `strace -f -c` over an area of SIZE files (default 4000). The fixed cost of
# a run (start-up, reading the list) is taken out by counting a run over one
# file as well: the figure is the cost of each further file.
#
#   bench/syscalls.sh [-b path/to/labelist] [SIZE]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
bin=$here/../build/labelist
if [ "${1:-}" = "-b" ]; then bin=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2; fi
size=${1:-4000}
[ -x "$bin" ] || { echo "no program at $bin (build the target labelist, or give -b)" >&2; exit 2; }
command -v strace > /dev/null || { echo "strace is not installed" >&2; exit 2; }

root=$(mktemp -d "${TMPDIR:-/tmp}/labelist-syscalls.XXXXXX")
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

make_area "$root/one" 1
make_area "$root/many" "$size"
printf '%-10s %10s %14s\n' run "calls" "per file"
for run in -t -4 bare; do
  if [ "$run" = bare ]; then option=-t; flag=bare; else option=$run; flag=; fi
  one=$(calls "$root/one" "$option" $flag)
  many=$(calls "$root/many" "$option" $flag)
  printf '%-10s %10d %14.2f\n' "$run" "$many" "$(echo "($many - $one) / ($size - 1)" | bc -l)"
done
