#!/usr/bin/env bash
# Builds LABELIST and runs its main job on a scratch copy of the sample
# file area: -t, -4 and -c from the description list, then -g from the
# archives into a copy of the list. Shows what each run produced.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
cmake -S "$root" -B "$build" > /dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" > /dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/labelist-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$root/sample/." "$work/"
cd "$work"

"$root/scripts/make-sample-archives.sh" area

export PATH=$build/archivers:$PATH
export COMSPEC=/bin/sh
show() { printf '\n----- %s -----\n' "$1"; sed 's/\r$//' "$2"; }
run() { printf '\n$ labelist %s\n' "$*"; "$build/labelist" "$@"; }

show "description list FILES.LST" FILES.LST
ls -l --time-style=+%Y-%m-%d\ %H:%M area

run "$work/FILES.LST" area/ -t
show "dir (-t)" dir

run "$work/FILES.LST" area/ -4
show "area/descript.ion (-4)" area/descript.ion

run "$work/FILES.LST" area/ -c
printf '\n----- archive comments (-c) -----\n'
unzip -z area/TOOLBOX.ZIP | sed 's/\r$//'
(cd area && arj v GAMES.ARJ) | sed 's/\r$//'
(cd area && pak /v DOCS) | sed 's/\r$//'
(cd area && zoo -l OLDIES) | sed 's/\r$//'

cp FILES.LST NEW.LST
run "$work/NEW.LST" 'area/*.*' -g
show "NEW.LST (a copy of the list, with -g's records read back from the archives)" NEW.LST

printf '\nDates and times after all runs:\n'
ls -l --time-style=+%Y-%m-%d\ %H:%M area
