#include "landscribe/relief/utilities/DemSpotHeights.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/kernel/Smoothing.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/relief/utilities/UtilsStatus.h"
#include "platform/sys/path.h"

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Points per frame of the water index and of the summit step's index.
constexpr int32_t kWaterPointsPerFrame = 20;
constexpr int32_t kHeightPointsPerFrame = 50;
// A lake sample counts a weighted height only this far from the nearest one.
constexpr double kLakeSignificant = 0.51;
// Profiles of the summit estimates and their Bezier factors (the tension
// divisor: a depression's profile is bent harder than a summit's).
constexpr int32_t kSummitProfiles = 4;
constexpr double kBezierDepression = 1.2;
constexpr double kBezierSummit = 0.4;
constexpr double kBezierAngle = 180;
// The grid's turning shift: 720/13 degrees a node, 0.1 of a cell long.
constexpr double kTurnStep = 720.0 / 13.0;
constexpr double kTurnShift = 0.1;

bool IsArea(int32_t Loc) { return Loc == 3 || Loc == 9; }

// The "141" text of the current object; false when absent or empty.
[[nodiscard]] bool HeightText(ISFFile* SF, std::string& Text) { return GetAttrValueByName(SF, "141", Text) && !Text.empty(); }

[[nodiscard]] bool ReadHeight(ISFFile* SF, double& H) {
  std::string t;
  return HeightText(SF, t) && ReadTypedReal(t, H);
}

double Round2(double H) { return std::nearbyint(H * 100) / 100; }

// The vertex of the index's point number K.
TPointDouble IndexPoint(TSpatIndMod& I, int32_t K) {
  TDoubleDoubleCont* p = nullptr;
  (void)I.GetPointerToPoints(p);  // a getter: the list is always given
  return p->GetVal(K);
}
int32_t IndexGroup(TSpatIndMod& I, int32_t K) {
  TIntCont* g = nullptr;
  (void)I.GetPointerToIndex2(g);  // a getter: the list is always given
  return g->GetValue(K);
}

// Searches a ray: expansion 1 along it, then expansion 5 ahead of its end.
[[nodiscard]] bool SearchRay(THeightIndex& HI, const TPointDouble& S, const TPointDouble& E, double TolAlong, double TolForw,
               int32_t Exclude, TPointDouble& V, int32_t& Obj) {
  return FindNearestHeightOnRay(HI, S, E, 1, false, Exclude, TolAlong, V, Obj) ||
         FindNearestHeightOnRay(HI, S, E, 5, true, Exclude, TolForw, V, Obj);
}

// Reads the current record's metric; false when none can be read.
[[nodiscard]] bool ReadRecord(ISFFile* SF, int32_t Rec, TPolyMetric& M) {
  return SF->GetNumbObject(Rec) && GetObjMetric(SF, M) && M.CountPoints() > 0;
}

}  // namespace

// --- indices ---------------------------------------------------------------

namespace {

// Files part 1 of every object Take accepts (it sees the object before its
// metric is read) into Index under its record number, then forms frames;
// false when nothing was filed or no frame forms.
template <class Take>
[[nodiscard]] bool IndexFirstParts(ISFFile* SF, TSpatIndMod& Index, int32_t PointsPerFrame, Take take) {
  Index.Clear();
  if (SF == nullptr || !SF->Reset()) return false;
  TPolyMetric m;
  int32_t added = 0;
  while (SF->GetNextObject()) {
    PumpUtilsMessages();
    const int32_t rec = SF->GetNumbZap();
    if (rec < 1 || !take(rec)) continue;
    if (!GetObjMetric(SF, m) || m.CountPoly() < 1 || m.GetArrCountVal(1) < 1) continue;
    if (!Index.AddLine(m.GetArrCountVal(1), m.GetPointerToPoints(), rec)) continue;
    ++added;
  }
  return added > 0 && Index.FormFrames(PointsPerFrame);
}

}  // namespace

bool THeightIndex::Build(ISFFile* SF, int32_t PointsPerFrame) {
  fHeight.clear();
  fContour.clear();
  fReady = IndexFirstParts(SF, Index, PointsPerFrame, [&](int32_t rec) {
    std::string t;
    if (!HeightText(SF, t)) return false;
    if (size_t(rec) >= fHeight.size()) {
      fHeight.resize(size_t(rec) + 1, kNaN);
      fContour.resize(size_t(rec) + 1, 0);
    }
    double h = 0;
    fHeight[size_t(rec)] = ReadTypedReal(t, h) ? h : kNaN;
    fContour[size_t(rec)] = sys::MatchMask(SF->GetCharCode(), "2*") ? 1 : 0;
    return true;
  });
  return fReady;
}

