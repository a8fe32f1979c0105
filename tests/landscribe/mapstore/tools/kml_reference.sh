#!/bin/sh
# Reference degrees of the Gauss-Krueger points of kml_export_test.cpp (zone 7,
# Krasovsky ellipsoid, no datum shift), as PROJ gives them; input is easting
# then northing, output longitude then latitude.
printf '7500000 6000000\n7450000.5 5650000.25\n7612345.678 6234567.891\n' |
  cs2cs +proj=tmerc +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +ellps=krass +units=m +no_defs \
        +to +proj=longlat +ellps=krass +no_defs -f %.12f
