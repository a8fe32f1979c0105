#include "landscribe/hydro/ContourCrossings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>
#include <vector>

#include "geokern/api/indices.h"
#include "landscribe/hydro/ContourBend.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HydroIndex.h"
#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/Intersect.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/relief/utilities/UtilsStatus.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"

namespace {

constexpr double kLineAttr = 100.0;

// Where a height goes on a polyline of N points (Pt(i), 1-based): Vertex
// and whether a vertex is to be inserted there; false when no edge
// qualifies.
template <class PtFn>
bool FindCrossingPlace(int32_t N, PtFn Pt, double X, double Y, double Eps, double EpsIn, bool& Insert,
                       int32_t& Vertex) {
  Insert = false;
  Vertex = 0;
  if (N < 2) return false;
  auto inside = [&](const TPointDouble& p) { return std::fabs(p.X - X) < Eps && std::fabs(p.Y - Y) < Eps; };
  const TGabarit inner{X - EpsIn, Y - EpsIn, X + EpsIn, Y + EpsIn};
  for (int32_t i = 1; i < N; ++i) {
    const TPointDouble a = Pt(i), b = Pt(i + 1);
    if (inside(a)) {
      Vertex = i;
      return true;
    }
    if (inside(b)) {
      Vertex = i + 1;
      return true;
    }
    if (IsCrossSegmentGabarit(inner, a.X, a.Y, b.X, b.Y)) {
      Vertex = i + 1;
      Insert = true;
      return true;
    }
  }
  return false;
}

// Vertices W0..W1 of a contour; false when one is missing.
bool ContourWindow(const TContours::TItem& Item, int32_t W0, int32_t W1, std::vector<TPointDouble>& Out) {
  Out.clear();
  TPointDouble p{};
  for (int32_t v = W0; v <= W1; ++v) {
    if (!ContourPoint(Item, v, p)) return false;
    Out.push_back(p);
  }
  return true;
}

// The vertices of a contour around its crossed edge (ending at vertex E)
// among which the crossing's own vertex is looked for: the flow test's own
// vertices either side of it with room to spare.
constexpr int32_t kCrossingWindow = 6;

// Adds every one-part line of localisation 2 of the mask with a height and
// at least two points to HydroIntersect as group 2. False when the map
// cannot be rewound.
bool LoadContours(ISFFile* SF, const std::string& Mask, const std::string& AttrH, TContours& Out) {
  if (!SF->Reset()) return false;
  HydroStatus("Закачка горизонталей..");
  TPolyMetric& m = *HydroWorkMetric;
  std::string v;
  while (SF->GetNextObject()) {
    if (SF->GetLoc() != 2 || !sys::MatchMask(std::to_string(SF->GetCode()), Mask)) continue;
    if (!GetAttrValueByName(SF, AttrH.c_str(), v)) continue;
    if (!GetObjMetric(SF, m) || m.CountPoly() != 1 || m.CountPoints() < 2) continue;
    const int32_t rec = SF->GetNumbZap(), n = m.CountPoints();
    const int32_t before = HydroIntersect->CountPoints();
    // A contour the finder could not take whole (no memory) is left out:
    // its window could not be read back.
    if (!HydroIntersect->AddLine(m.GetPointerToPoints(), &n, 1, kLineAttr, 2, rec)) continue;
    TContours::TItem item{before + 1, n, HydroIntersect->CountPoints() - before, v};
    item.HasLevel = sys::ParseDoubleText(v, item.Level, true);
    Out.Items.push_back(std::move(item));
    Out.Place.Set(rec, int32_t(Out.Items.size()));
  }
  m.Clear();
  return true;
}

// Loads the contours and finds their crossings with the rivers already
// added; n: the number of crossings. False (the finder emptied) when the
// map cannot be rewound or there is no crossing.
bool FindCrossings(ISFFile* SF, const std::string& Mask, const std::string& AttrH, TContours& Contours, int32_t& n) {
  n = 0;
  if (!LoadContours(SF, Mask, AttrH, Contours)) {
    HydroIntersect->Clear();
    return false;
  }
  HydroStatus("Определение пересечений рек с горизонталями...");
  // A search that cannot be made leaves the crossings empty: told below as
  // none found.
  (void)HydroIntersect->VerifyCrossMod(2, true, nullptr);
  n = HydroIntersect->GetSpisCross().Count();
  if (n == 0) {
    HydroStatus("Пересечений не найдено");
    HydroIntersect->Clear();
    return false;
  }
  return true;
}

// Of the two (group, line) pairs of crossing k: the contour's (the second
// wins when both are contours) and the other line's with its group.
struct TCrossPair {
  int32_t Contour = 0, ContourVertex = 0, Other = 0, OtherGroup = 0;
};
bool CrossPairs(int32_t k, TCrossPair& P) {
  const TPointDouble id1 = HydroIntersect->GetSpisCrossID1().GetVal(k);
  const TPointDouble id2 = HydroIntersect->GetSpisCrossID2().GetVal(k);
  if (int32_t(id2.X) == 2) {
    P = {int32_t(id2.Y), HydroIntersect->GetSpisCrossLoc2().GetValue(k), int32_t(id1.Y), int32_t(id1.X)};
    return true;
  }
  if (int32_t(id1.X) == 2) {
    P = {int32_t(id1.Y), HydroIntersect->GetSpisCrossLoc1().GetValue(k), int32_t(id2.Y), int32_t(id2.X)};
    return true;
  }
  return false;
}

std::string CountsText(int32_t n, int32_t onVertex, int32_t inserted) {
  return "Всего пересечений " + std::to_string(n) + "  Присвоено высот " + std::to_string(onVertex + inserted) +
         " (" + std::to_string(onVertex) + "+" + std::to_string(inserted) + ")";
}

}  // namespace

