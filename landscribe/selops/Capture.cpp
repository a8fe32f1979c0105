#include "landscribe/selops/Capture.h"

#include <cmath>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/selops/Selection.h"
#include "platform/sys/numtext.h"

namespace {

// The geometry of the object under test, reused from object to object.
TPolyMetric& ObjectMetric() {
  static TPolyMetric m;
  return m;
}

TGabarit ExtentOf(ISFFile* SF) {
  TRectDouble r{};
  SF->GetGabarit(r);
  TGabarit g{r.Left, r.Top, r.Right, r.Bottom};
  NormalizeGabarit(g);
  return g;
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
    NormalizeGabarit(g);
    return IsGabaritStrictlyInside(Box, g);
  }
  if (IsSubObjPointInGabarit(Box, M, K) || IsSubObjCrossGabarit(Box, M, K)) return true;
  int32_t n = 0;
  const TPointDouble* p = PartPoints(M, K, n);
  return p != nullptr && PointInPolygonAngle(p, n, Corner.X, Corner.Y) >= 0;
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

bool CaptureObjectsInRect(const TRect& R, int32_t Mode, bool Holes, bool Full) {
  double l = R.Left, t = R.Top, r = R.Right, b = R.Bottom;
  bool click = false;
  if (std::abs(R.Left - R.Right) <= kClickSlop && std::abs(R.Top - R.Bottom) <= kClickSlop) {
    r = l + kClickHalf;
    b = t + kClickHalf;
    l -= kClickHalf;
    t -= kClickHalf;
    click = true;
  }
  TPolyMetric area;
  TPointDouble p1{}, p2{};
  TransPointAfBack(Project.KoefGaussScr, l, t, p1.X, p1.Y);
  TransPointAfBack(Project.KoefGaussScr, r, b, p2.X, p2.Y);
  area.AddSubObj(&p1, 1);
  area.AddPointToLastSubObj(p2);
  CaptureObjects(area, click, Mode, Holes, Full);
  return true;
}

bool CaptureObjects(const TPolyMetric& Area, bool Click, int32_t Mode, bool Holes, bool Full) {
  if (Mode < kCaptureOverwrite || Mode > kCaptureRemove || Area.CountPoints() < 2) return false;
  const TPointDouble a = Area.GetMetricVal(1), b = Area.GetMetricVal(2);
  const double cx = (a.X + b.X) / 2, cy = (a.Y + b.Y) / 2;
  const double d = std::abs(cx - a.X);
  TGabarit box{};
  CalcGabarit2Points(a, b, box);
  NormalizeGabarit(box);
  ClearCandidates();
  ClearHoleCandidates();
  TPolyMetric& m = ObjectMetric();
  for (int32_t n = 1; n <= Project.Count; ++n) {
    ISFFile* sf = SelMap(n);
    if (sf == nullptr || !sf->Reset()) continue;
    while (sf->GetNextObject()) {
      const int32_t rec = sf->GetNumbZap();
      const int32_t loc = sf->GetLoc();
      const TGabarit obj = ExtentOf(sf);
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
  MergeCaptured(Mode, Holes);
  return true;
}

int32_t CaptureObjectsInPolygon(const TPolyMetric& Polygon, bool Full, int32_t& Count) {
  Count = 0;
  ClearCandidates();
  static TPolyMetric poly;
  poly.CopyFrom(Polygon);
  TGabarit g{};
  poly.CalcGabarit(g);
  NormalizeGabarit(g);
  int32_t npoly = 0;
  const TPointDouble* pp = PartPoints(poly, 1, npoly);
  TPolyMetric& m = ObjectMetric();
  for (int32_t n = 1; n <= Project.Count; ++n) {
    ISFFile* sf = SelMap(n);
    if (sf == nullptr || !sf->Reset()) continue;
    while (sf->GetNextObject()) {
      SelPumpMessages();
      const int32_t rec = sf->GetNumbZap();
      const int32_t loc = sf->GetLoc();
      if (!IsCrossGabarits(ExtentOf(sf), g)) continue;
      if (!GetObjMetric(sf, m) || m.CountPoints() < 1) continue;
      bool take = Full;
      for (int32_t i = 1; i <= m.CountPoints(); ++i) {
        const TPointDouble p = m.GetMetricVal(i);
        if (IsPointInPolyMetric(poly, p.X, p.Y) != Full) {
          take = !Full;
          break;
        }
      }
      if (!Full && !take) {
        int32_t nobj = 0;
        const TPointDouble* po = PartPoints(m, 1, nobj);
        take = pp != nullptr && po != nullptr && IsCrossPolylines(pp, po, npoly, nobj);
        for (int32_t i = 0; !take && IsArea(loc) && pp != nullptr && i < npoly; ++i)
          take = PointInPolyMetric(m, pp[i].X, pp[i].Y) >= 0;
      }
      if (take) AddCandidate(rec, n);
    }
  }
  ReplaceSelectionByCandidates();
  Count = SelObjects != nullptr ? SelObjects->Count() : 0;
  SelStatus("Отобрано " + std::to_string(Count) + " объектов");
  return 1;
}
