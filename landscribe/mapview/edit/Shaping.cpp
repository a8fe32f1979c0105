/*
 * Squares corners and builds rectangles, circles and orthogonal closings from points already in a
 * line. Each construction takes its points into a TShapePlane, solves there and brings the result
 * back through the same object, because the way back needs the zone chosen from the line's first
 * point. The line is written only after the geometry has been solved, so a degenerate construction
 * leaves it as it was. The cursor variant changes no line and only hands back a screen position.
 */
#include "landscribe/mapview/edit/Shaping.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "platform/ui/interaction.h"

namespace {
constexpr double kRad = std::numbers::pi / 180;
}

TShapePlane::TShapePlane(bool PlaneCoords, const TPointDouble& First) : Plane(PlaneCoords) {
  // Zones are 6 degrees wide and counted from 1 at longitude 0: longitude 37.6 gives trunc(7.27) =
  // 7. The zone stays fixed, so points across a zone border still share one plane.
  if (!Plane) Zone = int32_t(std::trunc(First.Y / 6 + 1));
}

TPointDouble TShapePlane::To(const TPointDouble& P) const {
  if (Plane) return P;
  TPointDouble r{};
  TransBL_XY_TMZone(Zone, ParEllKrasovsky, true, P.X * kRad, P.Y * kRad, r.X, r.Y);
  return r;
}

TPointDouble TShapePlane::From(const TPointDouble& P) const {
  if (Plane) return P;
  double b = 0, l = 0;
  TransXY_BL_TMCore(ParEllKrasovsky, true, P.X, P.Y, b, l);
  // The longitude comes back relative to the zone's central meridian, which is added here: 6 * 7 -
  // 3 = 39 degrees for zone 7.
  return TPointDouble{b / kRad, l / kRad + 6.0 * Zone - 3};
}

namespace {
// Point C (index c) put at the right angle to A-B at B, at its distance
// from B, on its side.
bool SquareAt(TPolyMetric& Line, bool Plane, int32_t a, int32_t b, int32_t c) {
  const TShapePlane z(Plane, Line.GetMetricVal(1));
  const TPointDouble A = z.To(Line.GetMetricVal(a)), B = z.To(Line.GetMetricVal(b)), C = z.To(Line.GetMetricVal(c));
  TPointDouble R{};
  if (!CalcPerpendicularPoint(A, B, C, R)) return false;
  Line.SetMetricVal(c, z.From(R));
  return true;
}
}  // namespace

bool SquareLastPoint(TPolyMetric& Line, bool Plane) {
  const int32_t n = Line.CountPoints();
  if (Line.CountPoly() != 1 || n < 3) return false;
  return SquareAt(Line, Plane, n - 2, n - 1, n);
}

bool SquarePointAt(int32_t Index, TPolyMetric& Line, bool Plane, bool InsBeg) {
  if (Line.CountPoints() <= 2) return false;
  int sub = 0, in = 0;
  if (!Line.GetNumbSubObj(Index, sub, in)) return false;
  // Index counts through all parts of the line, in within its own part, both from 1; first and
  // last bound that part so neighbours are not taken from another one.
  const int32_t cnt = Line.GetArrCountVal(sub), first = Index - in + 1, last = first + cnt - 1;
  const bool closed = Line.IsLocked(sub);
  int32_t a = 0, b = 0;
  if (InsBeg) {
    b = Index + 1;
    a = Index + 2;
    if (b > last || (!closed && b == last)) return false;
    // In a closed part the last point repeats the first, so the neighbour beyond it is first + 1.
    // With points 1 to 5 and Index 4, b is 5 and a is 2; taking point 1 would give a side of no
    // length.
    if (closed && b == last) a = first + 1;
    if (a > last) return false;
  } else {
    b = Index - 1;
    a = Index - 2;
    if (b < first || (!closed && b == first)) return false;
    // The same wrap backwards: with points 1 to 5 and Index 2, b is 1 and a is 4, since point 5
    // repeats point 1.
    if (closed && b == first) a = last - 1;
  }
  return SquareAt(Line, Plane, a, b, Index);
}

bool MakeRectangleBy3Points(TPolyMetric& Line, bool Plane) {
  if (Line.CountPoly() != 1 || Line.CountPoints() < 3) return false;
  const TShapePlane z(Plane, Line.GetMetricVal(1));
  TPointDouble p1 = z.To(Line.GetMetricVal(1)), p2 = z.To(Line.GetMetricVal(2)), p3 = z.To(Line.GetMetricVal(3));
  // The longer side keeps its direction and the shorter one is turned square to it. Swapping the
  // ends leaves p2 as the corner.
  if (std::hypot(p3.X - p2.X, p3.Y - p2.Y) > std::hypot(p2.X - p1.X, p2.Y - p1.Y)) std::swap(p1, p3);
  TPointDouble q3{};
  if (!CalcPerpendicularPoint(p1, p2, p3, q3)) return false;
  // The fourth corner is p1 moved by the side p2 to q3: with p1 (0, 0), p2 (10, 0) and q3 (10, 5)
  // it is (0, 5).
  const TPointDouble p4{p1.X + q3.X - p2.X, p1.Y + q3.Y - p2.Y};
  const TPointDouble pts[5] = {z.From(p1), z.From(p2), z.From(q3), z.From(p4), z.From(p1)};
  const int32_t cnt = 5;
  return Line.SetMetric(pts, &cnt, 1);
}

