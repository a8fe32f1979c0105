/*
 * Plane geometry on bare points and point arrays: areas, angles, the position of a point against a
 * polygon, crossings of segments and lines, circles, triangle sections and bounding boxes. The
 * functions keep no state and work on their arguments alone. Apart from shared endpoints, segment
 * and line crossings go through one solver that gives the crossing as two parameters, and the
 * callers differ in the range they accept. The polygon test counts ray crossings first and turns
 * to a sum of angles when the ray meets a case it cannot decide.
 */
#include "landscribe/kernel/GeomUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using ld = long double;

constexpr double kValueEps = 1e-12;
constexpr ld kZeroExt = 1e-16L;
// The far end of the rays and levels: the largest single-precision value.
constexpr double kFar = 3.4028234663852886e38;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

[[nodiscard]] inline bool IsZeroExt(ld v) { return std::fabs(v) <= kZeroExt; }

template <class P>
[[nodiscard]] inline bool SameXY(const P& a, double X, double Y) {
  return SameValue(a.X, X) && SameValue(a.Y, Y);
}

inline TPointDouble Pt(double X, double Y) { return TPointDouble{X, Y}; }

// Signed trapezoid sum shared by the three point types. MinCount is the
// smallest count that is summed at all.
template <class P>
double AreaOf(const P* pts, int32_t n, int32_t minCount) {
  // Each edge adds the signed area between itself and the Y axis, so the sign tells the direction:
  // (0,0), (1,0), (1,1) gives 0 - 1 + 0.5 = -0.5, and the reverse order +0.5.
  if (!pts || n < minCount || n < 1) return 0;
  double a = 0;
  for (int32_t i = 0; i + 1 < n; ++i) {
    const double term = (pts[i].X + pts[i + 1].X) * (pts[i].Y - pts[i + 1].Y) / 2;
    a += term;
  }
  const P& last = pts[n - 1];
  if (last.X != pts[0].X || last.Y != pts[0].Y) {
    const double term = (last.X + pts[0].X) * (last.Y - pts[0].Y) / 2;
    a += term;
  }
  return a;
}

template <class P>
int32_t AngleTest(const P* pts, int32_t n, double X, double Y) {
  if (!pts || n < 1) return -1;
  double prev = CalcAngle360(pts[0].X - X, pts[0].Y - Y);
  // -1 marks a zero vector, so the point lies on this vertex. Real angles are not negative, which
  // makes the exact comparison enough.
  if (prev == -1) return 0;
  double sum = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const P& v = pts[i == n ? 0 : i];
    const double a = CalcAngle360(v.X - X, v.Y - Y);
    if (a == -1) return 0;
    const double turn = CalcAngleDiff180(prev, a);
    // Seen from a point on an edge, the two ends lie in opposite directions, so a half turn means
    // the border.
    if (SameValue(turn, 180)) return 0;
    sum += turn;
    prev = a;
  }
  // For a simple contour the turns add up to 0 outside and to 360 or -360 inside; from the centre
  // of a square they are four times 90. The limit of 10 only has to absorb rounding.
  return std::fabs(sum) > 10 ? 1 : -1;
}

// One edge of the ray test. Returns -1 to go on (with Crossings updated), or
// the final answer.
template <class P>
int32_t RayEdge(const P& APt, const P& BPt, double X0, double Y0, int32_t& Crossings) {
  // Plain copies: attributed points lie unaligned in their arrays.
  const TPointDouble A = Pt(APt.X, APt.Y), B = Pt(BPt.X, BPt.Y);
  // -2 means the ray cannot decide: it runs through a vertex, where one passage could count twice
  // or not at all. Testing A alone is enough in a closed contour, since B is the A of the next
  // edge.
  if (SameValue(A.Y, Y0)) return -2;
  if (Y0 < std::min(A.Y, B.Y) || Y0 > std::max(A.Y, B.Y)) return -1;
  // The ray goes towards larger X, so an edge wholly to the left is missed, and one wholly to the
  // right that spans Y0 is hit without further arithmetic.
  if (X0 > std::max(A.X, B.X)) return -1;
  if (X0 < std::min(A.X, B.X)) {
    ++Crossings;
    return -1;
  }
  const ld cross = (ld(B.X) - A.X) * (ld(Y0) - A.Y) - (ld(X0) - A.X) * (ld(B.Y) - A.Y);
  // The point lies on the line of the edge and inside its box. Away from the ends the answer is
  // -2; in PointInPolygon the angle test then sees the half turn and reports the border.
  if (IsZeroExt(cross)) return (SameXY(B, X0, Y0) || SameXY(A, X0, Y0)) ? 0 : -2;
  if (IsCrossSegments(A, B, Pt(X0, Y0), Pt(kFar, Y0))) ++Crossings;
  return -1;
}

