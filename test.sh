#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer,
# warnings as errors) and runs every test through CTest; arguments go to
# ctest (e.g. ./test.sh -R kernel).
set -euo pipefail
cd "$(dirname "$0")"
# The build's packages and what the tests compare against and run under.
bash tools/deps.sh --tests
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
# Each test program writes its cases to results/<program>.xml, counted after
# CTest (a name already there would get a number appended: start empty).
results="$PWD/build-test/gtest-results"
rm -rf "$results" && mkdir -p "$results"
export GTEST_OUTPUT="xml:$results/"
status=0
ctest --test-dir build-test --output-on-failure -j "$jobs" "$@" || status=$?
python3 tools/gtest_counts.py "$results"
exit "$status"