bool THeightIndex::Height(int32_t Rec, double& H) const {
  if (Rec < 1 || size_t(Rec) >= fHeight.size() || std::isnan(fHeight[size_t(Rec)])) return false;
  H = fHeight[size_t(Rec)];
  return true;
}

bool THeightIndex::IsContour(int32_t Rec) const {
  return Rec >= 1 && size_t(Rec) < fContour.size() && fContour[size_t(Rec)] != 0;
}

bool TAreaIndex::Build(ISFFile* SF, const std::string& Mask, int32_t PointsPerFrame) {
  fOutlines.Clear();
  fReady = IndexFirstParts(SF, Index, PointsPerFrame, [&](int32_t) {
    return IsArea(SF->GetLoc()) && sys::MatchMask(SF->GetCharCode(), Mask);
  });
  return fReady;
}

bool TAreaIndex::InNearestArea(ISFFile* SF, const TPointDouble& P, int32_t Expansion) {
  if (!fReady) return false;
  int32_t k = 0;
  Index.ClearFlagsBuf();
  if (!Index.GetNearestIndex(P.X, P.Y, Expansion, k) || k < 1) return false;
  const int32_t rec = IndexGroup(Index, k);
  TSpatInside* area = fOutlines.GetObj(rec);
  if (area == nullptr) {
    TPolyMetric m;
    if (!ReadRecord(SF, rec, m)) return false;
    if (!fOutlines.AddObj(rec, kWaterPointsPerFrame, m)) return false;
    area = fOutlines.GetObj(rec);
    if (area == nullptr) return false;
  }
  return area->Inside(P.X, P.Y) >= 0;
}

// --- geometry ----------------------------------------------------------------

bool IsPlaneMap(ISFFile* SF) {
  BaseSFType h{};
  if (SF == nullptr || !SF->GetSFHdr(h)) return false;
  const TGabarit g = h.GabaritList;
  return (g.Xmax - g.Xmin) + (g.Ymax - g.Ymin) >= 360;
}

double GroundDistance(const TPointDouble& P, const TPointDouble& Q, bool Plane) {
  if (Plane) return CalcDistPoints(P, Q);
  const int zone = CalcNZoneByL(P.Y);
  TPointDouble a{}, b{};
  TransBL_XY_TMZone(zone, ParEllKrasovsky, true, P.X * kDegToRad, P.Y * kDegToRad, a.X, a.Y);
  TransBL_XY_TMZone(zone, ParEllKrasovsky, true, Q.X * kDegToRad, Q.Y * kDegToRad, b.X, b.Y);
  return CalcDistPoints(a, b);
}

TPointDouble RayEnd(const TPointDouble& P, double Angle, double D) {
  TPointDouble dir{}, end = P;
  RotatePoint(P, TPointDouble{P.X, P.Y + 1}, Angle, dir);
  (void)CalcPointAtDist(P, dir, D, end);  // dir lies a unit away from P: never refused
  return end;
}

bool FindNearestHeightOnRay(THeightIndex& HI, const TPointDouble& Start, const TPointDouble& End, int32_t Expansion,
                            bool Forward, int32_t ExcludeObj, double AngleTol, TPointDouble& V, int32_t& Obj) {
  Obj = 0;
  if (!(AngleTol > 0) || !HI.Ready()) return false;
  TIntCont& found = HI.Found;
  HI.Index.ClearFlagsBuf();
  const bool ok = Forward ? HI.Index.GetPointsIndForw(Start.X, Start.Y, End.X, End.Y, Expansion, found)
                          : HI.Index.GetPointsIndOnVector(Start.X, Start.Y, End.X, End.Y, Expansion, found);
  if (!ok) return false;
  TDoubleDoubleCont* pts = nullptr;
  TIntCont* groups = nullptr;
  // Getters: the lists are always given.
  (void)HI.Index.GetPointerToPoints(pts);
  (void)HI.Index.GetPointerToIndex2(groups);
  const int32_t* items = found.GetPointerToData();
  const int32_t n = found.Count();
  // The angle at Start is within AngleTol when the cosine of the angle is
  // at least cos(AngleTol): no arc cosine per candidate. A candidate at
  // Start (no direction) passes, as a zero angle.
  const double wx = End.X - Start.X, wy = End.Y - Start.Y;
  const double wlen = std::sqrt(wx * wx + wy * wy);
  const double cosTol = std::cos(std::min(AngleTol, 180.0) * kDegToRad);
  double best = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t k = items[i];
    const TPointDouble q = pts->GetVal(k);
    const double dx = q.X - Start.X, dy = q.Y - Start.Y;
    const double d = dx * dx + dy * dy;
    if (Obj != 0 && d >= best) continue;
    const int32_t g = groups->GetValue(k);
    if (g == ExcludeObj) continue;
    if (dx * wx + dy * wy < std::sqrt(d) * wlen * cosTol) continue;
    best = d;
    V = q;
    Obj = g;
  }
  return Obj != 0;
}

