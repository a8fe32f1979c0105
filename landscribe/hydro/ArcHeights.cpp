#include "landscribe/hydro/ArcHeights.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "geokern/api/indices.h"
#include "landscribe/hydro/ContourCrossings.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HeightSources.h"
#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/hydro/LinkArcs.h"
#include "landscribe/hydro/LinkJoints.h"
#include "landscribe/hydro/OppositeBanks.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/SpisokUnit.h"

namespace {

THydroArc gArc;
std::vector<double> gArcLen;  // length along the arc up to each point
// The arc positions of each (link, vertex), made when first asked in a walk.
std::unordered_multimap<int64_t, int32_t> gArcPlaces;
bool gArcPlacesBuilt = false;

int64_t PlaceKey(int32_t Link, int32_t Vertex) { return (int64_t(Link) << 32) | uint32_t(Vertex); }

// Gives the arc positions of (Link, Vertex) the height H; Lowest := the
// lowest of them (unchanged when the arc does not hold the point).
void MirrorOnArc(int32_t Link, int32_t Vertex, const TDoubleInt& H, int32_t& Lowest) {
  if (!gArcPlacesBuilt) {
    gArcPlaces.clear();
    for (int32_t i = 0; i < gArc.Count(); ++i) gArcPlaces.emplace(PlaceKey(gArc.Link[size_t(i)], gArc.Vertex[size_t(i)]), i);
    gArcPlacesBuilt = true;
  }
  const auto range = gArcPlaces.equal_range(PlaceKey(Link, Vertex));
  for (auto it = range.first; it != range.second; ++it) {
    gArc.H[size_t(it->second)] = H;
    Lowest = std::min(Lowest, it->second);
  }
}

void AddArcPoint(TGroupLinkExt& Group, int32_t Link, int32_t Vertex) {
  const TLinkExt& L = *Group.Link(Link);
  THydroArc& a = gArc;
  a.XY.push_back(L.GetXY(Vertex));
  a.H.push_back(L.GetH(Vertex));
  a.Hmin.push_back(Vertex <= L.LinkData.SpisHmin.Count() ? L.GetHmin(Vertex) : -kNoHeightBound);
  a.Hmax.push_back(Vertex <= L.LinkData.SpisHmax.Count() ? L.GetHmax(Vertex) : kNoHeightBound);
  a.Link.push_back(Link);
  a.Vertex.push_back(Vertex);
  a.LevelRec.push_back(L.LinkData.AllHEq == 1 ? L.LinkData.NumbZap : 0);
}

// Vertices From..To of a link, stepping up or down.
void AddArcRange(TGroupLinkExt& Group, int32_t Link, int32_t From, int32_t To) {
  const int32_t step = To >= From ? 1 : -1;
  for (int32_t v = From;; v += step) {
    AddArcPoint(Group, Link, v);
    if (v == To) break;
  }
}

// The own point of the first joint of link A with link B; 0 without one.
int32_t FirstJointPoint(const TLinkExt& A, int32_t B) {
  for (int32_t j = 1; j <= A.CountLinks(); ++j)
    if (A.GetLink(j) == B) return A.GetPointSelf(j);
  return 0;
}

void SetLinkH(TLinkExt& L, int32_t v, const TDoubleInt& H) { L.SetH(v, H); }

bool LinkLevelRec(const TLinkExt& L, int32_t& Rec) {
  Rec = L.LinkData.AllHEq == 1 ? L.LinkData.NumbZap : 0;
  return Rec != 0;
}

// The index of the known heights of the arc (positions from 0).
void KnownPositions(std::vector<int32_t>& Out) {
  Out.clear();
  for (int32_t i = 0; i < gArc.Count(); ++i)
    if (IsKnownHeightKind(gArc.H[size_t(i)].ValInt)) Out.push_back(i);
}

void ForEachLink(TArrGroupLinkExt& Network, auto Fn) {
  for (int32_t g = 1; g <= Network.Count; ++g)
    if (TGroupLinkExt* G = Network.Group(g))
      for (int32_t i = 1; i <= G->Count; ++i)
        if (TLinkExt* L = G->Link(i)) Fn(*G, i, *L);
}

}  // namespace