bool MakeCircleBy3Points(TPolyMetric& Line, bool Plane, double StepDeg) {
  // Written as a negation so that a NaN step is refused too.
  if (Line.CountPoly() != 1 || Line.CountPoints() <= 2 || !(StepDeg > 0) || StepDeg > 360) return false;
  const TShapePlane z(Plane, Line.GetMetricVal(1));
  double xc = 0, yc = 0, r = 0;
  if (CalcCircleBy3Points(z.To(Line.GetMetricVal(1)), z.To(Line.GetMetricVal(2)), z.To(Line.GetMetricVal(3)), xc, yc,
                          r) != 1)
    return false;
  // A step that does not divide 360 leaves a closing side of another length: step 50 gives 7
  // points, the last at 300 degrees, and the closing side spans 60.
  const int32_t n = int32_t(std::nearbyint(360 / StepDeg));
  if (n < 3) return false;
  std::vector<TPointDouble> pts;
  for (int32_t i = 0; i < n; ++i) {
    const double a = i * StepDeg * kRad;
    pts.push_back(z.From(TPointDouble{xc + r * std::sin(a), yc + r * std::cos(a)}));
  }
  // The first point is copied, not computed again at 360 degrees, so the ring closes exactly.
  pts.push_back(pts.front());
  const int32_t cnt = int32_t(pts.size());
  return Line.SetMetric(pts.data(), &cnt, 1);
}

bool CloseOrthogonally(TPolyMetric& Line, bool Plane) {
  const int32_t n = Line.CountPoints();
  if (Line.CountPoly() != 1 || n <= 3) return false;
  double xmin = Line.GetMetricVal(1).X, xmax = xmin, ymin = Line.GetMetricVal(1).Y, ymax = ymin;
  for (int32_t i = 2; i <= n; ++i) {
    const TPointDouble p = Line.GetMetricVal(i);
    xmin = std::min(xmin, p.X);
    xmax = std::max(xmax, p.X);
    ymin = std::min(ymin, p.Y);
    ymax = std::max(ymax, p.Y);
  }
  // The extent is measured in the line's own units, as is the distance compared with it below;
  // plane metres must not be mixed in.
  const double size = std::max(xmax - xmin, ymax - ymin);
  const TShapePlane z(Plane, Line.GetMetricVal(1));
  const TPointDouble p1 = z.To(Line.GetMetricVal(1)), p2 = z.To(Line.GetMetricVal(2));
  const TPointDouble pm = z.To(Line.GetMetricVal(n - 1)), pn = z.To(Line.GetMetricVal(n));
  double dist = 0;
  TPointDouble f{};
  if (!CalcPerpendicularFoot(pn, p1, p2, dist, f.X, f.Y)) return false;
  // Moving p1 by the offset of pn from its foot gives a second point of the perpendicular at p1.
  // For p1 (0, 0), p2 (10, 0), pm (10, 5), pn (2, 9) the foot is (2, 0), d is (0, 9), and the last
  // side meets the perpendicular at (0, 10).
  const TPointDouble d{p1.X + pn.X - f.X, p1.Y + pn.Y - f.Y};
  TPointDouble q{};
  if (!CrossLines(p1, d, pm, pn, q)) q = d;  // parallel (or a last side of no length)
  const TPointDouble back = z.From(q), first = Line.GetMetricVal(1);
  // A last side nearly parallel to the perpendicular meets it very far away; this limit keeps such
  // a point out of the line.
  if (std::hypot(back.X - first.X, back.Y - first.Y) <= 1.2 * size) {
    Line.SetMetricVal(n, back);
    return Line.LockMetric();
  }
  ui::MessageBox(kNoOrthoCloseText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
  // Closed as drawn; the answer is false (told above) either way.
  (void)Line.LockMetric();
  return false;
}

bool OrthoPointAtCursor(int32_t X, int32_t Y, int32_t Index, int32_t& Xout, int32_t& Yout,
                        const TPolyPolyLineM& Line) {
  if (Line.CountPoints() <= 1) return false;
  int sub = 0, in = 0;
  if (!Line.GetNumbSubObj(Index, sub, in)) return false;
  const int32_t cnt = Line.GetArrCountVal(sub), first = Index - in + 1, last = first + cnt - 1;
  const bool closed = Line.IsLocked(sub);
  int32_t a = 0;
  if (Line.GetFlagInsBeg()) {
    a = Index + 1;
    if (a > last) {
      if (!closed || cnt < 3) return false;
      // Past the end of a closed part the neighbour is the second point, as the first one
      // coincides with the vertex itself.
      a = first + 1;
    }
  } else {
    a = Index - 1;
    if (a < first) {
      if (!closed || cnt < 3) return false;
      a = last - 1;
    }
  }
  TPointDouble c{};
  if (!TransPointAfBack(Project.KoefGaussScr, X, Y, c.X, c.Y)) return false;
  const TShapePlane z(MetricCoords, Line.GetMetricVal(1));
  TPointDouble r{};
  if (!CalcPerpendicularPoint(z.To(Line.GetMetricVal(a)), z.To(Line.GetMetricVal(Index)), z.To(c), r)) return false;
  r = z.From(r);
  double sx = 0, sy = 0;
  TransPointAf(Project.KoefGaussScr, r.X, r.Y, sx, sy);
  // The bound keeps the rounded values within int32_t, and the negated form also refuses NaN; the
  // outputs are still untouched here.
  if (!(std::fabs(sx) < 1e9) || !(std::fabs(sy) < 1e9)) return false;
  Xout = int32_t(std::lround(sx));
  Yout = int32_t(std::lround(sy));
  return true;
}
