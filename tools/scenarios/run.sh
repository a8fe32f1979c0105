#!/usr/bin/env bash
# Runs the end-to-end scenarios: the real Landscribe under a virtual X display,
# driven by synthetic mouse and key events only. Installs what it needs,
# builds the release configuration and writes the screenshots and a short
# report (report.txt) into the output folder.
#
#   tools/scenarios/run.sh [--out DIR] [scenario ...]
#
# Without names every scenario runs; the output goes to build-release/scenarios.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build-release/scenarios
if [ "${1:-}" = "--out" ]; then
  out="$2"
  shift 2
fi
bash tools/deps.sh xvfb xdotool imagemagick openbox x11-utils libxfixes3 python3 gdal-bin
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/landscribe-ccache}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLS_TESTS=OFF >/dev/null
cmake --build build-release -j "${LS_JOBS:-$(nproc)}" --target Landscribe make_samples scenario_data
exec python3 tools/scenarios/scenarios.py --build build-release --out "$out" "$@"
