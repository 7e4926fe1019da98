#!/usr/bin/env bash
# -c over ZIP and ARJ archives made here, side by side in one run with what
# else can give them the same comments, and how the cost grows with the
# number of archives.
#
#   bench/comments.sh [-b path/to/labelist] [COUNT]      (default 500)
#
# ZIP: COUNT archives made with Info-ZIP zip, each given its record as the
# comment by
#   built-in  labelist -c, the program's own way
#   stand-in  labelist -c with LABELIST_ARCHIVERS=path: the stand-in pkzip
#             through the command processor (/bin/sh)
#   zip -z    a shell loop of Info-ZIP's zip -z, one archive a call
#   python    one python3 process: for each archive a copy, its comment set
#             with zipfile, the copy fsynced and renamed over the archive
# ARJ: COUNT archives made with arj, given their records by labelist -c and
# by a shell loop of arj c ARCHIVE -zFILE.
# Then labelist -c (both kinds) over 300 and 3,000 archives (SCALE sets the
# two sizes), and the growth exponent between them (1 is linear).
#
# The areas are on a tmpfs where there is one (/dev/shm), so that the
# figures are the programs' work and not the disk's; every way runs on a
# fresh copy, in turns, and each figure is the median of RUNS runs
# (BENCH_RUNS, default 5; 3 for the sizes). Times in milliseconds; the
# ratios are the figures to compare.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
bin=$here/../build/labelist
if [ "${1:-}" = "-b" ]; then bin=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2; fi
count=${1:-500}
[ -x "$bin" ] || { echo "no program at $bin (build the target labelist, or give -b)" >&2; exit 2; }
standins=$(dirname "$bin")/archivers
runs=${BENCH_RUNS:-5}
read -r small large <<< "${SCALE:-300 3000}"
for tool in zip arj python3; do
  command -v "$tool" > /dev/null || { echo "$tool is needed (scripts/deps.sh)" >&2; exit 2; }
done
[ -x "$standins/pkzip" ] || { echo "no stand-in pkzip in $standins" >&2; exit 2; }

base=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; fi
root=$(mktemp -d "$base/labelist-bench-c.XXXXXX")
trap 'rm -rf "$root"' EXIT
export TZ=UTC
unset LABELIST_ARCHIVERS

# make_area DIR KIND COUNT: DIR/dl with COUNT archives of one small member,
# DIR/LIST with a two-line record for each, and DIR/comments/NAME the
# comment each is given (an empty line, then the record laid out).
make_area() {
  local dir=$1 kind=$2 n=$3 i name ext=${2,,}
  mkdir -p "$dir/dl" "$dir/comments"
  printf 'a member of the benchmark archives\n' > "$dir/member.txt"
  for ((i = 1; i <= n; i++)); do
    printf -v name 'F%07d.%s' "$i" "$kind"
    if [ "$kind" = ZIP ]; then
      (cd "$dir" && zip -q -X "dl/$name" member.txt)
    else
      (cd "$dir" && arj a "dl/$name" member.txt > /dev/null)
    fi
    printf '%s %d 03-15-91 Description of file number %d, a handy tool\r\n' "$name" $((i * 37)) "$i"
    printf '     that does what its name says, and a little more.\r\n'
  done > "$dir/LIST"
  # The comments as labelist lays the records out: from a dry run's
  # record lines would lose the continuation, so from a -t run.
  (cd "$dir" && "$bin" LIST dl/ -t"$dir/laid-out" -q > /dev/null 2>&1)
  awk -v dir="$dir/comments" '
    /^[^ ]/ { if (file) close(file); file = dir "/" $1; printf "\r\n" > file }
    { print > file }' "$dir/laid-out"
  rm -f "$dir/laid-out" "$dir/member.txt"
}

now() { date +%s%N; }

# timed WAY AREA: milliseconds of WAY on a fresh copy of AREA.
timed() {
  local copy=$root/run t
  rm -rf "$copy"
  cp -a "$2" "$copy"
  t=$(now)
  (cd "$copy" && "$1" "$copy") > /dev/null 2>&1 || true
  echo $((($(now) - t) / 1000000))
  rm -rf "$copy"
}

