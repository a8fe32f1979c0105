/*
 * Finds areas whose corners are all close to 90 degrees and squares them. Geometry is read into
 * shared work metrics, converted to metres where the map is geodetic, tested, and for a correction
 * rebuilt edge by edge from the longest one. The map object is written only after the whole chain
 * has succeeded. Because WorkMetric and WorkMetric3 are shared, their contents do not outlast the
 * handling of one object.
 */
#include "landscribe/selops/special/RightAngles.h"

#include <cmath>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/selops/objects/ObjectOps.h"

namespace {

bool IsArea(ISFFile* SF) {
  const int32_t l = SF->GetLoc();
  return l == 3 || l == 9;
}

// Squared distance: enough to find the longest edge, without a root.
double Dist2(const TPointDouble& A, const TPointDouble& B) {
  return (A.X - B.X) * (A.X - B.X) + (A.Y - B.Y) * (A.Y - B.Y);
}

}  // namespace

bool IsNearlyRectangular(TPolyMetric* Metric, double MinDev, double MaxDev) {
  if (Metric == nullptr || Metric->CountPoly() < 1 || Metric->GetArrCountVal(1) < 3) return false;
  if (!Metric->LockMetric()) return false;
  (void)Metric->DelDbl(0);  // false only for fewer than two points: no doubles to drop
  const int c = Metric->GetArrCountVal(1);
  bool off = false;
  for (int i = 1; i <= c - 1; ++i) {
    // The metric is closed, so point c repeats point 1. For a rectangle c is 5, and at i = 4 the
    // corner is point 5 and its next neighbour is point 2.
    const int far = i + 2 > c ? 2 : i + 2;
    double a = 0;
    if (!CalcAngleAtVertex(Metric->GetMetricVal(i), Metric->GetMetricVal(i + 1), Metric->GetMetricVal(far), a))
      return false;
    const double dev = std::fabs(a - 90);
    // With MinDev 1 and MaxDev 10, a corner of 88 degrees marks the contour as worth correcting,
    // 89.5 passes without marking it, and 79 rejects it at once.
    if (dev > MaxDev) return false;
    if (dev > MinDev) off = true;
  }
  return off;
}

bool OrthogonalizeContour(TPolyMetric& Metric) {
  if (Metric.CountPoly() < 1) return false;
  (void)Metric.DelDbl(0);  // false only for fewer than two points: no doubles to drop
  if (!Metric.LockMetric()) return false;
  const int a = Metric.GetArrCountVal(1);
  // The closing point is counted, so a triangle has 4 points and a rectangle 5.
  if (a <= 4) return false;
  int longest = 0;
  double best = 0;
  for (int i = 1; i < a; ++i) {
    const double d = Dist2(Metric.GetMetricVal(i), Metric.GetMetricVal(i + 1));
    if (d > best) {
      best = d;
      longest = i;
    }
  }
  // Stays 0 when no edge has any length, as the comparison with best is strict.
  if (longest == 0) return false;
  // The longest edge has to come first: the loop takes its direction from edge 1-2 and moves the
  // ends of that edge only along its line.
  if (longest > 1 && !Metric.ChangeFirstPointSq(longest)) return false;
  for (int k = 1; k <= a - 2; ++k) {
    const TPointDouble p0 = Metric.GetMetricVal(k), p1 = Metric.GetMetricVal(k + 1), p2 = Metric.GetMetricVal(k + 2);
    const TPointDouble p3 = Metric.GetMetricVal(k + 3 > a ? 2 : k + 3);
    // Turns the edge p1-p2 about its midpoint until it is perpendicular to p0-p1. With p0 (0,0),
    // p1 (10,0), p2 (11,6), p3 (0,6) the midpoint is (10.5,3), so p1 becomes (10.5,0) and p2
    // (10.5,6). The next step starts from these new points; when no foot or crossing is found,
    // both stay.
    const TPointDouble m{(p1.X + p2.X) / 2, (p1.Y + p2.Y) / 2};
    double d = 0;
    TPointDouble f{}, q{};
    if (!CalcPerpendicularFoot(m, p0, p1, d, f.X, f.Y) || !CrossLines(f, m, p2, p3, q)) continue;
    Metric.SetMetricVal(k + 1, f);
    Metric.SetMetricVal(k + 2, q);
  }
  // The corner that stood at the closing point becomes an ordinary one.
  const TPointDouble first = Metric.GetMetricVal(2);
  // The loop moved the last point but not point 1, its former twin. From P1..P5, dropping P1 and
  // appending a copy of P2 gives P2 P3 P4 P5 P2, closed again with five points.
  return Metric.DelPoint(1) && Metric.InsertPointAfter(a - 1, first);
}