THydroArc& HydroArc() { return gArc; }

void ClearArc() {
  gArc.XY.clear();
  gArc.H.clear();
  gArc.Hmin.clear();
  gArc.Hmax.clear();
  gArc.Link.clear();
  gArc.Vertex.clear();
  gArc.LevelRec.clear();
}

void PadLinkHeights(TLinkExt& L) {
  const int32_t n = L.CountXY();
  TLinkExtData& d = L.LinkData;
  for (int32_t i = d.SpisH.Count() + 1; i <= n; ++i) d.SpisH.SetVal(i, TDoubleInt{0, 0.0});
  for (int32_t i = d.SpisHmin.Count() + 1; i <= n; ++i) L.SetHmin(i, -kNoHeightBound);
  for (int32_t i = d.SpisHmax.Count() + 1; i <= n; ++i) L.SetHmax(i, kNoHeightBound);
}

bool BuildLinkArc(TGroupLinkExt& Group, int32_t Link) {
  ClearArc();
  const TLinkExt* L = Group.Link(Link);
  if (L == nullptr || L->CountXY() == 0) return false;
  AddArcRange(Group, Link, 1, L->CountXY());
  return true;
}

bool BuildGroupArc(int32_t ArcNo, TGroupLinkExt& Group, bool LinesOnly) {
  ClearArc();
  const TIntCont* entry = Group.GroupArc.GetVal(ArcNo);
  if (entry == nullptr || entry->Count() == 0) return false;
  const int32_t n = entry->Count();
  for (int32_t k = 1; k <= n; ++k) {
    const TLinkExt* L = Group.Link(entry->GetValue(k));
    if (L == nullptr || !IsLineLoc(L->LinkData.Loc) || (LinesOnly && !IsLineLoc(L->LinkData.LocBuf))) return false;
  }
  if (n == 1) {
    const int32_t li = entry->GetValue(1);
    AddArcRange(Group, li, 1, Group.Link(li)->CountXY());
    return true;
  }
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t li = entry->GetValue(k);
    const TLinkExt& L = *Group.Link(li);
    const int32_t last = L.CountXY();
    if (last == 0) continue;
    // The first link is walked away from its joint with the second; every
    // later one away from its joint with the one before.
    const int32_t at = FirstJointPoint(L, entry->GetValue(k == 1 ? 2 : k - 1));
    if (at == 0) continue;
    const bool forward = k == 1 ? at != 1 : at == 1;
    if (forward)
      AddArcRange(Group, li, 1, last);
    else
      AddArcRange(Group, li, last, 1);
  }
  return true;
}

bool BuildTrackArc(const TIntCont& Track, TGroupLinkExt& Group) {
  ClearArc();
  // Four numbers a link: (link, entry vertex), (link, exit vertex).
  const int32_t n = Track.Count();
  if (n == 0 || n % 4 != 0) return false;
  for (int32_t k = 1; k + 3 <= n; k += 4) {
    const int32_t li = Track.GetValue(k), entryV = Track.GetValue(k + 1), exitV = Track.GetValue(k + 3);
    const TLinkExt* L = Group.Link(li);
    if (L == nullptr || Track.GetValue(k + 2) != li || entryV < 1 || exitV < 1 || entryV > L->CountXY() ||
        exitV > L->CountXY()) {
      ClearArc();
      return false;
    }
    AddArcRange(Group, li, entryV, exitV);
  }
  return true;
}

