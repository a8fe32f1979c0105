#!/usr/bin/env bash
# Reference values of the reprojection tests (reproject_test.cpp), made once
# with PROJ (Debian's proj-bin, cs2cs) and kept there as literals.
#
#  1. SK-42 geodetic to Gauss-Krueger zone 7: EPSG:4284 -> EPSG:28407
#     (northing, easting with the zone's 7 500 000 m), and back.
#  2. WGS-84 to SK-42 geodetic through PZ-90 by two rigorous Helmert steps
#     (coordinate-frame rotations) with the program's own shift parameters,
#     and the reverse route for SK-42 to WGS-84.
set -euo pipefail
fmt='%.10f'

# The reference points of the ".corners" tests (latitude, longitude), the
# last one beyond the zone's edge; then the eight extent points of the
# 600 x 400 geodetic test raster (2" x 1.2" pixels from 55.8 N, 37.5 E).
points=(
  "55.75 37.62" "55.80 37.70" "55.70 37.55" "56.10 42.30"
)
for p in "0 0" "599 0" "599 399" "0 399" "0 199.5" "599 199.5" "299.5 0" "299.5 399"; do
  set -- $p
  points+=("$(awk -v c=$1 -v r=$2 'BEGIN{printf "%.12f %.12f", 55.8 - r*1.2/3600, 37.5 + c*2/3600}')")
done

echo "# 1. EPSG:4284 -> EPSG:28407 (lat lon -> northing easting)"
printf '%s\n' "${points[@]}" | cs2cs -f "$fmt" EPSG:4284 EPSG:28407

echo "# 1b. EPSG:28407 -> EPSG:4284 of the corners of the 500 x 400 plane raster (20 m from 6 180 000 N, 7 400 000 E)"
printf '%s\n' "6180000 7400000" "6180000 7409980" "6172020 7409980" "6172020 7400000" |
  cs2cs -f "$fmt" EPSG:28407 EPSG:4284

pz90="+a=6378136 +rf=298.257839"
head="+proj=pipeline +step +proj=axisswap +order=2,1 +step +proj=unitconvert +xy_in=deg +xy_out=rad"
tail="+step +proj=unitconvert +xy_in=rad +xy_out=deg +step +proj=axisswap +order=2,1"
wgs_to_sk42="$head +step +proj=cart +ellps=WGS84
  +step +proj=helmert +convention=coordinate_frame +x=1.1 +y=0.3 +z=0.9 +rz=0.2 +s=0.12
  +step +inv +proj=cart $pz90 +step +proj=cart $pz90
  +step +proj=helmert +convention=coordinate_frame +x=-25 +y=141 +z=80 +ry=0.35 +rz=0.66
  +step +inv +proj=cart +ellps=krass $tail"
sk42_to_wgs="$head +step +proj=cart +ellps=krass
  +step +proj=helmert +convention=coordinate_frame +x=25 +y=-141 +z=-80 +ry=-0.35 +rz=-0.66
  +step +inv +proj=cart $pz90 +step +proj=cart $pz90
  +step +proj=helmert +convention=coordinate_frame +x=-1.1 +y=-0.3 +z=-0.9 +rz=-0.2 +s=-0.12
  +step +inv +proj=cart +ellps=WGS84 $tail"

four() { printf '%s 0\n' "${points[@]:0:4}"; }
echo "# 2. WGS-84 -> SK-42 (lat lon), the four reference points read as WGS-84"
four | cct -d 10 $wgs_to_sk42
echo "# 2b. SK-42 -> WGS-84 (lat lon) of the same four"
four | cct -d 10 $sk42_to_wgs
echo "# 2c. WGS-84 -> SK-42 -> EPSG:28407 of the same four (northing easting)"
four | cct -d 12 $wgs_to_sk42 | awk '{print $1, $2}' | cs2cs -f "$fmt" EPSG:4284 EPSG:28407