bool CrossRayContour(const TPointDouble& P, const TPointDouble& V, const TPolyMetric& Metric, T3DoubleCont& Cross) {
  Cross.Clear();
  const TPointDouble far{P.X + 100 * (V.X - P.X), P.Y + 100 * (V.Y - P.Y)};
  if (!CrossSegmentPolyMetric(P, far, Metric, Cross)) return false;
  for (int32_t i = 1; i <= Cross.Count(); ++i) {
    TXYZ c = Cross.GetVal(i);
    c.Z = CalcDistPoints(P, TPointDouble{c.X, c.Y});
    Cross.SetVal(i, c);
  }
  if (Cross.Count() > 1 && !Cross.MySort(3)) return false;
  return Cross.Count() > 0;
}

bool CalcWeightedHeight(const TDoubleDoubleCont& Pairs, double& Height) { return CalcWeightedMean(Pairs, Height); }

bool CalcSummitHeightByProfiles(ISFFile* SF, int32_t ObjNo, THeightIndex& HI, bool Plane, double Interval,
                                int32_t Profiles, double Radius, const TPointDouble& C, bool MustExceed,
                                double& Height) {
  Height = 0;
  if (SF == nullptr || Profiles < 1 || !SF->GetNumbObject(ObjNo)) return false;
  double h0 = 0;
  TPolyMetric contour;
  if (!ReadHeight(SF, h0) || !GetObjMetric(SF, contour) || contour.CountPoints() < 2) return false;
  if (Radius == 0) {
    TGabarit g{};
    if (!contour.CalcGabarit(g)) return false;
    Radius = 1.1 * ((g.Xmax - g.Xmin) + (g.Ymax - g.Ymin));
  }
  if (!(Radius > 0)) return false;
  const double step = 180.0 / Profiles, tol = step / 4;
  T3DoubleCont cross;
  TDoubleDoubleCont profile, smooth;
  double sum = 0;
  int32_t kept = 0;
  for (int32_t k = 0; k < Profiles; ++k) {
    // Side 0 the direction, side 1 its opposite: V (outer vertex), X (the
    // contour's crossing) and the outer height of each.
    TPointDouble v[2]{}, x[2]{};
    double h[2]{};
    bool ok = true;
    for (int s = 0; s < 2 && ok; ++s) {
      const TPointDouble end = RayEnd(C, k * step + s * 180.0, Radius);
      int32_t obj = 0;
      ok = SearchRay(HI, C, end, tol, tol, ObjNo, v[s], obj);
      if (!ok) break;
      ok = CrossRayContour(C, v[s], contour, cross);
      if (!ok) break;
      const double dv = CalcDistPoints(C, v[s]);
      const TXYZ x1 = cross.GetVal(1);
      ok = x1.Z < dv;
      if (!ok) break;
      x[s] = TPointDouble{x1.X, x1.Y};
      if (cross.Count() > 1 && cross.GetVal(2).Z < dv) {
        const TXYZ x2 = cross.GetVal(2);
        v[s] = TPointDouble{x2.X, x2.Y};
        h[s] = h0;
      } else {
        ok = HI.Height(obj, h[s]);
      }
    }
    if (!ok) continue;
    profile.Clear();
    profile.AddVal(TPointDouble{-GroundDistance(C, v[0], Plane), h[0]});
    profile.AddVal(TPointDouble{-GroundDistance(C, x[0], Plane), h0});
    profile.AddVal(TPointDouble{GroundDistance(C, x[1], Plane), h0});
    profile.AddVal(TPointDouble{GroundDistance(C, v[1], Plane), h[1]});
    const double factor = h[0] > h0 && h[1] > h0 ? kBezierDepression : kBezierSummit;
    if (!SmoothBezierCont(profile, smooth, factor, kBezierAngle) || smooth.Count() < 1) continue;
    double e = 0, nearest = 0;
    for (int32_t i = 1; i <= smooth.Count(); ++i) {
      const TPointDouble p = smooth.GetVal(i);
      if (i == 1 || std::fabs(p.X) < nearest) {
        nearest = std::fabs(p.X);
        e = p.Y;
      }
    }
    if (MustExceed && !(e > h0)) continue;
    double spread = std::max(std::fabs(h[0] - h0), std::fabs(h[1] - h0));
    if (spread > Interval) spread = Interval - 1;
    if (std::fabs(e - h0) > spread) e = e > h0 ? h0 + spread : h0 - spread;
    sum += e;
    ++kept;
  }
  if (kept <= 1) return false;
  Height = sum / kept;
  return true;
}

