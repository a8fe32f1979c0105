#include "landscribe/selops/Capture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/Selection.h"
#include "platform/sys/numtext.h"

TGabarit RecordExtent(ISFFile* SF) {
  TRectDouble r{};
  SF->GetGabarit(r);
  TGabarit g{r.Left, r.Top, r.Right, r.Bottom};
  (void)NormalizeGabarit(g);  // always true: it only orders the corners
  return g;
}

namespace {

// The geometry of the object under test, reused from object to object.
TPolyMetric& ObjectMetric() {
  static TPolyMetric m;
  return m;
}

bool IsArea(int32_t Loc) { return Loc == 3 || Loc == 9; }

// The points of part K (1-based) and their count.
const TPointDouble* PartPoints(TPolyMetric& M, int32_t K, int32_t& Count) {
  Count = (K >= 1 && K <= M.CountPoly()) ? M.GetArrCountVal(K) : 0;
  return Count > 0 ? M.GetPointerToSubObj(K) : nullptr;
}

bool TakeByClick(TPolyMetric& M, int32_t Loc, const TGabarit& Obj, const TGabarit& Box, double CX, double CY,
                 double D) {
  const bool cInObj = IsPointInGabarit(Obj, CX, CY);
  if (IsArea(Loc)) {
    if (!cInObj) return false;
    if (IsPointInPolyMetric(M, CX, CY)) return true;
  }
  if (M.CountPoints() == 1) {
    const TPointDouble p = M.GetMetricVal(1);
    return IsPointInGabarit(Box, p.X, p.Y);
  }
  return cInObj && IsPolyMetricCrossSquare(M, CX, CY, D);
}

// The first hole (part 2, 3, ...) holding C inside or on its outline; 0 for
// none.
int32_t HoleByClick(TPolyMetric& M, double CX, double CY) {
  for (int32_t k = 2; k <= M.CountPoly(); ++k) {
    int32_t n = 0;
    const TPointDouble* p = PartPoints(M, k, n);
    if (p != nullptr && PointInPolygonAngle(p, n, CX, CY) >= 0) return k;
  }
  return 0;
}

bool TakeByRect(TPolyMetric& M, int32_t Loc, const TGabarit& Obj, const TGabarit& Box, bool Full) {
  if (Full) return IsGabaritStrictlyInside(Box, Obj);
  if (IsSubObjPointInGabarit(Box, M, 1) || IsSubObjCrossGabarit(Box, M, 1)) return true;
  if (!IsArea(Loc)) return false;
  // The rectangle lies within the area: its corners are inside it.
  const TPointDouble corners[4] = {{Box.Xmin, Box.Ymin}, {Box.Xmin, Box.Ymax}, {Box.Xmax, Box.Ymax}, {Box.Xmax, Box.Ymin}};
  for (const TPointDouble& c : corners)
    if (PointInPolyMetric(M, c.X, c.Y) >= 0) return true;
  return false;
}

bool TakeHoleByRect(TPolyMetric& M, int32_t K, const TGabarit& Box, const TPointDouble& Corner, bool Full) {
  if (Full) {
    TGabarit g{};
    if (!M.CalcGabaritSubObj(K, g)) return false;
    (void)NormalizeGabarit(g);  // always true
    return IsGabaritStrictlyInside(Box, g);
  }
  if (IsSubObjPointInGabarit(Box, M, K) || IsSubObjCrossGabarit(Box, M, K)) return true;
  int32_t n = 0;
  const TPointDouble* p = PartPoints(M, K, n);
  return p != nullptr && PointInPolygonAngle(p, n, Corner.X, Corner.Y) >= 0;
}

// A grid over the extent of a one-part polygon: each cell is wholly
// inside, wholly outside, or crossed by an edge. An object whose extent
// covers inside cells only lies inside; one over outside cells only can
// neither hold a point of the polygon nor cross it. Only the objects over
// crossed cells need the exact tests, and of their points only those in
// crossed cells.
class TPolygonGrid {
 public:
  enum : int8_t { kOutside = -1, kCrossed = 0, kInside = 1 };
  // False (and everything left to the exact tests) for a polygon of several
  // parts or without width or height.
  bool Build(TPolyMetric& Poly, const TGabarit& G) {
    cells_.clear();
    if (Poly.CountPoly() != 1 || !(G.Xmax > G.Xmin) || !(G.Ymax > G.Ymin)) return false;
    int32_t n = 0;
    const TPointDouble* p = PartPoints(Poly, 1, n);
    if (p == nullptr || n < 3) return false;
    g_ = G;
    cw_ = (G.Xmax - G.Xmin) / kCells;
    ch_ = (G.Ymax - G.Ymin) / kCells;
    cells_.assign(size_t(kCells * kCells), kOutside);
    // A cell is tested a little larger than it is, so that rounding never
    // hides an edge on its border.
    const double ex = cw_ * kSlack, ey = ch_ * kSlack;
    for (int32_t k = 0; k < n; ++k) {
      const TPointDouble a = p[k], b = p[(k + 1) % n];
      int32_t i1 = 0, i2 = 0, j1 = 0, j2 = 0;
      Range(std::min(a.X, b.X), std::max(a.X, b.X), std::min(a.Y, b.Y), std::max(a.Y, b.Y), i1, i2, j1, j2);
      for (int32_t i = i1; i <= i2; ++i)
        for (int32_t j = j1; j <= j2; ++j) {
          const TGabarit c{g_.Xmin + i * cw_ - ex, g_.Ymin + j * ch_ - ey, g_.Xmin + (i + 1) * cw_ + ex,
                           g_.Ymin + (j + 1) * ch_ + ey};
          if (IsCrossSegmentGabarit(c, a.X, a.Y, b.X, b.Y)) cells_[size_t(i * kCells + j)] = kCrossed;
        }
    }
    // The cells no edge crosses take the side of their centres: along each
    // column of centres, the crossings of the edges (half-open in X, so a
    // vertex on the line counts once) give the inside stretches.
    std::vector<double> ys;
    for (int32_t i = 0; i < kCells; ++i) {
      const double x = g_.Xmin + (i + 0.5) * cw_;
      ys.clear();
      for (int32_t k = 0; k < n; ++k) {
        const TPointDouble a = p[k], b = p[(k + 1) % n];
        if ((a.X <= x) != (b.X <= x)) ys.push_back(a.Y + (x - a.X) * (b.Y - a.Y) / (b.X - a.X));
      }
      std::sort(ys.begin(), ys.end());
      size_t next = 0;
      for (int32_t j = 0; j < kCells; ++j) {
        const double y = g_.Ymin + (j + 0.5) * ch_;
        while (next < ys.size() && ys[next] < y) ++next;
        int8_t& c = cells_[size_t(i * kCells + j)];
        if (c != kCrossed) c = (next % 2 == 1) ? kInside : kOutside;
      }
    }
    return true;
  }
  // Where an object with extent E lies; kCrossed when the grid cannot tell.
  int8_t Classify(const TGabarit& E) const {
    if (cells_.empty()) return kCrossed;
    if (E.Xmax < g_.Xmin || E.Xmin > g_.Xmax || E.Ymax < g_.Ymin || E.Ymin > g_.Ymax) return kOutside;
    // Touching the grid's border: the exact tests decide.
    if (E.Xmin <= g_.Xmin || E.Xmax >= g_.Xmax || E.Ymin <= g_.Ymin || E.Ymax >= g_.Ymax) return kCrossed;
    int32_t i1 = 0, i2 = 0, j1 = 0, j2 = 0;
    Range(E.Xmin, E.Xmax, E.Ymin, E.Ymax, i1, i2, j1, j2);
    const int8_t first = cells_[size_t(i1 * kCells + j1)];
    for (int32_t i = i1; i <= i2; ++i)
      for (int32_t j = j1; j <= j2; ++j)
        if (cells_[size_t(i * kCells + j)] != first) return kCrossed;
    return first;
  }
  // Where a point lies; kCrossed when the grid cannot tell.
  int8_t ClassifyPoint(double X, double Y) const {
    if (cells_.empty()) return kCrossed;
    if (X < g_.Xmin || X > g_.Xmax || Y < g_.Ymin || Y > g_.Ymax) return kOutside;
    if (X == g_.Xmin || X == g_.Xmax || Y == g_.Ymin || Y == g_.Ymax) return kCrossed;
    int32_t i1 = 0, i2 = 0, j1 = 0, j2 = 0;
    Range(X, X, Y, Y, i1, i2, j1, j2);
    return (i1 == i2 && j1 == j2) ? cells_[size_t(i1 * kCells + j1)] : int8_t(kCrossed);
  }