double DirectionAngle(const TPointDouble& A, const TPointDouble& B) {
  const double dX = B.X - A.X, dY = B.Y - A.Y;
  if (dY == 0) return dX >= 0 ? 90 : -90;
  return std::atan2(dX, dY) * 180 / std::numbers::pi;
}

double AngleDifference(double A, double B) {
  double d = std::fmod(A - B, 360.0);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

namespace {

bool SameEntry(const TElSpis& A, const TElSpis& B) {
  return A.NumbMapInProject == B.NumbMapInProject && A.NumbZap == B.NumbZap && A.NumbVertex == B.NumbVertex &&
         A.Xloc == B.Xloc && A.Yloc == B.Yloc;
}

// The key of an entry: all it holds, mixed into 64 bits.
int64_t EntryKey(const TElSpis& El) {
  uint64_t x = 0, y = 0;
  std::memcpy(&x, &El.Xloc, sizeof x);
  std::memcpy(&y, &El.Yloc, sizeof y);
  uint64_t h = uint64_t(uint32_t(El.NumbZap)) << 32 | uint32_t(El.NumbVertex);
  for (const uint64_t v : {x, y}) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
  }
  return int64_t(h);
}

}  // namespace

void AddDebugPoint(const TPointDouble& P, int32_t Vertex, int32_t Rec, TSpisok& List) {
  const TElSpis el{1, Rec, Vertex, P.X, P.Y};
  if (HydroPointIndex != nullptr) {
    // A point is known by all its entry holds, not by its record and vertex
    // number alone: the pieces of a record cut at its joints count their
    // vertices each from 1, and a vertex put in at a crossing moves the
    // numbers behind it, so one number can name several points of a record.
    // The index holds where the entry of a key was listed; an entry found
    // there repeats it. Another entry there (keys that happen to be equal,
    // or a list emptied since) leaves it to the whole list to tell, and
    // the key then names where this one goes.
    const int64_t key = EntryKey(el);
    int32_t at = 0;
    if (FindII64(HydroPointIndex, key, &at)) {
      TElSpis e{};
      if (at >= 1 && at <= List.Count()) List.Get(at, e);
      if (SameEntry(e, el)) return;
      for (int32_t i = 1; i <= List.Count(); ++i) {
        List.Get(i, e);
        if (SameEntry(e, el)) return;
      }
      DeleteII64(HydroPointIndex, key);
    }
    (void)InsertII64(HydroPointIndex, key, List.Count() + 1);  // new: FindII64 just missed it, or it was deleted
  }
  List.Add(el);
}

bool SetHeightAtCrossing(TGroupLinkExt& Group, int32_t Pos, const TDoubleInt& H, double X, double Y, double Eps,
                         double EpsIn, bool& Inserted, int32_t& Vertex) {
  Inserted = false;
  Vertex = 0;
  TLinkExt* L = Group.Link(Pos);
  if (L == nullptr) return false;
  bool insert = false;
  int32_t v = 0;
  if (!FindCrossingPlace(L->CountXY(), [L](int32_t i) { return L->GetXY(i); }, X, Y, Eps, EpsIn, insert, v))
    return false;
  if (insert) {
    if (!Group.InsertXYHWithKorr(Pos, v, TPointDouble{X, Y}, H)) return false;
  } else {
    L->SetH(v, H);
  }
  Inserted = insert;
  Vertex = v;
  return true;
}

