/*
 * Pairs the vertices that face each other across the outline of an areal water object, then uses
 * the pairs and other marks to find its two banks and interpolate heights along them. The map pass
 * comes first and leaves its pairs in HydroStageWork->EqCoast. TransferBankInfo later hangs them
 * on the links of HydroGroups, marks inflow points, aligns the banks by heights and then by runs,
 * and regroups what is still unfinished. Pairs carry vertex numbers of the map outline, so they
 * reach the links by record and exact coordinates. The work metric, group, networks and arc are
 * shared scratch storage.
 */
#include "landscribe/hydro/OppositeBanks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "landscribe/hydro/ArcHeights.h"
#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HeightSources.h"
#include "landscribe/hydro/HydroGroups.h"
#include "landscribe/hydro/HydroIndex.h"
#include "landscribe/hydro/LinkJoints.h"
#include "landscribe/hydro/NetworkSelect.h"
#include "landscribe/hydro/ViewForm.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/ClassifierChecks.h"
#include "landscribe/mapstore/SfFile.h"

namespace {

// About this many outline vertices a frame of the pairing's index.
constexpr int32_t kPairPointsPerFrame = 20;
// Share of a link's points with a height above which an areal link counts
// as finished and leaves its group.
constexpr double kFinishedShare = 0.99;
// Bank lengths between these shares of the outline (less its ends).
constexpr double kBankShareMin = 0.4, kBankShareMax = 0.6;
// Runs: the second gap at least this share of the longest, the third at
// most this share.
constexpr double kSecondGapMin = 0.55, kThirdGapMax = 0.7;

// Twice the signed area of triangle ABC: positive when C lies left of the way from A to B,
// negative on the right, 0 on the line. A(0,0), B(2,0), C(0,3) give 6. The callers compare with an
// exact 0, without a tolerance.
double Orient(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C) {
  return (B.X - A.X) * (C.Y - A.Y) - (B.Y - A.Y) * (C.X - A.X);
}

// The two segments cross at a point inside both (touching at an end does
// not count, nor a collinear overlap).
bool ProperCross(const TPointDouble& A, const TPointDouble& B, const TPointDouble& C, const TPointDouble& D) {
  // C and D must lie strictly on opposite sides of AB, and A and B on opposite sides of CD. One
  // zero among the four is enough to fail, which leaves out touching and collinear segments.
  const double o1 = Orient(A, B, C), o2 = Orient(A, B, D), o3 = Orient(C, D, A), o4 = Orient(C, D, B);
  return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
}

bool SamePoint(const TPointDouble& A, const TPointDouble& B) { return A.X == B.X && A.Y == B.Y; }

// P lies on segment AB, ends excluded.
bool OnOpenSegment(const TPointDouble& A, const TPointDouble& B, const TPointDouble& P) {
  if (Orient(A, B, P) != 0 || SamePoint(P, A) || SamePoint(P, B)) return false;
  // P is already known to be on the line through A and B, so lying within their box places it
  // between them.
  return std::min(A.X, B.X) <= P.X && P.X <= std::max(A.X, B.X) && std::min(A.Y, B.Y) <= P.Y &&
         P.Y <= std::max(A.Y, B.Y);
}

// P strictly inside the polygon Pts (closing edge implied); a point on an
// edge is not inside.
bool StrictlyInside(const std::vector<TPointDouble>& Pts, const TPointDouble& P) {
  const size_t m = Pts.size();
  bool inside = false;
  for (size_t i = 0, j = m - 1; i < m; j = i++) {
    const TPointDouble &a = Pts[i], &b = Pts[j];
    if (SamePoint(P, a) || OnOpenSegment(a, b, P)) return false;
    // One end strictly above P's level and the other not. A vertex exactly on that level is thus
    // counted once where the outline passes through it, and a horizontal edge is skipped, so the
    // division below never meets a zero.
    if ((a.Y > P.Y) != (b.Y > P.Y)) {
      const double x = a.X + (P.Y - a.Y) * (b.X - a.X) / (b.Y - a.Y);
      // Edges to the right of P are counted by parity: an odd number means inside.
      if (P.X < x) inside = !inside;
    }
  }
  return inside;
}

// The counter-clockwise turn from U to V, brought from the range of atan2 to 0 up to 2*pi: from
// (1,0) to (0,1) it is pi/2, to (0,-1) it is 3*pi/2.
double AngleFrom(const TPointDouble& U, const TPointDouble& V) {
  double a = std::atan2(U.X * V.Y - U.Y * V.X, U.X * V.X + U.Y * V.Y);
  if (a < 0) a += 2 * M_PI;
  return a;
}

// The work of pairing one outline.
class TPairing {
 public:
  // Holds a reference to Pts, so the outline must outlive the object. The closing edge is implied:
  // if the first point is repeated at the end, neither copy gets a partner, because Admissible
  // wants both neighbours strictly farther away.
  TPairing(const std::vector<TPointDouble>& Pts, bool AllPairs) : fP(Pts), fAll(AllPairs), fM(int32_t(Pts.size())) {}