bool BuildBankArc(TGroupLinkExt& Group, int32_t Link, int32_t From, int32_t To) {
  ClearArc();
  const TLinkExt* L = Group.Link(Link);
  if (L == nullptr || !IsAreaLoc(L->LinkData.Loc)) return false;
  const int32_t n = L->CountXY();
  if (From < 1 || To < 1 || From > n || To > n) return false;
  if (To >= From) {
    AddArcRange(Group, Link, From, To);
  } else {
    AddArcRange(Group, Link, From, n);
    AddArcRange(Group, Link, 1, To);
  }
  return true;
}

bool RotateArcToKnown() {
  THydroArc& a = gArc;
  const int32_t n = a.Count();
  if (n < 2 || a.XY.front().X != a.XY.back().X || a.XY.front().Y != a.XY.back().Y) return false;
  int32_t first = -1;
  for (int32_t i = 0; i < n - 1 && first < 0; ++i)
    if (IsKnownHeightKind(a.H[size_t(i)].ValInt)) first = i;
  if (first < 0) return false;
  if (first == 0) return true;
  auto rotate = [&](auto& v) {
    v.pop_back();
    std::rotate(v.begin(), v.begin() + first, v.end());
    v.push_back(v.front());
  };
  rotate(a.XY);
  rotate(a.H);
  rotate(a.Hmin);
  rotate(a.Hmax);
  rotate(a.Link);
  rotate(a.Vertex);
  rotate(a.LevelRec);
  return true;
}

namespace {

// What the walk along the arc does after a point got its height.
enum class TArcStep {
  Next,     // on to the next point
  Resume,   // on from this point: a point ahead of it became known
  Restart,  // the arc is stale before this point: rebuilt and walked anew
};

// Arc position P, between two known heights, gets the height H (kind 4):
// its link's point, the link's flow direction when SetDirection and it has
// none, the points of the opposite bank paired with it that have no height
// yet, and the level of the water body the point lies on.
TArcStep SetArcHeight(TGroupLinkExt& Group, int32_t P, double H, bool SetDirection) {
  THydroArc& a = gArc;
  const int32_t n = a.Count();
  const int32_t li = a.Link[size_t(P)], v = a.Vertex[size_t(P)];
  TLinkExt& L = *Group.Link(li);
  const TDoubleInt hv{4, H};
  SetLinkH(L, v, hv);
  a.H[size_t(P)] = hv;
  if (SetDirection && L.LinkData.Direct == 0 && P + 1 < n && a.Link[size_t(P + 1)] == li)
    L.LinkData.Direct = int8_t(a.Vertex[size_t(P + 1)] < v ? 1 : -1);
  // An equivalent on the same link that the arc holds makes the arc stale:
  // a rebuilt arc would hold it as known. When it lies ahead of P, a walk
  // from the start of the rebuilt arc would find everything up to P known
  // and go on from P to the next known point: the walk goes on from P
  // instead, with the arc's copy brought up to date (a long bank would
  // otherwise cost a walk from the start for every pair). Behind P it
  // starts anew.
  int32_t lowest = n;
  for (int32_t e = 1; e <= L.CountEqCoast(); ++e) {
    const T3Int q = L.GetEqCoast(e);
    if (q.Int1 != v) continue;
    TLinkExt* o = Group.Link(q.Int2);
    if (o == nullptr || q.Int3 < 1 || q.Int3 > o->CountXY() || o->GetH(q.Int3).ValInt != 0) continue;
    o->SetH(q.Int3, hv);
    if (q.Int2 == li) MirrorOnArc(q.Int2, q.Int3, hv, lowest);
  }
  if (lowest < P) return TArcStep::Restart;
  // A water body given its level holds known heights the arc does not show.
  if (a.LevelRec[size_t(P)] != 0 && FillWaterBodyLevel(Group, a.LevelRec[size_t(P)], H) > 0)
    return TArcStep::Restart;
  return lowest < n ? TArcStep::Resume : TArcStep::Next;
}

}  // namespace