bool SetHeightAtCrossingSimple(TLink& Link, const TDoubleInt& H, bool& Inserted, double X, double Y, double Eps,
                               double EpsIn) {
  Inserted = false;
  bool insert = false;
  int32_t v = 0;
  if (!FindCrossingPlace(Link.CountXY(), [&Link](int32_t i) { return Link.GetXY(i); }, X, Y, Eps, EpsIn, insert, v))
    return false;
  if (insert) {
    if (!Link.InsertXYH(v, TPointDouble{X, Y}, H)) return false;
  } else {
    Link.SetH(v, H);
  }
  Inserted = insert;
  return true;
}

namespace {

// The first link of Group whose key is Key: its position.
template <class TGroup, class KeyFn>
bool FindLinkByKey(const TGroup& Group, int32_t Key, KeyFn KeyOf, int32_t& Pos) {
  Pos = 0;
  for (int32_t i = 1; i <= Group.Count; ++i)
    if (const auto* l = Group.Link(i); l != nullptr && KeyOf(*l) == Key) {
      Pos = i;
      return true;
    }
  return false;
}
// The same over the groups of a network, group by group.
template <class TNet, class KeyFn>
bool FindNetLinkByKey(const TNet* Net, int32_t Key, KeyFn KeyOf, int32_t& GroupNo, int32_t& Pos) {
  GroupNo = Pos = 0;
  for (int32_t g = 1; Net != nullptr && g <= Net->Count; ++g)
    if (const auto* G = Net->Group(g); G != nullptr && FindLinkByKey(*G, Key, KeyOf, Pos)) {
      GroupNo = g;
      return true;
    }
  return false;
}
int32_t NumbZapOf(const TLinkExt& l) { return l.LinkData.NumbZap; }
int32_t LinkObjOf(const TLink& l) { return l.LinkData.LinkObj; }

}  // namespace

bool FindLinkByNumbZap(int32_t NumbZap, const TGroupLinkExt& Group, int32_t& Pos) {
  return FindLinkByKey(Group, NumbZap, NumbZapOf, Pos);
}

bool FindNetworkLinkByNumbZap(int32_t NumbZap, int32_t& GroupNo, int32_t& Pos) {
  return FindNetLinkByKey(HydroGroups, NumbZap, NumbZapOf, GroupNo, Pos);
}

bool FindSimpleLinkByObj(int32_t Obj, const TGroupLink& Group, int32_t& Pos) {
  return FindLinkByKey(Group, Obj, LinkObjOf, Pos);
}

bool FindSimpleChainLinkByObj(int32_t Obj, int32_t& GroupNo, int32_t& Pos) {
  return FindNetLinkByKey(HydroChains, Obj, LinkObjOf, GroupNo, Pos);
}