  void Run(std::vector<int32_t>& Own, std::vector<int32_t>& Opp) {
    Own.clear();
    Opp.clear();
    // With three vertices or fewer, any two are neighbours and no pair could face across the
    // water.
    if (fM < 4) return;
    // Twice the signed area of the outline; only its sign is used, to tell Admissible on which
    // side of an edge the inside lies.
    double area2 = 0;
    for (int32_t i = 0; i < fM; ++i) area2 += fP[size_t(i)].X * At(i + 1).Y - At(i + 1).X * fP[size_t(i)].Y;
    fCcw = area2 > 0;
    if (!fAll) BuildIndexes();
    std::vector<uint8_t> taken(size_t(fM), 0);
    std::vector<int32_t> cand;
    for (int32_t v = 0; v < fM; ++v) {
      if (taken[size_t(v)]) continue;
      Candidates(v, cand);
      // Candidates come nearest first, so the first admissible one is the nearest admissible and
      // the search can stop there.
      for (int32_t w : cand)
        if (Admissible(v, w)) {
          Own.push_back(v + 1);
          Opp.push_back(w + 1);
          // Keeps w from starting a search of its own later, which would mostly find the same pair
          // again. It does not stop w from being chosen as the partner of another vertex.
          taken[size_t(w)] = 1;
          break;
        }
    }
    RemoveCrossingPairs(Own, Opp);
  }

  // Walking the pairs in order, of two whose segments cross the longer goes
  // (pair i when it is longer, and then its comparisons end).
  void RemoveCrossingPairs(std::vector<int32_t>& Own, std::vector<int32_t>& Opp) {
    const size_t n = std::min(Own.size(), Opp.size());
    Own.resize(n);
    Opp.resize(n);
    // A pair with a number off the outline is zeroed in both lists. Valid numbers start at 1, so
    // erasing the zeros takes out the same places from each and the lists stay parallel.
    for (size_t k = 0; k < n; ++k)
      if (Own[k] < 1 || Own[k] > fM || Opp[k] < 1 || Opp[k] > fM) Own[k] = Opp[k] = 0;
    std::erase(Own, 0);
    std::erase(Opp, 0);
    RemoveCrossing(Own, Opp);
  }

 private:
  // Numbers here run from 0 and wrap both ways: with 10 vertices At(-1) is vertex 9 and At(10) is
  // vertex 0.
  const TPointDouble& At(int32_t i) const { return fP[size_t(((i % fM) + fM) % fM)]; }
  double D(int32_t a, int32_t b) const { return CalcDistPoints(At(a), At(b)); }

  // A grid of square frames over the vertices, about 20 vertices an
  // occupied frame (two banks of 10 mean edges each), and the index of the
  // edges.
  void BuildIndexes() {
    double len = 0, x0 = fP[0].X, y0 = fP[0].Y;
    for (int32_t i = 0; i < fM; ++i) {
      len += D(i, i + 1);
      x0 = std::min(x0, fP[size_t(i)].X);
      y0 = std::min(y0, fP[size_t(i)].Y);
    }
    // Ten mean edges: 100 vertices on an outline 500 long give a mean edge of 5 and a frame side
    // of 50.
    fSide = 0.5 * kPairPointsPerFrame * len / fM;
    // An outline of coinciding points has length 0; a side of 1 keeps the division in FrameOf
    // usable.
    if (!(fSide > 0) || !std::isfinite(fSide)) fSide = 1;
    fX0 = x0;
    fY0 = y0;
    fFrames.clear();
    for (int32_t i = 0; i < fM; ++i) fFrames[FrameKey(FrameOf(fP[size_t(i)].X, fX0), FrameOf(fP[size_t(i)].Y, fY0))].push_back(i);
    std::vector<TGabarit> boxes(static_cast<size_t>(fM));
    for (int32_t i = 0; i < fM; ++i) {
      const TPointDouble &a = At(i), &b = At(i + 1);
      // Box i belongs to the edge from vertex i to vertex i + 1, the last one closing the outline.
      // The index numbers its boxes from 1, hence the e - 1 in Admissible.
      boxes[size_t(i)] = TGabarit{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    }
    fEdges.Build(boxes);
  }
  int64_t FrameOf(double V, double V0) const { return int64_t(std::floor((V - V0) / fSide)); }
  // The column goes to the high 32 bits and the row to the low ones. The mask keeps a negative
  // row, such as -1 beside the lowest frame, from spilling its sign bits over the column.
  static int64_t FrameKey(int64_t ix, int64_t iy) { return (ix << 32) ^ (iy & 0xFFFFFFFF); }

  // The other vertices, nearest first (ties by number).
  void Candidates(int32_t v, std::vector<int32_t>& Out) {
    Out.clear();
    if (fAll) {
      for (int32_t w = 0; w < fM; ++w)
        if (w != v) Out.push_back(w);
    } else {
      // The frames around v's frame.
      const TPointDouble& p = fP[size_t(v)];
      const int64_t ix = FrameOf(p.X, fX0), iy = FrameOf(p.Y, fY0);
      // Nine frames: a vertex no farther than one frame side is sure to be among them, while a
      // partner two sides away or more along an axis is not found in this mode.
      for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy) {
          const auto it = fFrames.find(FrameKey(ix + dx, iy + dy));
          if (it == fFrames.end()) continue;
          for (int32_t w : it->second)
            if (w != v) Out.push_back(w);
        }
    }
    std::vector<std::pair<double, int32_t>> byDist;
    byDist.reserve(Out.size());
    for (int32_t w : Out) byDist.emplace_back(D(v, w), w);
    std::sort(byDist.begin(), byDist.end());  // ties by number
    Out.clear();
    for (const auto& e : byDist) Out.push_back(e.second);
  }

