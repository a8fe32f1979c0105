#!/bin/sh
# Reference points of the sheet-frame test: the 17 points of a frame whose
# sides are divided in four in latitude and longitude, projected by PROJ's
# transverse Mercator on the Krasovsky ellipsoid in Gauss-Krueger zone 7
# (central meridian 39, false easting 7 500 000, scale 1). Prints
# "northing easting" per point with millimetre decimals; the test holds
# these values as literals. Needs Debian's proj-bin (cs2cs).
set -e
frame() {  # lat1 lat2 lon1 lon2: corners NW NE SE SW NW, sides in four
  awk -v a="$1" -v b="$2" -v c="$3" -v d="$4" 'BEGIN {
    n = 5; split(b " " b " " a " " a " " b, la, " "); split(c " " d " " d " " c " " c, lo, " ");
    for (i = 1; i < n; i++) for (k = 0; k < 4; k++)
      printf "%.12f %.12f\n", lo[i] + (lo[i+1] - lo[i]) * k / 4, la[i] + (la[i+1] - la[i]) * k / 4;
    printf "%.12f %.12f\n", lo[1], la[1] }'
}
proj="+proj=tmerc +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +ellps=krass +units=m +no_defs"
echo "# sheet 55..55.333333333333 by 37.5..38"
frame 55 55.333333333333333 37.5 38 | cs2cs -f %.4f +proj=longlat +ellps=krass +to $proj | awk '{print $2, $1}'
echo "# sheet 55..55.333333333333 by 41.5..42 (east side on the zone border)"
frame 55 55.333333333333333 41.5 42 | cs2cs -f %.4f +proj=longlat +ellps=krass +to $proj | awk '{print $2, $1}'