bool ProcessRiverContourCrossings(ISFFile* SF, const std::string& ContourMask, const std::string& AttrH,
                                  double Eps) {
  if (HydroGroups == nullptr || HydroGroups->Count == 0 || SF == nullptr) return false;
  Eps = HydroFixEps(Eps);
  const double epsIn = 0.01 * Eps;
  ClearII64(HydroPointIndex);
  HydroDebugList->Clear();
  HydroIntersect->Clear();
  int32_t onVertex = 0, inserted = 0, directions = 0;
  // Each map object is one link: the first link of a record answers for it
  // (its group and its place there).
  TByRecord riverGroup, riverPos;
  HydroStatus("Закачка рек..");
  // Room for every river point at once, with as much again for the
  // contours that follow.
  int64_t riverPoints = 0;
  for (int32_t g = 1; g <= HydroGroups->Count; ++g)
    if (const TGroupLinkExt* G = HydroGroups->Group(g))
      for (int32_t i = 1; i <= G->Count; ++i)
        if (const TLinkExt* l = G->Link(i); l != nullptr && l->CountXY() >= 2) riverPoints += l->CountXY();
  HydroIntersect->ReserveForPoints(riverPoints);
  for (int32_t g = 1; g <= HydroGroups->Count; ++g) {
    TGroupLinkExt* G = HydroGroups->Group(g);
    for (int32_t i = 1; G != nullptr && i <= G->Count; ++i) {
      TLinkExt* l = G->Link(i);
      if (l == nullptr) continue;
      if (riverGroup.Get(l->LinkData.NumbZap) == 0) {
        riverGroup.Set(l->LinkData.NumbZap, g);
        riverPos.Set(l->LinkData.NumbZap, i);
      }
      const int32_t n = l->CountXY();
      // One part with its points: the finder takes it (false only without parts).
      if (n >= 2) (void)HydroIntersect->AddLine(l->LinkData.SpisXY.GetPointerToMetric(), &n, 1, kLineAttr, 1, l->LinkData.NumbZap);
    }
  }
  TContours contours;
  int32_t n = 0;
  if (!FindCrossings(SF, ContourMask, AttrH, contours, n)) return false;
  std::vector<TPointDouble> window;
  // Where the open contours end, for the flow test to read a contour on
  // across a label's gap.
  TContourEnds ends;
  ends.Build(contours);
  // Where each contour crosses the rivers, for the flow test to see the
  // contour cross the same river again near a crossing.
  TCrossingsByContour byContour;
  {
    // Counted per contour, then filed in place.
    std::vector<int32_t>& start = byContour.Start;
    start.assign(contours.Items.size() + 1, 0);
    auto each = [&](auto Fn) {
      for (int32_t k = 1; k <= n; ++k) {
        TCrossPair pr;
        if (!CrossPairs(k, pr) || pr.OtherGroup != 1) continue;
        if (const int32_t place = contours.Place.Get(pr.Contour); place > 0) Fn(k, pr, place - 1);
      }
    };
    each([&](int32_t, const TCrossPair&, int32_t c) { ++start[size_t(c) + 1]; });
    for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    byContour.All.resize(size_t(start.back()));
    std::vector<int32_t> next(start.begin(), start.end() - 1);
    each([&](int32_t k, const TCrossPair& pr, int32_t c) {
      byContour.All[size_t(next[size_t(c)]++)] = {std::clamp(pr.ContourVertex, 2, contours.Items[size_t(c)].Count),
                                                   pr.Other, HydroIntersect->GetSpisCross().GetVal(k)};
    });
    for (size_t c = 0; c + 1 < start.size(); ++c)
      std::stable_sort(byContour.All.begin() + start[c], byContour.All.begin() + start[c + 1],
                       [](const TContourCrossing& a, const TContourCrossing& b) { return a.Edge < b.Edge; });
  }
  // What the crossings read so far told of each river record's flow.
  constexpr int32_t kFlowGiven = 1, kFlowDisagrees = 2;
  TByRecord flowTold;
  int32_t shown = -1;
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t pct = int32_t(int64_t(k) * 100 / n);
    if (pct != shown) HydroStatus("Обработка пересечений и определение направления течения " + std::to_string(shown = pct) + "%");
    HydroPumpMessages();
    TCrossPair pr;
    if (!CrossPairs(k, pr) || pr.OtherGroup != 1) continue;
    const int32_t place = contours.Place.Get(pr.Contour), rg = riverGroup.Get(pr.Other);
    if (place == 0 || rg == 0) continue;
    const TContours::TItem& item = contours.Items[size_t(place) - 1];
    const TDoubleInt H{3, HydroHeightFromText(item.HeightText)};
    const TPointDouble X = HydroIntersect->GetSpisCross().GetVal(k);
    // The contour around the crossing: its crossed edge ends at vertex
    // ContourVertex; the contour's height goes to a vertex of it near the
    // crossing or to one inserted there.
    const int32_t e = std::clamp(pr.ContourVertex, 2, item.Count);
    const int32_t w0 = std::max(1, e - kCrossingWindow), w1 = std::min(item.Count, e + kCrossingWindow);
    if (!ContourWindow(item, w0, w1, window)) continue;
    bool cIns = false;
    int32_t c = 0;
    const bool onContour = FindCrossingPlace(
        int32_t(window.size()), [&window](int32_t i) { return window[size_t(i) - 1]; }, X.X, X.Y, Eps, epsIn, cIns, c);
    TGroupLinkExt& G = *HydroGroups->Group(rg);
    const int32_t pos = riverPos.Get(pr.Other);
    bool rIns = false;
    int32_t v = 0;
    if (!SetHeightAtCrossing(G, pos, H, X.X, X.Y, Eps, epsIn, rIns, v)) continue;
    ++(rIns ? inserted : onVertex);
    if (!onContour) continue;
    // Window vertex c is the contour's vertex g; an inserted vertex goes
    // before it.
    const int32_t g = w0 + c - 1;
    TLinkExt& L = *G.Link(pos);
    const int32_t dir = cIns ? BendFlow(L, v, contours, ends, place - 1, X, g - 1, g, byContour, pr.Other, X, Eps)
                             : BendFlow(L, v, contours, ends, place - 1, window[size_t(c) - 1], g - 1, g + 1, byContour,
                                        pr.Other, X, Eps);
    if (dir == 0) continue;
    // The place to look at is the crossing itself.
    if (dir < 0) AddDebugPoint(L.GetXY(v), v, L.LinkData.NumbZap, *HydroDebugList);
    // A link whose crossings disagree has no direction, whatever crossings
    // follow: a third that agrees with the first would otherwise set it
    // again as if the second had never been read.
    const int32_t told = flowTold.Get(pr.Other);
    if (told == kFlowDisagrees) continue;
    if (L.LinkData.Direct == 0) {
      L.LinkData.Direct = int8_t(dir);
      ++directions;
      flowTold.Set(pr.Other, kFlowGiven);
    } else if (L.LinkData.Direct != dir) {
      L.LinkData.Direct = 0;
      // The count tells the directions the run leaves.
      if (told == kFlowGiven) --directions;
      flowTold.Set(pr.Other, kFlowDisagrees);
    }
  }
  // The points to check are the person's to look at: a list that could not
  // be written is told, the crossings found stay.
  if (!HydroDebugList->SaveToFile(kHydroDebugFile)) UtilsWriteError(kHydroDebugFile);
  HydroStatus(CountsText(n, onVertex, inserted) + "  Определено направл. " + std::to_string(directions));
  if (HydroGroup != nullptr) HydroGroup->Clear();
  HydroIntersect->Clear();
  return true;
}