bool InterpolateArc(TGroupLinkExt& Group, int32_t& Count, bool SetDirection) {
  Count = 0;
  gArcPlacesBuilt = false;
  THydroArc& a = gArc;
  const int32_t n = a.Count();
  if (n < 3) return false;
  gArcLen.assign(size_t(n), 0.0);
  for (int32_t i = 1; i < n; ++i) gArcLen[size_t(i)] = gArcLen[size_t(i - 1)] + CalcDistPoints(a.XY[size_t(i - 1)], a.XY[size_t(i)]);
  // From each known height to the next, the points between get heights in
  // proportion to the length along the arc.
  int32_t prev = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (!IsKnownHeightKind(a.H[size_t(i)].ValInt)) continue;
    const double len = prev >= 0 ? gArcLen[size_t(i)] - gArcLen[size_t(prev)] : 0;
    if (prev >= 0 && i > prev + 1 && len > 0 && std::isfinite(len)) {
      const double ha = a.H[size_t(prev)].ValDouble, hb = a.H[size_t(i)].ValDouble;
      const double lo = std::min(ha, hb), hi = std::max(ha, hb);
      for (int32_t p = prev + 1; p < i; ++p) {
        const double h = std::clamp(ha + (hb - ha) * (gArcLen[size_t(p)] - gArcLen[size_t(prev)]) / len, lo, hi);
        ++Count;
        const TArcStep step = SetArcHeight(Group, p, h, SetDirection);
        if (step == TArcStep::Restart) return true;
        if (step == TArcStep::Resume) {
          i = p;
          break;
        }
      }
    }
    prev = i;
  }
  return false;
}

void CheckArcMonotonic(TGroupLinkExt& Group, TSpisok& ErrList) {
  THydroArc& a = gArc;
  if (a.Count() <= 1) return;
  // Repeated points would make a step of no length.
  std::vector<int32_t> keep;
  keep.reserve(a.XY.size());
  for (int32_t i = 0; i < a.Count(); ++i)
    if (i == 0 || a.XY[size_t(i)].X != a.XY[size_t(i - 1)].X || a.XY[size_t(i)].Y != a.XY[size_t(i - 1)].Y)
      keep.push_back(i);
  std::vector<int32_t> known;
  for (int32_t i : keep)
    if (IsKnownHeightKind(a.H[size_t(i)].ValInt)) known.push_back(i);
  for (size_t k = 1; k + 1 < known.size(); ++k) {
    const double hp = a.H[size_t(known[k - 1])].ValDouble, h = a.H[size_t(known[k])].ValDouble,
                 hn = a.H[size_t(known[k + 1])].ValDouble;
    if ((h < hp && h < hn) || (h > hp && h > hn)) {
      const int32_t i = known[k];
      const TLinkExt* L = Group.Link(a.Link[size_t(i)]);
      AddDebugPoint(a.XY[size_t(i)], a.Vertex[size_t(i)], L != nullptr ? L->LinkData.NumbZap : 0, ErrList);
    }
  }
}

void BoundHeightsOutsideKnown(TGroupLinkExt& Group, int32_t& Count) {
  Count = 0;
  THydroArc& a = gArc;
  std::vector<int32_t> known;
  KnownPositions(known);
  if (known.size() < 2) return;
  int32_t rises = 0, falls = 0;
  for (size_t k = 1; k < known.size(); ++k) {
    const double h0 = a.H[size_t(known[k - 1])].ValDouble, h1 = a.H[size_t(known[k])].ValDouble;
    rises += h1 > h0;
    falls += h1 < h0;
  }
  const bool rising = rises > 0 && falls == 0, falling = falls > 0 && rises == 0;
  if (!rising && !falling) return;
  const double first = a.H[size_t(known.front())].ValDouble, last = a.H[size_t(known.back())].ValDouble;
  auto tighten = [&](int32_t i, bool Upper, double H) {
    TLinkExt& L = *Group.Link(a.Link[size_t(i)]);
    if (!IsLineLoc(L.LinkData.Loc)) return;
    const int32_t v = a.Vertex[size_t(i)];
    if (Upper) {
      if (L.GetHmax(v) > H) {
        L.SetHmax(v, H);
        a.Hmax[size_t(i)] = H;
        ++Count;
      }
    } else if (L.GetHmin(v) < H) {
      L.SetHmin(v, H);
      a.Hmin[size_t(i)] = H;
      ++Count;
    }
  };
  for (int32_t i = 0; i < known.front(); ++i) tighten(i, rising, first);
  for (int32_t i = known.back() + 1; i < a.Count(); ++i) tighten(i, !rising, last);
}

