#include "landscribe/hydro/ContourBend.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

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
// Where the contour ends before the points of the reading at the bend
// step (the sheet frame cuts it less than 225 m from the river), that
// reading is made on points this many times closer, again and again, and
// last kLeastStepMetres apart: the coarsest reading the contour allows.
constexpr double kShorterStep = 0.9;
// Three points this far apart span 100 m of contour, and a few metres
// more as its vertices fall: a contour cut 120 m from the river is read.
// They reach past a notch or a levee 60 m deep at the river, which the
// contour's own vertices read as a bend the other way; points 20 m apart
// lie on the notch's sides, read it as those vertices do and confirm them.
constexpr double kLeastStepMetres = 100.0 / 3;
// A height label breaks a contour for a few millimetres of the sheet: a
// gap of at most this much is read across (6 mm at 1:25,000).
constexpr double kLabelGapMetres = 150;
// Across a gap the contour carries on the way it leaves its end, and the
// next piece the way the gap leads, each within this many degrees.
constexpr double kGapTurnDegrees = 45;
// The way a contour leaves its end is read over this much of it.
constexpr double kGapHeadingMetres = 20;
// Two crossings of a chord with the river closer than this (map units) are
// one: a chord through a river vertex meets both edges there.
constexpr double kSameCrossing = 1e-6;

// Metres in the units of the open maps (one arc second taken as 30 m on
// maps in geodetic degrees, as for every Eps).
double MapMetres(double M) { return MetricCoords ? M : M / (30.0 * 60.0 * 60.0); }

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

// A contour around one of its crossings as the flow test reads it: point 0
// is the one that took the contour's height there (a vertex inserted at the
// crossing, or the contour's own vertex near it), point k > 0 the k-th
// vertex after it and k < 0 the k-th before it, as far as the contour goes.
// A closed contour goes on round its closing point, each way less than half
// round, so that its two arms never meet. An open contour goes on past its
// end across a gap to the next piece of its level (TContourEnds), each
// piece walked once; the points are kept as they are walked.
class TContourAt {
 public:
  // Before, After: the contour's own numbers of vertices -1 and 1.
  TContourAt(const TContours& Contours, TContourEnds& Ends, int32_t Place, const TPointDouble& At, int32_t Before,
             int32_t After, const TLinkExt& River)
      : fContours(Contours), fEnds(Ends), fRiver(River), fAt(At), fUsed{Place} {
    const TContours::TItem& item = Contours.Items[size_t(Place)];
    fRing = item.Kept < item.Count ? item.Kept : 0;
    fArm[0].Runs.push_back({Place, Before, -1, 0, 0});
    fArm[1].Runs.push_back({Place, After, 1, 0, 0});
  }

  bool Point(int32_t K, TPointDouble& P) {
    if (K == 0) {
      P = fAt;
      return true;
    }
    TArm& a = fArm[K < 0 ? 0 : 1];
    const size_t n = size_t(std::abs(K));
    while (a.Points.size() < n)
      if (!Extend(a)) return false;
    P = a.Points[n - 1];
    return true;
  }

  // Whether the contour is a closed one, read round its closing point.
  bool Closed() const { return fRing > 0; }