  // Whether v and w may form a pair: each must be a local nearest point to the other, no edge may
  // cross the segment between them, and the segment must run inside the outline.
  bool Admissible(int32_t v, int32_t w) {
    const double d = D(v, w);
    // Both neighbours of w must be strictly farther from v than w is, and the same the other way
    // round. This also rejects adjacent vertices: for w = v + 1 the first distance is that of v to
    // itself, 0.
    if (!(D(v, w - 1) > d && D(v, w + 1) > d && D(w, v - 1) > d && D(w, v + 1) > d)) return false;
    const TPointDouble &a = fP[size_t(v)], &b = fP[size_t(w)];
    bool touches = false;
    // False for an edge that properly crosses the segment. A mere contact, where an outline vertex
    // lies on the segment or v or w lies on another edge, only sets touches and leaves the
    // decision to the midpoint.
    auto edgeOk = [&](int32_t e) {
      const TPointDouble &c = At(e), &f = At(e + 1);
      if (ProperCross(a, b, c, f)) return false;
      if ((!SamePoint(c, a) && !SamePoint(c, b) && OnOpenSegment(a, b, c)) ||
          (!SamePoint(f, a) && !SamePoint(f, b) && OnOpenSegment(a, b, f)) || OnOpenSegment(c, f, a) ||
          OnOpenSegment(c, f, b))
        touches = true;
      return true;
    };
    if (fAll) {
      for (int32_t e = 0; e < fM; ++e)
        if (!edgeOk(e)) return false;
    } else {
      // An edge that crosses or touches the segment must have a box meeting the segment's box, so
      // the other edges need no test.
      fEdges.Query(TGabarit{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)}, fHits);
      for (int32_t e : fHits)
        if (!edgeOk(e - 1)) return false;
    }
    const TPointDouble mid{(a.X + b.X) / 2, (a.Y + b.Y) / 2};
    // After a contact the direction at v no longer speaks for the whole segment, so the midpoint
    // is tested against the full outline.
    if (fAll || touches) return StrictlyInside(fP, mid);
    // No edge meets the open segment: it lies wholly inside or wholly
    // outside, as it leaves v.
    const TPointDouble toPrev{At(v - 1).X - a.X, At(v - 1).Y - a.Y}, toNext{At(v + 1).X - a.X, At(v + 1).Y - a.Y},
        dir{b.X - a.X, b.Y - a.Y};
    // The inside at v is swept counter-clockwise from the next edge to the previous one on a
    // counter-clockwise outline, and from the previous to the next on a clockwise one.
    const TPointDouble& from = fCcw ? toNext : toPrev;
    const TPointDouble& to = fCcw ? toPrev : toNext;
    const double ad = AngleFrom(from, dir), at = AngleFrom(from, to);
    // The segment must leave v strictly between the two edges. At corner (0,0) of a
    // counter-clockwise unit square the inside spans pi/2 and the diagonal leaves at pi/4, so it
    // passes.
    return ad > 0 && ad < at;
  }