template <class P>
int32_t RayTest(const P* pts, int32_t n, double X, double Y) {
  if (!pts || n < 1) return -1;
  int32_t crossings = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t r = RayEdge(pts[i], pts[i + 1 == n ? 0 : i + 1], X, Y, crossings);
    if (r != -1) return r;
  }
  return (crossings % 2) ? 1 : -1;
}

// Crossing of the lines A->B and C->D as parameters s (along AB) and t
// (along CD); false when they are parallel.
[[nodiscard]] bool LineParams(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C,
                              const TPointDouble& D, ld& s, ld& t) {
  const ld d1x = ld(B.X) - A.X, d1y = ld(B.Y) - A.Y;
  const ld d2x = ld(D.X) - C.X, d2y = ld(D.Y) - C.Y;
  const ld wx = ld(A.X) - C.X, wy = ld(A.Y) - C.Y;
  // den is the cross product of the directions, 0 for parallel or coinciding lines and for a
  // segment of no length; s and t then stay unset. A(0,0), B(4,0), C(1,-1), D(1,3) gives den = 16
  // and s = t = 4/16, the point (1,0).
  const ld den = d2y * d1x - d2x * d1y;
  if (IsZeroExt(den)) return false;
  s = (d2x * wy - d2y * wx) / den;
  t = (d1x * wy - d1y * wx) / den;
  return true;
}

inline TPointDouble PointOn(const TPointDouble& C, const TPointDouble& D, ld t) {
  return Pt(static_cast<double>(C.X + t * (ld(D.X) - C.X)),
            static_cast<double>(C.Y + t * (ld(D.Y) - C.Y)));
}

[[nodiscard]] inline bool InUnit(ld v) { return v >= 0 && v <= 1; }

}  // namespace

bool SameValue(double A, double B) {
  // The tolerance is relative for numbers above 1 and does not fall below 1e-12: two coordinates
  // near 5000000 match within 5e-6, two near 0.001 within 1e-12. A NaN matches nothing.
  const double eps = std::max(kValueEps * std::min(std::fabs(A), std::fabs(B)), kValueEps);
  return std::fabs(A - B) <= eps;
}

double CalcAreaPoints(const TPointDouble* Points, int32_t Count) {
  return AreaOf(Points, Count, 1);
}
double CalcAreaXYZPoints(const TXYZ* Points, int32_t Count) { return AreaOf(Points, Count, 1); }
double CalcAreaAttrPoints(const TPointAttr* Points, int32_t Count) {
  return AreaOf(Points, Count, 3);
}

double CalcLengthPoints(const TPointDouble* Points, int32_t Count) {
  if (!Points || Count < 2) return 0;
  double len = 0;
  for (int32_t i = 0; i + 1 < Count; ++i) len += CalcDistPoints(Points[i], Points[i + 1]);
  return len;
}

// Degrees from +X towards +Y, or -1 for a zero vector. atan covers only -90 to 90, so negative dX
// adds 180 and positive dX with negative dY adds 360: (-1,-1) gives 45 + 180 = 225, (1,-1) gives
// -45 + 360 = 315.
double CalcAngle360(double dX, double dY) {
  const bool zx = std::fabs(dX) <= kValueEps, zy = std::fabs(dY) <= kValueEps;
  if (zx && zy) return -1;
  if (zx) return dY > 0 ? 90 : 270;
  const double f = std::atan(dY / dX) * kRadToDeg;
  if (dX < 0) return f + 180;
  if (dY < 0) return f + 360;
  return f;
}