bool FindFreeGridPosition(THeightIndex& HI, double X0, double Y0, double Eps, double& X, double& Y) {
  X = X0;
  Y = Y0;
  if (!HI.Ready()) return true;
  HI.Index.ClearFlagsBuf();
  if (!HI.Index.GetPointsInd(X0, Y0, 1, HI.Found)) return false;
  const int32_t n = HI.Found.Count();
  if (n == 0) return true;
  TDoubleDoubleCont* pts = nullptr;
  (void)HI.Index.GetPointerToPoints(pts);  // a getter: the list is always given
  const int32_t* items = HI.Found.GetPointerToData();
  auto nearest = [&](double x, double y) {
    double best = std::numeric_limits<double>::infinity();
    for (int32_t i = 0; i < n; ++i) {
      const TPointDouble q = pts->GetVal(items[i]);
      best = std::min(best, std::hypot(q.X - x, q.Y - y));
    }
    return best;
  };
  if (nearest(X0, Y0) >= Eps) return true;
  const TPointDouble node{X0, Y0};
  for (double dist : {0.5 * Eps, 1.5 * Eps}) {
    for (int32_t k = 0; k < 8; ++k) {
      TPointDouble dir{}, q{};
      RotatePoint(node, TPointDouble{X0 + 1, Y0}, 5.0 + 45.0 * k, dir);
      if (!CalcPointAtDist(node, dir, dist, q)) continue;
      if (nearest(q.X, q.Y) >= Eps) {
        X = q.X;
        Y = q.Y;
        return true;
      }
    }
  }
  return false;
}

// --- the steps ---------------------------------------------------------------

int32_t CalcUndefinedVertexHeights(ISFFile* SF, double Interval) {
  if (SF == nullptr || !SF->Reset()) return -1;
  const bool plane = IsPlaneMap(SF);
  std::vector<int32_t> contours;
  TPolyMetric m;
  while (SF->GetNextObject()) {
    PumpUtilsMessages();
    if (SF->GetLoc() != 2 || !sys::MatchMask(SF->GetCharCode(), "2*")) continue;
    std::string t;
    if (!HeightText(SF, t) || !GetObjMetric(SF, m)) continue;
    if (m.CountPoly() == 1 && m.CountPoints() >= 4 && m.IsLocked(1)) contours.push_back(SF->GetNumbZap());
  }
  if (contours.empty()) return 0;
  THeightIndex hi;
  if (!hi.Build(SF, kHeightPointsPerFrame)) return 0;
  TAreaIndex water;
  (void)water.Build(SF, "31*", kWaterPointsPerFrame);  // a map without water: no summit is in water
  TIntCont* index1 = nullptr;
  (void)hi.Index.GetPointerToIndex1(index1);  // a getter: the list is always given
  TIntCont inBox;
  T3DoubleCont made;
  for (const int32_t rec : contours) {
    PumpUtilsMessages();
    if (!ReadRecord(SF, rec, m)) continue;
    TGabarit g{};
    if (!m.CalcGabarit(g)) continue;
    bool held = false;
    if (hi.Index.GetPointsIndInGabarit(g, 0, inBox)) {
      for (int32_t i = 1; i <= inBox.Count() && !held; ++i) {
        const int32_t k = inBox.GetValue(i);
        if (index1->GetValue(k) != 1 || IndexGroup(hi.Index, k) == rec) continue;
        const TPointDouble p = IndexPoint(hi.Index, k);
        held = p.X >= g.Xmin && p.X <= g.Xmax && p.Y >= g.Ymin && p.Y <= g.Ymax && PointInPolyMetric(m, p.X, p.Y) >= 0;
      }
    }
    if (held) continue;
    TPointDouble c{};
    if (!CalcLabelPoint(false, &m, c.X, c.Y)) continue;
    if (water.InNearestArea(SF, c, 1)) continue;
    double h = 0;
    if (CalcSummitHeightByProfiles(SF, rec, hi, plane, Interval, kSummitProfiles, 0, c, true, h))
      made.AddVal(TXYZ{c.X, c.Y, Round2(h)});
  }
  if (made.Count() > 0 && !SF->AddNewHeightPointObjects(kSpotHeightCode, &made)) return -1;
  return made.Count();
}