  // Expects parallel lists with valid numbers from 1. Pairs that share a vertex do not cross in
  // the sense of ProperCross, so both may stay.
  void RemoveCrossing(std::vector<int32_t>& Own, std::vector<int32_t>& Opp) {
    const size_t n = Own.size();
    std::vector<uint8_t> live(n, 1);
    auto seg = [&](size_t k, TPointDouble& a, TPointDouble& b) {
      a = fP[size_t(Own[k] - 1)];
      b = fP[size_t(Opp[k] - 1)];
    };
    auto len = [&](size_t k) { return D(Own[k] - 1, Opp[k] - 1); };
    std::vector<TGabarit> boxes(n);
    for (size_t k = 0; k < n; ++k) {
      TPointDouble a, b;
      seg(k, a, b);
      boxes[k] = TGabarit{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
    }
    THydroBoxGrid grid;
    if (!fAll) grid.Build(boxes);
    std::vector<int32_t> hits;
    for (size_t i = 0; i < n; ++i) {
      if (!live[i]) continue;
      TPointDouble a, b;
      seg(i, a, b);
      hits.clear();
      if (fAll) {
        for (size_t j = i + 1; j < n; ++j)
          if (live[j]) hits.push_back(int32_t(j) + 1);
      } else {
        grid.Query(boxes[i], hits);
      }
      for (int32_t h : hits) {
        const size_t j = size_t(h - 1);
        // The grid may also return pair i itself and earlier pairs; those were dealt with when
        // their own turn came.
        if (j <= i || !live[j]) continue;
        TPointDouble c, d;
        seg(j, c, d);
        if (!ProperCross(a, b, c, d)) continue;
        // With equal lengths the later pair j goes.
        const size_t gone = len(i) > len(j) ? i : j;
        live[gone] = 0;
        if (!fAll) grid.Remove(int32_t(gone) + 1);
        // A removed pair must not knock out others, so its comparisons end here.
        if (gone == i) break;
      }
    }
    size_t k = 0;
    // Packs the surviving pairs to the front in their old order; k never passes i, so nothing
    // unread is overwritten.
    for (size_t i = 0; i < n; ++i)
      if (live[i]) Own[k] = Own[i], Opp[k] = Opp[i], ++k;
    Own.resize(k);
    Opp.resize(k);
  }

  const std::vector<TPointDouble>& fP;
  bool fAll;
  int32_t fM;
  // Holds the real direction only once Run has computed the area.
  bool fCcw = true;
  THydroBoxGrid fEdges;
  std::vector<int32_t> fHits;
  double fSide = 1, fX0 = 0, fY0 = 0;
  std::unordered_map<int64_t, std::vector<int32_t>> fFrames;
};

// Selects the areal objects, keeps the outlines that pass the shape test and stores the pairs of
// each under its record number. True means that objects were selected, even if no outline passed
// or no pair was found.
bool CalcOppositeBanksImpl(ISFFile* SF, const std::string& CodeMask, const std::string& AttrH, double FormFactor,
                           bool AllPairs) {
  TInfEqCoast& eq = HydroStageWork->EqCoast;
  // Emptied before any check, so after a failure no pairs of an earlier run remain.
  eq.Clear();
  TIntCont& list = *HydroObjList;
  list.Clear();
  if (SF == nullptr || !SelectAreasByAttr(SF, -1, CodeMask, AttrH, list) || list.Count() == 0) {
    list.Clear();
    return false;
  }
  TPolyMetric& m = *HydroWorkMetric;
  std::vector<std::vector<TPointDouble>> outlines;
  std::vector<int32_t> recs;
  for (int32_t k = 1; k <= list.Count(); ++k) {
    const int32_t rec = list.GetValue(k);
    if (!SF->GetNumbObject(rec) || !GetObjMetric(SF, m) || m.CountPoly() < 1) continue;
    const int32_t n = m.GetArrCountVal(1);
    // Five points with the first repeated at the end leave four distinct vertices, the least that
    // Run works on.
    if (n <= 4) continue;
    const TPointDouble* p = m.GetPointerToSubObj(1);
    double K = 0;
    if (!CalcCompactness(p, n, K) || K < 0 || K > FormFactor) continue;
    std::vector<TPointDouble> pts(p, p + n);
    // Only the last point is dropped, so the vertex numbers of the pairs still match the point
    // numbers of the map object, which FillOppositeBanks relies on.
    if (pts.size() > 1 && SamePoint(pts.front(), pts.back())) pts.pop_back();
    outlines.push_back(std::move(pts));
    recs.push_back(rec);
  }
  const int32_t kept = int32_t(recs.size());
  std::vector<int32_t> own, opp;
  TIntCont s1, s2;
  for (int32_t k = 0; k < kept; ++k) {
    HydroStatus("Обработка противоположных берегов " + std::to_string(int64_t(k + 1) * 100 / kept) + "%");
    TPairing(outlines[size_t(k)], AllPairs).Run(own, opp);
    s1.Clear();
    s2.Clear();
    for (size_t i = 0; i < own.size(); ++i) {
      s1.AddVal(own[i]);
      s2.AddVal(opp[i]);
    }
    eq.Add(recs[size_t(k)], s1, s2);
  }
  HydroStatus("Найдено " + std::to_string(kept) + " объектов для выравнивания");
  list.Clear();
  return true;
}

// Finds a map vertex among the links. Coordinates are compared exactly, so a link vertex that was
// moved while the network was formed no longer matches its map point.
struct TVertexKey {
  int32_t Rec;
  double X, Y;
  bool operator==(const TVertexKey& o) const { return Rec == o.Rec && X == o.X && Y == o.Y; }
};
struct TVertexKeyHash {
  size_t operator()(const TVertexKey& k) const {
    uint64_t x = 0, y = 0;
    std::memcpy(&x, &k.X, 8);
    std::memcpy(&y, &k.Y, 8);
    uint64_t h = uint64_t(uint32_t(k.Rec)) * 0x9E3779B97F4A7C15ull;
    h ^= x + 0xBF58476D1CE4E5B9ull + (h << 6) + (h >> 2);
    h ^= y + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
    return size_t(h);
  }
};
// Where a vertex sits in the network; the three numbers all count from 1.
struct TVertexPlace {
  int32_t Group, Link, Vertex;
};

// Includes the edge from the last vertex back to the first. If the outline already repeats its
// first point, that edge adds 0.
double OutlineLength(const TLinkExt& L) {
  const int32_t n = L.CountXY();
  double s = 0;
  for (int32_t i = 1; i < n; ++i) s += CalcDistPoints(L.GetXY(i), L.GetXY(i + 1));
  if (n > 1) s += CalcDistPoints(L.GetXY(n), L.GetXY(1));
  return s;
}

// Forward along the outline from A to B (round past the last vertex).
double ForwardLength(const TLinkExt& L, int32_t A, int32_t B) {
  // Equal vertices give 0, not a full round, so a run of one vertex has no length.
  double d = 0;
  if (A != B && !L.CalcDistInd(A, B, d)) d = 0;  // an index off the outline: no length
  return d;
}

// Shows a copy of the link when the debugging box is checked and the viewer exists; True only when
// ShowLink returns False.
bool ViewerStops(const TLinkExt& L) {
  if (GidroForm == nullptr || !GidroForm->CheckBox4->Checked() || ViewForm == nullptr || ViewLink == nullptr)
    return false;
  ViewLink->CopyFrom(L);
  return !ViewForm->ShowLink();
}

void CopyJointsOfGroups(TArrGroupLinkExt& Net) {
  for (int32_t g = 1; g <= Net.Count; ++g)
    if (TGroupLinkExt* G = Net.Group(g)) {
      int32_t n = 0;
      CopyHeightsAtJoints(*G, n);
    }
}

}  // namespace

void PairOppositeVertices(const std::vector<TPointDouble>& Pts, bool AllPairs, std::vector<int32_t>& Own,
                          std::vector<int32_t>& Opp) {
  TPairing(Pts, AllPairs).Run(Own, Opp);
}

// Works without a call to Run, as it needs neither the direction of the outline nor the index of
// its edges.
void RemoveCrossingPairs(const std::vector<TPointDouble>& Pts, std::vector<int32_t>& Own, std::vector<int32_t>& Opp) {
  TPairing(Pts, false).RemoveCrossingPairs(Own, Opp);
}

bool CalcOppositeBanks(ISFFile* SF, const std::string& CodeMask, const std::string& AttrH, double FormFactor) {
  return CalcOppositeBanksImpl(SF, CodeMask, AttrH, FormFactor, false);
}

