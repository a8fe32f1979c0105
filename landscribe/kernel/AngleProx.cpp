/*
 * Measures directions, angles and distances between points, lines and circles, and builds
 * yes-or-no proximity tests on them. Results go to reference parameters, mostly reset first so
 * that a refusal leaves zeros, and angles are in degrees. The tests on many-part geometries borrow
 * its arrays through View, walk them with ForEachPart and stop testing edges at the first hit,
 * handing each edge to the segment routines. No state is kept between calls.
 */
#include "landscribe/kernel/AngleProx.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"

namespace {

constexpr double kRadToDeg = 180.0 / std::numbers::pi;

// The tolerance is absolute, whatever the size of the coordinates.
[[nodiscard]] inline bool IsZero(double v) { return std::fabs(v) <= 1e-12; }
// Rounding can push a computed cosine just past 1 or -1, where acos would give NaN.
inline double Clamp1(double k) { return std::max(-1.0, std::min(1.0, k)); }

// Points and part counts of a geometry, read without copying.
struct PartsView {
  // Both pointers are borrowed, so the geometry must outlive the view and stay unchanged
  // meanwhile.
  const TPointDouble* pts;
  const int32_t* counts;
  int parts;
  int n;
};

PartsView View(const TPolyMetric& M) {
  // The const is cast away only to reach the arrays; nothing here writes through them.
  auto& m = const_cast<TPolyMetric&>(M);
  return PartsView{m.GetPointerToPoints(), m.GetPointerToArrCount(), M.CountPoly(), M.CountPoints()};
}

// Calls f(first point, count) for each part that lies within the points.
template <class F>
void ForEachPart(const PartsView& v, F f) {
  if (!v.pts || !v.counts) return;
  int64_t off = 0;
  for (int k = 0; k < v.parts; ++k) {
    const int64_t c = v.counts[k];
    // A bad count ends the walk, but parts before it have already been handed over: counts 4 and 5
    // over 7 points deliver the first four points only.
    if (c < 0 || off + c > v.n) return;
    f(v.pts + off, static_cast<int32_t>(c));
    off += c;
  }
}

}  // namespace

// The angle is 0 towards +X and grows through -Y: from (0, 0), the point (1, -1) gives 45, (-1,
// -1) gives 135 and (1, 1) gives 315. Coincident points keep 360. The tests are not exclusive:
// when the X values differ by less than the tolerance of SameValue, a later strict comparison
// overwrites the 90 or 270.
void CalcAzimuth(double X1, double Y1, double X2, double Y2, double& A) {
  A = 360;
  if (SameValue(X1, X2)) {
    if (Y2 < Y1) A = 90;
    if (Y2 > Y1) A = 270;
  }
  if (X2 > X1 && Y1 >= Y2) A = std::atan((Y1 - Y2) / (X2 - X1)) * kRadToDeg;
  if (X1 > X2 && Y1 > Y2) A = 90 + std::atan((X1 - X2) / (Y1 - Y2)) * kRadToDeg;
  if (X1 > X2 && Y2 >= Y1) A = 180 + std::atan((Y2 - Y1) / (X1 - X2)) * kRadToDeg;
  if (X2 > X1 && Y2 > Y1) A = 270 + std::atan((X2 - X1) / (Y2 - Y1)) * kRadToDeg;
}

// Same angles as CalcAzimuth, but coincident points give 0 with quarter 0. An axis direction
// belongs to the quarter it opens: 0 to 1, 90 to 2, 180 to 3, 270 to 4.
void CalcAzimuthQuarter(double X1, double Y1, double X2, double Y2, double& A, int32_t& Quarter) {
  A = 0;
  Quarter = 0;
  if (SameValue(X1, X2) && Y2 < Y1) {
    A = 90;
    Quarter = 2;
  } else if (SameValue(X1, X2) && Y2 > Y1) {
    A = 270;
    Quarter = 4;
  } else if (X2 > X1 && Y1 >= Y2) {
    A = std::atan((Y1 - Y2) / (X2 - X1)) * kRadToDeg;
    Quarter = 1;
  } else if (X1 > X2 && Y1 > Y2) {
    A = 90 + std::atan((X1 - X2) / (Y1 - Y2)) * kRadToDeg;
    Quarter = 2;
  } else if (X1 > X2 && Y2 >= Y1) {
    A = 180 + std::atan((Y2 - Y1) / (X1 - X2)) * kRadToDeg;
    Quarter = 3;
  } else if (X2 > X1 && Y2 > Y1) {
    A = 270 + std::atan((X2 - X1) / (Y2 - Y1)) * kRadToDeg;
    Quarter = 4;
  }
}

