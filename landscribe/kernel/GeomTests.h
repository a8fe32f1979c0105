// Tests and measures on whole multi-part geometries: area with holes, the
// position of a point against an object with holes, crossings of a segment
// with every part, and tests of one part against a box. Part 1 is the outer
// contour, later parts its holes. No state.
//
// Point answers: 1 inside part 1 and outside every hole, 0 on a border of
// part 1 or of a hole, -1 otherwise.
#pragma once

#include <cstdint>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"

class TPolyMetric;
class TAttrMetric;

// A 3-D geometry given by reference; it owns nothing.
struct TXYZMetric {
  pXYZPoints Points;
  pArrCount ArrCount;
  int32_t CountPoints;
  int32_t CountPoly;
};

// |area of part 1| minus |area| of every later part of at least 3 points;
// 0 without a part 1 of at least 3 points.
double CalcAreaPolyMetric(const TPolyMetric& Metric);

int32_t PointInPolyMetric(const TPolyMetric& Metric, double X, double Y);
int32_t PointInPolyMetricRec(const TPolyMetricRec& Metric, double X, double Y);
int32_t PointInAttrMetric(const TAttrMetric& Metric, double X, double Y);
// With the angle-sum test only.
int32_t PointInXYZMetric(const TXYZMetric& Metric, double X, double Y);
[[nodiscard]] bool IsPointInPolyMetric(const TPolyMetric& Metric, double X, double Y);
// Every point strictly inside; true for Count = 0.
[[nodiscard]] bool AllPointsInPolyMetric(const TPointDouble* Points, int32_t Count, const TPolyMetric& Metric);

// Every crossing of the segment with the edges of every part (no closing
// edges) into Cont (emptied first): X, Y and Z = the global number of the
// edge's first point. True when there is one.
[[nodiscard]] bool CrossSegmentPolyMetric(const TPointDouble& P1, const TPointDouble& P2,
                            const TPolyMetric& Metric, T3DoubleCont& Cont);

// Some vertex of part Ind lies in G, borders included.
[[nodiscard]] bool IsSubObjPointInGabarit(const TGabarit& G, const TPolyMetric& Metric, int32_t Ind);
// Part Ind, as a polyline, crosses or touches a side of G.
[[nodiscard]] bool IsSubObjCrossGabarit(const TGabarit& G, const TPolyMetric& Metric, int32_t Ind);
