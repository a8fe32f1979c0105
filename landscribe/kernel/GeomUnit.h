// Plane geometry primitives: areas, lengths, direction angles, point in
// polygon, segment and line crossings, circles, sections of triangles and
// bounding-box tests. The routines keep no state.
//
// X is the northing and Y the easting; "left" and "right" are as seen on a
// map drawn north up, walking in the stated direction. Arrays of points are
// passed as a pointer to point 1 and a count. A polygon always includes the
// edge from its last vertex back to the first; polylines do not.
//
// Comparisons: values are equal when |a - b| <= max(1e-12 * min(|a|, |b|),
// 1e-12) (SameValue); determinants, lengths and products formed in extended
// precision are zero when their magnitude is at most 1e-16; everything else
// compares exactly.
//
// Point-in-polygon answers: 1 inside, 0 on the border, -1 outside; the ray
// tests may answer -2, undecided.
#pragma once

#include <cstdint>

#include "landscribe/kernel/MyTypes.h"

// The platform's integer rectangle.
struct TRect {
  int32_t Left;
  int32_t Top;
  int32_t Right;
  int32_t Bottom;
};

[[nodiscard]] bool SameValue(double A, double B);

// Signed area (negative for a contour running clockwise on the map).
double CalcAreaPoints(const TPointDouble* Points, int32_t Count);
double CalcAreaXYZPoints(const TXYZ* Points, int32_t Count);
double CalcAreaAttrPoints(const TPointAttr* Points, int32_t Count);
double CalcLengthPoints(const TPointDouble* Points, int32_t Count);

// Direction of (dX, dY) from +X towards +Y in degrees, [0, 360); -1 for the
// zero vector.
double CalcAngle360(double dX, double dY);
// A2 - A1 brought into (-180, 180].
double CalcAngleDiff180(double A1, double A2);

int32_t PointInPolygonAngle(const TPointDouble* Points, int32_t Count, double X, double Y);
int32_t PointInPolygonAngleXYZ(const TXYZ* Points, int32_t Count, double X, double Y);
int32_t PointInPolygonAngleAttr(const TPointAttr* Points, int32_t Count, double X, double Y);
int32_t PointInPolygonRay(const TPointDouble* Points, int32_t Count, double X, double Y);
int32_t PointInPolygonRayAttr(const TPointAttr* Points, int32_t Count, double X, double Y);
// The ray test over Count div 2 separate segments (points 1-2, 3-4, ...).
int32_t PointInPolygonRaySegments(const TPointDouble* Points, int32_t Count, double X, double Y);
int32_t PointInPolygon(const TPointDouble* Points, int32_t Count, double X, double Y);
int32_t PointInPolygonAttr(const TPointAttr* Points, int32_t Count, double X, double Y);
[[nodiscard]] bool IsPointInPolygon(const TPointDouble* Points, int32_t Count, double X, double Y);
[[nodiscard]] bool IsPointInPolygonAttr(const TPointAttr* Points, int32_t Count, double X, double Y);

// (X2 - X0)(Y1 - Y0) - (X1 - X0)(Y2 - Y0): positive when point 2 lies left
// of the direction from point 0 to point 1.
double CalcVectProduct(double X1, double Y1, double X0, double Y0, double X2, double Y2);
// 1 right of A->B, 2 left, 3 beyond B, 4 behind A, 5 between, 6 at A, 7 at B.
int32_t ClassifyPointSegment(double X, double Y, double XA, double YA, double XB, double YB);
[[nodiscard]] bool ShiftPointByVector(const TPointDouble& O, const TPointDouble& P, const TPointDouble& Q,
                        TPointDouble& R);
[[nodiscard]] bool ShiftSegmentParallel(const TPointDouble& A, const TPointDouble& B, double D, TPointDouble& A2,
                          TPointDouble& B2);
double CalcDistPoints(const TPointDouble& P1, const TPointDouble& P2);
double CalcDistPointsInt(const TPoint& P1, const TPoint& P2);
double CalcDist2Points(const TPointDouble& P1, const TPointDouble& P2);
// The other corners of the square with diagonal AC: B right of A->C, D left.
void CalcSquareByDiagonal(const TPointDouble& A, const TPointDouble& C, TPointDouble& B,
                          TPointDouble& D);
void RotatePoint90(const TPointDouble& O, const TPointDouble& P, TPointDouble& R);
void RotatePoint(const TPointDouble& O, const TPointDouble& P, double Angle, TPointDouble& R);
[[nodiscard]] bool CalcPointAtDist(const TPointDouble& P1, const TPointDouble& P2, double D, TPointDouble& R);
[[nodiscard]] bool IsEqualPoints(const TPointDouble& P1, const TPointDouble& P2);
void OrderPoints(TPointDouble& P1, TPointDouble& P2);

