// Checking and repairing the geometry of every object of the open maps:
// metrics that do not suit their localisation, multi-part areas of one
// part, and repeated points. Results go to the utilities' status line.
#pragma once
#include <cstdint>

// Counts per localisation, as reported.
struct TMetricCounts {
  int64_t Total = 0;
  int64_t Point = 0, Line = 0, MultiLine = 0, Area = 0, MultiArea = 0;
};

// Counts the objects whose metric does not suit their localisation.
TMetricCounts CheckMetrics();
// Trims every metric to its localisation; objects that cannot be kept are
// deleted.
TMetricCounts FixMetrics();
// Localisation 9 with a single part becomes 3; the count changed.
int64_t FixLoc9To3();
// Removes points within Eps (metres; converted to degrees on geodetic maps)
// of the preceding kept point of their part.
struct TDuplicateCounts {
  int64_t Points = 0, Objects = 0, Degenerate = 0;
};
TDuplicateCounts DeleteDuplicatePoints(double Eps);

// One arc second taken as this many metres on geodetic maps.
constexpr double kMetresPerArcSecond = 30;