// Signed turn by the shorter way, for angles from CalcAngle360: 350 to 10 gives -340 + 360 = 20,
// and 10 to 350 gives -20. Both half turns come out as +180, so AngleTest needs only one
// comparison.
double CalcAngleDiff180(double A1, double A2) {
  const double d = A2 - A1;
  if (SameValue(d, 180) || SameValue(d, -180)) return 180;
  if (d < -180) return d + 360;
  if (d > 180) return d - 360;
  return d;
}

int32_t PointInPolygonAngle(const TPointDouble* Points, int32_t Count, double X, double Y) {
  return AngleTest(Points, Count, X, Y);
}
int32_t PointInPolygonAngleXYZ(const TXYZ* Points, int32_t Count, double X, double Y) {
  return AngleTest(Points, Count, X, Y);
}
int32_t PointInPolygonAngleAttr(const TPointAttr* Points, int32_t Count, double X, double Y) {
  return AngleTest(Points, Count, X, Y);
}
// Passes on -2 when the ray cannot decide; PointInPolygon resolves that case.
int32_t PointInPolygonRay(const TPointDouble* Points, int32_t Count, double X, double Y) {
  return RayTest(Points, Count, X, Y);
}
int32_t PointInPolygonRayAttr(const TPointAttr* Points, int32_t Count, double X, double Y) {
  return RayTest(Points, Count, X, Y);
}

// Takes the points in pairs, each an edge of its own, so the edges may come in any order and no
// closing edge is added; an odd last point is ignored. -2 reaches the caller here too.
int32_t PointInPolygonRaySegments(const TPointDouble* Points, int32_t Count, double X, double Y) {
  if (!Points) return -1;
  int32_t crossings = 0;
  for (int32_t k = 0; k + 1 < Count; k += 2) {
    const int32_t r = RayEdge(Points[k], Points[k + 1], X, Y, crossings);
    if (r != -1) return r;
  }
  return (crossings % 2) ? 1 : -1;
}

int32_t PointInPolygon(const TPointDouble* Points, int32_t Count, double X, double Y) {
  const int32_t r = PointInPolygonRay(Points, Count, X, Y);
  return r == -2 ? PointInPolygonAngle(Points, Count, X, Y) : r;
}
int32_t PointInPolygonAttr(const TPointAttr* Points, int32_t Count, double X, double Y) {
  const int32_t r = PointInPolygonRayAttr(Points, Count, X, Y);
  return r == -2 ? PointInPolygonAngleAttr(Points, Count, X, Y) : r;
}
bool IsPointInPolygon(const TPointDouble* Points, int32_t Count, double X, double Y) {
  return PointInPolygon(Points, Count, X, Y) >= 0;
}
bool IsPointInPolygonAttr(const TPointAttr* Points, int32_t Count, double X, double Y) {
  return PointInPolygonAttr(Points, Count, X, Y) >= 0;
}

double CalcVectProduct(double X1, double Y1, double X0, double Y0, double X2, double Y2) {
  return (X2 - X0) * (Y1 - Y0) - (X1 - X0) * (Y2 - Y0);
}

// Result codes: 6 at A, 7 at B, 1 and 2 the two sides, 4 behind A, 3 beyond B, 5 between the ends.
// For A(0,0) and B(4,0), (2,1) gives 1, (-1,0) gives 4, (6,0) gives 3 as 36 > 16, and (2,0) gives
// 5.
int32_t ClassifyPointSegment(double X, double Y, double XA, double YA, double XB, double YB) {
  if (SameValue(X, XA) && SameValue(Y, YA)) return 6;
  if (SameValue(X, XB) && SameValue(Y, YB)) return 7;
  // The ends are matched with a tolerance but the side by the bare sign, so the end tests have to
  // come first.
  const double s = (XB - XA) * (Y - YA) - (X - XA) * (YB - YA);
  if (s > 0) return 1;
  if (s < 0) return 2;
  if ((XB - XA) * (X - XA) < 0 || (YB - YA) * (Y - YA) < 0) return 4;
  const double ap = (X - XA) * (X - XA) + (Y - YA) * (Y - YA);
  const double ab = (XB - XA) * (XB - XA) + (YB - YA) * (YB - YA);
  return ap > ab ? 3 : 5;
}

