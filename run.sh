#!/usr/bin/env bash
# Builds the release configuration and starts Landscribe with the given maps
# (on the sample sheet and the sample legend when none is named).
set -euo pipefail
# Maps named relative to where the command was given are named by full
# paths: the program runs in its own folder.
maps=()
for m in "$@"; do
  case "$m" in
    /*) maps+=("$m") ;;
    *) maps+=("$PWD/$m") ;;
  esac
done
cd "$(dirname "$0")"
bash tools/deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/landscribe-ccache}"
# Paths inside the tree are hashed relative to it, so another clone (CI's)
# reuses the cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLS_TESTS=OFF >/dev/null
cmake --build build-release -j "${LS_JOBS:-$(nproc)}"
if [ ! -x build-release/bin/Landscribe ]; then
  echo "Everything is built; the program Landscribe is not built yet."
  exit 0
fi
# The main classification and the symbol libraries lie next to the program,
# which needs them whatever maps it opens; the sample maps go beside them.
if [ -x build-release/bin/make_samples ]; then
  build-release/bin/make_samples build-release/samples-data >/dev/null
  # With no maps named: the sample sheet first, then the legend of the styles.
  if [ ${#maps[@]} -eq 0 ]; then
    maps=("$PWD/build-release/samples-data/sample_sheet.sf" "$PWD/build-release/samples-data/legend.sf")
  fi
fi
# The program runs in its own folder, where F1 finds the key summary
# "Hot_Keys.txt" (written there by the build) by its bare name.
cd build-release/bin
exec ./Landscribe "${maps[@]}"
