/*
 * Sets random attributes on the selected objects, derives a height attribute from the raster under
 * each contour, and simplifies contours. SimplifyBuildings reads a contour, converts it to metres,
 * tries a rectangle for each part (FitBuildingRectangles with FitRectangleToContour), then thins
 * it step by step (FilterBuildingContour), and writes it back or adds it as a trial object. The
 * geometry functions change contours in memory only. The map is written by the three bulk
 * functions, which also watch for a stop request and report in the status bar.
 */
#include "landscribe/selops/building/BuildingOps.h"

#include <chrono>
#include <cmath>
#include <random>

#include "geokern/api/raster.h"
#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/Smoothing.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/AppendObjects.h"
#include "landscribe/mapstore/RasterPlace.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/raster/process/RasterSampling.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/building/Presets.h"
#include "landscribe/selops/objects/ObjectOps.h"
#include "landscribe/selops/special/RightAngles.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

namespace {

// Rectangle fitting inserts a point on every edge longer than this (metres)
// so that long edges weigh by their length in the similarity fit.
constexpr double kFitPointStep = 1.0;

// Round(|A0 - A| / A0 * 100), the area misclosure in whole percent.
double Misclosure(double A0, double A) { return std::nearbyint(std::fabs(A0 - A) / A0 * 100); }

std::string Trim(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void PartPoints(const TPolyMetric& M, int32_t Part, TDoubleDoubleCont& Out) {
  Out.Clear();
  // The points of all parts stand in one run counted from 1, so a part begins after the counts of
  // those before it: with parts of 5 and 4 points the second begins at 6.
  int32_t first = 1;
  for (int32_t k = 1; k < Part; ++k) first += M.GetArrCountVal(k);
  for (int32_t i = 0; i < M.GetArrCountVal(Part); ++i) Out.AddVal(M.GetMetricVal(first + i));
}

}  // namespace

// Returned by reference so that a caller can set a fixed seed and repeat the same draws; while it
// is empty the clock supplies the seed.
std::optional<uint32_t>& BuildingRandomSeed() {
  static std::optional<uint32_t> seed;
  return seed;
}

// Tells that an attribute could not be written into map Map.
static void TellAttrNotWritten(int32_t Map) {
  TellSelWriteFailure("Не могу записать атрибуты объекта в файл " + Project.ElProject[Map].FileName);
}

// Returns the number of objects that got attribute 400, or -1 at the first failed write, with the
// objects before it already changed. The local changed also counts objects that got only 399.
int32_t DiversifyHouses(const T3IntCont& Preset, bool Floors, int32_t MinFloor, int32_t MaxFloor) {
  if (SelObjects == nullptr || SelObjects->Count() == 0) return 0;
  const uint32_t seed = BuildingRandomSeed().value_or(
      uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::mt19937 rng(seed);
  SelStatus(kProcessStartedText);
  int32_t n = 0, changed = 0;
  for (int32_t i = 1; i <= SelObjects->Count(); ++i) {
    if (i > 1 && !SelKeepGoing()) break;
    const TPoint p = SelObjects->GetVal(i);
    ISFFile* sf = SelMap(p.Y);
    if (sf == nullptr || !sf->GetNumbObject(p.X)) continue;
    bool floors = false;
    // uniform_int_distribution requires that its lower bound not exceed the upper, so a reversed
    // range leaves attribute 399 alone.
    if (Floors && MinFloor <= MaxFloor) {
      const int32_t f = std::uniform_int_distribution<int32_t>(MinFloor, MaxFloor)(rng);
      if (!sf->SetHaracterByName(std::to_string(f).c_str(), "399")) {
        TellAttrNotWritten(p.Y);
        return -1;
      }
      floors = true;
    }
    const int32_t r = std::uniform_int_distribution<int32_t>(0, 99)(rng);
    if (const int32_t e = PickPresetEntry(Preset, r); e > 0) {
      if (!sf->SetHaracterByName(std::to_string(Preset.GetVal(e).Int1).c_str(), "400")) {
        TellAttrNotWritten(p.Y);
        return -1;
      }
      ++n;
      floors = true;
    }
    changed += floors;
  }
  SelEditStatus("Атрибут изменен у " + std::to_string(n) + " объектов", changed);
  return n;
}

int32_t CalcHouseFootHeights(bool OnlySelected) {
  ITransformedRaster* r = CurrRaster;
  // The samples are read as 16-bit values further down, so a raster with another cell size is
  // refused.
  if (r == nullptr || r->GetCellSize() != 2) {
    ui::MessageBox(kNoDemRasterText, std::string(), ui::MsgKind::Warning);
    return -1;
  }
  const int32_t w = r->GetImageWidth(), h = r->GetImageHeight();
  SelStatus(kProcessStartedText);
  TPolyMetric m;
  int32_t examined = 0, written = 0;
  for (int32_t n = 1; n <= Project.Count && !SelStopRequested(); ++n) {
    ISFFile* sf = SelMap(n);
    if (sf == nullptr || !sf->Reset()) continue;
    while (sf->GetNextObject()) {
      if (!SelKeepGoing()) break;
      if (!WalkTakes(OnlySelected, sf, n)) continue;
      ++examined;
      if (!GetObjMetric(sf, m)) continue;
      double sum = 0;
      int32_t count = 0;
      for (int32_t i = 1; i <= m.CountPoints(); ++i) {
        base::VERTEX cr{};
        if (!MapToRasterPos(r, m.GetMetricVal(i), cr) || !std::isfinite(cr.x) || !std::isfinite(cr.y)) continue;
        const double c = std::nearbyint(cr.x), rw = std::nearbyint(cr.y);
        // A border of one cell is kept out: with w = 100 the rounded column must lie in 1 to 98.
        if (c < 1 || c > w - 2 || rw < 1 || rw > h - 2) continue;
        int16_t v = 0;
        if (!GetRasterValInterp16(r, cr.x, cr.y, int16_t(DemOceanValue), int16_t(DemUndefValue), v)) continue;
        // Undefined samples drop out of the mean, while ocean samples count as height 0.
        if (v == DemUndefValue) continue;
        sum += v == DemOceanValue ? 0 : v;
        ++count;
      }
      if (count == 0) continue;
      // The mean is rounded to hundredths and lowered by 1: a sum of 250 over 3 points gives 83.33
      // and then 82.33.
      const double foot = std::nearbyint(sum / count * 100) / 100 - 1;
      if (!sf->SetHaracterByName(sys::FormatShortest(foot).c_str(), "142")) {
        TellAttrNotWritten(n);
        return -1;
      }
      ++written;
    }
  }
  SelEditStatus(" Рассчитано подножье у " + std::to_string(examined) + " объектов", written);
  return examined;
}

bool FindLongestEdge(const TDoubleDoubleCont& Points, int32_t& I) {
  I = 0;
  // Starting below zero lets an edge of length 0 count, so two points are enough; of equal edges
  // the first stays.
  double best = -1;
  for (int32_t i = 1; i < Points.Count(); ++i) {
    const TPointDouble a = Points.GetVal(i), b = Points.GetVal(i + 1);
    const double d = std::hypot(a.X - b.X, a.Y - b.Y);
    if (d > best) best = d, I = i;
  }
  return I > 0;
}

// Turns a copy of the contour by the direction of its longest edge, takes the bounding box as the
// rectangle, and places that box by a Helmert similarity fitted to the points. Points is
// overwritten only at the very end, so false leaves it unchanged.
bool FitRectangleToContour(TDoubleDoubleCont& Points) {
  int32_t i = 0;
  if (!FindLongestEdge(Points, i)) return false;
  const TPointDouble a = Points.GetVal(i), b = Points.GetVal(i + 1);
  const double theta = std::atan2(a.Y - b.Y, a.X - b.X) * 180.0 / M_PI;
  const TPointDouble first = Points.GetVal(1);
  TDoubleDoubleCont pts;
  pts.CopyFrom(Points);
  if (!pts.Rotate(first, theta) || !pts.InsertPointsToLongStraightMod(1, pts.Count(), kFitPointStep)) return false;
  TGabarit g{};
  if (!pts.CalcGabarit(g) || !(g.Xmax > g.Xmin) || !(g.Ymax > g.Ymin)) return false;
  const TPointDouble rect[5] = {{g.Xmin, g.Ymin}, {g.Xmin, g.Ymax}, {g.Xmax, g.Ymax}, {g.Xmax, g.Ymin}, {g.Xmin, g.Ymin}};
  // Every point against its nearest foot on an edge of the rectangle.
  TDoubleDoubleCont feet, src;
  for (int32_t k = 1; k <= pts.Count(); ++k) {
    const TPointDouble p = pts.GetVal(k);
    double best = INFINITY;
    TPointDouble bestFoot{};
    for (int e = 0; e < 4; ++e) {
      double d2 = 0;
      TPointDouble f{};
      if (CalcPerpendicularToSegment(p, rect[e], rect[e + 1], d2, f) && d2 < best) best = d2, bestFoot = f;
    }
    // feet and src grow together, since the fit needs them in pairs; a point without a foot on any
    // edge is left out of both.
    if (best == INFINITY) continue;
    feet.AddVal(bestFoot);
    src.AddVal(p);
  }
  KoefHelmertType k{};
  if (feet.Count() < 2 || !CalcKoefHelmert(feet, src, k)) return false;
  TDoubleDoubleCont out;
  for (const TPointDouble& v : rect) {
    TPointDouble q{};
    if (!TransPointHelmertBack(k, v.X, v.Y, q.X, q.Y) || !std::isfinite(q.X) || !std::isfinite(q.Y)) return false;
    out.AddVal(q);
  }
  if (!out.Rotate(first, -theta)) return false;
  Points.CopyFrom(out);
  return true;
}

bool FitBuildingRectangles(TPolyMetric& M, double OuterLimit, double InnerLimit, double CoordLimit) {
  TPolyMetric result;
  TDoubleDoubleCont part, rect;
  bool changed = false;
  for (int32_t p = 1; p <= M.CountPoly(); ++p) {
    PartPoints(M, p, part);
    const int32_t n = part.Count();
    const double a0 = std::fabs(CalcAreaPoints(part.GetPointerToMetric(), n));
    const double len = CalcLengthPoints(part.GetPointerToMetric(), n);
    rect.CopyFrom(part);
    bool take = false;
    // A part of no area or length has no misclosure to compare: it stays.
    if (a0 > 0 && len > 0 && FitRectangleToContour(rect)) {
      const double a1 = std::fabs(CalcAreaPoints(rect.GetPointerToMetric(), rect.Count()));
      // The misclosure is a whole percent before it is compared: areas 200 and 189.2 differ by 5.4
      // percent, which counts as 5 and passes a limit of 5. Part 1 has a limit of its own.
      if (Misclosure(a0, a1) <= (p == 1 ? OuterLimit : InnerLimit)) {
        double worst = 0;
        for (int32_t k = 1; k <= rect.Count(); ++k) {
          double d = 0;
          if (part.CalcMinDistFromPointToContour(rect.GetVal(k), d)) worst = std::max(worst, d);
        }
        // The farthest corner is measured against the part's length: 0.5 off a contour of length
        // 50 gives 1 percent.
        take = worst / len * 100 <= CoordLimit;
      }
    }
    const TDoubleDoubleCont& use = take ? rect : part;
    // A part the result cannot take leaves the object as it was.
    if (!result.AddSubObj(use.GetPointerToMetric(), use.Count())) return false;
    changed = changed || take;
  }
  if (!changed) return false;
  int h = 0, hp = 0, op = 0;
  if (result.CountPoly() > 1 && !result.CheckCorrectHoles(h, hp, op)) return false;
  return M.CopyFrom(result);
}

bool FilterBuildingContour(TPolyMetric& M, double EpsMin, double EpsMax, double Step, double AreaLimit) {
  // Five points are a closed contour of four corners, the form a fitted rectangle has; it is not
  // thinned further.
  if (M.CountPoints() == 5) return false;
  const double a0 = std::fabs(CalcAreaPolyMetric(M));
  // No area: no misclosure can be measured.
  if (!(a0 > 0) || !(Step > 0)) return false;
  TPolyMetric copy;
  if (!copy.CopyFrom(M)) return false;
  int32_t accepted = 0;
  // A trial run: each pass thins the result of the one before with a larger eps until the area
  // error exceeds the limit. With EpsMin 1, EpsMax 5 and Step 1 the passes use 1, 2, 3 and 4; if 3
  // fails, accepted is 2.
  for (double eps = EpsMin; eps < EpsMax; eps += Step) {
    FiltrPolyMetric(M, eps);
    if (Misclosure(a0, std::fabs(CalcAreaPolyMetric(M))) > AreaLimit) break;
    ++accepted;
  }
  // M is put back from the copy, which has points (taken above); a refused
  // copy leaves the thinned M, which the caller does not write on false.
  if (M.CountPoints() == copy.CountPoints()) return false;
  if (!M.CopyFrom(copy) || accepted == 0) return false;
  // Only the accepted passes are repeated on the restored contour, since the trial run may have
  // ended with one that broke the limit.
  for (int32_t j = 0; j < accepted; ++j) FiltrPolyMetric(M, EpsMin + j * Step);
  int h = 0, hp = 0, op = 0;
  if (M.CountPoints() != copy.CountPoints() && M.CheckCorrectHoles(h, hp, op)) return true;
  (void)M.CopyFrom(copy);  // the answer is false either way; the caller writes nothing then
  return false;
}

int32_t SimplifyBuildings(const TBuildingParams& P) {
  SelStatus(kProcessStartedText);
  const std::string trial = Trim(P.TrialCode);
  // The trial objects of an earlier run go first, trial on or not.
  for (int32_t n = 1; n <= Project.Count; ++n) {
    ISFFile* sf = SelMap(n);
    if (sf == nullptr || !sf->Reset()) continue;
    bool any = false;
    // The delete stands left of || so that it runs for each trial object, even once any is true.
    while (sf->GetNextObject())
      if (Trim(sf->GetCharCode()) == trial) any = sf->DelCurrObject() || any;
    if (any) RebuildDrawingOrder(n);
  }
  TPolyMetric m;
  int32_t done = 0, failed = 0;
  for (int32_t n = 1; n <= Project.Count && !SelStopRequested(); ++n) {
    ISFFile* sf = SelMap(n);
    if (sf == nullptr || !sf->Reset()) continue;
    // The last record number before the work bounds the walk below, so trial objects appended with
    // higher numbers are not simplified in turn.
    int32_t last = 0;
    while (sf->GetNextObject()) last = sf->GetNumbZap();
    if (!sf->Reset()) continue;
    while (sf->GetNextObject() && sf->GetNumbZap() <= last) {
      if (!SelKeepGoing()) break;
      const int32_t loc = sf->GetLoc();
      if ((loc != 3 && loc != 9) || !WalkTakes(P.OnlySelected, sf, n)) continue;
      if (!GetObjMetric(sf, m) || m.CountPoints() <= 4) continue;
      TMetres metres;
      if (!metres.ToMetres(m)) continue;
      if (P.FilterPoints) FiltrPolyMetric(m, P.Eps);
      // A contour of three corners or fewer has no right angles to make and
      // stays as it is.
      if (P.FixAngles && IsNearlyRectangular(&m, 0, P.MaxAngle)) (void)OrthogonalizeContour(m);
      const bool fitted = FitBuildingRectangles(m, P.OuterLimit, P.InnerLimit, P.CoordLimit);
      // Both steps run, the second on the result of the first, and the object is written if either
      // succeeded; the thinning and squaring above do not count by themselves.
      const bool filtered = FilterBuildingContour(m, P.EpsMin, P.EpsMax, 1, P.FilterAreaLimit);
      if (!fitted && !filtered) continue;
      if (!metres.Back(m)) continue;
      const int32_t src = sf->GetNumbZap();
      bool ok = false;
      if (P.Trial) {
        // The trial contour is added beside the source, which stays.
        std::vector<int32_t> written;
        ok = AppendObjectsAllOrNone(sf, trial, 3, std::string(), {&m}, written);
        if (ok && Project.ElProject[n].RankOut != nullptr) Project.ElProject[n].RankOut->Rank(sf, false);
      } else {
        ok = SetObjMetric(sf, m);
      }
      // Adding an object can move the file off the source, and the walk has to go on from there;
      // if the source cannot be found again, the walk of this map ends.
      if (!sf->GetNumbObject(src)) break;
      if (ok)
        ++done;
      else
        ++failed;  // the map would not take it: the object stays as it was
    }
  }
  SelEditStatus("Упрощено " + std::to_string(done) + " объектов" + UnchangedSuffix(failed), done);
  RequestMainWindow();
  return done;
}