int32_t FillWaterBodyLevel(TGroupLinkExt& Group, int32_t Rec, double H) {
  int32_t written = 0;
  for (int32_t i = 1; i <= Group.Count; ++i) {
    TLinkExt* L = Group.Link(i);
    if (L == nullptr || L->LinkData.NumbZap != Rec) continue;
    for (int32_t v = 1; v <= L->CountXY(); ++v)
      if (!IsKnownHeightKind(L->GetH(v).ValInt)) {
        L->SetH(v, TDoubleInt{4, H});
        ++written;
      }
  }
  return written;
}

namespace {

// Fn(L, s, O, t) for every joint of Group: own link L at point s, joined
// link O at point t (both points inside their links).
template <class Fn>
void ForEachJoint(TGroupLinkExt& Group, Fn F) {
  for (int32_t i = 1; i <= Group.Count; ++i) {
    TLinkExt* L = Group.Link(i);
    if (L == nullptr) continue;
    for (int32_t j = 1; j <= L->CountLinks(); ++j) {
      TLinkExt* O = Group.Link(L->GetLink(j));
      const int32_t s = L->GetPointSelf(j), t = L->GetPointOut(j);
      if (O == nullptr || s < 1 || t < 1 || s > L->CountXY() || t > O->CountXY()) continue;
      F(*L, s, *O, t);
    }
  }
}

}  // namespace

void ExchangeBoundsAtJoints(TGroupLinkExt& Group, int32_t& Count) {
  Count = 0;
  ForEachJoint(Group, [&](TLinkExt& L, int32_t s, TLinkExt& O, int32_t t) {
    const double lo = std::max(L.GetHmin(s), O.GetHmin(t)), hi = std::min(L.GetHmax(s), O.GetHmax(t));
    if (L.GetHmin(s) != lo) L.SetHmin(s, lo), ++Count;
    if (O.GetHmin(t) != lo) O.SetHmin(t, lo), ++Count;
    if (L.GetHmax(s) != hi) L.SetHmax(s, hi), ++Count;
    if (O.GetHmax(t) != hi) O.SetHmax(t, hi), ++Count;
  });
}

void CopyHeightsAtJoints(TGroupLinkExt& Group, int32_t& Count) {
  Count = 0;
  ForEachJoint(Group, [&](TLinkExt& L, int32_t s, TLinkExt& O, int32_t t) {
    const TDoubleInt h = L.GetH(s);
    if (h.ValInt == 0 || O.GetH(t).ValInt >= 1) return;
    O.SetH(t, h);
    if (L.GetLevel(s) != O.GetLevel(t)) O.SetLevel(t, L.GetLevel(s));
    ++Count;
    int32_t rec = 0;
    if (LinkLevelRec(O, rec)) Count += FillWaterBodyLevel(Group, rec, h.ValDouble);
  });
}

void PropagateBounds(TArrGroupLinkExt& Network) {
  for (int32_t g = 1; g <= Network.Count; ++g) {
    TGroupLinkExt* G = Network.Group(g);
    if (G == nullptr) continue;
    for (int32_t changed = 1; changed != 0;) {
      ExchangeBoundsAtJoints(*G, changed);
      for (int32_t i = 1; i <= G->Count; ++i) {
        int32_t n = 0;
        if (BuildLinkArc(*G, i)) BoundHeightsOutsideKnown(*G, n);
      }
    }
  }
  ClearArc();
}