// Law of cosines over the three side lengths, giving 0 to 180. It fails when either arm has no
// length.
bool CalcAngleAtVertex(const TPointDouble& P1, const TPointDouble& M, const TPointDouble& P2,
                       double& A) {
  A = 0;
  const double a = CalcDistPoints(P1, M), b = CalcDistPoints(M, P2);
  if (a == 0 || b == 0) return false;
  const double c = CalcDistPoints(P1, P2);
  const double k = Clamp1((a * a + b * b - c * c) / (2 * a * b));
  A = std::acos(k) * kRadToDeg;
  return true;
}

// The size is that of CalcAngleAtVertex; the sign tells the side, so the order of P1 and P2
// matters. A zero product keeps the angle positive.
bool CalcAngleAtVertexSigned(const TPointDouble& P1, const TPointDouble& M,
                             const TPointDouble& P2, double& A) {
  if (!CalcAngleAtVertex(P1, M, P2, A)) return false;
  if (CalcVectProduct(P2.X, P2.Y, P1.X, P1.Y, M.X, M.Y) > 0) A = -A;
  return true;
}

// Shifts the quarter-turned vector AB to P and crosses that line with AB. The foot may lie beyond
// A or B, unlike in CalcPerpendicularToSegment.
bool CalcPerpendicularFoot(const TPointDouble& P, const TPointDouble& A, const TPointDouble& B,
                           double& Dist, double& X, double& Y) {
  Dist = X = Y = 0;
  TPointDouble R, S, F;
  RotatePoint90(A, B, R);
  (void)ShiftPointByVector(A, R, P, S);  // always true: a plain sum
  if (!CrossLines(A, B, P, S, F)) return false;
  X = F.X;
  Y = F.Y;
  Dist = CalcDistPoints(P, F);
  return true;
}

bool CalcPerpendicularToSegment(const TPointDouble& P, const TPointDouble& A,
                                const TPointDouble& B, double& Dist2, TPointDouble& Foot) {
  Dist2 = 0;
  Foot = TPointDouble{0, 0};
  const TPointDouble p = P, a = A, b = B;
  // A second point on the perpendicular through p. For a (0, 0), b (10, 0) and p (3, 4) it is (3,
  // -6), the foot is (3, 0) and Dist2, a squared distance, is 16.
  const TPointDouble q{p.X + (b.Y - a.Y), p.Y - (b.X - a.X)};
  TPointDouble f;
  if (!CrossLineSegment(p, q, a, b, f)) return false;
  Foot = f;
  Dist2 = CalcDist2Points(p, f);
  return true;
}

// D is the distance to the endless line even when P lies past an end; the result says where: 1
// beyond A, 2 beyond B, 0 between, -1 for a side of no length. With A (0, 0), B (10, 0) and P (13,
// 4) the cosine at B is -0.6, so D = 5 * 0.8 = 4 and the result is 2.
int32_t CalcDistPointToLine(const TPointDouble& P, const TPointDouble& A, const TPointDouble& B,
                            double& D) {
  D = 0;
  if (IsEqualPoints(P, A) || IsEqualPoints(P, B)) return 0;
  const double a = CalcDistPoints(P, A), b = CalcDistPoints(P, B), c = CalcDistPoints(A, B);
  if (IsZero(a) || IsZero(b) || IsZero(c)) return -1;
  const double beta = std::acos(Clamp1((b * b + c * c - a * a) / (2 * b * c)));
  D = b * std::sin(beta);
  if (beta > std::numbers::pi / 2) return 2;
  const double alpha = std::acos(Clamp1((a * a + c * c - b * b) / (2 * a * c)));
  return alpha > std::numbers::pi / 2 ? 1 : 0;
}

