// Angles, distances and nearness tests of plane geometry: directions of
// vectors, angles at vertices, perpendicular feet, line-circle crossings,
// segments and geometries against boxes, the surrounded-point test on height
// points and an inverse-distance weighted mean. No state, no allocation.
//
// Angles are in degrees. Outputs passed by reference are set to zero before
// anything else, so a routine that fails leaves zeros behind (CalcAzimuth
// alone starts from 360).
#pragma once

#include <cstdint>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"

class TPolyMetric;
class TAttrMetric;

// Direction from point 1 to point 2, 0 <= A < 360, measured so that
// (cos A, -sin A) points along (X2 - X1, Y2 - Y1); 360 for equal points.
void CalcAzimuth(double X1, double Y1, double X2, double Y2, double& A);
// The same direction with its quadrant 1..4; A = 0, Quarter = 0 for equal
// points.
void CalcAzimuthQuarter(double X1, double Y1, double X2, double Y2, double& A, int32_t& Quarter);

// The angle P1-M-P2 at M, 0..180; false (A = 0) when M coincides with an end.
[[nodiscard]] bool CalcAngleAtVertex(const TPointDouble& P1, const TPointDouble& M, const TPointDouble& P2,
                       double& A);
// The same angle, negative when M lies left of the direction P1 -> P2.
[[nodiscard]] bool CalcAngleAtVertexSigned(const TPointDouble& P1, const TPointDouble& M,
                             const TPointDouble& P2, double& A);

// Foot (X, Y) of the perpendicular from P to the infinite line AB and its
// distance; false when A equals B.
[[nodiscard]] bool CalcPerpendicularFoot(const TPointDouble& P, const TPointDouble& A, const TPointDouble& B,
                           double& Dist, double& X, double& Y);
// Foot on the segment AB (ends included) and the squared distance; false
// when the foot falls outside the segment.
[[nodiscard]] bool CalcPerpendicularToSegment(const TPointDouble& P, const TPointDouble& A,
                                const TPointDouble& B, double& Dist2, TPointDouble& Foot);
// D = distance from P to the line AB. 0: foot on the segment (or P at an
// end), 1: beyond A, 2: beyond B, -1: a degenerate triangle.
int32_t CalcDistPointToLine(const TPointDouble& P, const TPointDouble& A, const TPointDouble& B,
                            double& D);

// Crossings of the line L1L2 with the circle (C, |R|): 0, 1 (a tangent, both
// points the touching point) or 2, P1 met first walking from L1 to L2. A
// line of zero length (L1 = L2) has no direction and gives 0.
int32_t CrossLineCircle(const TPointDouble& C, const TPointDouble& L1, const TPointDouble& L2,
                        double R, TPointDouble& P1, TPointDouble& P2);

// The segment meets the box, borders included.
[[nodiscard]] bool IsCrossSegmentGabarit(const TGabarit& G, double X1, double Y1, double X2, double Y2);
// Some edge of Metric (no closing edges) meets the square of half-side D
// about (X, Y).
[[nodiscard]] bool IsPolyMetricCrossSquare(const TPolyMetric& Metric, double X, double Y, double D);
// P lies nearer than D (strictly) to a vertex or an edge of Metric.
[[nodiscard]] bool IsPointNearPolyMetric(const TPointDouble& P, const TPolyMetric& Metric, double D);
// Same parts and exactly the same coordinates (marks not compared); false
// when either is absent.
[[nodiscard]] bool IsEqualAttrMetric(const TAttrMetric* M1, const TAttrMetric* M2);

// Every one of the four direction sectors about P holds a point of Points
// within R of P whose height differs from P's by at most dZ.
[[nodiscard]] bool IsPointSurrounded(const TXYZ& P, const T3DoubleCont& Points, double R, double dZ);
// Inverse-distance weighted mean of the pairs (X = distance, Y = value); a
// pair at distance 0 gives its value. False for fewer than 2 pairs.
[[nodiscard]] bool CalcWeightedMean(const TDoubleDoubleCont& Pairs, double& Mean);
