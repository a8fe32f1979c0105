#!/bin/sh
# Reference values of the coordinate recalculation tests
# (utils_recalc_test.cpp), made once with PROJ's cct (Debian proj-bin) and
# stored there as literals. Each block prints "input -> output" lines.
set -e
P="cct -d 10"

echo "# kind 1/2: transverse Mercator on Krasovsky, zone 7 (central meridian 39), k=1, x_0=7500000"
printf '%s\n' "36.5 55.2 0" "38.1 56.7 0" "39.0 55.0 0" "41.2 54.1 0" | \
  $P +proj=pipeline +step +proj=tmerc +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +ellps=krass
echo "# the same with UTM scale 0.9996"
printf '%s\n' "36.5 55.2 0" "38.1 56.7 0" "39.0 55.0 0" "41.2 54.1 0" | \
  $P +proj=pipeline +step +proj=tmerc +lat_0=0 +lon_0=39 +k=0.9996 +x_0=7500000 +y_0=0 +ellps=krass

echo "# kind 12: Mercator on the sphere R=6378137"
printf '%s\n' "37.6 55.75 0" "-70.2 -33.4 0" "150.0 10.0 0" | \
  $P +proj=pipeline +step +proj=merc +R=6378137

# SK-42 -> PZ-90 -> WGS-84 with the kernel's parameters (rotations in arc
# seconds: -0.35 and -0.66 about Y and Z; PZ-90 -> WGS-84: -0.2 about Z,
# scale -0.12 ppm), both rotation conventions.
for conv in position_vector coordinate_frame; do
  echo "# kind 9: SK-42 -> WGS-84, $conv"
  printf '%s\n' "37.6 55.75 0" "30.3 59.9 0" "44.0 43.1 0" "135.0 48.5 0" | \
    $P +proj=pipeline +step +proj=cart +ellps=krass \
      +step +proj=helmert +x=25 +y=-141 +z=-80 +rx=0 +ry=-0.35 +rz=-0.66 +s=0 +convention=$conv \
      +step +inv +proj=cart +a=6378136 +rf=298.257839303 \
      +step +proj=cart +a=6378136 +rf=298.257839303 \
      +step +proj=helmert +x=-1.1 +y=-0.3 +z=-0.9 +rx=0 +ry=0 +rz=-0.2 +s=-0.12 +convention=$conv \
      +step +inv +proj=cart +ellps=WGS84
done

CHAIN="+step +proj=cart +ellps=krass \
  +step +proj=helmert +x=25 +y=-141 +z=-80 +rx=0 +ry=-0.35 +rz=-0.66 +s=0 +convention=coordinate_frame \
  +step +inv +proj=cart +a=6378136 +rf=298.257839303 \
  +step +proj=cart +a=6378136 +rf=298.257839303 \
  +step +proj=helmert +x=-1.1 +y=-0.3 +z=-0.9 +rx=0 +ry=0 +rz=-0.2 +s=-0.12 +convention=coordinate_frame \
  +step +inv +proj=cart +ellps=WGS84"
echo "# kind 10: WGS-84 -> SK-42 (the chain inverted), coordinate_frame"
printf '%s\n' "37.6 55.75 0" "30.3 59.9 0" "44.0 43.1 0" "135.0 48.5 0" | $P -I +proj=pipeline $CHAIN
echo "# kind 11: Gauss-Krueger on Krasovsky (zone 7, k=1) -> WGS-84 B,L, coordinate_frame"
printf '%s\n' "7340826.3933770908 6122454.9389533335 0" "7643912.0880502025 5999390.3441106630 0" | \
  $P +proj=pipeline +step +inv +proj=tmerc +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +ellps=krass $CHAIN