// Tries every vertex as a partner and tests every edge, so it also finds partners beyond the
// neighbouring frames, at a cost that grows steeply with the number of vertices.
bool CalcOppositeBanksAllPairs(ISFFile* SF, const std::string& CodeMask, const std::string& AttrH,
                               double FormFactor) {
  return CalcOppositeBanksImpl(SF, CodeMask, AttrH, FormFactor, true);
}

// Carries the stored pairs over to the links of HydroGroups and passes a height across a pair
// where only one side has one. False when the network or map is unavailable or there are no pairs.
bool FillOppositeBanks(ISFFile* SF) {
  if (HydroGroups == nullptr || SF == nullptr || !SF->Reset()) return false;
  TArrGroupLinkExt& net = *HydroGroups;
  const TInfEqCoast& eq = HydroStageWork->EqCoast;
  // Old pairs are cleared before the new ones are counted, so a False for lack of pairs leaves the
  // links without any.
  for (int32_t g = 1; g <= net.Count; ++g)
    if (TGroupLinkExt* G = net.Group(g))
      for (int32_t i = 1; i <= G->Count; ++i)
        if (TLinkExt* L = G->Link(i)) L->ClearEqCoast();
  int32_t pairs = 0;
  std::unordered_set<int32_t> recs;
  for (int32_t k = 1; k <= eq.Count(); ++k) {
    pairs += eq.Get(k)->Spis1->Count();
    recs.insert(eq.Get(k)->Nzap);
  }
  if (pairs == 0) return false;
  // The first link (group by group) of the record holding each place.
  std::unordered_map<TVertexKey, TVertexPlace, TVertexKeyHash> places;
  for (int32_t g = 1; g <= net.Count; ++g)
    if (TGroupLinkExt* G = net.Group(g))
      for (int32_t i = 1; i <= G->Count; ++i)
        if (TLinkExt* L = G->Link(i); L != nullptr && recs.count(L->LinkData.NumbZap) != 0)
          for (int32_t v = 1; v <= L->CountXY(); ++v) {
            const TPointDouble p = L->GetXY(v);
            // try_emplace keeps the first place found: on a link that repeats its first point at
            // the end, the shared point resolves to vertex 1, not to the last.
            places.try_emplace(TVertexKey{L->LinkData.NumbZap, p.X, p.Y}, TVertexPlace{g, i, v});
          }
  TPolyMetric& m = *HydroWorkMetric;
  for (int32_t k = 1; k <= eq.Count(); ++k) {
    HydroStatus("Обработка противоположных берегов " + std::to_string(int64_t(k) * 100 / eq.Count()) + "%");
    const TInfEqCoast::TEntry& e = *eq.Get(k);
    if (!SF->GetNumbObject(e.Nzap) || !GetObjMetric(SF, m) || m.CountPoly() < 1) continue;
    const int32_t n = m.GetArrCountVal(1);
    const TPointDouble* p = m.GetPointerToSubObj(1);
    for (int32_t i = 1; i <= e.Spis1->Count(); ++i) {
      const int32_t v = e.Spis1->GetValue(i), w = e.Spis2->GetValue(i);
      if (v < 1 || w < 1 || v > n || w > n) continue;
      const auto a = places.find(TVertexKey{e.Nzap, p[v - 1].X, p[v - 1].Y});
      const auto b = places.find(TVertexKey{e.Nzap, p[w - 1].X, p[w - 1].Y});
      // A pair is stored with a link number that has meaning only within one group, so a pair
      // spread over two groups is passed over.
      if (a == places.end() || b == places.end() || a->second.Group != b->second.Group) continue;
      TGroupLinkExt& G = *net.Group(a->second.Group);
      TLinkExt &La = *G.Link(a->second.Link), &Lb = *G.Link(b->second.Link);
      const int32_t va = a->second.Vertex, vb = b->second.Vertex;
      // Each side gets its own record: own vertex, number of the other link, vertex there. A pair
      // within one link therefore adds two records to it, one for each direction.
      La.SetEqCoast(La.CountEqCoast() + 1, T3Int{va, b->second.Link, vb});
      Lb.SetEqCoast(Lb.CountEqCoast() + 1, T3Int{vb, a->second.Link, va});
      // Only a vertex without a height receives one, with kind 4; when both sides have heights
      // they stay, even if they differ.
      const TDoubleInt ha = La.GetH(va), hb = Lb.GetH(vb);
      if (ha.ValInt > 0 && hb.ValInt == 0)
        Lb.SetH(vb, TDoubleInt{4, ha.ValDouble});
      else if (hb.ValInt > 0 && ha.ValInt == 0)
        La.SetH(va, TDoubleInt{4, hb.ValDouble});
    }
  }
  HydroStatus("Информация для выравнивания перенесена");
  return true;
}