  // Whether the contour between points First < 0 < Last (both walked) has
  // an edge crossed by river Rec farther than Eps from place X, on any of
  // the pieces walked.
  bool CrossedAgain(int32_t First, int32_t Last, const TCrossingsByContour& Crossings, int32_t Rec,
                    const TPointDouble& X, double Eps) const {
    // The crossings of the edges of the piece at Place ending at its
    // vertices Lo .. Hi.
    auto crossedIn = [&](int32_t Place, int32_t Lo, int32_t Hi) {
      const std::span<const TContourCrossing> of = Crossings.Of(Place);
      auto o =
          std::lower_bound(of.begin(), of.end(), Lo, [](const TContourCrossing& c, int32_t e) { return c.Edge < e; });
      for (; o != of.end() && o->Edge <= Hi; ++o)
        if (o->River == Rec && (std::fabs(o->P.X - X.X) >= Eps || std::fabs(o->P.Y - X.Y) >= Eps)) return true;
      return false;
    };
    const TRun &back = fArm[0].Runs[0], &ahead = fArm[1].Runs[0];
    // On the crossed piece the edges end at the vertices after the
    // farthest walked back up to the farthest walked ahead.
    int32_t lo = back.From - std::min(-First, back.Count) + 2, hi = ahead.From + std::min(Last, ahead.Count) - 1;
    const TContours::TItem& item = fContours.Items[size_t(back.Place)];
    if (fRing == 0) {
      if (crossedIn(back.Place, lo, hi)) return true;
    } else {
      // Round a closed contour the edges end at its vertices 2 .. Count
      // (its last vertex is its first).
      lo = Wrapped(lo - 2, fRing) + 2;
      hi = Wrapped(hi - 2, fRing) + 2;
      if (lo <= hi ? crossedIn(back.Place, lo, hi)
                   : crossedIn(back.Place, lo, item.Count) || crossedIn(back.Place, 2, hi))
        return true;
    }
    // The pieces walked past a gap, each as far as the points reach.
    for (const auto& [arm, points] : {std::pair{&fArm[0], -First}, std::pair{&fArm[1], Last}})
      for (size_t r = 1; r < arm->Runs.size(); ++r) {
        const TRun& run = arm->Runs[r];
        const int32_t n = std::min(run.Count, points - run.Start);
        if (n < 2) continue;
        const int32_t far = run.From + run.Step * (n - 1);
        if (crossedIn(run.Place, std::min(run.From, far) + 1, std::max(run.From, far))) return true;
      }
    return false;
  }

 private:
  // A stretch of one piece walked by an arm: the piece's vertices From,
  // From + Step, ... (Count of them, own numbers, counted on past a closed
  // contour's closing point), the arm's points Start .. Start + Count - 1
  // (0-based).
  struct TRun {
    int32_t Place, From, Step, Count, Start;
  };
  struct TArm {
    std::vector<TRun> Runs;
    std::vector<TPointDouble> Points;
    bool Ended = false;
  };

  // The next point of arm A; false when the contour ends there.
  bool Extend(TArm& A) {
    if (A.Ended) return false;
    TRun& run = A.Runs.back();
    const TContours::TItem& item = fContours.Items[size_t(run.Place)];
    int32_t v = run.From + run.Step * run.Count;
    if (fRing > 0) {
      if (2 * (int32_t(A.Points.size()) + 1) >= fRing) return End(A);
      v = Wrapped(v - 1, fRing) + 1;
    } else if (v < 1 || v > item.Count) {
      // The piece ends at its vertex 1 or its last: the next piece of the
      // level, if one goes on from there, from its end.
      int32_t next = 0, nextEnd = 0;
      if (!fEnds.Next(fContours, run.Place, run.Step < 0 ? 1 : item.Count, fRiver, fUsed, next, nextEnd)) return End(A);
      fUsed.push_back(next);
      A.Runs.push_back({next, nextEnd, nextEnd == 1 ? 1 : -1, 0, int32_t(A.Points.size())});
      return Extend(A);
    }
    TPointDouble p{};
    if (!ContourPoint(item, v, p)) return End(A);
    A.Points.push_back(p);
    ++run.Count;
    return true;
  }
  static bool End(TArm& A) {
    A.Ended = true;
    return false;
  }
  static int32_t Wrapped(int32_t I, int32_t N) { return (I % N + N) % N; }

  const TContours& fContours;
  TContourEnds& fEnds;
  const TLinkExt& fRiver;
  TPointDouble fAt;
  int32_t fRing = 0;           // a closed contour's number of distinct vertices, else 0
  TArm fArm[2];                // back, ahead
  std::vector<int32_t> fUsed;  // the places walked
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
// step (or as coarsely as an open contour that ends first allows, see
// kShorterStep), and thinned to the next scale, made only to check a
// direction told. TBendReader::Flow says how they decide.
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
  TBendReader(const TLinkExt& L, int32_t V, TContourAt& Contour, const TCrossingsByContour& Crossings, int32_t Rec,
              const TPointDouble& X, double Eps)
      : fL(L),
        fV(V),
        fContour(Contour),
        fStep(MapMetres(kBendStepMetres)),
        fLeastStep(MapMetres(kLeastStepMetres)),
        fCrossings(Crossings),
        fRec(Rec),
        fX(X),
        fEps(Eps) {}

