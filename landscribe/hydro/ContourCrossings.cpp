#include "landscribe/hydro/ContourCrossings.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "geokern/api/indices.h"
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

// The contours of the map that take part, with where the finder keeps
// their points and the text of their height (converted only when one of
// them is crossed).
struct TContours {
  struct TItem {
    int32_t First = 0;  // the finder's number of its first point
    int32_t Count = 0;  // vertices
    int32_t Kept = 0;   // the finder's points of it: Count, or one less when closed
    std::string HeightText;
  };
  std::unordered_map<int32_t, TItem> ByRecord;
};

// Vertex V (1-based) of a contour as the finder holds it (a closed
// contour's last vertex is its first point); false when it is missing.
bool ContourPoint(const TContours::TItem& Item, int32_t V, TPointDouble& P) {
  if (V < 1 || V > Item.Count) return false;
  const TIntersect::PointRec* p = HydroIntersect->GetPoint(Item.First + (V <= Item.Kept ? V - 1 : 0));
  if (p == nullptr) return false;
  P = TPointDouble{p->X, p->Y};
  return true;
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

// Where the contour's own vertices tell no flow, its bend is judged on
// points at least this far apart along it (metres): a contour digitised
// every few metres is thinned to about this step. Across a smooth valley
// floor a contour is bent over a hundred metres or two either side of the
// river, and three vertices of a contour digitised every 10 m see only its
// rounded tip, blunter than a right angle.
constexpr double kBendStepMetres = 75;
// The test reads this many vertices of the contour either side of the
// crossing, and three thinned points.
constexpr int32_t kBendVertices = 3;
// The thinned bend is checked against the contour thinned this many times
// more coarsely: a notch, a levee or a spur's toe a few tens of metres
// across bends a contour one way at one scale and the other way at the
// next, and then neither tells the flow.
constexpr int32_t kNextScale = 2;
// Two crossings of a chord with the river closer than this (map units) are
// one: a chord through a river vertex meets both edges there.
constexpr double kSameCrossing = 1e-6;

// The bend step in the units of the open maps (one arc second taken as
// 30 m on maps in geodetic degrees, as for every Eps).
double BendStep() { return MetricCoords ? kBendStepMetres : kBendStepMetres / (30.0 * 60.0 * 60.0); }

// Walks a polyline from point From outward, vertex by vertex (Pt(k) for
// k = 0, 1, ...; false past its end), taking a vertex whenever it lies at
// least Step along the line beyond the point taken before. Stops after
// Want points taken; the number of vertices walked (Walked) and whether
// Want were taken.
template <class PtFn>
bool WalkThinned(const TPointDouble& From, PtFn Pt, double Step, int32_t Want, int32_t& Walked,
                 std::vector<TPointDouble>* Taken) {
  Walked = 0;
  double along = 0, last = 0;
  TPointDouble prev = From, p{};
  int32_t taken = 0;
  while (taken < Want && Pt(Walked, p)) {
    ++Walked;
    along += CalcDistPoints(prev, p);
    prev = p;
    if (along - last < Step) continue;
    last = along;
    ++taken;
    if (Taken != nullptr) Taken->push_back(p);
  }
  return taken == Want;
}

// The vertex range W0..W1 of a contour around its crossed edge (ending at
// vertex E; the crossing at X) that holds what the flow test reads: six
// vertices either side, and the three points either side thinned to Step
// (the coarsest scale read) with one vertex to spare.
void ContourRange(const TContours::TItem& Item, int32_t E, const TPointDouble& X, double Step, int32_t& W0,
                  int32_t& W1) {
  // Short of three thinned points the range stops at the contour's end.
  int32_t back = 0, ahead = 0;
  WalkThinned(X, [&](int32_t k, TPointDouble& p) { return ContourPoint(Item, E - 1 - k, p); }, Step, kBendVertices,
              back, nullptr);
  WalkThinned(X, [&](int32_t k, TPointDouble& p) { return ContourPoint(Item, E + k, p); }, Step, kBendVertices, ahead,
              nullptr);
  W0 = std::max(1, std::min(E - 6, E - 1 - back));
  W1 = std::min(Item.Count, std::max(E + 6, E + ahead));
}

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
    Out.ByRecord[rec] = TContours::TItem{before + 1, n, HydroIntersect->CountPoints() - before, v};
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

// The flow along river points R (the window a..b, v the crossing vertex,
// all as indices into R) from the contour points C around the crossing
// vertex c (C[c - 3 .. c + 3] exist): +1, -1 or 0. Once: a chord crossing
// the river more than once tells nothing (0) rather than the first of its
// crossings.
int32_t FlowFromBend(std::vector<TPointDouble> R, int32_t v, std::vector<TPointDouble> C, int32_t c, bool Once) {
  const int32_t a = 0, b = int32_t(R.size()) - 1;
  if (b <= a) return 0;
  const double A0 = DirectionAngle(R[a], R[b]);
  for (int32_t k = a + 1; k < b; ++k)
    if (std::fabs(AngleDifference(DirectionAngle(R[a], R[k]), A0)) > 45) return 0;
  // The local frame: a at the origin, b on the positive X axis.
  TArrPointsXY tgt{}, src{};
  tgt.Count = src.Count = 2;
  const double d = CalcDistPoints(R[a], R[b]);
  tgt.X[1] = d;
  src.X[0] = R[a].X;
  src.Y[0] = R[a].Y;
  src.X[1] = R[b].X;
  src.Y[1] = R[b].Y;
  KoefHelmertType k{};
  if (!CalcKoefHelmert2P(tgt, src, k)) return 0;
  auto toLocal = [&](std::vector<TPointDouble>& P) {
    for (TPointDouble& p : P) TransPointHelmert(k, p.X, p.Y, p.X, p.Y);
  };
  toLocal(R);
  toLocal(C);
  double prev = R[size_t(v)].X;
  int32_t dir = 0;
  for (int32_t s = 2; s <= 3; ++s) {
    bool found = false;
    TPointDouble x{}, y{};
    for (int32_t e = a; e < b; ++e) {
      if (!CrossSegments(C[size_t(c - s)], C[size_t(c + s)], R[e], R[e + 1], found ? y : x)) continue;
      if (!found) {
        found = true;
        if (!Once) break;
      } else if (CalcDistPoints(x, y) > kSameCrossing) {
        return 0;  // a chord through a river vertex meets both its edges there, once
      }
    }
    if (!found) break;
    const double delta = x.X - prev;
    if (s == 2)
      dir = delta > 0 ? 1 : -1;
    else if ((dir > 0 && delta < 0) || (dir < 0 && delta > 0))
      dir = 0;
    prev = x.X;
  }
  return dir;
}

// Whether bend points C (seven) make an angle of at most a right angle at
// the middle one between the outer ones.
bool BentSharply(const std::vector<TPointDouble>& C) {
  return std::fabs(AngleDifference(DirectionAngle(C[3], C[0]), DirectionAngle(C[3], C[6]))) <= 90;
}

// The flow from the bend of contour points C (seven: c - 3 .. c + 3) at a
// crossing on vertex V of river link L, the river read from vertex A to B:
// +1 or -1; 0 when the river bends, no chord crosses it, the chords
// disagree or (Angle) the contour is bent wider than a right angle. Once:
// see FlowFromBend.
int32_t BendFlow(const TLinkExt& L, int32_t V, int32_t A, int32_t B, const std::vector<TPointDouble>& C, bool Once,
                 bool Angle = true) {
  std::vector<TPointDouble> R;
  for (int32_t i = A; i <= B; ++i) R.push_back(L.GetXY(i));
  const int32_t dir = FlowFromBend(std::move(R), V - A, C, 3, Once);
  if (dir == 0 || !Angle) return dir;
  return BentSharply(C) ? dir : 0;
}

// Seven points of contour link C around its vertex Cv: the vertex and
// three thinned points either way (see WalkThinned), the outer ones
// vertices First and Last of C. False when the contour ends first.
bool ThinnedBend(const TLinkExt& C, int32_t Cv, double Step, std::vector<TPointDouble>& Out, int32_t& First,
                 int32_t& Last) {
  std::vector<TPointDouble> back, ahead;
  int32_t walkedBack = 0, walkedAhead = 0;
  const TPointDouble x = C.GetXY(Cv);
  auto along = [&](int32_t Dir) {
    return [&C, Cv, Dir](int32_t k, TPointDouble& p) {
      const int32_t v = Cv + Dir * (k + 1);
      if (v < 1 || v > C.CountXY()) return false;
      p = C.GetXY(v);
      return true;
    };
  };
  if (!WalkThinned(x, along(-1), Step, kBendVertices, walkedBack, &back) ||
      !WalkThinned(x, along(1), Step, kBendVertices, walkedAhead, &ahead))
    return false;
  // The walk stops on the vertex it takes last.
  First = Cv - walkedBack;
  Last = Cv + walkedAhead;
  Out.assign(back.rbegin(), back.rend());
  Out.push_back(x);
  Out.insert(Out.end(), ahead.begin(), ahead.end());
  return true;
}

// The vertices A..B of river link L around vertex V that reach Reach
// along the river either way, or its ends.
void RiverRange(const TLinkExt& L, int32_t V, double Reach, int32_t& A, int32_t& B) {
  A = B = V;
  for (double along = 0; A > 1 && along < Reach; --A) along += CalcDistPoints(L.GetXY(A), L.GetXY(A - 1));
  for (double along = 0; B < L.CountXY() && along < Reach; ++B) along += CalcDistPoints(L.GetXY(B), L.GetXY(B + 1));
}

// The farthest end of the two chords of bend points C from point X: the
// chords cross a straight river no farther from X than that.
double ChordReach(const std::vector<TPointDouble>& C, const TPointDouble& X) {
  double r = 0;
  for (size_t i : {size_t(0), size_t(1), size_t(5), size_t(6)}) r = std::max(r, CalcDistPoints(X, C[i]));
  return r;
}

// Where a contour crosses the rivers: the contour vertex ending the
// crossed edge, the river's record and the place, in the order of the
// vertices.
struct TContourCrossing {
  int32_t Edge = 0;
  int32_t River = 0;
  TPointDouble P{};
};
using TCrossingsByContour = std::unordered_map<int32_t, std::vector<TContourCrossing>>;

// The flow at a crossing on vertex V of river link L from contour link Cl
// around its vertex Cv, the contour's own vertices Cv - 3 .. Cv + 3 read
// when Rule. Lone(i, j): the river crosses the contour nowhere else between
// its vertices i and j. +1, -1 or 0.
//
// Each pass reads the bend at one scale: the contour's own vertices with
// two river vertices either side (Rule), the same vertices with the river
// as far as their chords reach, the contour thinned to the bend step, and
// thinned to the next scale. The first of the first three that tells a
// direction gives it, unless another pass tells the opposite, or the chords
// of the next scale cross the river on the other side, bend angle or not:
// then the bend is a notch, a levee or a spur's toe on a bend the other way,
// and no direction is better than a wrong one. The passes that read beyond
// the rule's window read nothing where the contour crosses the river again
// in between (an S-shaped contour, a meander) or a chord crosses the river
// twice.
template <class LoneFn>
int32_t FlowAtCrossing(const TLinkExt& L, int32_t V, const TLinkExt& Cl, int32_t Cv, bool Rule, double Step,
                       LoneFn Lone) {
  const TPointDouble at = L.GetXY(V);
  std::vector<TPointDouble> bend;
  int32_t a = 0, b = 0;
  int32_t rule = 0, wide = 0;
  if (Rule) {
    for (int32_t i = Cv - kBendVertices; i <= Cv + kBendVertices; ++i) bend.push_back(Cl.GetXY(i));
    rule = BendFlow(L, V, std::max(1, V - 2), std::min(L.CountXY(), V + 2), bend, false);
    if (Lone(Cv - kBendVertices, Cv + kBendVertices)) {
      RiverRange(L, V, ChordReach(bend, at), a, b);
      wide = BendFlow(L, V, a, b, bend, true);
    }
  }
  // Bend and chords alone at the bend step and the next scale.
  int32_t thinned[2] = {0, 0}, chords[2] = {0, 0};
  auto read = [&](int32_t k) {
    int32_t first = 0, last = 0;
    if (!ThinnedBend(Cl, Cv, Step * (k == 0 ? 1 : kNextScale), bend, first, last) || !Lone(first, last)) return;
    RiverRange(L, V, ChordReach(bend, at), a, b);
    chords[k] = BendFlow(L, V, a, b, bend, true, false);
    if (chords[k] != 0 && BentSharply(bend)) thinned[k] = chords[k];
  };
  read(0);
  const int32_t dir = rule != 0 ? rule : wide != 0 ? wide : thinned[0];
  if (dir == 0) return 0;
  read(1);  // only to check a direction told
  for (int32_t d : {rule, wide, thinned[0], chords[0], thinned[1], chords[1]})
    if (d == -dir) return 0;
  return dir;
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

void AddDebugPoint(const TPointDouble& P, int32_t Vertex, int32_t Rec, TSpisok& List) {
  const int64_t key = int64_t(Rec) * (int64_t(1) << 32) + Vertex;
  int32_t found = 0;
  if (HydroPointIndex != nullptr) {
    if (FindII64(HydroPointIndex, key, &found)) return;
    (void)InsertII64(HydroPointIndex, key, 1);  // new: FindII64 just missed it
  }
  List.Add(TElSpis{1, Rec, Vertex, P.X, P.Y});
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
  // Each map object is one link: the first link of a record answers for it.
  std::unordered_map<int32_t, std::pair<int32_t, int32_t>> byRecord;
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
      byRecord.try_emplace(l->LinkData.NumbZap, g, i);
      const int32_t n = l->CountXY();
      // One part with its points: the finder takes it (false only without parts).
      if (n >= 2) (void)HydroIntersect->AddLine(l->LinkData.SpisXY.GetPointerToMetric(), &n, 1, kLineAttr, 1, l->LinkData.NumbZap);
    }
  }
  TContours contours;
  int32_t n = 0;
  if (!FindCrossings(SF, ContourMask, AttrH, contours, n)) return false;
  TGroupLinkExt& work = *HydroWorkGroup;
  std::vector<TPointDouble> window;
  const double step = BendStep();
  // Where each contour crosses the rivers, for the flow test to see the
  // contour cross the same river again near a crossing.
  TCrossingsByContour byContour;
  for (int32_t k = 1; k <= n; ++k) {
    TCrossPair pr;
    if (!CrossPairs(k, pr) || pr.OtherGroup != 1) continue;
    auto ci = contours.ByRecord.find(pr.Contour);
    if (ci == contours.ByRecord.end()) continue;
    byContour[pr.Contour].push_back(
        {std::clamp(pr.ContourVertex, 2, ci->second.Count), pr.Other, HydroIntersect->GetSpisCross().GetVal(k)});
  }
  for (auto& [rec, list] : byContour)
    std::sort(list.begin(), list.end(), [](const TContourCrossing& a, const TContourCrossing& b) { return a.Edge < b.Edge; });
  int32_t shown = -1;
  for (int32_t k = 1; k <= n; ++k) {
    const int32_t pct = int32_t(int64_t(k) * 100 / n);
    if (pct != shown) HydroStatus("Обработка пересечений и определение направления течения " + std::to_string(shown = pct) + "%");
    HydroPumpMessages();
    TCrossPair pr;
    if (!CrossPairs(k, pr) || pr.OtherGroup != 1) continue;
    auto ci = contours.ByRecord.find(pr.Contour);
    auto ri = byRecord.find(pr.Other);
    if (ci == contours.ByRecord.end() || ri == byRecord.end()) continue;
    const TContours::TItem& item = ci->second;
    const TDoubleInt H{3, HydroHeightFromText(item.HeightText)};
    const TPointDouble X = HydroIntersect->GetSpisCross().GetVal(k);
    // The contour around the crossing: its crossed edge ends at vertex
    // ContourVertex; the vertices either side that the flow test reads.
    const int32_t e = std::clamp(pr.ContourVertex, 2, item.Count);
    int32_t w0 = 0, w1 = 0;
    ContourRange(item, e, X, step * kNextScale, w0, w1);
    work.Clear();
    TLinkExt* cl = work.AddEmptyLink();
    if (!ContourWindow(item, w0, w1, window) || !cl->SetMetric(window.data(), w1 - w0 + 1)) continue;
    bool cIns = false;
    int32_t c = 0;
    const bool onContour = SetHeightAtCrossing(work, 1, H, X.X, X.Y, Eps, epsIn, cIns, c);
    TGroupLinkExt& G = *HydroGroups->Group(ri->second.first);
    const int32_t pos = ri->second.second;
    bool rIns = false;
    int32_t v = 0;
    if (!SetHeightAtCrossing(G, pos, H, X.X, X.Y, Eps, epsIn, rIns, v)) continue;
    ++(rIns ? inserted : onVertex);
    if (!onContour) continue;
    TLinkExt& L = *G.Link(pos);
    // The contour's vertex cg (of the whole contour) at the crossing; the
    // window's vertex j is the contour's vertex w0 + j - 1, one less past
    // a vertex inserted at the crossing.
    const int32_t cg = c + w0 - 1, cCount = item.Count + (cIns ? 1 : 0);
    const std::vector<TContourCrossing>& others = byContour[pr.Contour];
    auto lone = [&](int32_t i, int32_t j) {
      const int32_t g0 = w0 + i - 1, g1 = w0 + j - 1 - (cIns && j > c ? 1 : 0);
      auto o = std::upper_bound(others.begin(), others.end(), g0,
                                [](int32_t g, const TContourCrossing& x) { return g < x.Edge; });
      for (; o != others.end() && o->Edge <= g1; ++o)
        if (o->River == pr.Other && (std::fabs(o->P.X - X.X) >= Eps || std::fabs(o->P.Y - X.Y) >= Eps)) return false;
      return true;
    };
    const bool rule = cg - 3 >= 1 && cg + 3 <= cCount && c - 3 >= 1 && c + 3 <= cl->CountXY();
    const int32_t dir = FlowAtCrossing(L, v, *cl, c, rule, step, lone);
    if (dir == 0) continue;
    // The place to look at is the crossing itself.
    if (dir < 0) AddDebugPoint(L.GetXY(v), v, L.LinkData.NumbZap, *HydroDebugList);
    if (L.LinkData.Direct == 0) {
      L.LinkData.Direct = int8_t(dir);
      ++directions;
    } else if (L.LinkData.Direct != dir) {
      L.LinkData.Direct = 0;
    }
  }
  // The points to check are the person's to look at: a list that could not
  // be written is told, the crossings found stay.
  if (!HydroDebugList->SaveToFile(kHydroDebugFile)) UtilsWriteError(kHydroDebugFile);
  HydroStatus(CountsText(n, onVertex, inserted) + "  Определено направл. " + std::to_string(directions));
  if (HydroGroup != nullptr) HydroGroup->Clear();
  work.Clear();
  HydroIntersect->Clear();
  return true;
}