built_in() { "$bin" LIST dl/ -c -q; }
stand_in() { PATH=$standins:$PATH LABELIST_ARCHIVERS=path COMSPEC=/bin/sh "$bin" LIST dl/ -c -q; }
zip_loop() {
  local f
  for f in dl/*.ZIP; do zip -q -z "$f" < "comments/${f#dl/}"; done
}
python_floor() {
  python3 - << 'EOF'
import os, shutil, zipfile
names = sorted(os.listdir("dl"))
for name in names:
    archive, copy = os.path.join("dl", name), os.path.join("dl", name + ".new")
    with open(os.path.join("comments", name), "rb") as f:
        comment = f.read()
    shutil.copyfile(archive, copy)
    with zipfile.ZipFile(copy, "a") as z:
        z.comment = comment
    fd = os.open(copy, os.O_RDONLY)
    os.fsync(fd)
    os.close(fd)
    os.rename(copy, archive)
EOF
}
arj_loop() {
  local f
  for f in dl/*.ARJ; do arj c "$f" "-zcomments/${f#dl/}" > /dev/null; done
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# side_by_side AREA WAY...: the median of each way, the ways in turns.
side_by_side() {
  local area=$1 way r
  shift
  declare -gA times=()
  for way in "$@"; do times[$way]=""; done
  for ((r = 0; r < runs; r++)); do
    for way in "$@"; do times[$way]+=" $(timed "$way" "$area")"; done
  done
  for way in "$@"; do
    # shellcheck disable=SC2086 # the times are words
    times[$way]=$(median ${times[$way]})
  done
}

make_area "$root/zip" ZIP "$count"
# The built-in way and the stand-in write the same archives.
cp -a "$root/zip" "$root/same-a" && cp -a "$root/zip" "$root/same-b"
(cd "$root/same-a" && built_in) && (cd "$root/same-b" && stand_in)
diff -r "$root/same-a/dl" "$root/same-b/dl" > /dev/null || { echo "the two ways wrote other archives" >&2; exit 1; }
rm -rf "$root/same-a" "$root/same-b"

side_by_side "$root/zip" built_in stand_in zip_loop python_floor
floor=${times[python_floor]}
echo "-c over $count ZIP archives on $base (medians of $runs runs):"
printf '  %-10s %6d ms  %6s x the python floor\n' built-in "${times[built_in]}" "$(ratio "${times[built_in]}" "$floor")"
printf '  %-10s %6d ms  %6s x\n' stand-in "${times[stand_in]}" "$(ratio "${times[stand_in]}" "$floor")"
printf '  %-10s %6d ms  %6s x\n' 'zip -z' "${times[zip_loop]}" "$(ratio "${times[zip_loop]}" "$floor")"
printf '  %-10s %6d ms\n' python "$floor"
printf '  built-in against the stand-in: %s x; against zip -z: %s x\n' \
  "$(ratio "${times[built_in]}" "${times[stand_in]}")" "$(ratio "${times[built_in]}" "${times[zip_loop]}")"

make_area "$root/arj" ARJ "$count"
side_by_side "$root/arj" built_in arj_loop
echo "-c over $count ARJ archives:"
printf '  %-10s %6d ms  %6s x arj c -z in a loop\n' labelist "${times[built_in]}" \
  "$(ratio "${times[built_in]}" "${times[arj_loop]}")"
printf '  %-10s %6d ms\n' 'arj loop' "${times[arj_loop]}"

rm -rf "$root/zip" "$root/arj"
runs=${BENCH_RUNS:-3}
echo "labelist -c from $small to $large archives (medians of $runs runs):"
for kind in ZIP ARJ; do
  for n in "$small" "$large"; do
    make_area "$root/scale-$n" "$kind" "$n"
    side_by_side "$root/scale-$n" built_in
    eval "t$n=${times[built_in]}"
    rm -rf "$root/scale-$n"
  done
  t_small=$((t$small)) t_large=$((t$large))
  exponent=$(awk -v a="$t_small" -v b="$t_large" -v m="$small" -v n="$large" \
    'BEGIN { printf "%.2f", (a > 0 ? log(b / a) / log(n / m) : 0) }')
  printf '  %s: %d ms, %d ms; %s ms and %s ms an archive; growth exponent %s\n' "$kind" \
    "$t_small" "$t_large" "$(ratio "$t_small" "$small")" "$(ratio "$t_large" "$large")" "$exponent"
done
