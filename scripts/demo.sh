#!/usr/bin/env bash
# Runs LABELIST's main job on a scratch copy of the sample file area: -t,
# -4 and -c from the description list, then -g from the archives into a
# copy of the list. Shows what each run produced.
#   scripts/demo.sh                       builds; build/labelist, build/archivers
#   scripts/demo.sh --installed [PREFIX]  PREFIX/bin/labelist (PREFIX: /usr) and
#                                         PREFIX/libexec/labelist/archivers
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --installed ]; then
  prefix=${2:-/usr}
  program=$prefix/bin/labelist
  archivers=$prefix/libexec/labelist/archivers
else
  build=$root/build
  cmake -S "$root" -B "$build" > /dev/null
  cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" > /dev/null
  program=$build/labelist
  archivers=$build/archivers
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/labelist-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -r "$root/sample/." "$work/"
cd "$work"

"$root/scripts/make-sample-archives.sh" area

# Nothing needs setting up: the program writes the comments itself (arj for
# ARJ). The stand-ins are called by their path below only to show them.
show() { printf '\n----- %s -----\n' "$1"; sed 's/\r$//' "$2"; }
run() { printf '\n$ labelist %s\n' "$*"; "$program" "$@"; }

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
(cd area && "$archivers/pak" /v DOCS) | sed 's/\r$//'
(cd area && "$archivers/zoo" -l OLDIES) | sed 's/\r$//'

cp FILES.LST NEW.LST
run "$work/NEW.LST" 'area/*.*' -g
show "NEW.LST (a copy of the list, with -g's records read back from the archives)" NEW.LST

printf '\nDates and times after all runs:\n'
ls -l --time-style=+%Y-%m-%d\ %H:%M area
