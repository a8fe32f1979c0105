// Reshaping of lines: Bezier and uniform cubic B-spline smoothing of point
// lists and of whole geometries part by part, thinning and midpoint
// smoothing, densification, and the split of a polygon by a cutting line.
// The routines keep no state.
#pragma once

#include <cstdint>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"
#include "landscribe/kernel/PolyMetric.h"

class cArrPolyMetric;

void CalcBezierPoint(const TPointDouble& P0, const TPointDouble& P1, const TPointDouble& P2,
                     const TPointDouble& P3, double t, TPointDouble& B);
void CalcBSplinePoint(const TPointDouble& P0, const TPointDouble& P1, const TPointDouble& P2,
                      const TPointDouble& P3, double t, TPointDouble& B);
// The control point before P (C1) and after P (C2) of a curve through Pp, P,
// Pn; K is the tension divisor (halved influence above 45 degrees). K = 0
// has no tangent: both controls are P.
void CalcBezierControlPoints(const TPointDouble& Pp, const TPointDouble& P, const TPointDouble& Pn,
                             double K, TPointDouble& C1, TPointDouble& C2);

// Dst := Src through cubic Bezier spans, 19 samples a span; a sample is kept
// only while the angle at it towards the span's end is at most AngleMax.
// False for an empty Src and for K = 0 (no tangent can be formed).
[[nodiscard]] bool SmoothBezierCont(const TDoubleDoubleCont& Src, TDoubleDoubleCont& Dst, double K, double AngleMax);
// Dst := Src along the uniform cubic B-spline, Steps + 1 samples a span,
// later samples only when at least MinDist from the span's second control
// point. An open list keeps its end points.
[[nodiscard]] bool SmoothBSplineCont(int32_t Steps, const TDoubleDoubleCont& Src, TDoubleDoubleCont& Dst, double MinDist);
// The same with MinDist from the edge lengths, then thinned by angle.
[[nodiscard]] bool SmoothBSplineContAuto(int32_t Steps, const TDoubleDoubleCont& Src, TDoubleDoubleCont& Dst,
                           double AngleLim);

// Part by part, in place (exact repeats removed first); a part that cannot
// be treated stays as it was.
void FiltrPolyMetric(TPolyMetric& Metric, double Eps);
void FiltrMeanStrokePolyMetric(TPolyMetric& Metric);
void SmoothBSplinePolyMetric(int32_t Steps, TPolyMetric& Metric, double MinDist);
void SmoothBSplineAnglePolyMetric(int32_t Steps, TPolyMetric& Metric, double AngleLim);

// Dst := Src with no edge longer than Eps.
[[nodiscard]] bool DensifyPolyMetric(const TPolyMetric* Src, TPolyMetric* Dst, double Eps);
// The same for the edges between the global point numbers First and Last.
[[nodiscard]] bool DensifyPolyMetricPart(int32_t First, int32_t Last, const TPolyMetric* Src, TPolyMetric* Dst, double Eps);

// Parts := the pieces of Polygon left of Line, then those right of it. A
// line that does not cross the polygon gives the polygon whole. False when
// no piece comes out.
[[nodiscard]] bool CutPolyMetricByLine(const TPolyMetric& Polygon, const TDoubleDoubleCont& Line, cArrPolyMetric& Parts);