// Looks for a single joint on the stretch of outline between the two vertices of a pair, beyond
// which no other pair lies, and records it as an inflow point. False only when the viewer stops
// the work.
bool SetInflowPoints() {
  if (HydroGroups == nullptr) return true;
  TArrGroupLinkExt& net = *HydroGroups;
  std::vector<uint8_t> paired, joint;
  for (int32_t g = 1; g <= net.Count; ++g) {
    TGroupLinkExt* G = net.Group(g);
    for (int32_t li = 1; G != nullptr && li <= G->Count; ++li) {
      TLinkExt& L = *G->Link(li);
      // Four records are needed, which two pairs within the same link supply.
      if (L.CountEqCoast() <= 3) continue;
      const int32_t n = L.CountXY();
      // The walk goes round the distinct vertices.
      const int32_t m = L.IsLocked() ? n - 1 : n;
      if (m < 2) continue;
      paired.assign(size_t(n) + 1, 0);
      joint.assign(size_t(n) + 1, 0);
      for (int32_t e = 1; e <= L.CountEqCoast(); ++e) {
        const int32_t v = L.GetEqCoast(e).Int1;
        // On a locked link vertex n is vertex 1 again, so its mark goes to 1: with 11 points the
        // walk knows vertices 1 to 10 and would never visit 11.
        if (v >= 1 && v <= n) paired[size_t(v == n && m < n ? 1 : v)] = 1;
      }
      for (int32_t j = 1; j <= L.CountLinks(); ++j) {
        const int32_t v = L.GetPointSelf(j);
        if (v >= 1 && v <= n) joint[size_t(v == n && m < n ? 1 : v)] = 1;
      }
      for (int32_t e = 1; e <= L.CountEqCoast(); ++e) {
        const T3Int q = L.GetEqCoast(e);
        // Only pairs within this link bound a stretch of its outline. The range check also makes
        // the walk below end, since it stops on meeting Int3.
        if (q.Int2 != li || q.Int1 < 1 || q.Int3 < 1 || q.Int1 > m || q.Int3 > m) continue;
        int32_t found = 0, joints = 0;
        bool ok = true;
        // Goes forward and wraps: with m = 10, from 9 to 2 it visits 10 and 1. The mirrored record
        // of the pair covers the other way round.
        for (int32_t v = q.Int1 % m + 1; v != q.Int3; v = v % m + 1) {
          if (paired[size_t(v)]) {
            ok = false;
            break;
          }
          if (joint[size_t(v)]) ++joints, found = v;
        }
        // Joints are counted by vertex, so several at one vertex count as one. None or more than
        // one leaves the place undecided.
        if (ok && joints == 1) L.SetIstUst(L.CountIstUst() + 1, found);
      }
      if (ViewerStops(L)) return false;
    }
  }
  return true;
}

// Takes the stretches at the lowest and at the highest height as the two ends of the water body
// and what lies between them as the banks. Only heights of kinds 1 and 2 are considered.
bool FindBankEndsByHeights(const TLinkExt& L, TBankEnds& Ends) {
  Ends = TBankEnds{};
  if (!IsAreaLoc(L.LinkData.Loc)) return false;
  const int32_t n = L.CountXY();
  double lo = kNoHeightBound, hi = -kNoHeightBound;
  for (int32_t v = 1; v <= n; ++v) {
    const TDoubleInt h = L.GetH(v);
    if (h.ValInt == 1 || h.ValInt == 2) lo = std::min(lo, +h.ValDouble), hi = std::max(hi, +h.ValDouble);
  }
  // A single level gives no low and high end to tell apart.
  if (!(lo < hi)) return false;
  int32_t loFirst = 0, loLast = 0, hiFirst = 0, hiLast = 0;
  for (int32_t v = 1; v <= n; ++v) {
    const TDoubleInt h = L.GetH(v);
    if (h.ValInt != 1 && h.ValInt != 2) continue;
    if (h.ValDouble == lo) {
      if (loFirst == 0) loFirst = v;
      loLast = v;
    } else if (h.ValDouble == hi) {
      if (hiFirst == 0) hiFirst = v;
      hiLast = v;
    }
  }
  // The first and last vertex of each level, tagged 0 for low and 1 for high and sorted along the
  // outline. Lows at 2 and 5 with highs at 20 and 24 give ends 2-5 and 20-24 and banks 5-20 and
  // 24-2.
  std::pair<int32_t, int32_t> b[4] = {{loFirst, 0}, {loLast, 0}, {hiFirst, 1}, {hiLast, 1}};
  std::sort(std::begin(b), std::end(b));
  const double whole = OutlineLength(L);
  double ends = 0;
  std::vector<std::pair<int32_t, int32_t>> banks;
  for (int k = 0; k < 4; ++k) {
    const auto &s = b[k], &e = b[(k + 1) % 4];
    if (s.second == e.second)
      ends += ForwardLength(L, s.first, e.first);
    else
      banks.emplace_back(s.first, e.first);
  }
  // Levels that alternate around the outline, low, high, low, high, give four stretches and no
  // clear pair of banks.
  if (banks.size() != 2) return false;
  // The banks are measured without the ends: an outline of 1000 with ends of 100 leaves 900, so
  // each bank must be 360 to 540 long.
  const double rest = whole - ends;
  if (!(rest > 0)) return false;
  for (const auto& bank : banks) {
    const double share = ForwardLength(L, bank.first, bank.second) / rest;
    if (share < kBankShareMin || share > kBankShareMax) return false;
  }
  Ends = TBankEnds{banks[0].first, banks[0].second, banks[1].first, banks[1].second};
  return true;
}

// Takes the two longest gaps between the given runs as the banks. Starts and Ends are parallel,
// and at least two runs are needed.
bool FindBankEndsByRuns(const TLinkExt& L, const std::vector<int32_t>& Starts, const std::vector<int32_t>& Ends,
                        TBankEnds& Banks) {
  Banks = TBankEnds{};
  const size_t n = std::min(Starts.size(), Ends.size());
  if (n < 2 || !IsAreaLoc(L.LinkData.Loc)) return false;
  std::vector<std::pair<int32_t, int32_t>> runs;
  for (size_t k = 0; k < n; ++k) runs.emplace_back(Starts[k], Ends[k]);
  std::sort(runs.begin(), runs.end());
  struct Gap {
    double Len;
    int32_t From, To;
  };
  std::vector<Gap> gaps;
  for (size_t k = 0; k < n; ++k) {
    // From the end of one run to the start of the next; the last gap wraps round to the first run.
    const int32_t from = runs[k].second, to = runs[(k + 1) % n].first;
    gaps.push_back(Gap{ForwardLength(L, from, to), from, to});
  }
  std::stable_sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.Len > b.Len; });
  const double whole = OutlineLength(L);
  if (!(gaps[0].Len > 0) || !(whole > 0)) return false;
  // The two longest must be alike and clearly stand out from the third. Gaps of 450, 420 and 50 on
  // an outline of 1000 pass: 420 is above 247.5, 50 below 315, and the shares are 0.45 and 0.42.
  if (gaps[1].Len < kSecondGapMin * gaps[0].Len) return false;
  if (gaps.size() > 2 && gaps[2].Len > kThirdGapMax * gaps[0].Len) return false;
  for (int k = 0; k < 2; ++k) {
    const double share = gaps[size_t(k)].Len / whole;
    if (share < kBankShareMin || share > kBankShareMax) return false;
  }
  Banks = TBankEnds{gaps[0].From, gaps[0].To, gaps[1].From, gaps[1].To};
  return true;
}