 private:
  // Cells per side, and how much larger than itself a cell is tested.
  static constexpr int32_t kCells = 256;
  static constexpr double kSlack = 1e-6;
  // The cells a box (grown by the slack) covers, within the grid.
  void Range(double X1, double X2, double Y1, double Y2, int32_t& I1, int32_t& I2, int32_t& J1, int32_t& J2) const {
    auto clamp = [](double v) { return int32_t(std::max(0.0, std::min(double(kCells - 1), v))); };
    I1 = clamp(std::floor((X1 - g_.Xmin) / cw_ - kSlack));
    I2 = clamp(std::floor((X2 - g_.Xmin) / cw_ + kSlack));
    J1 = clamp(std::floor((Y1 - g_.Ymin) / ch_ - kSlack));
    J2 = clamp(std::floor((Y2 - g_.Ymin) / ch_ + kSlack));
  }
  TGabarit g_{};
  double cw_ = 0, ch_ = 0;
  std::vector<int8_t> cells_;
};

// The exact partial and full tests of an object against the polygon, the
// grid answering for the points it can.
bool TakeByPolygon(TPolyMetric& M, int32_t Loc, const TGabarit& E, TPolyMetric& Poly, const TPolygonGrid& Grid,
                   bool Full) {
  for (int32_t i = 1; i <= M.CountPoints(); ++i) {
    const TPointDouble p = M.GetMetricVal(i);
    const int8_t c = Grid.ClassifyPoint(p.X, p.Y);
    const bool in = c == TPolygonGrid::kCrossed ? IsPointInPolyMetric(Poly, p.X, p.Y) : c == TPolygonGrid::kInside;
    if (in != Full) return !Full;
  }
  if (Full) return true;
  int32_t npoly = 0, nobj = 0;
  const TPointDouble* pp = PartPoints(Poly, 1, npoly);
  const TPointDouble* po = PartPoints(M, 1, nobj);
  if (pp == nullptr) return false;
  if (po != nullptr && IsCrossPolylines(pp, po, npoly, nobj)) return true;
  for (int32_t i = 0; IsArea(Loc) && i < npoly; ++i)
    if (IsPointInGabarit(E, pp[i].X, pp[i].Y) && PointInPolyMetric(M, pp[i].X, pp[i].Y) >= 0) return true;
  return false;
}

void MergeCaptured(int32_t Mode, bool Holes) {
  if (Holes) {
    if (Mode == kCaptureOverwrite) ReplaceHoleSelectionByCandidates();
    if (Mode == kCaptureAdd) AddHoleCandidatesToSelection();
    if (Mode == kCaptureRemove) RemoveHoleCandidatesFromSelection();
  } else {
    if (Mode == kCaptureOverwrite) ReplaceSelectionByCandidates();
    if (Mode == kCaptureAdd) AddCandidatesToSelection();
    if (Mode == kCaptureRemove) RemoveCandidatesFromSelection();
  }
}

}  // namespace