int32_t CrossLineCircle(const TPointDouble& C, const TPointDouble& L1, const TPointDouble& L2,
                        double R, TPointDouble& P1, TPointDouble& P2) {
  // Copied before the outputs are cleared, so a caller may pass the same variable as input and
  // output.
  const TPointDouble c = C, l1 = L1, l2 = L2;
  P1 = P2 = TPointDouble{0, 0};
  if (R == 0) return 0;
  const double dx = l2.X - l1.X, dy = l2.Y - l1.Y;
  const double ex = l1.X - c.X, ey = l1.Y - c.Y;
  const double qa = dx * dx + dy * dy;
  if (qa == 0) return 0;  // no line through one point
  const double qb = 2 * (ex * dx + ey * dy);
  const double qc = ex * ex + ey * ey - R * R;
  const double disc = qb * qb - 4 * qa * qc;
  if (disc < 0) return 0;
  const double s = std::sqrt(disc);
  // The line is endless, so t may leave 0..1. As t1 <= t2, P1 comes first going from L1 to L2.
  // Circle (0, 0) of radius 5 with the line (-10, 3) to (10, 3) gives t 0.3 and 0.7, hence (-4, 3)
  // and (4, 3).
  const double t1 = (-qb - s) / (2 * qa), t2 = (-qb + s) / (2 * qa);
  P1 = TPointDouble{l1.X + t1 * dx, l1.Y + t1 * dy};
  P2 = TPointDouble{l1.X + t2 * dx, l1.Y + t2 * dy};
  return IsZero(disc) ? 1 : 2;
}

// Once the bounding boxes meet, the segment misses the box only if all four corners lie strictly
// on one side of its line. Square 0..2 and segment (1.5, 4) to (4, 1.5) have meeting boxes, yet
// every corner is on one side of x + y = 5.5: false.
bool IsCrossSegmentGabarit(const TGabarit& G, double X1, double Y1, double X2, double Y2) {
  TGabarit gs;
  CalcGabarit2Points(TPointDouble{X1, Y1}, TPointDouble{X2, Y2}, gs);
  if (!IsCrossGabarits(gs, G)) return false;
  if (G.Xmin == G.Xmax && G.Ymin == G.Ymax) {
    const int32_t k = ClassifyPointSegment(G.Xmin, G.Ymin, X1, Y1, X2, Y2);
    if (k >= 5 && k <= 7) return true;
  }
  const double s1 = CalcVectProduct(G.Xmin, G.Ymin, X1, Y1, X2, Y2);
  if (s1 == 0) return true;
  const double s2 = CalcVectProduct(G.Xmin, G.Ymax, X1, Y1, X2, Y2);
  if (s1 * s2 <= 0) return true;
  const double s3 = CalcVectProduct(G.Xmax, G.Ymin, X1, Y1, X2, Y2);
  if (s1 * s3 <= 0) return true;
  const double s4 = CalcVectProduct(G.Xmax, G.Ymax, X1, Y1, X2, Y2);
  return s1 * s4 <= 0;
}

// D is half the side of the square. Only edges within a part count: a square wholly inside an
// outline is not hit, and neither a closing edge nor a link between parts is added.
bool IsPolyMetricCrossSquare(const TPolyMetric& Metric, double X, double Y, double D) {
  const TGabarit sq{X - D, Y - D, X + D, Y + D};
  bool hit = false;
  ForEachPart(View(Metric), [&](const TPointDouble* p, int32_t n) {
    for (int32_t i = 0; !hit && i + 1 < n; ++i) {
      const TPointDouble a = p[i], b = p[i + 1];
      TGabarit ge;
      CalcGabarit2Points(a, b, ge);
      if (IsCrossGabarits(ge, sq) && IsCrossSegmentGabarit(sq, a.X, a.Y, b.X, b.Y)) hit = true;
    }
  });
  return hit;
}

// Near means strictly closer than D, compared in squares. Vertices are tested as well because the
// perpendicular finds no foot past the ends of an edge: with D = 5, (13, 3) is near the edge (0,
// 0) to (10, 0) only through its end, 18 < 25.
bool IsPointNearPolyMetric(const TPointDouble& P, const TPolyMetric& Metric, double D) {
  if (Metric.CountPoints() < 2) return false;
  const double d2 = D * D;
  const TPointDouble p = P;
  bool hit = false;
  ForEachPart(View(Metric), [&](const TPointDouble* v, int32_t n) {
    for (int32_t i = 0; !hit && i + 1 < n; ++i) {
      if (i == 0 && CalcDist2Points(p, v[0]) < d2) hit = true;
      else if (CalcDist2Points(p, v[i + 1]) < d2) hit = true;
      else {
        double dist2;
        TPointDouble foot;
        if (CalcPerpendicularToSegment(p, v[i], v[i + 1], dist2, foot) && dist2 < d2) hit = true;
      }
    }
  });
  return hit;
}