// Appends to the lists without clearing them, so that the caller can add up several sources. The
// first pass takes the points on the sea, the second those on the frame.
void CollectSeaFrameRuns(const TLinkExt& L, std::vector<int32_t>& Starts, std::vector<int32_t>& Ends) {
  TIntCont pts, runs;
  for (int pass = 0; pass < 2; ++pass) {
    pts.Clear();
    runs.Clear();
    const int32_t c = pass == 0 ? L.CountOnSea() : L.CountOnFrame();
    for (int32_t i = 1; i <= c; ++i) pts.AddVal(pass == 0 ? L.GetOnSea(i) : L.GetOnFrame(i));
    // A lone point is entered directly as a run that starts and ends at the same vertex.
    if (pts.Count() == 1) {
      Starts.push_back(pts.GetValue(1));
      Ends.push_back(pts.GetValue(1));
      continue;
    }
    SplitPointRuns(L, pts, runs);
    for (int32_t k = 1; k + 1 <= runs.Count(); k += 2) {
      Starts.push_back(runs.GetValue(k));
      Ends.push_back(runs.GetValue(k + 1));
    }
  }
}

void CollectAreaJointRuns(const TGroupLinkExt& Group, const TLinkExt& L, std::vector<int32_t>& Starts,
                          std::vector<int32_t>& Ends) {
  TIntCont pts, runs;
  for (int32_t j = 1; j <= L.CountLinks(); ++j) {
    const TLinkExt* O = Group.Link(L.GetLink(j));
    // Joints of the link with itself and with links that are not areal say nothing here about the
    // ends of the water body.
    if (O != nullptr && O != &L && IsAreaLoc(O->LinkData.Loc)) pts.AddVal(L.GetPointSelf(j));
  }
  if (pts.Count() == 1) {
    Starts.push_back(pts.GetValue(1));
    Ends.push_back(pts.GetValue(1));
    return;
  }
  SplitPointRuns(L, pts, runs);
  for (int32_t k = 1; k + 1 <= runs.Count(); k += 2) {
    Starts.push_back(runs.GetValue(k));
    Ends.push_back(runs.GetValue(k + 1));
  }
}

// Fills the heights of both banks and returns in Count how many were written. The arc is shared
// storage and is rebuilt for each bank.
void InterpolateBanks(TGroupLinkExt& Group, int32_t Link, const TBankEnds& Ends, int32_t& Count) {
  Count = 0;
  auto knownOn = [&](int32_t From, int32_t To) {
    int32_t k = 0;
    if (BuildBankArc(Group, Link, From, To))
      for (const TDoubleInt& h : HydroArc().H) k += IsKnownHeightKind(h.ValInt);
    return k;
  };
  int32_t f1 = Ends.From1, t1 = Ends.To1, f2 = Ends.From2, t2 = Ends.To2;
  // The bank with more known heights goes first, so what is written there is already in the group
  // when the other arc is built. On a tie the given order stays.
  if (knownOn(f2, t2) > knownOn(f1, t1)) std::swap(f1, f2), std::swap(t1, t2);
  // Rounds go on until neither bank gains a height.
  for (int32_t round = 1; round != 0;) {
    round = 0;
    for (const std::pair<int32_t, int32_t>& ends : {std::pair{f1, t1}, std::pair{f2, t2}}) {
      // Plain copies: a lambda may not take structured bindings in clang 14.
      const int32_t f = ends.first, t = ends.second;
      if (!BuildBankArc(Group, Link, f, t)) continue;
      round += InterpolateArcFully(Group, false, [&] { return BuildBankArc(Group, Link, f, t); });
    }
    Count += round;
  }
  ClearArc();
}

namespace {

// Repeated over each group until no height is written: every areal link not
// yet aligned whose banks Find finds is marked aligned and its banks are
// interpolated; then the heights cross the group's joints.
template <class Fn>
void AlignBanks(Fn Find) {
  if (HydroGroups == nullptr) return;
  for (int32_t g = 1; g <= HydroGroups->Count; ++g) {
    TGroupLinkExt* G = HydroGroups->Group(g);
    if (G == nullptr) continue;
    for (int32_t written = 1; written != 0;) {
      written = 0;
      for (int32_t i = 1; i <= G->Count; ++i) {
        TLinkExt& L = *G->Link(i);
        TBankEnds ends;
        // A link whose banks were not found is asked again in the next round, as heights copied
        // over the joints may have made them recognisable.
        if (L.LinkData.FindLeftRightCoast || !IsAreaLoc(L.LinkData.Loc) || !Find(*G, L, ends)) continue;
        // Set before interpolating and tested above, so a link is aligned once, and the pass by
        // runs skips those already done by heights.
        L.LinkData.FindLeftRightCoast = true;
        int32_t n = 0;
        InterpolateBanks(*G, i, ends, n);
        written += n;
      }
      int32_t n = 0;
      CopyHeightsAtJoints(*G, n);
      written += n;
    }
  }
}

}  // namespace