bool AddRiverContourCrossings(ISFFile* SF, const std::string& ContourMask, const std::string& AttrH, double Eps) {
  if (HydroChains == nullptr || HydroChains->Count == 0 || SF == nullptr) return false;
  Eps = HydroFixEps(Eps);
  HydroIntersect->Clear();
  std::unordered_map<int32_t, TLink*> byObj;
  HydroStatus("Закачка рек..");
  for (int32_t g = 1; g <= HydroChains->Count; ++g) {
    TGroupLink* G = HydroChains->Group(g);
    for (int32_t i = 1; G != nullptr && i <= G->Count; ++i) {
      TLink* l = G->Link(i);
      if (l == nullptr) continue;
      byObj.try_emplace(l->LinkData.LinkObj, l);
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
    auto ci = contours.ByRecord.find(pr.Contour);
    auto ri = byObj.find(pr.Other);
    if (ci == contours.ByRecord.end() || ri == byObj.end()) continue;
    const TDoubleInt H{3, HydroHeightFromText(ci->second.HeightText)};
    const TPointDouble X = HydroIntersect->GetSpisCross().GetVal(k);
    bool ins = false;
    if (SetHeightAtCrossingSimple(*ri->second, H, ins, X.X, X.Y, Eps, 0.01 * Eps)) ++(ins ? inserted : onVertex);
  }
  HydroStatus(CountsText(n, onVertex, inserted));
  HydroIntersect->Clear();
  return true;
}
