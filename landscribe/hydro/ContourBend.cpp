#include "landscribe/hydro/ContourBend.h"

#include <algorithm>
#include <cmath>

#include "landscribe/hydro/ContourCrossings.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/Intersect.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/GlobalObjects.h"

bool ContourPoint(const TContours::TItem& Item, int32_t V, TPointDouble& P) {
  if (V < 1 || V > Item.Count) return false;
  const TIntersect::PointRec* p = HydroIntersect->GetPoint(Item.First + (V <= Item.Kept ? V - 1 : 0));
  if (p == nullptr) return false;
  P = TPointDouble{p->X, p->Y};
  return true;
}

namespace {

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
    if (!WalkThinned(
            at, [this](int32_t k, TPointDouble& p) { return fContour.Point(-k, p); }, Step, kBendVertices, back,
            fBack) ||
        !WalkThinned(
            at, [this](int32_t k, TPointDouble& p) { return fContour.Point(k, p); }, Step, kBendVertices, ahead,
            fAhead))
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

int32_t BendFlow(const TLinkExt& L, int32_t V, const TContours::TItem& Item, const TPointDouble& At, int32_t Before,
                 int32_t After, std::span<const TContourCrossing> Crossings, int32_t Rec, const TPointDouble& X,
                 double Eps) {
  const TContourAt contour(Item, At, Before, After);
  return TBendReader(L, V, contour, BendStep(), Crossings, Rec, X, Eps).Flow();
}
