#include "landscribe/selops/lists/ObjectLists.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_set>

#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HydroServices.h"
#include "landscribe/kernel/CodeMask.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/Intersect.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/ClassifierChecks.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/pick/ObjectSearch.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/Selection.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

namespace {

// The map walk of the checking criteria under the shared progress window:
// Fn(SF, M) for each object whose geometry M reads.
template <class F>
void WalkMap(int32_t Map, F&& Fn) {
  ISFFile* sf = SelMap(Map);
  if (sf == nullptr) return;
  ShowProgress();
  SetProgressCaption("Просмотр карты " + std::to_string(Map) + " из" + std::to_string(Project.Count));
  BaseSFType h{};
  const int64_t total = sf->GetSFHdr(h) ? h.Count : 0;  // the count only scales the progress
  TPolyMetric& m = *WorkMetric;
  int64_t read = 0;
  if (sf->Reset())
    while (sf->GetNextObject()) {
      ++read;
      if (GetObjMetric(sf, m)) Fn(sf, m);
      if (total > 0) SetProgressPos(int32_t(read * 100 / total));
      if (!SelKeepGoing()) break;
    }
  HideProgress();
}

void Add(TSpisok& L, int32_t Map, int32_t Rec, int32_t Vertex, double X, double Y) {
  L.Add(TElSpis{Map, Rec, Vertex, X, Y});
}

std::string PlaceKey(int32_t Rec, double X, double Y) {
  char b[80];
  std::snprintf(b, sizeof b, "%d%.17g%.17g", Rec, X, Y);
  return b;
}

}  // namespace

bool ListUnsetContourHeights(int32_t Map, TSpisok& L) {
  WalkMap(Map, [&](ISFFile* SF, TPolyMetric& M) {
    const int32_t q = SF->GetCode() / 1000000;
    if ((q != 12 && q != 21) || M.CountPoints() < 1) return;
    std::string v;
    double h = 0;
    const bool ok = GetAttrValueByName(SF, "141", v) && !v.empty() && sys::ParseDoubleText(v, h, true) &&
                    h >= -300 && h <= 9000;
    if (!ok) Add(L, Map, SF->GetNumbZap(), 1, M.GetMetricVal(1).X, M.GetMetricVal(1).Y);
  });
  return true;
}

bool ListSelfIntersections(int32_t Map, TSpisok& L) {
  std::unordered_set<std::string> known;
  TSpisok work;
  TIntersect local;
  TIntersect& ix = Intersector != nullptr ? *Intersector : local;
  WalkMap(Map, [&](ISFFile* SF, TPolyMetric& M) {
    if (SF->GetLoc() == 1) return;
    const int32_t rec = SF->GetNumbZap();
    ix.Clear();
    work.Clear();
    if (!ix.AddLine(M.GetPointerToPoints(), M.GetPointerToArrCount(), M.CountPoly(), 0.0, 1, rec)) return;
    // False with the list left empty when there is no crossing to find.
    (void)ix.VerifyCrossMod(1, true, &work);
    for (int32_t i = 1; i <= work.Count(); ++i) {
      TElSpis e{};
      work.Get(i, e);
      if (known.insert(PlaceKey(rec, e.Xloc, e.Yloc)).second) Add(L, Map, rec, e.NumbVertex, e.Xloc, e.Yloc);
    }
  });
  ix.Clear();
  return true;
}

bool ListContourIntersections(int32_t Map, const std::string& Mask, TSpisok& L) {
  TIntersect local;
  TIntersect& ix = Intersector != nullptr ? *Intersector : local;
  ix.Clear();
  int32_t lines = 0;
  WalkMap(Map, [&](ISFFile* SF, TPolyMetric& M) {
    std::string v;
    if (SF->GetLoc() == 1 || !MatchesMask(SF->GetCharCode(), Mask) || !GetAttrValueByName(SF, "141", v) || v.empty())
      return;
    // The record is the line's identifier, so that a crossing names a
    // contour through it.
    if (ix.AddLine(M.GetPointerToPoints(), M.GetPointerToArrCount(), M.CountPoly(), 100.0, 0, SF->GetNumbZap()))
      ++lines;
  });
  if (lines > 0 && ix.VerifyCrossMod(2, false, nullptr)) {
    TDoubleDoubleCont& pts = ix.GetSpisCross();
    TDoubleDoubleCont& ids = ix.GetSpisCrossID1();
    for (int32_t i = 1; i <= pts.Count(); ++i)
      Add(L, Map, int32_t(ids.GetVal(i).Y), 0, pts.GetVal(i).X, pts.GetVal(i).Y);
  }
  ix.Clear();
  return true;
}