bool MakeRightAngles(bool PlaneCoords, TPolyMetric& Metric, TPolyMetric& Scratch, double MinDev, double MaxDev) {
  if (Metric.CountPoints() < 1 || !Scratch.CopyFrom(Metric)) return false;
  // Taken once, before the points move, so that both conversions use the same zone.
  const int zone = PlaneCoords ? 0 : CalcNZoneByL(Scratch.GetMetricVal(1).Y);
  // Metric is assigned last, so a failure at an earlier step leaves it untouched. Scratch must be
  // another object, since it is cleared below.
  const bool ok = (PlaneCoords || Scratch.Trans_BL_XY(zone)) && IsNearlyRectangular(&Scratch, MinDev, MaxDev) &&
                  OrthogonalizeContour(Scratch) && (PlaneCoords || Scratch.Trans_XY_BL(zone)) &&
                  Metric.CopyFrom(Scratch);
  Scratch.ClearAll();
  return ok;
}

void SelectNearlyRectangular(bool OnlySelected, double MinDev, double MaxDev) {
  ClearCandidates();
  TPolyMetric& m = *WorkMetric;
  WalkObjects(OnlySelected, [&](ISFFile* SF, int32_t Map) {
    TMetres g;
    if (IsArea(SF) && GetObjMetric(SF, m) && g.ToMetres(m) && IsNearlyRectangular(&m, MinDev, MaxDev))
      AddCandidate(SF->GetNumbZap(), Map);
  });
  // Done only after the walk, because with OnlySelected the walk still asks the old selection
  // about each object.
  ReplaceSelectionByCandidates();
  SelSearchStatus("Отобрано " + std::to_string(SelObjects->Count()) + " объектов");
  RequestMainWindow();
}

void CorrectNearlyRectangular(bool OnlySelected, double MinDev, double MaxDev) {
  int32_t n = 0;
  TPolyMetric& m = *WorkMetric;
  WalkObjects(OnlySelected, [&](ISFFile* SF, int32_t) {
    // A contour without a corner off by more than MinDev is refused here, so it is neither
    // rewritten nor counted.
    if (IsArea(SF) && GetObjMetric(SF, m) && MakeRightAngles(MetricCoords, m, *WorkMetric3, MinDev, MaxDev) &&
        SetObjMetric(SF, m))
      ++n;
  });
  SelEditStatus("Исправлено " + std::to_string(n) + " объектов", n);
  RequestMainWindow();
}

bool CorrectActiveObjectAngles(double MinDev, double MaxDev) {
  ISFFile* sf = SelMap(Project.ActiveMap);
  TPolyMetric& m = *WorkMetric;
  // The order matters: the file must stand on the active object before its localisation and
  // geometry are read, and writing comes last.
  if (sf == nullptr || !sf->GetNumbObject(Project.ActiveObject) || !IsArea(sf) || !GetObjMetric(sf, m) ||
      !MakeRightAngles(MetricCoords, m, *WorkMetric3, MinDev, MaxDev) || !SetObjMetric(sf, m))
    return false;
  RequestMainWindow();
  return true;
}