  // +1, -1 or 0. The first reading that tells a bend gives the direction.
  // A reading that says the other way makes it none: the contour's own
  // vertices by their bend, a thinned contour by its chords whatever their
  // angle (a notch, a levee or a spur's toe on a bend the other way bends
  // the contour one way at one scale and the other way at the next, and no
  // direction is better than a wrong one). A reading not made for a second
  // crossing says nothing either way. A reading for which the contour ends
  // too soon cannot tell: then the direction stands only when the chords of
  // a reading at another scale tell the same, the contour's own vertices
  // and its thinned points each checking the other, so that what one scale
  // reads never stands unchecked for want of contour. A closed contour too
  // small for every reading is checked only by the next scale: its whole
  // shape is as large as the bend, and no finer reading tells its bend from
  // a tongue or a notch of its own size.
  int32_t Flow() {
    // What each reading made of the bend.
    struct TGot {
      bool Made = false;
      int32_t Chords = 0, Bend = 0;
    };
    TGot got[std::size(kBendReadings)];
    int32_t dir = 0;
    size_t teller = 0;
    bool cannotTell = false;
    for (size_t i = 0; i < std::size(kBendReadings); ++i) {
      const TBendReading& r = kBendReadings[i];
      if (!r.Tells && dir == 0) break;
      const TMade made = Read(r, got[i].Chords, got[i].Bend);
      if (made == TMade::Lacking) cannotTell = true;
      if (made != TMade::Made) continue;
      got[i].Made = true;
      if (dir == 0 && r.Tells && got[i].Bend != 0) {
        dir = got[i].Bend;
        teller = i;
      }
    }
    if (dir == 0) return 0;
    bool confirmed = false;
    for (size_t i = 0; i < std::size(kBendReadings); ++i) {
      if (!got[i].Made) continue;
      const bool own = kBendReadings[i].Scale == 0;
      if ((own ? got[i].Bend : got[i].Chords) == -dir) return 0;
      if (i == teller || got[i].Chords != dir) continue;
      if (fContour.Closed() ? !kBendReadings[i].Tells : !own || kBendReadings[teller].Scale > 0) confirmed = true;
    }
    return cannotTell && !confirmed ? 0 : dir;
  }

 private:
  enum class TMade { Made, Skipped, Lacking };