bool ListIncorrectHoles(int32_t Map, TSpisok& L) {
  std::unordered_set<std::string> known;
  WalkMap(Map, [&](ISFFile* SF, TPolyMetric& M) {
    if (SF->GetLoc() != 9 || M.CountPoly() < 1) return;
    const int32_t total = M.CountPoints(), first = M.GetArrCountVal(1);
    const TPointDouble* outer = M.GetPointerToSubObj(1);
    const int32_t rec = SF->GetNumbZap();
    for (int32_t k = first + 1; k <= total; ++k) {
      const TPointDouble p = M.GetMetricVal(k);
      if (PointInPolygon(outer, first, p.X, p.Y) >= 0) continue;
      if (known.insert(PlaceKey(rec, p.X, p.Y)).second) Add(L, Map, rec, k, p.X, p.Y);
    }
  });
  return true;
}

bool ListNonMonotonicRivers(int32_t Map, TSpisok& L) {
  ISFFile* sf = SelMap(Map);
  if (sf == nullptr) return true;
  const char* h = "141";
  bool ok = false, noChains = false;
  ShowProgress();
  SetProgressCaption("Просмотр карты " + std::to_string(Map) + " из" + std::to_string(Project.Count));
  SetProgressPos(0);
  // The steps share the hydrography's work state: they run as one of its
  // commands, never inside a running one.
  // A command that did not run (its failure told by RunHydroCommand) leaves
  // ok false, which ends the list.
  const bool ran = RunHydroCommand([&] {
    THydroListSteps& s = HydroListSteps();
    int32_t count = 0;
    s.AssignSeaHeights(sf, "3123*", true, count, 0.0, h);
    SetProgressPos(30);
    noChains = !s.SelectRiversAndFormChains(sf, "311*", h);
    if (noChains) return;
    SetProgressPos(40);
    s.FindContourAdjacency(sf, "3*", h, count, 1.0, 0.5);
    SetProgressPos(50);
    s.AssignHeightsFromWaterEdges(sf, "3121*", "344*", 1.0, h, "12");
    SetProgressPos(90);
    s.AddRiverContourCrossings(sf, "2*", h, 1.0);
    SetProgressPos(100);
    // The steps report the points of the map their chains were formed of.
    TSpisok errors;
    s.CheckRiversMonotonic(errors, count);
    for (int32_t i = 1; i <= errors.Count(); ++i) {
      TElSpis e{};
      errors.Get(i, e);
      Add(L, Map, e.NumbZap, e.NumbVertex, e.Xloc, e.Yloc);
    }
    ok = true;
  });
  if (noChains) ui::MessageBox(kRiverChainsFailedText);
  HideProgress();
  return ran && ok;
}

bool ListByAttributeValue(const std::string& Mask, const std::string& Attr, int32_t Map, TSpisok& L, int32_t& Count) {
  ISFFile* sf = SelMap(Map);
  if (sf == nullptr || Attr.empty() || Mask.empty() || !sf->Reset()) return true;
  while (sf->GetNextObject()) {
    if (!SelKeepGoing()) return false;
    double x = 0, y = 0;
    // A record with broken metric has no centre to show; it is passed over.
    if (!sf->GetMetricCenter(x, y)) continue;
    std::string v;
    if (GetAttrValueByName(sf, Attr.c_str(), v) && MatchesMask(v, Mask)) {
      Add(L, Map, sf->GetNumbZap(), 0, x, y);
      ++Count;
    }
  }
  return true;
}

