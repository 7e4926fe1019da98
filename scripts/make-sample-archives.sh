#!/usr/bin/env bash
# Makes the archives of the sample file area with the real archivers (a ZOO
# archive, which nothing on Debian writes, is copied from the tests), all
# dated as the rest of the area.
#   scripts/make-sample-archives.sh AREA
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
area=$(cd "$1" && pwd)
src=$(mktemp -d "${TMPDIR:-/tmp}/labelist-sample.XXXXXX")
trap 'rm -rf "$src"' EXIT
cd "$src"
printf 'Sorts directories.\r\n' > SORTER.EXE
printf 'Card games.\r\n' > CARDS.EXE
printf 'The rules.\r\n' > RULES.TXT
zip -q -X "$area/TOOLBOX.ZIP" SORTER.EXE
arj a "$area/GAMES.ARJ" CARDS.EXE > /dev/null
arc a "$area/DOCS.PAK" RULES.TXT > /dev/null
# arc makes its archive readable by its owner only; the others are 644.
chmod 644 "$area/DOCS.PAK"
cp "$root/tests/e2e/fixtures/standins/TOOLBOX.ZOO" "$area/OLDIES.ZOO"
touch -d '1991-06-01 12:00:00' "$area"/*