// Exact comparison of X and Y in stored order, so the same ring started at another vertex differs.
// Attributes are not compared, and two null pointers are not equal.
bool IsEqualAttrMetric(const TAttrMetric* M1, const TAttrMetric* M2) {
  if (!M1 || !M2) return false;
  const int parts = M1->CountPoly(), n = M1->CountPoints();
  if (parts != M2->CountPoly() || n != M2->CountPoints()) return false;
  for (int k = 1; k <= parts; ++k)
    if (M1->GetArrCountVal(k) != M2->GetArrCountVal(k)) return false;
  const TPointAttr* a = M1->GetPointerToPoints();
  const TPointAttr* b = M2->GetPointerToPoints();
  for (int i = 0; i < n; ++i) {
    const double ax = a[i].X, ay = a[i].Y, bx = b[i].X, by = b[i].Y;
    if (ax != bx || ay != by) return false;
  }
  return true;
}

// Each sector runs from 9 degrees before to 45 degrees after a multiple of 90, counted from +Y.
// The sectors do not overlap, so a point marks at most one and fewer than four points cannot
// suffice; a direction of 60 marks none.
bool IsPointSurrounded(const TXYZ& P, const T3DoubleCont& Points, double R, double dZ) {
  constexpr int kSectors = 4;
  constexpr double kS = 360.0 / kSectors;
  if (Points.Count() < kSectors) return false;
  const TPointDouble c{P.X, P.Y};
  const TPointDouble up{P.X, P.Y + 1};
  // The two bounding rays of each sector, as points turned about P.
  TPointDouble from[kSectors], to[kSectors];
  for (int k = 0; k < kSectors; ++k) {
    RotatePoint(c, up, k * kS - kS / 10, from[k]);
    RotatePoint(c, up, k * kS + kS / 2, to[k]);
  }
  bool marked[kSectors] = {};
  const double r2 = R * R;
  const TXYZ* q = Points.GetPointerToMetric();
  for (int32_t i = 0; i < Points.Count(); ++i) {
    const TXYZ Q = q[i];
    if (std::fabs(P.Z - Q.Z) > dZ) continue;
    // A point at the same place has no direction.
    if (Q.X == P.X && Q.Y == P.Y) continue;
    const double dx = Q.X - P.X, dy = Q.Y - P.Y;
    if (dx * dx + dy * dy > r2) continue;
    for (int k = 0; k < kSectors; ++k) {
      if (marked[k]) continue;
      // Sides with X and Y exchanged, so that turning from +Y towards +X is
      // the positive sense.
      const bool afterFrom = CalcVectProduct(Q.Y, Q.X, c.Y, c.X, from[k].Y, from[k].X) > 0;
      // Two half-plane tests are enough because a sector, 54 degrees wide, is narrower than 180.
      const bool beforeTo = CalcVectProduct(Q.Y, Q.X, c.Y, c.X, to[k].Y, to[k].X) < 0;
      if (afterFrom && beforeTo) marked[k] = true;
    }
  }
  for (bool m : marked)
    if (!m) return false;
  return true;
}

// Weights each value (Y) by the inverse of its distance (X): pairs (1, 10) and (3, 20) give (10 +
// 20/3) / (4/3) = 12.5. The first zero distance returns its own value, which also avoids the
// division. A single pair is refused even at distance 0.
bool CalcWeightedMean(const TDoubleDoubleCont& Pairs, double& Mean) {
  Mean = 0;
  if (Pairs.Count() < 2) return false;
  const TPointDouble* p = Pairs.GetPointerToMetric();
  double W = 0, V = 0;
  for (int32_t i = 0; i < Pairs.Count(); ++i) {
    const double dist = p[i].X, val = p[i].Y;
    if (dist == 0) {
      Mean = val;
      return true;
    }
    const double w = 1 / dist;
    W += w;
    V += w * val;
  }
  if (W == 0) return false;
  Mean = V / W;
  return true;
}
