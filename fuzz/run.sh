#!/usr/bin/env bash
# Builds the fuzz targets with Clang and runs each on its seed corpus for a
# bounded time, a few at once, then shows how each run ended.
#   fuzz/run.sh [-t SECONDS] [-p PARALLEL] [-B BUILD-DIR] [TARGET...]
# Defaults: 30 seconds each, 2 at once, build-fuzz, every target. New
# inputs that reach new code are kept in BUILD-DIR/fuzz-corpus/TARGET and
# used again by the next run; an input that fails is saved in
# BUILD-DIR/fuzz-failures/ and the script exits 1.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=30 parallel=2 build=build-fuzz
while getopts t:p:B: option; do
  case $option in
    t) seconds=$OPTARG ;;
    p) parallel=$OPTARG ;;
    B) build=$OPTARG ;;
    *) sed -n '4,5p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
case $build in /*) ;; *) build=$PWD/$build ;; esac

CXX=${CXX:-clang++} cmake -S "$root" -B "$build" -DLABELIST_FUZZ=ON -DLABELIST_TESTS=OFF \
  -DLABELIST_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null || exit 2
cmake --build "$build" -j "${JOBS:-$(nproc)}" > "$build/build.log" 2>&1 || { cat "$build/build.log"; exit 2; }

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$root"/fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
mkdir -p "$build/fuzz-failures" "$build/fuzz-logs"
# The targets work in a folder of the temporary directory: on a tmpfs where
# there is one, so that their file writes cost no disk flush.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

run_target() {
  local target=$1 kept=$build/fuzz-corpus/$1
  mkdir -p "$kept"
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-failures/$target-" "$kept" "$root/fuzz/corpus/$target" \
    > "$build/fuzz-logs/$target.log" 2>&1
}

# At most $parallel targets at once.
declare -A pid_of
for target in "${targets[@]}"; do
  [ -x "$build/fuzz/fuzz_$target" ] || { echo "no fuzz target $target" >&2; exit 2; }
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
  run_target "$target" &
  pid_of[$target]=$!
done

status=0
for target in "${targets[@]}"; do
  log=$build/fuzz-logs/$target.log
  if wait "${pid_of[$target]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    time=$(sed -n 's/^stat::.*//; s/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
    echo "fuzz_$target: nothing found in ${runs:-?} runs, ${time:-$seconds} s"
  else
    status=1
    echo "fuzz_$target: FAILED, input saved in $build/fuzz-failures/ (log $log):"
    grep -E 'property does not hold|ERROR: |SUMMARY: |Test unit written' "$log" | head -5 | sed 's/^/    /'
  fi
done
exit $status