namespace {

// The capture rectangle in one map's own units: two opposite corners (A the
// first corner of the gesture) and the extent it covers.
struct TCaptureArea {
  TPointDouble A{}, B{};
  TGabarit Box{};
};

// The engine over every map; AreaOf(N, Area) gives map N's capture area,
// false leaves the map out.
template <class F>
void CaptureInMaps(F&& AreaOf, bool Click, bool Holes, bool Full) {
  ClearCandidates();
  ClearHoleCandidates();
  TPolyMetric& m = ObjectMetric();
  for (int32_t n = 1; n <= Project.Count; ++n) {
    ISFFile* sf = SelMap(n);
    TCaptureArea area;
    if (sf == nullptr || !AreaOf(n, area) || !sf->Reset()) continue;
    const TPointDouble a = area.A, b = area.B;
    const TGabarit& box = area.Box;
    const double cx = (a.X + b.X) / 2, cy = (a.Y + b.Y) / 2;
    const double d = std::abs(cx - a.X);
    while (sf->GetNextObject()) {
      const int32_t rec = sf->GetNumbZap();
      const int32_t loc = sf->GetLoc();
      const TGabarit obj = RecordExtent(sf);
      if (!IsCrossGabarits(obj, box)) continue;
      if (Holes && (loc != 9 || (Click && !IsPointInGabarit(obj, cx, cy)))) continue;
      if (!GetObjMetric(sf, m) || m.CountPoints() < 1) continue;
      if (Holes) {
        if (m.CountPoly() < 2) continue;
        if (Click) {
          if (const int32_t k = HoleByClick(m, cx, cy)) AddHoleCandidate(rec, n + 10000 * k);
        } else {
          for (int32_t k = 2; k <= m.CountPoly(); ++k)
            if (TakeHoleByRect(m, k, box, a, Full)) AddHoleCandidate(rec, n + 10000 * k);
        }
        continue;
      }
      const bool take = Click ? TakeByClick(m, loc, obj, box, cx, cy, d) : TakeByRect(m, loc, obj, box, Full);
      if (take) AddCandidate(rec, n);
    }
  }
}

}  // namespace