void AlignBanksByHeights() {
  AlignBanks([](TGroupLinkExt&, const TLinkExt& L, TBankEnds& Ends) { return FindBankEndsByHeights(L, Ends); });
}

void AlignBanksByRuns() {
  std::vector<int32_t> starts, ends;
  // Three sources of runs in turn: sea and frame; plus the joints with other
  // areal links; plus every inflow point as a run of one vertex.
  AlignBanks([&](TGroupLinkExt& G, const TLinkExt& L, TBankEnds& Banks) {
    starts.clear();
    ends.clear();
    // The lists grow from source to source, and a weaker source is added only if the banks could
    // not be found without it.
    for (int source = 0; source < 3; ++source) {
      if (source == 0) CollectSeaFrameRuns(L, starts, ends);
      if (source == 1) CollectAreaJointRuns(G, L, starts, ends);
      if (source == 2)
        for (int32_t k = 1; k <= L.CountIstUst(); ++k) {
          starts.push_back(L.GetIstUst(k));
          ends.push_back(L.GetIstUst(k));
        }
      if (starts.size() >= 2 && FindBankEndsByRuns(L, starts, ends, Banks)) return true;
    }
    return false;
  });
}

bool TransferBankInfo(ISFFile* SF, double Eps) {
  if (HydroGroups == nullptr || HydroGroups->Count == 0) return false;
  TArrGroupLinkExt& net = *HydroGroups;
  for (int32_t g = 1; g <= net.Count; ++g)
    if (TGroupLinkExt* G = net.Group(g))
      for (int32_t i = 1; i <= G->Count; ++i)
        if (TLinkExt* L = G->Link(i)) PadLinkHeights(*L);
  // False from these means nothing to carry (no pair of banks, no frame
  // line) or, for the inflow points, the person closing the debugging
  // viewer with "Закончить", which ends its showing only: the banks are
  // aligned all the same.
  (void)FillOppositeBanks(SF);
  (void)MarkFramePoints(SF, 10 * HydroFixEps(Eps));
  (void)SetInflowPoints();
  // Heights come first and runs take what remains. Both need the marks made above: the runs use
  // the frame and inflow points, and these in turn need the pairs.
  AlignBanksByHeights();
  AlignBanksByRuns();
  HydroDebugList->Clear();
  for (int32_t g = 1; g <= net.Count; ++g) {
    HydroPumpMessages();
    if (TGroupLinkExt* G = net.Group(g)) FillGroupHeights(*G, *HydroDebugList);
  }

  // Finished areal links leave their groups; the rest of each such group is
  // regrouped by connection.
  TArrGroupLinkExt& fresh = HydroStageWork->Networks[0];
  TArrGroupLinkExt& parts = HydroStageWork->Networks[1];
  fresh.Clear();
  std::vector<uint8_t> dropGroup(size_t(net.Count) + 1, 0);
  std::vector<int32_t> done;
  TGroupLinkExt& copy = *HydroWorkGroup;
  // The network itself is not changed in this loop; new groups gather in fresh and replaced ones
  // are only marked, so the group numbers stay valid.
  for (int32_t g = net.Count; g >= 1; --g) {
    TGroupLinkExt* G = net.Group(g);
    if (G == nullptr) continue;
    done.clear();
    for (int32_t i = 1; i <= G->Count; ++i) {
      const TLinkExt& L = *G->Link(i);
      if (!IsAreaLoc(L.LinkData.Loc) || L.CountXY() == 0) continue;
      int32_t with = 0;
      for (int32_t v = 1; v <= L.CountXY(); ++v) with += L.GetH(v).ValInt > 0;
      // Strictly more than the share: of 100 vertices all must have a height, of 200 at least 199.
      if (with > kFinishedShare * L.CountXY()) done.push_back(i);
    }
    if (done.empty()) continue;
    copy.CopyFrom(*G);
    copy.DelAllSsil();
    // Deleting from the last keeps the smaller numbers valid: with 2 and 5 to go, removing 2 first
    // would turn 5 into 4.
    for (auto it = done.rbegin(); it != done.rend(); ++it) (void)copy.DelLink(*it);  // links of the copy, last first
    parts.Clear();
    // When no link is left in the copy there is nothing to regroup, and the group stays in the
    // network as it is, finished links included.
    if (!DistributeLinksToGroups(copy, parts, 0, Eps) || parts.Count == 0) continue;
    (void)SetGroupJoints(parts, Eps);  // parts is not empty (checked above): always done
    // Taken from the group itself, as the copy no longer holds these links.
    for (int32_t i : done) net.AddDelZven(*G->Link(i));
    for (int32_t k = 1; k <= parts.Count; ++k) fresh.AddGroup(*parts.Group(k));
    dropGroup[size_t(g)] = 1;
  }
  for (int32_t g = net.Count; g >= 1; --g)
    if (dropGroup[size_t(g)]) (void)net.DelGroup(g);  // g runs down over the network's groups
  // Added after the deletions, so the numbers in dropGroup never meet a new group.
  for (int32_t k = 1; k <= fresh.Count; ++k) net.AddGroup(*fresh.Group(k));
  fresh.Clear();
  parts.Clear();
  copy.Clear();
  // The joints of the regrouped links were found anew, so the heights are passed over them once
  // more.
  CopyJointsOfGroups(net);
  return true;
}