void ListCoordinateOutliers(ISFFile* SF, int32_t Map, TSpisok& L) {
  if (SF == nullptr || !SF->Reset()) return;
  TPolyMetric& m = *WorkMetric;
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0;
  while (SF->GetNextObject() && SelKeepGoing()) {
    if (GetObjMetric(SF, m))
      for (int32_t i = 1; i <= m.CountPoints(); ++i) {
        const TPointDouble p = m.GetMetricVal(i);
        n += 1;
        sx += p.X;
        sy += p.Y;
        sxx += p.X * p.X;
        syy += p.Y * p.Y;
      }
  }
  if (n < 1 || SelStopRequested()) return;  // no point: nothing to compare with
  const double mx = sx / n, my = sy / n;
  const double vx = sxx / n - mx * mx, vy = syy / n - my * my;
  // A variance that rounds to nothing (or below) is no spread: the residue
  // of the rounding must not make outliers.
  auto spread = [](double V, double Mean) { return V > 1e-12 * std::max(1.0, Mean * Mean) ? std::sqrt(V) : -1.0; };
  const double dx = spread(vx, mx), dy = spread(vy, my);
  if (dx < 0 && dy < 0) return;
  if (!SF->Reset()) return;
  while (SF->GetNextObject() && SelKeepGoing()) {
    if (!GetObjMetric(SF, m)) continue;
    for (int32_t i = 1; i <= m.CountPoints(); ++i) {
      const TPointDouble p = m.GetMetricVal(i);
      if ((dx > 0 && std::fabs(p.X - mx) > 3 * dx) || (dy > 0 && std::fabs(p.Y - my) > 3 * dy)) {
        Add(L, Map, SF->GetNumbZap(), i, p.X, p.Y);
        break;
      }
    }
  }
}

void ListSelectedObjects(TSpisok& L) {
  L.Clear();
  for (int32_t i = 1; SelObjects != nullptr && i <= SelObjects->Count(); ++i) {
    const TPoint p = SelObjects->GetVal(i);
    Add(L, p.Y, p.X, 1, 0, 0);
  }
}

void SelectList(const TSpisok& L) { SelectListedObjects(L); }

int32_t BuildObjectList(const TListCriterion& C) {
  TSpisok& L = *ObjSpisok2;
  L.Clear();
  int32_t count = 0;
  for (int32_t n = 1; n <= Project.Count; ++n) {
    bool go = true;
    switch (C.Item) {
      case kListContourHeights: ListUnsetContourHeights(n, L); break;
      case kListSelfCrossings: ListSelfIntersections(n, L); break;
      case kListContourCrossings: ListContourIntersections(n, C.ContourMask, L); break;
      case kListHoles: ListIncorrectHoles(n, L); break;
      case kListClassifier:
        if (TZClassification* c = MainClassifier) {
          TClassifierCounts k{};
          // A map that cannot be read adds nothing to the list; a stop keeps
          // what was found in it.
          (void)CheckMapByClassifier(1, n, *c, k, L, SelKeepGoing);
        }
        break;
      case kListCode: {
        ISFFile* sf = SelMap(n);
        BaseSFType h{};
        if (sf == nullptr || !sf->GetSFHdr(h)) break;  // a map that cannot be read adds nothing to the list
        TGabarit g{};
        GetGabaritList(h, g);
        for (int i = 1; i <= 10; ++i) SearchLayers[i] = true;
        int32_t found = 0;
        go = SearchObjectsInMap(g, "", C.Code, L, found, n, "", "", C.Loc, SelKeepGoing);  // false: stopped
        break;
      }
      case kListRivers: go = ListNonMonotonicRivers(n, L); break;
      case kListRiverChains: go = false; break;
      case kListAttrValue: go = ListByAttributeValue(C.Value, C.Attr, n, L, count); break;
      case kListOutliers: ListCoordinateOutliers(SelMap(n), n, L); break;
      case kListSelected: ListSelectedObjects(L); break;
      default: break;  // "Пустой список", "Все объекты": the list stays empty
    }
    // A stop asked during a map's walk ends the build with what was found.
    if (!go || SelStopRequested()) break;
  }
  SelectList(L);
  // A stopped build is not told as made: the list holds what was found.
  ui::ShowMessage(SelStopRequested() ? kStoppedListText + std::to_string(L.Count())
                  : L.Count() == 0   ? std::string(kListEmptyText)
                                     : "Сформирован список из " + std::to_string(L.Count()) + " записей");
  return L.Count();
}