void CheckLinksMonotonic(TArrGroupLinkExt& Network, TSpisok& ErrList, int32_t& Count) {
  Count = 0;
  ClearII64(HydroPointIndex);
  std::vector<TCourseHeight> known;
  std::vector<int32_t> bad;
  ForEachLink(Network, [&](TGroupLinkExt&, int32_t, TLinkExt& L) {
    if (L.LinkData.Direct != 0 || L.LinkData.Loc > 2 || L.CountXY() < 2) return;
    known.clear();
    for (int32_t v = 1; v <= L.CountXY(); ++v)
      if (IsKnownHeightKind(L.GetH(v).ValInt)) known.push_back({v, L.GetH(v), L.GetLevel(v)});
    const int32_t before = ErrList.Count();
    int32_t rises = 0, falls = 0;
    CheckCourseMonotonic(known, bad, rises, falls);
    for (int32_t v : bad) AddDebugPoint(L.GetXY(v), v, L.LinkData.NumbZap, ErrList);
    if (ErrList.Count() != before) return;
    if (falls >= 2 && rises == 0) {
      L.LinkData.Direct = 1;
      ++Count;
    } else if (rises >= 2 && falls == 0) {
      L.LinkData.Direct = -1;
      ++Count;
    }
  });
  ClearII64(HydroPointIndex);
}

void DetectOneLevelAreas(TArrGroupLinkExt& Network, int32_t& Count) {
  Count = 0;
  std::vector<int32_t> known;
  ForEachLink(Network, [&](TGroupLinkExt&, int32_t, TLinkExt& L) {
    if (!IsAreaLoc(L.LinkData.Loc)) return;
    known.clear();
    for (int32_t v = 1; v <= L.CountXY(); ++v)
      if (IsKnownHeightKind(L.GetH(v).ValInt)) known.push_back(v);
    if (known.size() < 2) return;
    for (int32_t v : known)
      if (L.GetH(v).ValDouble != L.GetH(known[0]).ValDouble) return;
    L.CalcGabarit();
    const TGabarit& gb = L.GetGabarit();
    const double size = (gb.Xmax - gb.Xmin) + (gb.Ymax - gb.Ymin);
    for (size_t a = 0; a < known.size(); ++a)
      for (size_t b = a + 1; b < known.size(); ++b) {
        double there = 0, back = 0;
        if (!L.CalcDistInd(known[a], known[b], there) || !L.CalcDistInd(known[b], known[a], back)) continue;
        const double shorter = std::min(there, back), longer = std::max(there, back);
        const double straight = CalcDistPoints(L.GetXY(known[a]), L.GetXY(known[b]));
        if (!(shorter > 0) || longer > 2 * shorter || !(straight > 0) || size / straight > 2) continue;
        if (L.LinkData.AllHEq == 0) ++Count;
        L.LinkData.AllHEq = 1;
        return;
      }
  });
}

int32_t CrossJoints(TGroupLinkExt& Group) {
  int32_t a = 0, b = 0;
  CopyHeightsAtJoints(Group, a);
  ExchangeBoundsAtJoints(Group, b);
  return a + b;
}