bool RecodeLakesInsideAreas(ISFFile* SF, int32_t& Count) {
  Count = 0;
  TAreaIndex areas;
  if (!areas.Build(SF, "325*", kHeightPointsPerFrame)) return true;
  std::vector<int32_t> lakes;
  if (!SF->Reset()) return false;
  while (SF->GetNextObject()) {
    PumpUtilsMessages();
    std::string t;
    if (IsArea(SF->GetLoc()) && sys::MatchMask(SF->GetCharCode(), "31211*") && !HeightText(SF, t))
      lakes.push_back(SF->GetNumbZap());
  }
  TPolyMetric m, area;
  for (const int32_t rec : lakes) {
    PumpUtilsMessages();
    if (!ReadRecord(SF, rec, m)) continue;
    const TPointDouble p = m.GetMetricVal(1);
    int32_t k = 0;
    areas.Index.ClearFlagsBuf();
    if (!areas.Index.GetNearestIndex(p.X, p.Y, 5, k) || k < 1) continue;
    if (!ReadRecord(SF, IndexGroup(areas.Index, k), area) || PointInPolyMetric(area, p.X, p.Y) <= 0) continue;
    if (SF->GetNumbObject(rec) && SF->SetCharCode(kRecodedLakeCode)) ++Count;
  }
  return true;
}

bool CalcLakeHeights(ISFFile* SF, int32_t& Done, int32_t& Failed, double Drop) {
  if (SF == nullptr) return false;
  if (IsPlaneMap(SF)) {
    UtilsError(kPlaneMapText);
    return false;
  }
  THeightIndex hi;
  // Without heights on the map no ray finds one: every lake counts as failed.
  (void)hi.Build(SF, kHeightPointsPerFrame);
  std::vector<int32_t> lakes;
  if (!SF->Reset()) return false;
  while (SF->GetNextObject()) {
    PumpUtilsMessages();
    if (!IsArea(SF->GetLoc()) || !sys::MatchMask(SF->GetCharCode(), "312*")) continue;
    std::string t, x;
    if (HeightText(SF, t)) continue;
    if (GetAttrValueByName(SF, "699", x) && x == "1") continue;
    lakes.push_back(SF->GetNumbZap());
  }
  TPolyMetric m;
  TDoubleDoubleCont pairs;
  for (const int32_t rec : lakes) {
    PumpUtilsMessages();
    if (!ReadRecord(SF, rec, m)) continue;
    TGabarit g{};
    if (!m.CalcGabarit(g)) continue;
    const double d = (g.Xmax - g.Xmin) + (g.Ymax - g.Ymin);
    if (!(d > 0)) continue;
    const int32_t n = m.GetArrCountVal(1);
    const int32_t s = std::max(1, n / 5);
    double sum = 0;
    int32_t samples = 0;
    for (int32_t j = 1; j <= 5; ++j) {
      // Sample numbers stay within part 1: a part of fewer than five
      // points is sampled at its last point rather than at a zero point.
      const TPointDouble p = m.GetMetricVal(std::min(j * s, n));
      pairs.Clear();
      for (int32_t dir = 0; dir < 4; ++dir) {
        TPointDouble v1{}, v2{};
        int32_t o1 = 0, o2 = 0;
        double h1 = 0, h2 = 0;
        if (!SearchRay(hi, p, RayEnd(p, dir * 45.0, d), 22.5, 22.5, 0, v1, o1) || !hi.Height(o1, h1)) continue;
        if (!SearchRay(hi, p, RayEnd(p, dir * 45.0 + 180.0, d), 22.5, 22.5, 0, v2, o2) || !hi.Height(o2, h2))
          continue;
        pairs.AddVal(TPointDouble{GroundDistance(p, v1, false), h1});
        pairs.AddVal(TPointDouble{GroundDistance(p, v2, false), h2});
      }
      if (pairs.Count() < 2) continue;
      const double first = pairs.GetVal(1).Y;
      bool allEqual = true;
      for (int32_t i = 2; i <= pairs.Count(); ++i) allEqual = allEqual && pairs.GetVal(i).Y == first;
      double w = 0;
      if (allEqual) {
        if (first == 0 || Drop == 0) continue;
        w = first - Drop;
      } else {
        if (!CalcWeightedHeight(pairs, w)) continue;
        (void)pairs.MySort(1);  // false only for one pair, sorted as it is
        const double hn = pairs.GetVal(1).Y;
        if (std::fabs(w - hn) < kLakeSignificant) {
          if (hn == 0 || Drop == 0) continue;
          w = hn - Drop;
        }
      }
      sum += w;
      ++samples;
    }
    if (samples >= 3 && SF->GetNumbObject(rec) &&
        SF->SetHaracterByName(GeneralFloatText(Round2(sum / samples)).c_str(), "141"))
      ++Done;
    else
      ++Failed;
  }
  return true;
}