bool AddRiverContourCrossings(ISFFile* SF, const std::string& ContourMask, const std::string& AttrH, double Eps) {
  if (HydroChains == nullptr || HydroChains->Count == 0 || SF == nullptr) return false;
  Eps = HydroFixEps(Eps);
  HydroIntersect->Clear();
  // The first link of a record answers for it: 1 + its place in links.
  std::vector<TLink*> links;
  TByRecord byObj;
  HydroStatus("Закачка рек..");
  for (int32_t g = 1; g <= HydroChains->Count; ++g) {
    TGroupLink* G = HydroChains->Group(g);
    for (int32_t i = 1; G != nullptr && i <= G->Count; ++i) {
      TLink* l = G->Link(i);
      if (l == nullptr) continue;
      if (byObj.Get(l->LinkData.LinkObj) == 0) {
        links.push_back(l);
        byObj.Set(l->LinkData.LinkObj, int32_t(links.size()));
      }
      TPointDouble* pts = nullptr;
      int32_t cnt = 0;
      // One part with its points: the finder takes it (false only without parts).
      if (l->GetMetric(pts, cnt) && cnt >= 2) (void)HydroIntersect->AddLine(pts, &cnt, 1, kLineAttr, 1, l->LinkData.LinkObj);
    }
  }
  TContours contours;
  int32_t n = 0;
  if (!FindCrossings(SF, ContourMask, AttrH, contours, n)) return false;
  HydroStatus("Обработка пересечений...");
  int32_t onVertex = 0, inserted = 0;
  for (int32_t k = 1; k <= n; ++k) {
    HydroPumpMessages();
    TCrossPair pr;
    if (!CrossPairs(k, pr) || pr.OtherGroup != 1) continue;
    const TContours::TItem* ci = contours.Find(pr.Contour);
    const int32_t ri = byObj.Get(pr.Other);
    if (ci == nullptr || ri == 0) continue;
    const TDoubleInt H{3, HydroHeightFromText(ci->HeightText)};
    const TPointDouble X = HydroIntersect->GetSpisCross().GetVal(k);
    bool ins = false;
    if (SetHeightAtCrossingSimple(*links[size_t(ri) - 1], H, ins, X.X, X.Y, Eps, 0.01 * Eps)) ++(ins ? inserted : onVertex);
  }
  HydroStatus(CountsText(n, onVertex, inserted));
  HydroIntersect->Clear();
  return true;
}
