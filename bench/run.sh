#!/usr/bin/env bash
# Builds the release configuration with the benchmarks and runs them, side by
# side with their baselines. Usage: bench/run.sh [name-substring]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh libproj-dev proj-bin libgeos-dev libboost-dev libgdal-dev liblz4-dev libmapnik-dev mapnik-utils \
  libcgal-dev libmpfr-dev libopencv-dev xvfb
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/landscribe-ccache}"
# Paths inside the tree are hashed relative to it, so another clone (CI's)
# reuses the cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLS_TESTS=OFF -DLS_BENCH=ON >/dev/null
cmake --build build-bench -j "$(nproc)"
# A program whose result differs from its reference exits non-zero; the
# others still run, and the run fails at the end, naming them.
failed=()
for b in build-bench/bin/bench_*; do
  [ -x "$b" ] || continue
  case "$b" in *"${1:-}"*) ;; *) continue ;; esac
  echo "== $(basename "$b")"
  "$b" || failed+=("$(basename "$b")")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