int32_t CalcCircleBy3Points(const TPointDouble& P1, const TPointDouble& P2, const TPointDouble& P3,
                            double& Xc, double& Yc, double& R);
// P1 lies right of C1->C2, P2 left; touching circles give P1 = P2.
[[nodiscard]] bool CrossCircles(const TPointDouble& C1, const TPointDouble& C2, double R1, double R2,
                  TPointDouble& P1, TPointDouble& P2);
[[nodiscard]] bool CalcCircleParamByBisectors(const TPointDouble& P1, const TPointDouble& P2,
                                const TPointDouble& P3, double& T);
[[nodiscard]] bool CalcCircleParam(const TPointDouble& P1, const TPointDouble& P2, const TPointDouble& P3,
                     double& T);

[[nodiscard]] bool IsCrossSegments(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C,
                     const TPointDouble& D);
[[nodiscard]] bool CrossSegments(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C,
                   const TPointDouble& D, TPointDouble& P);
// CrossSegments for segments none of whose ends equals (IsEqualPoints) an
// end of the other, which the caller has made sure of: the same point,
// without those four comparisons.
[[nodiscard]] bool CrossSegmentsApart(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C,
                                      const TPointDouble& D, TPointDouble& P);
[[nodiscard]] bool CrossSegmentsInner(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C,
                        const TPointDouble& D, TPointDouble& P);
[[nodiscard]] bool CrossLineSegment(const TPointDouble& L1, const TPointDouble& L2, const TPointDouble& S1,
                      const TPointDouble& S2, TPointDouble& P);
[[nodiscard]] bool CrossLines(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C,
                const TPointDouble& D, TPointDouble& P);
[[nodiscard]] bool CalcCrossParams(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C,
                     const TPointDouble& D, double& TAB, double& TCD);
[[nodiscard]] bool CrossSegmentExtension(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C,
                           const TPointDouble& D, double& TAB, double& TCD);
int32_t CrossSegmentPolyline(const TPointDouble& P1, const TPointDouble& P2,
                             const TPointDouble* Points, int32_t Count, TPointDouble& P,
                             int32_t& NEdge);
[[nodiscard]] bool IsCrossSegmentPointsInner(const TPointDouble& P1, const TPointDouble& P2,
                               const TPointDouble* Points, int32_t Count);
[[nodiscard]] bool IsCrossSegmentPoints(const TPointDouble& P1, const TPointDouble& P2,
                          const TPointDouble* Points, int32_t Count);
[[nodiscard]] bool IsCrossSegmentPointsOther(const TPointDouble& P1, const TPointDouble& P2,
                               const TPointDouble* Points, int32_t Count);
[[nodiscard]] bool IsCrossPolylines(const TPointDouble* Points1, const TPointDouble* Points2, int32_t Count1,
                      int32_t Count2);

[[nodiscard]] bool CalcTriangleSection(const TXYZ& V1, const TXYZ& V2, const TXYZ& V3, TPointDouble& P1,
                         TPointDouble& P2, double H);
// Of the N points (2 or 3) where a level met the edges V1-V2, V1-V3, V2-V3
// of a triangle, in that order, the two its section runs between (a
// vertex on the level is met twice); false when they make no section.
[[nodiscard]] bool PickSectionEnds(const TPointDouble* Found, int32_t N, TPointDouble& P1, TPointDouble& P2);
[[nodiscard]] bool IsCrossGabarits(const TGabarit& G1, const TGabarit& G2);
[[nodiscard]] bool IsOverlapGabarits(const TGabarit& G1, const TGabarit& G2);
[[nodiscard]] bool IsCrossGabaritsEps(const TGabarit& G1, const TGabarit& G2, double Koef);
[[nodiscard]] bool IsGabaritStrictlyInside(const TGabarit& G1, const TGabarit& G2);
[[nodiscard]] bool IsPointInGabarit(const TGabarit& G, double X, double Y);
[[nodiscard]] bool CopyGabarit(const TGabarit& Src, TGabarit& Dst);
[[nodiscard]] bool RectToGabarit(const TRect& R, TGabarit& G);
[[nodiscard]] bool NormalizeGabarit(TGabarit& G);
void CalcGabarit2Points(const TPointDouble& P1, const TPointDouble& P2, TGabarit& G);