bool ShiftPointByVector(const TPointDouble& O, const TPointDouble& P, const TPointDouble& Q,
                        TPointDouble& R) {
  R = Pt(P.X + (Q.X - O.X), P.Y + (Q.Y - O.Y));
  return true;
}

bool ShiftSegmentParallel(const TPointDouble& A, const TPointDouble& B, double D, TPointDouble& A2,
                          TPointDouble& B2) {
  // D is signed: for A(0,0), B(10,0) a D of 2 moves the segment to Y = -2 and a D of -2 to Y = 2.
  // When A equals B there is no direction, and A2 and B2 stay unwritten.
  const double len = CalcDistPoints(A, B);
  if (len == 0) return false;
  // The left normal of A->B with X north and Y east.
  const double nx = (B.Y - A.Y) / len * D, ny = -(B.X - A.X) / len * D;
  // Copies, because A2 or B2 may be the same object as A or B.
  const TPointDouble a = A, b = B;
  A2 = Pt(a.X + nx, a.Y + ny);
  B2 = Pt(b.X + nx, b.Y + ny);
  return true;
}

double CalcDistPoints(const TPointDouble& P1, const TPointDouble& P2) {
  return std::sqrt(CalcDist2Points(P1, P2));
}

double CalcDistPointsInt(const TPoint& P1, const TPoint& P2) {
  // Differences in 64 bits and squares in doubles: points far apart must not
  // wrap around.
  const double dx = static_cast<double>(int64_t(P2.X) - P1.X);
  const double dy = static_cast<double>(int64_t(P2.Y) - P1.Y);
  return std::sqrt(dx * dx + dy * dy);
}

double CalcDist2Points(const TPointDouble& P1, const TPointDouble& P2) {
  const double dx = P2.X - P1.X, dy = P2.Y - P1.Y;
  return dx * dx + dy * dy;
}

void CalcSquareByDiagonal(const TPointDouble& A, const TPointDouble& C, TPointDouble& B,
                          TPointDouble& D) {
  // The centre plus and minus the half diagonal turned by 90 degrees: A(0,0), C(2,2) gives B(0,2)
  // and D(2,0). BD also lies on the perpendicular bisector of AC, which is what the circle
  // functions use.
  const double mx = (A.X + C.X) / 2, my = (A.Y + C.Y) / 2;
  const double hx = (C.X - A.X) / 2, hy = (C.Y - A.Y) / 2;
  B = Pt(mx - hy, my + hx);
  D = Pt(mx + hy, my - hx);
}

void RotatePoint90(const TPointDouble& O, const TPointDouble& P, TPointDouble& R) {
  const TPointDouble o = O, p = P;
  // The same turn as RotatePoint by +90, without the rounding of sine and cosine: (1,0) about the
  // origin goes to (0,-1).
  R = Pt(o.X + (p.Y - o.Y), o.Y - (p.X - o.X));
}

void RotatePoint(const TPointDouble& O, const TPointDouble& P, double Angle, TPointDouble& R) {
  const TPointDouble o = O, p = P;
  // Angle is in degrees and turns from +X towards -Y, the opposite sense to CalcAngle360.
  const double a = Angle / kRadToDeg;
  const double c = std::cos(a), s = std::sin(a);
  const double dx = p.X - o.X, dy = p.Y - o.Y;
  R = Pt(o.X + dx * c + dy * s, o.Y - dx * s + dy * c);
}

bool CalcPointAtDist(const TPointDouble& P1, const TPointDouble& P2, double D, TPointDouble& R) {
  const ld dx = ld(P2.X) - P1.X, dy = ld(P2.Y) - P1.Y;
  const ld len = std::sqrt(dx * dx + dy * dy);
  if (IsZeroExt(len)) {
    R = Pt(0, 0);
    return false;
  }
  // D may be negative or longer than the segment: from (0,0) towards (3,4), 10 gives (6,8) and -5
  // gives (-3,-4).
  R = Pt(static_cast<double>(P1.X + dx * D / len), static_cast<double>(P1.Y + dy * D / len));
  return true;
}