bool CaptureObjectsInRect(const TRect& R, int32_t Mode, bool Holes, bool Full) {
  if (Mode < kCaptureOverwrite || Mode > kCaptureRemove) return false;
  double l = R.Left, t = R.Top, r = R.Right, b = R.Bottom;
  bool click = false;
  if (std::abs(R.Left - R.Right) <= kClickSlop && std::abs(R.Top - R.Bottom) <= kClickSlop) {
    r = l + kClickHalf;
    b = t + kClickHalf;
    l -= kClickHalf;
    t -= kClickHalf;
    click = true;
  }
  // The rectangle goes into each map's own coordinates through the map's
  // transform to the screen, as the pickers take the cursor: a map whose
  // frame is not the plane's (other units, an origin of its own) is
  // compared in its own terms. Its extent there is that of the four
  // corners.
  CaptureInMaps(
      [&](int32_t N, TCaptureArea& Area) {
        const KoefAfType& k = Project.ElProject[N].KoefLocScr;
        const double sx[4] = {l, r, r, l}, sy[4] = {t, t, b, b};
        TPointDouble c[4];
        for (int i = 0; i < 4; ++i)
          if (!TransPointAfBack(k, sx[i], sy[i], c[i].X, c[i].Y)) return false;
        Area.A = c[0];
        Area.B = c[2];
        Area.Box = TGabarit{c[0].X, c[0].Y, c[0].X, c[0].Y};
        for (const TPointDouble& p : c) {
          Area.Box.Xmin = std::min(Area.Box.Xmin, p.X);
          Area.Box.Ymin = std::min(Area.Box.Ymin, p.Y);
          Area.Box.Xmax = std::max(Area.Box.Xmax, p.X);
          Area.Box.Ymax = std::max(Area.Box.Ymax, p.Y);
        }
        return true;
      },
      click, Holes, Full);
  MergeCaptured(Mode, Holes);
  return true;
}

bool CaptureObjects(const TPolyMetric& Area, bool Click, int32_t Mode, bool Holes, bool Full) {
  if (Mode < kCaptureOverwrite || Mode > kCaptureRemove || Area.CountPoints() < 2) return false;
  TCaptureArea area;
  area.A = Area.GetMetricVal(1);
  area.B = Area.GetMetricVal(2);
  CalcGabarit2Points(area.A, area.B, area.Box);
  (void)NormalizeGabarit(area.Box);  // always true
  CaptureInMaps(
      [&](int32_t, TCaptureArea& A) {
        A = area;
        return true;
      },
      Click, Holes, Full);
  MergeCaptured(Mode, Holes);
  return true;
}

int32_t CaptureObjectsInPolygon(const TPolyMetric& Polygon, bool Full, int32_t& Count, int32_t PolygonMap) {
  Count = 0;
  ClearCandidates();
  static TPolyMetric given, poly;
  static TPolygonGrid grid;
  TGabarit g{};
  // An empty polygon takes nothing: the selection stays.
  if (!given.CopyFrom(Polygon) || !given.CalcGabarit(g)) {
    Count = SelObjects != nullptr ? SelObjects->Count() : 0;
    return 1;
  }
  const bool fromMap = PolygonMap >= 1 && PolygonMap <= Project.Count;
  TPolyMetric& m = ObjectMetric();
  for (int32_t n = 1; n <= Project.Count; ++n) {
    ISFFile* sf = SelMap(n);
    if (sf == nullptr) continue;
    // The polygon in this map's own coordinates: through the screen from
    // the map it was drawn on, so that a map whose frame is not that map's
    // (other units, an origin of its own) is compared in its own terms.
    if (!poly.CopyFrom(given)) continue;
    if (fromMap && n != PolygonMap) {
      const KoefAfType &from = Project.ElProject[PolygonMap].KoefLocScr, &to = Project.ElProject[n].KoefLocScr;
      TPointDouble* p = poly.GetPointerToPoints();
      bool placed = true;
      for (int32_t i = 0; placed && i < poly.CountPoints(); ++i) {
        double sx = 0, sy = 0;
        TransPointAf(from, p[i].X, p[i].Y, sx, sy);
        placed = TransPointAfBack(to, sx, sy, p[i].X, p[i].Y);
      }
      if (!placed) continue;
    }
    if (!poly.CalcGabarit(g)) continue;
    (void)NormalizeGabarit(g);  // always true
    grid.Build(poly, g);
    if (!sf->Reset()) continue;
    while (sf->GetNextObject()) {
      SelPumpMessages();
      const TGabarit e = RecordExtent(sf);
      if (!IsCrossGabarits(e, g)) continue;
      const int8_t where = grid.Classify(e);
      if (where == TPolygonGrid::kOutside) continue;
      if (!GetObjMetric(sf, m) || m.CountPoints() < 1) continue;
      if (where == TPolygonGrid::kInside || TakeByPolygon(m, sf->GetLoc(), e, poly, grid, Full)) AddCandidate(sf->GetNumbZap(), n);
    }
  }
  ReplaceSelectionByCandidates();
  Count = SelObjects != nullptr ? SelObjects->Count() : 0;
  SelStatus("Отобрано " + std::to_string(Count) + " объектов");
  return 1;
}
