#!/usr/bin/env bash
# Builds the libFuzzer targets and runs them: fuzz/run.sh [target|all] [seconds] [jobs]
#   target   one of fuzz/fuzz_<target>.cpp, several in quotes ("sf txf"), or
#            all (the default)
#   seconds  time per target (default 300; 0 builds only)
#   jobs     targets run side by side (default 3)
# A target also stops after $LS_FUZZ_RUNS executions (default 1,000,000).
# Corpora, crashes and the build stay outside the tree, under $LS_FUZZ_HOME
# (default ~/.cache/landscribe-fuzz). Each target starts from the seeds our
# own writers make and from what earlier runs kept, with the format's magic
# words from fuzz/dict/<target>.dict where there is one; the summary prints the
# executions, the coverage and the findings of each target.
#
# clang writes narrow literals only as UTF-8, and the program's literals are
# Windows-1251 bytes: the build compiles a copy of the tree whose sources are
# transcoded to Windows-1251 by fuzz/mirror.py, which clang keeps byte for
# byte.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
target="${1:-all}"
seconds="${2:-300}"
jobs="${3:-3}"
runs="${LS_FUZZ_RUNS:-1000000}"
home="${LS_FUZZ_HOME:-$HOME/.cache/landscribe-fuzz}"
bash "$src/tools/deps.sh" clang-14 libclang-rt-14-dev

mirror="$home/src"
mkdir -p "$mirror"
python3 "$src/fuzz/mirror.py" "$src" "$mirror"

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/landscribe-ccache}" CCACHE_BASEDIR="$mirror" CCACHE_NOHASHDIR=1
build="$home/build"
cmake -S "$mirror" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DLS_SANITIZE=ON -DLS_FUZZ=ON -DLS_TESTS=OFF -DLS_BENCH=OFF -DLS_WERROR=OFF >/dev/null
all=$(cd "$src/fuzz" && ls fuzz_*.cpp | grep -v fuzz_common | sed "s/^fuzz_//; s/\.cpp$//")
[ "$target" = all ] && targets="$all" || targets="$target"
cmake --build "$build" -j "$jobs" --target $(for t in $targets; do echo "fuzz_$t"; done)
[ "$seconds" = 0 ] && exit 0

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$src/fuzz/lsan.supp:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
run_one() {
  local t="$1" exe="$build/bin/fuzz_$1"
  local corpus="$home/corpus/$t" found="$home/findings/$t" seeds="$home/seeds/$t"
  mkdir -p "$corpus" "$found"
  # libFuzzer drops stray files in the current directory: never in the tree.
  cd "$home"
  rm -rf "$seeds"; LS_FUZZ_SEEDS="$seeds" "$exe" >/dev/null || echo "the seeds of $t could not be written"
  local dict=()
  [ -f "$src/fuzz/dict/$t.dict" ] && dict=(-dict="$src/fuzz/dict/$t.dict")
  # A crash ends the run with its reproducer in findings/; hangs beyond 10 s
  # and allocations beyond 2 GB count as findings as well.
  "$exe" "$corpus" "$seeds" "${dict[@]}" -max_total_time="$seconds" -runs="$runs" -timeout=10 -rss_limit_mb=2560 \
         -malloc_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="$found/" \
         >"$home/log_$t.txt" 2>&1 || true
}
for t in $targets; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" &
done
wait
printf '%-16s %12s %8s %8s %8s %s\n' target executions cov features seconds findings
for t in $targets; do
  log="$home/log_$t.txt"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+' || echo "?")
  ft=$(grep -oE 'ft: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+' || echo "?")
  secs=$(grep -oE 'Done [0-9]+ runs in [0-9]+ second' "$log" | grep -oE 'in [0-9]+' | grep -oE '[0-9]+' || echo "?")
  n=$(ls "$home/findings/$t" 2>/dev/null | wc -l)
  printf '%-16s %12s %8s %8s %8s %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${secs:-?}" "$n in $home/findings/$t"
done