bool IsEqualPoints(const TPointDouble& P1, const TPointDouble& P2) {
  return SameValue(P1.X, P2.X) && SameValue(P1.Y, P2.Y);
}

// Orders by X, then by Y. The segment crossings call it first, so that swapping the ends of a
// segment does not change the rounding of the calculated point.
void OrderPoints(TPointDouble& P1, TPointDouble& P2) {
  if (P1.X > P2.X || (P1.X == P2.X && P1.Y > P2.Y)) {
    const TPointDouble t = P1;
    P1 = P2;
    P2 = t;
  }
}

int32_t CalcCircleBy3Points(const TPointDouble& P1, const TPointDouble& P2, const TPointDouble& P3,
                            double& Xc, double& Yc, double& R) {
  TPointDouble b1, d1, b2, d2, c;
  // The centre lies where the perpendicular bisectors of P1P2 and P2P3 cross: (0,0), (2,0), (2,2)
  // gives (1,1). Points on one line make the bisectors parallel, and the outputs are then 0.
  CalcSquareByDiagonal(P1, P2, b1, d1);
  CalcSquareByDiagonal(P2, P3, b2, d2);
  if (!CrossLines(b1, d1, b2, d2, c)) {
    Xc = Yc = R = 0;
    return 0;
  }
  R = CalcDistPoints(P1, c);
  Xc = c.X;
  Yc = c.Y;
  return 1;
}

bool CrossCircles(const TPointDouble& C1, const TPointDouble& C2, double R1, double R2,
                  TPointDouble& P1, TPointDouble& P2) {
  if (!(R1 > 0) || !(R2 > 0) || IsEqualPoints(C1, C2)) return false;
  const double d = CalcDistPoints(C1, C2);
  if (d < std::fabs(R1 - R2) || d > R1 + R2) return false;
  // f is the distance from C1 along the centre line to the common chord, g half the chord. Centres
  // (0,0) and (6,0) with radii 5 give f = 36/12 = 3 and g = 4, so (3,4) and (3,-4). The max keeps
  // a rounding error at tangent circles out of the root.
  const double f = (R1 * R1 - R2 * R2 + d * d) / (2 * d);
  const double g = std::sqrt(std::max(0.0, R1 * R1 - f * f));
  // Foot point and the right normal of C1->C2 taken from the centre line
  // itself, so that a foot point at (or behind) C1 still gives the crossings.
  const double ux = (C2.X - C1.X) / d, uy = (C2.Y - C1.Y) / d;
  const double fx = C1.X + ux * f, fy = C1.Y + uy * f;
  const double rx = -uy, ry = ux;
  P1 = Pt(fx + rx * g, fy + ry * g);
  P2 = Pt(fx - rx * g, fy - ry * g);
  return true;
}

bool CalcCircleParamByBisectors(const TPointDouble& P1, const TPointDouble& P2,
                                const TPointDouble& P3, double& T) {
  TPointDouble b, d, b2, d2;
  // T is the position of the centre on the bisector of P2P3, 0 at b and 1 at d, so 0.5 is the
  // middle of P2P3.
  CalcSquareByDiagonal(P2, P3, b, d);
  CalcSquareByDiagonal(P2, P1, b2, d2);
  double t2;
  return CalcCrossParams(b, d, b2, d2, T, t2);
}

bool CalcCircleParam(const TPointDouble& P1, const TPointDouble& P2, const TPointDouble& P3,
                     double& T) {
  const ld a = ld(P1.Y) - P2.Y, b = ld(P1.X) - P2.X;
  const ld c = ld(P3.X) - P1.X, d = ld(P3.Y) - P1.Y;
  const ld g = (ld(P3.X) - P2.X) * a - (ld(P3.Y) - P2.Y) * b;
  if (IsZeroExt(g)) {
    T = 0;
    return false;
  }
  T = static_cast<double>(-((c - d) * b + (c + d) * a) / g);
  return true;
}

