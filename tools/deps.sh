#!/usr/bin/env bash
# Installs what the build needs on a Debian 12 machine, skipping what is there.
set -euo pipefail
# --tests: also what the tests compare the results with and run the
# program under: GEOS (line joining, crossings, sheet-frame cuts), OpenCV's
# core and imgproc (binary morphology), the GDAL tools (read back the KML,
# TIFF and grids the tests write), and the display tools of the end-to-end
# scenarios. The test configuration stops when one is missing, and a test
# finding a GDAL tool missing fails.
if [ "${1:-}" = --tests ]; then
  shift
  set -- libgeos-dev libopencv-imgproc-dev gdal-bin xvfb xdotool imagemagick openbox x11-utils libxfixes3 python3 "$@"
fi
need=()
for p in cmake ninja-build g++ pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev \
         qt6-base-dev qt6-qpa-plugins qt6-translations-l10n libturbojpeg0-dev libfreeimage-dev fonts-liberation2 ccache lld "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