bool GridNodeCount(const TGabarit& Extent, double StepSec, int32_t& NX, int32_t& NY) {
  NX = NY = 0;
  if (!(StepSec > 0) || !std::isfinite(StepSec)) return false;
  const double cell = StepSec / 3600;
  const double nx = std::nearbyint((Extent.Xmax - Extent.Xmin) / cell) - 1;
  const double ny = std::nearbyint((Extent.Ymax - Extent.Ymin) / cell) - 1;
  if (std::isnan(nx) || std::isnan(ny)) return false;
  const double cx = std::max(1.0, nx), cy = std::max(1.0, ny);
  if (cx * cy > double(kMaxGridNodes)) return false;
  NX = int32_t(cx);
  NY = int32_t(cy);
  return true;
}

namespace {

// The height of one node's position Q from its profiles.
int32_t NodeHeight(THeightIndex& HI, const TPointDouble& Q, int32_t Profiles, double RayLen, double Spread,
                   double& W, int32_t& Contour) {
  const double step = 180.0 / Profiles;
  TDoubleDoubleCont pairs;
  int32_t remembered = 0;
  bool oneContour = true;
  for (int32_t k = 1; k <= Profiles; ++k) {
    for (int s = 0; s < 2; ++s) {
      TPointDouble v{};
      int32_t obj = 0;
      if (!SearchRay(HI, Q, RayEnd(Q, (k - 1) * step + s * 180.0, RayLen), 1.3 * step / 2, step / 2, 0, v, obj))
        continue;
      double h = 0;
      if (!HI.Height(obj, h)) break;  // no height: the profile ends here
      pairs.AddVal(TPointDouble{GroundDistance(Q, v, false), h});
      if (remembered == 0) {
        if (s == 1) oneContour = false;
        remembered = obj;
      }
      if (obj != remembered || !HI.IsContour(obj)) oneContour = false;
    }
  }
  Contour = 0;
  if (pairs.Count() < 3) return kNodeFewHeights;
  const double first = pairs.GetVal(1).Y;
  bool allEqual = true;
  for (int32_t i = 2; i <= pairs.Count(); ++i) allEqual = allEqual && pairs.GetVal(i).Y == first;
  if (allEqual) {
    if (!oneContour) return kNodeEqualMixed;
    Contour = remembered;
    return kNodeEqualOneContour;
  }
  if (!CalcWeightedHeight(pairs, W)) return kNodeFlat;
  (void)pairs.MySort(1);  // false only for one pair, sorted as it is
  return std::fabs(W - pairs.GetVal(1).Y) >= Spread ? kNodeAtNode : kNodeFlat;
}

}  // namespace