bool IsCrossSegments(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C,
                     const TPointDouble& D) {
  // A common end counts before any arithmetic, so it is found even between parallel segments.
  // Parallel segments without one, overlapping ones included, give false.
  if (IsEqualPoints(A, C) || IsEqualPoints(A, D) || IsEqualPoints(B, C) || IsEqualPoints(B, D))
    return true;
  TPointDouble a = A, b = B, c = C, d = D;
  OrderPoints(a, b);
  OrderPoints(c, d);
  ld s, t;
  return LineParams(a, b, c, d, s, t) && InUnit(s) && InUnit(t);
}

bool CrossSegments(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C,
                   const TPointDouble& D, TPointDouble& P) {
  if (IsEqualPoints(A, C) || IsEqualPoints(A, D)) {
    P = A;
    return true;
  }
  if (IsEqualPoints(B, C) || IsEqualPoints(B, D)) {
    P = B;
    return true;
  }
  return CrossSegmentsApart(A, B, C, D, P);
}

// Skips the test for common ends, but touching still counts, as parameters 0 and 1 are accepted.
// On failure P becomes (0,0), which can also be a real crossing, so only the return value tells
// them apart.
bool CrossSegmentsApart(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C,
                        const TPointDouble& D, TPointDouble& P) {
  TPointDouble a = A, b = B, c = C, d = D;
  OrderPoints(a, b);
  OrderPoints(c, d);
  ld s, t;
  if (!LineParams(a, b, c, d, s, t) || !InUnit(s) || !InUnit(t)) {
    P = Pt(0, 0);
    return false;
  }
  P = PointOn(c, d, t);
  return true;
}

bool CrossSegmentsInner(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C,
                        const TPointDouble& D, TPointDouble& P) {
  TPointDouble a = A, b = B, c = C, d = D;
  OrderPoints(a, b);
  OrderPoints(c, d);
  ld s, t;
  if (!LineParams(a, b, c, d, s, t) || !(s > 0 && s < 1) || !(t > 0 && t < 1)) {
    P = Pt(0, 0);
    return false;
  }
  const TPointDouble r = PointOn(c, d, t);
  // A parameter just above 0 can still give a point that equals an end within the tolerance, so
  // the point itself is checked as well.
  if (IsEqualPoints(r, a) || IsEqualPoints(r, b) || IsEqualPoints(r, c) || IsEqualPoints(r, d)) {
    P = Pt(0, 0);
    return false;
  }
  P = r;
  return true;
}

bool CrossLineSegment(const TPointDouble& L1, const TPointDouble& L2, const TPointDouble& S1,
                      const TPointDouble& S2, TPointDouble& P) {
  auto same = [](const TPointDouble& p, const TPointDouble& q) { return p.X == q.X && p.Y == q.Y; };
  if (same(L1, S1) || same(L1, S2)) {
    P = L1;
    return true;
  }
  if (same(L2, S1) || same(L2, S2)) {
    P = L2;
    return true;
  }
  ld s, t;
  // L1 and L2 only fix the line: s is free, and t alone must lie within the segment.
  if (!LineParams(L1, L2, S1, S2, s, t) || !InUnit(t)) {
    P = Pt(0, 0);
    return false;
  }
  P = PointOn(S1, S2, t);
  return true;
}

bool CrossLines(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C,
                const TPointDouble& D, TPointDouble& P) {
  ld s, t;
  if (!LineParams(A, B, C, D, s, t)) {
    P = Pt(0, 0);
    return false;
  }
  P = PointOn(C, D, t);
  return true;
}

bool CalcCrossParams(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C,
                     const TPointDouble& D, double& TAB, double& TCD) {
  ld s, t;
  if (!LineParams(A, B, C, D, s, t)) {
    TAB = TCD = 0;
    return false;
  }
  TAB = static_cast<double>(s);
  TCD = static_cast<double>(t);
  return true;
}