  TMade Read(const TBendReading& R, int32_t& Chords, int32_t& Bend) {
    Chords = Bend = 0;
    int32_t first = -kBendVertices, last = kBendVertices;
    if (R.Scale == 0) {
      if (!OwnBend()) return TMade::Lacking;
    } else {
      double step = R.Scale * fStep;
      bool made = ThinnedBend(step, first, last);
      while (!made && R.Tells && !fContour.Closed() && step > fLeastStep) {
        step = std::max(step * kShorterStep, fLeastStep);
        made = ThinnedBend(step, first, last);
      }
      if (!made) return TMade::Lacking;
    }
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
  // fBend, the outer ones the contour's points First and Last; false when
  // the contour ends first.
  bool ThinnedBend(double Step, int32_t& First, int32_t& Last) {
    fBack.clear();
    fAhead.clear();
    TPointDouble at{};
    (void)fContour.Point(0, at);  // point 0 is always there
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
  TContourAt& fContour;
  double fStep, fLeastStep;
  const TCrossingsByContour& fCrossings;
  int32_t fRec;
  TPointDouble fX;
  double fEps;
  std::vector<TPointDouble> fBend, fBack, fAhead;
};

// Where a contour leaves its end vertex End (1 or its last): from its point
// Length along it from the end (or its other end) to the end. False when
// the two are one point.
bool EndHeading(const TContours::TItem& Item, int32_t End, double Length, TPointDouble& D) {
  TPointDouble e{}, prev{}, p{};
  if (!ContourPoint(Item, End, e)) return false;
  prev = e;
  const int32_t step = End == 1 ? 1 : -1;
  double along = 0;
  for (int32_t v = End + step; v >= 1 && v <= Item.Count && along < Length; v += step) {
    if (!ContourPoint(Item, v, p)) break;
    along += CalcDistPoints(prev, p);
    prev = p;
  }
  D = TPointDouble{e.X - prev.X, e.Y - prev.Y};
  return D.X != 0 || D.Y != 0;
}

// Whether vectors A and B (not zero) point within Degrees of each other.
bool WithinTurn(const TPointDouble& A, const TPointDouble& B, double Degrees) {
  const double dot = A.X * B.X + A.Y * B.Y;
  return dot >= std::cos(Degrees * std::numbers::pi / 180) * std::hypot(A.X, A.Y) * std::hypot(B.X, B.Y);
}

}  // namespace

void TContourEnds::Build(const TContours& Contours) {
  fEnds.clear();
  std::vector<TGabarit> boxes;
  for (size_t c = 0; c < Contours.Items.size(); ++c) {
    const TContours::TItem& item = Contours.Items[c];
    if (!item.HasLevel || item.Kept < item.Count) continue;
    for (const int32_t v : {int32_t(1), item.Count}) {
      TPointDouble p{};
      if (!ContourPoint(item, v, p)) continue;
      fEnds.push_back({int32_t(c), v});
      boxes.push_back(TGabarit{p.X, p.Y, p.X, p.Y});
    }
  }
  fIndex.Build(boxes);
}

bool TContourEnds::Next(const TContours& Contours, int32_t Place, int32_t End, const TLinkExt& River,
                        const std::vector<int32_t>& Used, int32_t& Next, int32_t& NextEnd) {
  Next = NextEnd = 0;
  const TContours::TItem& item = Contours.Items[size_t(Place)];
  const double gap = MapMetres(kLabelGapMetres), heading = MapMetres(kGapHeadingMetres);
  TPointDouble e{}, out{};
  if (!item.HasLevel || !ContourPoint(item, End, e) || !EndHeading(item, End, heading, out)) return false;
  fIndex.Query(TGabarit{e.X - gap, e.Y - gap, e.X + gap, e.Y + gap}, fCand);
  double nearest = gap;
  TPointDouble to{};
  for (const int32_t k : fCand) {
    const TEnd& c = fEnds[size_t(k) - 1];
    const TContours::TItem& other = Contours.Items[size_t(c.Place)];
    if (other.Level != item.Level || std::find(Used.begin(), Used.end(), c.Place) != Used.end()) continue;
    TPointDouble p{}, in{};
    if (!ContourPoint(other, c.Vertex, p) || !EndHeading(other, c.Vertex, heading, in)) continue;
    in = TPointDouble{-in.X, -in.Y};  // the way the piece leaves the gap
    const TPointDouble g{p.X - e.X, p.Y - e.Y};
    const double d = std::hypot(g.X, g.Y);
    if (d > nearest) continue;
    const bool carries = d > 0 ? WithinTurn(out, g, kGapTurnDegrees) && WithinTurn(g, in, kGapTurnDegrees)
                               : WithinTurn(out, in, kGapTurnDegrees);
    if (!carries) continue;
    nearest = d;
    Next = c.Place;
    NextEnd = c.Vertex;
    to = p;
  }
  if (NextEnd == 0) return false;
  // The gap must not cross the river read.
  const TGabarit box{std::min(e.X, to.X), std::min(e.Y, to.Y), std::max(e.X, to.X), std::max(e.Y, to.Y)};
  for (int32_t i = 1; i < River.CountXY(); ++i) {
    const TPointDouble a = River.GetXY(i), b = River.GetXY(i + 1);
    if (std::max(a.X, b.X) < box.Xmin || std::min(a.X, b.X) > box.Xmax || std::max(a.Y, b.Y) < box.Ymin ||
        std::min(a.Y, b.Y) > box.Ymax)
      continue;
    TPointDouble x{};
    if (CrossSegments(e, to, a, b, x)) return false;
  }
  return true;
}

int32_t BendFlow(const TLinkExt& L, int32_t V, const TContours& Contours, TContourEnds& Ends, int32_t Place,
                 const TPointDouble& At, int32_t Before, int32_t After, const TCrossingsByContour& Crossings,
                 int32_t Rec, const TPointDouble& X, double Eps) {
  TContourAt contour(Contours, Ends, Place, At, Before, After, L);
  return TBendReader(L, V, contour, Crossings, Rec, X, Eps).Flow();
}