void FillGroupHeights(TGroupLinkExt& Group, TSpisok& ErrList) {
  for (int32_t i = 1; i <= Group.Count; ++i)
    if (TLinkExt* L = Group.Link(i)) PadLinkHeights(*L);
  for (int64_t changed = 1; changed != 0;) {
    changed = CrossJoints(Group);
    int32_t n = 0;
    for (int32_t a = 1; a <= Group.GroupArc.Count(); ++a) {
      if (!BuildGroupArc(a, Group, true)) continue;
      BoundHeightsOutsideKnown(Group, n);
      changed += n;
      int32_t last = 0;
      bool restart = false;
      do {
        restart = InterpolateArc(Group, last, false);
        changed += last + (restart ? 1 : 0);
      } while (restart && BuildGroupArc(a, Group, true));
      if (!restart && last > 0) CheckArcMonotonic(Group, ErrList);
    }
  }
  for (int64_t changed = 1; changed != 0;) {
    changed = CrossJoints(Group);
    int32_t n = 0;
    for (int32_t i = 1; i <= Group.Count; ++i) {
      const TLinkExt* L = Group.Link(i);
      if (L == nullptr || (IsAreaLoc(L->LinkData.Loc) && L->LinkData.LocBuf == 0)) continue;
      if (!BuildLinkArc(Group, i)) continue;
      bool restart = false;
      do {
        restart = InterpolateArc(Group, n, false);
        changed += n + (restart ? 1 : 0);
      } while (restart && BuildLinkArc(Group, i));
    }
  }
  ClearArc();
}

bool InterpolateAlongArcs(ISFFile* SF, TSpisok& ErrList, int32_t& Count, double Eps) {
  Count = 0;
  if (HydroGroups == nullptr || HydroGroups->Count == 0) return false;
  TArrGroupLinkExt& net = *HydroGroups;
  Eps = HydroFixEps(Eps);
  HydroStatus("Анализ рек на монотонность");
  ClearII64(HydroPointIndex);
  ForEachLink(net, [](TGroupLinkExt&, int32_t, TLinkExt& L) {
    PadLinkHeights(L);
    L.LinkData.Direct = 0;
  });
  PropagateBounds(net);

  for (int64_t total = 1; total != 0;) {
    total = 0;
    HydroPumpMessages();
    int32_t n = 0;
    CheckLinksMonotonic(net, ErrList, n);
    total += n;
    ForEachLink(net, [&](TGroupLinkExt& G, int32_t i, TLinkExt& L) {
      if (L.LinkData.Direct == 0 || !BuildLinkArc(G, i)) return;
      total += InterpolateArcFully(G, false, [&] { return BuildLinkArc(G, i); });
    });
    for (int32_t g = 1; g <= net.Count; ++g)
      if (TGroupLinkExt* G = net.Group(g)) {
        CopyHeightsAtJoints(*G, n);
        total += n;
      }
    DetectOneLevelAreas(net, n);
    total += n;
    PropagateBounds(net);
  }

  HydroStatus("Разбивка на отрезки ...");
  for (int32_t g = 1; g <= net.Count; ++g) {
    HydroStatus("Разбивка на отрезки " + std::to_string(int64_t(g) * 100 / net.Count) + "%");
    TGroupLinkExt* G = net.Group(g);
    if (G == nullptr || G->Count == 0) continue;
    // The group is there and not empty: both answer true for it.
    (void)SplitLinksIntoArcs(G);
    G->CalcGabaritGroup();
    FindAllLinkJoints(*G, Eps);
    // False only for a link without points, which has no joints to clean.
    for (int32_t i = 1; i <= G->Count; ++i) (void)CleanLinkJoints(*G, i);
    G->CalcAllDist();
    (void)BuildNamedArcs(G);  // the group is not empty, see above
  }
  // The check of the pieces once all groups are cut: a check between the
  // groups would find the uncut links as the last pass left them.
  ErrList.Clear();
  int32_t directed = 0;
  CheckLinksMonotonic(net, ErrList, directed);

  HydroStatus("заполнение противоположных берегов ...");
  // Both are false only when there is nothing to carry: no pair of banks,
  // no frame line on the map; the heights are filled all the same.
  (void)FillOppositeBanks(SF);
  (void)MarkFramePoints(SF, 10 * Eps);
  for (int32_t g = 1; g <= net.Count; ++g) {
    HydroPumpMessages();
    if (TGroupLinkExt* G = net.Group(g)) FillGroupHeights(*G, ErrList);
  }
  HydroStatus(" Немонотонных точек " + std::to_string(ErrList.Count()));
  ErrList.Clear();
  ClearII64(HydroPointIndex);
  return true;
}