// Looks for the place where CD, prolonged beyond D, meets the segment AB. AB from (5,-1) to (5,1)
// and CD from (0,0) to (2,0) give TAB = 0.5, TCD = 2.5 and true. On false TAB may already be
// filled.
bool CrossSegmentExtension(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C,
                           const TPointDouble& D, double& TAB, double& TCD) {
  TAB = TCD = 0;
  ld s, t;
  if (!LineParams(A, B, C, D, s, t)) return false;
  TAB = static_cast<double>(s);
  if (!InUnit(s)) return false;
  TCD = static_cast<double>(t);
  return t >= 1;
}

int32_t CrossSegmentPolyline(const TPointDouble& P1, const TPointDouble& P2,
                             const TPointDouble* Points, int32_t Count, TPointDouble& P,
                             int32_t& NEdge) {
  if (!Points) return 0;
  // Stops at the first crossed edge in polyline order, which need not be the one nearest to P1.
  // NEdge counts from 1; when the result is 0 neither output is written.
  for (int32_t i = 0; i + 1 < Count; ++i) {
    TPointDouble r;
    if (CrossSegments(P1, P2, Points[i], Points[i + 1], r)) {
      P = r;
      NEdge = i + 1;
      return 1;
    }
  }
  return 0;
}

bool IsCrossSegmentPointsInner(const TPointDouble& P1, const TPointDouble& P2,
                               const TPointDouble* Points, int32_t Count) {
  if (!Points) return false;
  TPointDouble r;
  for (int32_t i = 0; i + 1 < Count; ++i)
    if (CrossSegmentsInner(P1, P2, Points[i], Points[i + 1], r)) return true;
  return false;
}

bool IsCrossSegmentPoints(const TPointDouble& P1, const TPointDouble& P2,
                          const TPointDouble* Points, int32_t Count) {
  if (!Points) return false;
  for (int32_t i = 0; i + 1 < Count; ++i)
    if (IsCrossSegments(P1, P2, Points[i], Points[i + 1])) return true;
  return false;
}

bool IsCrossSegmentPointsOther(const TPointDouble& P1, const TPointDouble& P2,
                               const TPointDouble* Points, int32_t Count) {
  if (!Points) return false;
  auto same = [](const TPointDouble& p, const TPointDouble& q) { return p.X == q.X && p.Y == q.Y; };
  for (int32_t i = 0; i + 1 < Count; ++i) {
    const TPointDouble& a = Points[i];
    const TPointDouble& b = Points[i + 1];
    // An edge that shares a vertex with the segment would count as crossing it, so such edges are
    // passed over.
    if (same(a, P1) || same(a, P2) || same(b, P1) || same(b, P2)) continue;
    if (IsCrossSegments(P1, P2, a, b)) return true;
  }
  return false;
}

bool IsCrossPolylines(const TPointDouble* Points1, const TPointDouble* Points2, int32_t Count1,
                      int32_t Count2) {
  if (!Points1 || !Points2) return false;
  for (int32_t i = 0; i + 1 < Count1; ++i)
    if (IsCrossSegmentPoints(Points1[i], Points1[i + 1], Points2, Count2)) return true;
  return false;
}

bool CalcTriangleSection(const TXYZ& V1, const TXYZ& V2, const TXYZ& V3, TPointDouble& P1,
                         TPointDouble& P2, double H) {
  P1 = P2 = Pt(0, 0);
  const double zmin = std::min({V1.Z, V2.Z, V3.Z}), zmax = std::max({V1.Z, V2.Z, V3.Z});
  if (H < zmin || H > zmax) return false;
  // The level H as a segment long enough to act as a line. Each edge is cut in the XZ and in the
  // YZ plane and the results are joined: (0,0,0) to (10,0,10) at H = 5 gives (5,0). An edge lying
  // in the level is parallel to it and gives nothing; the other two edges supply its ends.
  const TPointDouble l1 = Pt(-kFar, H), l2 = Pt(kFar, H);
  const TXYZ* edges[3][2] = {{&V1, &V2}, {&V1, &V3}, {&V2, &V3}};
  TPointDouble found[3];
  int32_t n = 0;
  for (const auto& e : edges) {
    const TXYZ& a = *e[0];
    const TXYZ& b = *e[1];
    TPointDouble px, py;
    if (!CrossSegments(l1, l2, Pt(a.X, a.Z), Pt(b.X, b.Z), px)) continue;
    if (!CrossSegments(l1, l2, Pt(a.Y, a.Z), Pt(b.Y, b.Z), py)) continue;
    found[n++] = Pt(px.X, py.X);
  }
  return PickSectionEnds(found, n, P1, P2);
}