bool CalcHeightGrid(ISFFile* SF, int32_t Profiles, double Interval, bool SummitPass, int32_t PointsPerFrame,
                    double Spread, double EpsSec, double StepSec, THeightGridResult* Result) {
  if (SF == nullptr) return false;
  if (IsPlaneMap(SF)) {
    UtilsError(kPlaneMapText);
    return false;
  }
  BaseSFType hdr{};
  // A map not loaded has no extent to lay the grid on; its run is told as
  // a step that failed.
  if (!SF->GetSFHdr(hdr)) return false;
  const TGabarit ext = hdr.GabaritList;
  int32_t nx = 0, ny = 0;
  if (!GridNodeCount(ext, StepSec, nx, ny)) {
    UtilsError(kBadGridStepText);
    return false;
  }
  if (Profiles < 1) return false;
  THeightGridResult local;
  THeightGridResult& r = Result != nullptr ? *Result : local;
  r.NX = nx;
  r.NY = ny;
  r.Points = r.Summits = 0;
  if (!r.Nodes.SetMatrSize(nx, ny)) {
    UtilsError(kGridTooLargeText + std::to_string(int64_t(nx) * ny));
    return false;
  }
  const double cx = (ext.Xmax - ext.Xmin) / (nx + 1), cy = (ext.Ymax - ext.Ymin) / (ny + 1);
  THeightIndex hi;
  (void)hi.Build(SF, PointsPerFrame);  // without heights every node is one with too few heights
  TAreaIndex water;
  (void)water.Build(SF, "31*", kWaterPointsPerFrame);  // a map without water: no node is in water
  const double eps = EpsSec / 3600;
  double turn = 0;
  T3DoubleCont made;
  for (int32_t j = 1; j <= ny; ++j) {
    for (int32_t i = 1; i <= nx; ++i) {
      PumpUtilsMessages();
      const TPointDouble node{ext.Xmin + i * cx, ext.Ymin + j * cy};
      const TPointDouble moved = RayEnd(node, turn, kTurnShift * cy);
      turn += kTurnStep;
      if (turn > 360) turn -= 360;
      TPointAttr a{};
      a.X = moved.X;
      a.Y = moved.Y;
      TPointDouble q{};
      if (!FindFreeGridPosition(hi, moved.X, moved.Y, eps, q.X, q.Y)) {
        a.eq = kNodeNoFreePlace;
      } else {
        a.X = q.X;
        a.Y = q.Y;
        if (water.InNearestArea(SF, q, 1)) {
          a.eq = kNodeInWater;
        } else {
          double w = 0;
          int32_t contour = 0;
          a.eq = NodeHeight(hi, q, Profiles, 2 * cy, Spread, w, contour);
          a.tag = contour;
          if (a.eq == kNodeAtNode) {
            if (q.X != moved.X || q.Y != moved.Y) a.eq = kNodeShifted;
            made.AddVal(TXYZ{q.X, q.Y, Round2(w)});
          }
        }
      }
      r.Nodes.SetVal(i, j, a);
    }
  }
  r.Points = made.Count();
  if (made.Count() > 0 && !SF->AddNewHeightPointObjects(kSpotHeightCode, &made)) return false;
  if (!SummitPass) return true;

  // Summit blocks: runs of status-16 nodes of one contour.
  struct TBlock {
    int32_t di[4], dj[4], n;
  };
  const TBlock blocks[3] = {{{0, 1, 0, 1}, {0, 0, 1, 1}, 4}, {{-1, 0, 1, 0}, {0, 0, 0, 0}, 3},
                            {{0, 0, 0, 0}, {-1, 0, 1, 0}, 3}};
  made.Clear();
  for (int32_t j = 1; j <= ny; ++j) {
    for (int32_t i = 1; i <= nx; ++i) {
      PumpUtilsMessages();
      const TPointAttr a = r.Nodes.GetVal(i, j);
      if (a.eq != kNodeEqualOneContour) continue;
      for (const TBlock& b : blocks) {
        bool take = true;
        TPointDouble c{0, 0};
        for (int32_t t = 0; t < b.n && take; ++t) {
          const int32_t ii = i + b.di[t], jj = j + b.dj[t];
          if (ii < 1 || ii > nx || jj < 1 || jj > ny) {
            take = false;
            break;
          }
          const TPointAttr o = r.Nodes.GetVal(ii, jj);
          take = o.eq == kNodeEqualOneContour && o.tag == a.tag;
          c.X += o.X / b.n;
          c.Y += o.Y / b.n;
        }
        if (!take) continue;
        for (int32_t t = 0; t < b.n; ++t) {
          TPointAttr o = r.Nodes.GetVal(i + b.di[t], j + b.dj[t]);
          o.eq = kNodeInSummitBlock;
          r.Nodes.SetVal(i + b.di[t], j + b.dj[t], o);
        }
        double h = 0;
        if (!water.InNearestArea(SF, c, 1) &&
            CalcSummitHeightByProfiles(SF, a.tag, hi, false, Interval, kSummitProfiles, 2 * cy, c, false, h))
          made.AddVal(TXYZ{c.X, c.Y, Round2(h)});
        break;
      }
    }
  }
  for (int32_t j = 1; j <= ny; ++j)
    for (int32_t i = 1; i <= nx; ++i) {
      TPointAttr o = r.Nodes.GetVal(i, j);
      if (o.eq != kNodeInSummitBlock) continue;
      o.eq = kNodeEqualOneContour;
      r.Nodes.SetVal(i, j, o);
    }
  r.Summits = made.Count();
  return made.Count() == 0 || SF->AddNewHeightPointObjects(kSummitPointCode, &made);
}

// --- the two commands ------------------------------------------------------

namespace {

std::string CountText(int32_t n, int32_t count) { return "Карта " + std::to_string(n) + "/" + std::to_string(count); }

// False, with the file named to the person, when the save fails: the saved
// set stays as it was and the map goes back to how it was kept. A file
// written is added to Written.
[[nodiscard]] bool SaveWithSuffix(TElProject& El, const std::string& Suffix, TMapGuard& Guard,
                                  std::vector<std::string>& Written) {
  const std::string file = ChangeFileExt(El.FileName, "") + Suffix + ".sf";
  // A write into the map that failed on the way, said or not: the result
  // is not whole.
  if (Guard.Failing()) {
    const std::string text = UtilsWriteErrorText(file);
    Guard.PutBack();
    UtilsError(text);
    return false;
  }
  if (!El.SFFile->SaveToFile(file.c_str())) {
    // The file of the save that refused and why.
    const TSFFile* saved = dynamic_cast<const TSFFile*>(El.SFFile);
    const std::string why = saved != nullptr ? saved->SaveFailure() : std::string();
    Guard.PutBack();
    UtilsWriteError(file + (why.empty() ? "" : ": " + why));
    return false;
  }
  Guard.Done();
  Written.push_back(file);
  // The map was just saved from memory, so it is loaded and its header is there.
  (void)!El.SFFile->GetSFHdr(El.BaseSF);
  return true;
}

// A run that stopped at a map: the maps before it were written all the same.
bool StoppedAfter(const std::vector<std::string>& Written) {
  TellWrittenFiles(Written);
  return false;
}

// A step that could not change the map (its working file refused a write):
// the half-done work goes, the map back to how it was kept, its unsaved
// edits with it, and the person is told that the result was not written.
void StepFailed(TElProject& El, const std::string& Suffix, TMapGuard& Guard) {
  const std::string text = UtilsWriteErrorText(ChangeFileExt(El.FileName, "") + Suffix + ".sf");
  Guard.PutBack();
  UtilsError(text);
}

}  // namespace

