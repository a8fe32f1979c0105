#include "landscribe/hydro/ContourCrossings.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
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

// Values filed by record number: a table as long as the largest record
// filed, 0 for a record not filed. The records of a map are numbered from
// 1 with few gaps, and a table answers the crossings of a large map without
// a hash lookup per crossing.
class TByRecord {
 public:
  int32_t Get(int32_t Rec) const { return Rec > 0 && size_t(Rec) < fAt.size() ? fAt[size_t(Rec)] : 0; }
  void Set(int32_t Rec, int32_t V) {
    if (Rec <= 0) return;
    if (size_t(Rec) >= fAt.size()) fAt.resize(size_t(Rec) + 1, 0);
    fAt[size_t(Rec)] = V;
  }

 private:
  std::vector<int32_t> fAt;
};

// The contours of the map that take part, with where the finder keeps
// their points and the text of their height (converted only when one of
// them is crossed), in the order loaded.
struct TContours {
  struct TItem {
    int32_t First = 0;  // the finder's number of its first point
    int32_t Count = 0;  // vertices
    int32_t Kept = 0;   // the finder's points of it: Count, or one less when closed
    std::string HeightText;
  };
  std::vector<TItem> Items;
  TByRecord Place;  // 1 + the place in Items of a record's contour

  // The contour of record Rec; null when it takes no part.
  const TItem* Find(int32_t Rec) const {
    const int32_t k = Place.Get(Rec);
    return k > 0 ? &Items[size_t(k) - 1] : nullptr;
  }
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
// k = 1, 2, ...; false past its end), taking a vertex whenever it lies at
// least Step along the line beyond the point taken before. Stops after
// Want points taken; the last vertex walked (Walked) and whether Want were
// taken.
template <class PtFn>
bool WalkThinned(const TPointDouble& From, PtFn Pt, double Step, int32_t Want, int32_t& Walked,
                 std::vector<TPointDouble>& Taken) {
  Walked = 0;
  double along = 0, last = 0;
  TPointDouble prev = From, p{};
  int32_t taken = 0;
  while (taken < Want && Pt(Walked + 1, p)) {
    ++Walked;
    along += CalcDistPoints(prev, p);
    prev = p;
    if (along - last < Step) continue;
    last = along;
    ++taken;
    Taken.push_back(p);
  }
  return taken == Want;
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
    Out.Items.push_back(TContours::TItem{before + 1, n, HydroIntersect->CountPoints() - before, v});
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
// The crossings of every contour with the rivers, each contour's in the
// order of its edges: the crossings of the contour at place k of the
// contours loaded are All[Start[k] .. Start[k + 1]).
struct TCrossingsByContour {
  std::vector<TContourCrossing> All;
  std::vector<int32_t> Start;
  std::span<const TContourCrossing> Of(int32_t Place) const {
    return {All.data() + Start[size_t(Place)], All.data() + Start[size_t(Place) + 1]};
  }
};

// A contour around one of its crossings as the flow test reads it: vertex
// 0 is the one that took the contour's height there (a vertex inserted at
// the crossing, or the contour's own vertex near it), vertex k > 0 the
// k-th after it and k < 0 the k-th before it, as far as the contour goes.
// A closed contour goes on round its closing point, each way less than
// half round, so that its two arms never meet.
class TContourAt {
 public:
  // Before, After: the contour's own numbers of vertices -1 and 1.
  TContourAt(const TContours::TItem& Item, const TPointDouble& At, int32_t Before, int32_t After)
      : fItem(Item), fAt(At), fBefore(Before), fAfter(After), fRing(Item.Kept < Item.Count ? Item.Kept : 0) {}

  bool Point(int32_t K, TPointDouble& P) const {
    if (K == 0) {
      P = fAt;
      return true;
    }
    int32_t v = Own(K);
    if (fRing > 0) {
      if (2 * std::abs(K) >= fRing) return false;
      v = Wrapped(v - 1, fRing) + 1;
    }
    return ContourPoint(fItem, v, P);
  }

  // Whether the contour between vertices First < 0 < Last (own numbers)
  // has an edge crossed by river Rec farther than Eps from place X,
  // Crossings being the contour's crossings in the order of their edges.
  bool CrossedAgain(int32_t First, int32_t Last, std::span<const TContourCrossing> Crossings, int32_t Rec,
                    const TPointDouble& X, double Eps) const {
    // The edges end at the vertices after First up to Last.
    int32_t lo = Own(First) + 1, hi = Own(Last);
    auto crossedIn = [&](int32_t Lo, int32_t Hi) {
      auto o = std::lower_bound(Crossings.begin(), Crossings.end(), Lo,
                                [](const TContourCrossing& c, int32_t e) { return c.Edge < e; });
      for (; o != Crossings.end() && o->Edge <= Hi; ++o)
        if (o->River == Rec && (std::fabs(o->P.X - X.X) >= Eps || std::fabs(o->P.Y - X.Y) >= Eps)) return true;
      return false;
    };
    if (fRing == 0) return crossedIn(lo, hi);
    // Round a closed contour the edges end at its vertices 2 .. Count (its
    // last vertex is its first).
    lo = Wrapped(lo - 2, fRing) + 2;
    hi = Wrapped(hi - 2, fRing) + 2;
    return lo <= hi ? crossedIn(lo, hi) : crossedIn(lo, fItem.Count) || crossedIn(2, hi);
  }

 private:
  // The contour's own number of vertex K (not 0), counted on past its ends.
  int32_t Own(int32_t K) const { return K < 0 ? fBefore + K + 1 : fAfter + K - 1; }
  static int32_t Wrapped(int32_t I, int32_t N) { return (I % N + N) % N; }

  const TContours::TItem& fItem;
  TPointDouble fAt;
  int32_t fBefore, fAfter;
  int32_t fRing;  // a closed contour's number of distinct vertices, else 0
};

// One reading of the bend at a crossing. The contour is read by seven
// points around the crossing: its own vertices -3 .. 3 (Scale 0) or the
// crossing's vertex and three points either way thinned to one every
// Scale bend steps along it (see WalkThinned). The river is read two
// vertices either side of the crossing, or as far along it as the chords
// of those points reach (FarRiver): then a chord meeting the river twice
// tells nothing, and the reading is not made where the contour crosses the
// same river again between its outer points (an S-shaped contour, a
// meander), as its chords would then cross the other stretch. The chords
// tell +1 or -1 (FlowFromBend); they tell a bend when the contour's angle
// at the crossing is at most a right angle (BentSharply).
struct TBendReading {
  int32_t Scale;
  bool FarRiver;
  bool Tells;  // may give the direction; else it is made only to check one told
};

// The readings in the order they are made: the rule (the contour's own
// vertices, the river two vertices either side), the same vertices with
// the river as far as their chords reach, the contour thinned to the bend
// step, and thinned to the next scale, made only to check a direction
// told. TBendReader::Flow says how they decide.
constexpr TBendReading kBendReadings[] = {
    {0, false, true},
    {0, true, true},
    {1, true, true},
    {kNextScale, true, false},
};

// The flow at one crossing of river link L (its vertex V took the contour's
// height) from the bend of the contour there.
class TBendReader {
 public:
  TBendReader(const TLinkExt& L, int32_t V, const TContourAt& Contour, double Step,
              std::span<const TContourCrossing> Crossings, int32_t Rec, const TPointDouble& X, double Eps)
      : fL(L), fV(V), fContour(Contour), fStep(Step), fCrossings(Crossings), fRec(Rec), fX(X), fEps(Eps) {}

  // +1, -1 or 0. The first reading that tells a bend gives the direction.
  // A reading after it that says the other way makes it none: the contour's
  // own vertices by their bend, a thinned contour by its chords whatever
  // their angle (a notch, a levee or a spur's toe on a bend the other way
  // bends the contour one way at one scale and the other way at the next,
  // and no direction is better than a wrong one). A reading not made for a
  // second crossing says nothing either way. A reading for which the
  // contour ends too soon cannot tell: then the direction stands only when
  // a thinned reading other than the one that told it tells the same, so
  // that what the contour's few vertices at the crossing tell never stands
  // unchecked for want of contour.
  int32_t Flow() {
    int32_t dir = 0;
    bool cannotTell = false, confirmed = false;
    for (const TBendReading& r : kBendReadings) {
      if (!r.Tells && dir == 0) break;
      int32_t chords = 0, bend = 0;
      const TMade made = Read(r, chords, bend);
      if (made == TMade::Lacking) {
        cannotTell = true;
        continue;
      }
      if (made == TMade::Skipped) continue;
      if (dir == 0) {
        if (r.Tells) dir = bend;
        continue;
      }
      if ((r.Scale == 0 ? bend : chords) == -dir) return 0;
      confirmed = confirmed || (r.Scale > 0 && chords == dir);
    }
    return cannotTell && !confirmed ? 0 : dir;
  }

 private:
  enum class TMade { Made, Skipped, Lacking };

  TMade Read(const TBendReading& R, int32_t& Chords, int32_t& Bend) {
    Chords = Bend = 0;
    int32_t first = -kBendVertices, last = kBendVertices;
    if (!(R.Scale == 0 ? OwnBend() : ThinnedBend(R.Scale * fStep, first, last))) return TMade::Lacking;
    if (R.FarRiver && fContour.CrossedAgain(first, last, fCrossings, fRec, fX, fEps)) return TMade::Skipped;
    int32_t a = std::max(1, fV - 2), b = std::min(fL.CountXY(), fV + 2);
    if (R.FarRiver) RiverRange(fL, fV, ChordReach(fBend, fL.GetXY(fV)), a, b);
    std::vector<TPointDouble> river;
    for (int32_t i = a; i <= b; ++i) river.push_back(fL.GetXY(i));
    Chords = FlowFromBend(std::move(river), fV - a, fBend, kBendVertices, R.FarRiver);
    Bend = Chords != 0 && BentSharply(fBend) ? Chords : 0;
    return TMade::Made;
  }

  // The contour's own vertices -3 .. 3 into fBend; false when it ends first.
  bool OwnBend() {
    fBend.resize(2 * kBendVertices + 1);
    for (int32_t k = -kBendVertices; k <= kBendVertices; ++k)
      if (!fContour.Point(k, fBend[size_t(k + kBendVertices)])) return false;
    return true;
  }

  // The crossing's vertex and three points either way thinned to Step into
  // fBend, the outer ones the contour's vertices First and Last; false when
  // the contour ends first.
  bool ThinnedBend(double Step, int32_t& First, int32_t& Last) {
    fBack.clear();
    fAhead.clear();
    TPointDouble at{};
    (void)fContour.Point(0, at);  // vertex 0 is always there
    int32_t back = 0, ahead = 0;
    if (!WalkThinned(at, [this](int32_t k, TPointDouble& p) { return fContour.Point(-k, p); }, Step, kBendVertices,
                     back, fBack) ||
        !WalkThinned(at, [this](int32_t k, TPointDouble& p) { return fContour.Point(k, p); }, Step, kBendVertices,
                     ahead, fAhead))
      return false;
    First = -back;
    Last = ahead;
    fBend.assign(fBack.rbegin(), fBack.rend());
    fBend.push_back(at);
    fBend.insert(fBend.end(), fAhead.begin(), fAhead.end());
    return true;
  }

  const TLinkExt& fL;
  int32_t fV;
  const TContourAt& fContour;
  double fStep;
  std::span<const TContourCrossing> fCrossings;
  int32_t fRec;
  TPointDouble fX;
  double fEps;
  std::vector<TPointDouble> fBend, fBack, fAhead;
};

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
  const double step = BendStep();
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
    const TContourAt contour = cIns ? TContourAt(item, X, g - 1, g) : TContourAt(item, window[size_t(c) - 1], g - 1, g + 1);
    TLinkExt& L = *G.Link(pos);
    const int32_t dir = TBendReader(L, v, contour, step, byContour.Of(place - 1), pr.Other, X, Eps).Flow();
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