bool PickSectionEnds(const TPointDouble* Found, int32_t N, TPointDouble& P1, TPointDouble& P2) {
  auto same = [](const TPointDouble& p, const TPointDouble& q) { return p.X == q.X && p.Y == q.Y; };
  if (N < 2) return false;
  // Two finds are taken as they are, even when equal: a level that only touches one vertex gives a
  // section of no length.
  if (N == 2 || !same(Found[0], Found[1])) {
    P1 = Found[0];
    P2 = Found[1];
    return true;
  }
  // The edges come as V1V2, V1V3, V2V3, so a level through V1 makes the first two finds equal, and
  // the third is the other end.
  if (!same(Found[2], Found[0])) {
    P1 = Found[0];
    P2 = Found[2];
    return true;
  }
  return false;
}

bool IsCrossGabarits(const TGabarit& G1, const TGabarit& G2) { return IsOverlapGabarits(G1, G2); }

// Touching borders count, and so does one box lying inside the other.
bool IsOverlapGabarits(const TGabarit& G1, const TGabarit& G2) {
  return G1.Xmax >= G2.Xmin && G1.Xmin <= G2.Xmax && G1.Ymax >= G2.Ymin && G1.Ymin <= G2.Ymax;
}

bool IsCrossGabaritsEps(const TGabarit& G1, const TGabarit& G2, double Koef) {
  // Only G1 grows, on each side by Koef times its own size: 0 to 10 with 0.1 becomes -1 to 11.
  // Swapping the boxes can therefore change the answer.
  const double dx = (G1.Xmax - G1.Xmin) * Koef, dy = (G1.Ymax - G1.Ymin) * Koef;
  const TGabarit g{G1.Xmin - dx, G1.Ymin - dy, G1.Xmax + dx, G1.Ymax + dy};
  return IsOverlapGabarits(g, G2);
}

bool IsGabaritStrictlyInside(const TGabarit& G1, const TGabarit& G2) {
  return G2.Xmin > G1.Xmin && G2.Xmax < G1.Xmax && G2.Ymin > G1.Ymin && G2.Ymax < G1.Ymax;
}

bool IsPointInGabarit(const TGabarit& G, double X, double Y) {
  return G.Xmin <= X && X <= G.Xmax && G.Ymin <= Y && Y <= G.Ymax;
}

bool CopyGabarit(const TGabarit& Src, TGabarit& Dst) {
  Dst = Src;
  return NormalizeGabarit(Dst);
}

bool RectToGabarit(const TRect& R, TGabarit& G) {
  G = TGabarit{double(R.Left), double(R.Top), double(R.Right), double(R.Bottom)};
  return NormalizeGabarit(G);
}

// Swaps reversed limits so that Xmin <= Xmax and Ymin <= Ymax, the order on which the box tests
// rely. The result is true whether or not anything was swapped.
bool NormalizeGabarit(TGabarit& G) {
  if (G.Xmin > G.Xmax) {
    const double t = G.Xmin;
    G.Xmin = G.Xmax;
    G.Xmax = t;
  }
  if (G.Ymin > G.Ymax) {
    const double t = G.Ymin;
    G.Ymin = G.Ymax;
    G.Ymax = t;
  }
  return true;
}

void CalcGabarit2Points(const TPointDouble& P1, const TPointDouble& P2, TGabarit& G) {
  G = TGabarit{std::min(P1.X, P2.X), std::min(P1.Y, P2.Y), std::max(P1.X, P2.X),
               std::max(P1.Y, P2.Y)};
}