bool RunUndefinedVertexHeights(int32_t Interval, const std::string& Suffix) {
  const int32_t count = Project.Count;
  std::vector<std::string> written;
  for (int32_t n = 1; n <= count; ++n) {
    TElProject& el = Project.ElProject[n];
    if (el.SFFile == nullptr) continue;
    SetUtilsStatus(CountText(n, count) + "...");
    TMapGuard guard;
    if (!guard.Keep(el)) return StoppedAfter(written);
    if (CalcUndefinedVertexHeights(el.SFFile, Interval) < 0) {
      StepFailed(el, Suffix, guard);
      return StoppedAfter(written);
    }
    if (!SaveWithSuffix(el, Suffix, guard, written)) return StoppedAfter(written);
  }
  SetUtilsStatus("Расчет высот вершин завершен");
  // Saved under a suffix, a map's own files lack the result: the person
  // learns which files hold it.
  TellWrittenFiles(written);
  return true;
}

bool RunHeightGrid(int32_t Interval, const TGridPassParams& Coarse, const TGridPassParams& Fine,
                   const std::string& Suffix) {
  const int32_t count = Project.Count;
  // A step the grid refuses is told before any map is changed.
  for (int32_t n = 1; n <= count; ++n) {
    ISFFile* SF = Project.ElProject[n].SFFile;
    if (SF == nullptr || IsPlaneMap(SF)) continue;
    BaseSFType h{};
    // A map not loaded has no extent to check here; its own step fails later.
    if (!SF->GetSFHdr(h)) continue;
    const TGabarit g = h.GabaritList;
    int32_t nx = 0, ny = 0;
    for (const TGridPassParams* p : {&Coarse, &Fine}) {
      if (p->Profiles < 1) {
        UtilsError(kBadProfilesText);
        return false;
      }
      if (!(p->StepSec > 0)) {
        UtilsError(kBadGridStepText);
        return false;
      }
      if (!GridNodeCount(g, p->StepSec, nx, ny)) {
        UtilsError(kBadGridStepText);
        return false;
      }
    }
  }
  std::vector<std::string> written;
  for (int32_t n = 1; n <= count; ++n) {
    TElProject& el = Project.ElProject[n];
    ISFFile* SF = el.SFFile;
    if (SF == nullptr) continue;
    const std::string prefix = CountText(n, count);
    SetUtilsStatus(prefix + "   Расчет высот вершин...");
    // The lake and grid steps refuse a plane map, each telling the person;
    // the summit step still works on it and its result is saved.
    const bool plane = IsPlaneMap(SF);
    TMapGuard guard;
    if (!guard.Keep(el)) return StoppedAfter(written);
    bool ok = CalcUndefinedVertexHeights(SF, Interval) >= 0;
    int32_t recoded = 0, done = 0, failed = 0;
    if (ok) {
      SetUtilsStatus(prefix + "   Расчет озер первичный...");
      ok = RecodeLakesInsideAreas(SF, recoded) && (CalcLakeHeights(SF, done, failed, 0) || plane);
    }
    if (ok) {
      SetUtilsStatus(prefix + "   Грубая итерация...");
      ok = CalcHeightGrid(SF, Coarse.Profiles, Interval, Coarse.Summit, 50, Coarse.Spread, Coarse.EpsSec,
                          Coarse.StepSec) ||
           plane;
    }
    if (ok) {
      SetUtilsStatus(prefix + "   Расчет озер окончательный...");
      ok = CalcLakeHeights(SF, done, failed, 1) || plane;
    }
    if (ok) {
      SetUtilsStatus(prefix + "   Точная итерация...");
      ok = CalcHeightGrid(SF, Fine.Profiles, Interval, Fine.Summit, 20, Fine.Spread, Fine.EpsSec, Fine.StepSec) ||
           plane;
    }
    if (!ok) {
      StepFailed(el, Suffix, guard);
      return StoppedAfter(written);
    }
    SetUtilsStatus(prefix + "   Запись файла...");
    if (!SaveWithSuffix(el, Suffix, guard, written)) return StoppedAfter(written);
  }
  SetUtilsStatus("Расчет сетки точек завершен");
  TellWrittenFiles(written);
  return true;
}
