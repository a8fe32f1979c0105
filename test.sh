#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer,
# warnings as errors) and runs every test through CTest; arguments go to
# ctest (e.g. ./test.sh -R kernel).
set -euo pipefail
cd "$(dirname "$0")"
# GDAL reads back the KML the tests write; the display tools run the first
# end-to-end scenario.
bash tools/deps.sh gdal-bin xvfb xdotool imagemagick openbox x11-utils python3
jobs="${LS_JOBS:-$(nproc)}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/landscribe-ccache}"
# Paths inside the tree are hashed relative to it, so another clone (CI's)
# reuses the cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
      -DLS_SANITIZE=ON -DLS_TESTS=ON -DLS_BENCH=OFF -DLS_WERROR=ON >/dev/null
cmake --build build-test -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-test --output-on-failure -j "$jobs" "$@"
