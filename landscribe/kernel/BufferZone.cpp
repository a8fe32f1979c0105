#include "landscribe/kernel/BufferZone.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/BufferNear.h"
#include "landscribe/kernel/GeomUnit.h"
#include "platform/ui/application.h"

namespace {

// Parts of a geometry as (first 0-based offset, count).
void PartRanges(const TPolyMetric& m, std::vector<std::pair<int, int>>& r) {
  r.clear();
  int off = 0;
  for (int s = 1; s <= m.CountPoly(); ++s) {
    const int c = std::max(0, m.GetArrCountVal(s));
    r.push_back({off, c});
    off += c;
  }
}

// Exact repeats as the removal of repeats with a zero tolerance finds
// them: |dX| + |dY| <= 0 (so two equal infinite coordinates do not match).
[[nodiscard]] inline bool SameForDelDbl(const TPointDouble& a, const TPointDouble& b) {
  return std::fabs(a.X - b.X) + std::fabs(a.Y - b.Y) <= 0;
}

// Room of a list written in place, held within the 32-bit counts of the
// geometries; the next room is twice the present one (0: none larger).
constexpr int64_t kMaxRoom = std::numeric_limits<int32_t>::max() - 64;
inline int Room(int64_t want) { return int(std::clamp<int64_t>(want, 64, kMaxRoom)); }
inline int NextRoom(int64_t cap) { return cap >= kMaxRoom ? 0 : Room(2 * cap); }

// One side line written in place into its plain geometry, and into its
// attributed one when there is one (A may be null: the buffer itself reads
// only the compact lists), with the source edges each point is an offset
// of (see TSourceNear::Test) and the arc it lies on. The geometries keep
// their memory from run to run, so after the first runs nothing grows.
class SideSink {
 public:
  SideSink(TAttrMetric* A, TPolyMetric& P, std::vector<uint32_t>& Own, std::vector<int32_t>& Arc, int64_t Hint)
      : fA(A), fP(P), fOwn(Own), fArc(Arc) {
    (void)Grow(Room(Hint));  // a refusal clears fOk, which Finish() reports
  }
  void Push(const TPointDouble& v, int32_t eq, int32_t tag, uint32_t own) {
    if (fN == fCap && !Grow(NextRoom(fCap))) return;
    if (fa) {
      TPointAttr a{};
      a.X = v.X;
      a.Y = v.Y;
      a.eq = eq;
      a.tag = tag;
      fa[fN] = a;
    }
    fp[fN] = v;
    fOwn[size_t(fN)] = own;
    fArc[size_t(fN)] = tag > 1 ? eq : 0;
    ++fN;
  }
  int Count() const { return fN; }
  // Cuts both lists to the points written; false when memory was refused
  // on the way.
  [[nodiscard]] bool Finish() {
    if (!fOk) return false;
    if (fA) fA->ResizeForDirectFill(fN);
    fP.ResizeForDirectFill(fN);
    return true;
  }

 private:
  [[nodiscard]] bool Grow(int cap) {
    if (!fOk) return false;
    bool room = cap > fCap;
    if (room && fA) {
      fa = fA->ResizeForDirectFill(cap);
      room = fa != nullptr;
    }
    fp = room ? fP.ResizeForDirectFill(cap) : nullptr;
    try {
      if (fp && fOwn.size() < size_t(cap)) fOwn.resize(size_t(cap));
      if (fp && fArc.size() < size_t(cap)) fArc.resize(size_t(cap));
    } catch (const std::bad_alloc&) {
      fp = nullptr;
    }
    if (!fp) {
      fOk = false;
      fCap = fN = 0;
      return false;
    }
    fCap = cap;
    return true;
  }

  TAttrMetric* fA;
  TPolyMetric& fP;
  std::vector<uint32_t>& fOwn;
  std::vector<int32_t>& fArc;
  TPointAttr* fa = nullptr;
  TPointDouble* fp = nullptr;
  int fN = 0, fCap = 0;
  bool fOk = true;
};

// A plain line written in place into a geometry; the geometry keeps its
// memory from run to run.
class PointSink {
 public:
  PointSink(TPolyMetric& P, int64_t Hint) : fP(P) {
    (void)Grow(Room(Hint));  // a refusal clears fOk, which Ok() reports
  }
  void Push(const TPointDouble& v) {
    if (fN == fCap && !Grow(NextRoom(fCap))) return;
    fp[fN++] = v;
  }
  int Count() const { return fN; }
  const TPointDouble* Data() const { return fp; }
  void Truncate(int n) { fN = std::min(fN, n); }
  [[nodiscard]] bool Ok() const { return fOk; }
  // Cuts the list to the points written; false when memory was refused on
  // the way.
  [[nodiscard]] bool Finish() {
    if (!fOk) return false;
    fP.ResizeForDirectFill(fN);
    return true;
  }

 private:
  [[nodiscard]] bool Grow(int cap) {
    if (!fOk) return false;
    fp = cap > fCap ? fP.ResizeForDirectFill(cap) : nullptr;
    if (!fp) {
      fOk = false;
      fCap = fN = 0;
      return false;
    }
    fCap = cap;
    return true;
  }

  TPolyMetric& fP;
  TPointDouble* fp = nullptr;
  int fN = 0, fCap = 0;
  bool fOk = true;
};

// A segment shifted parallel by +D (A1, B1) and by -D (A2, B2), as
// ShiftSegmentParallel shifts it each way, with its length and normal
// found once: the normal for -D is the one for +D negated, to the bit.
// False (nothing set) for a segment of no length.
[[nodiscard]] bool ShiftBothWays(const TPointDouble& A, const TPointDouble& B, double D, TPointDouble& A1,
                                 TPointDouble& B1, TPointDouble& A2, TPointDouble& B2) {
  const double len = CalcDistPoints(A, B);
  if (len == 0) return false;
  const double ux = (B.Y - A.Y) / len, uy = -(B.X - A.X) / len;
  const double nx = ux * D, ny = uy * D, mx = ux * -D, my = uy * -D;
  A1 = TPointDouble{A.X + nx, A.Y + ny};
  B1 = TPointDouble{B.X + nx, B.Y + ny};
  A2 = TPointDouble{A.X + mx, A.Y + my};
  B2 = TPointDouble{B.X + mx, B.Y + my};
  return true;
}

// Whether a run of c points is shorter than Limit: the sum of its edge
// lengths, first to last, below Limit. Adding lengths never makes the sum
// smaller, so the sum is left once it reaches Limit.
[[nodiscard]] bool ShorterThan(const TPointDouble* p, int c, double Limit) {
  double len = 0;
  for (int i = 1; i < c; ++i) {
    len += CalcDistPoints(p[i - 1], p[i]);
    if (len >= Limit) return false;
  }
  return len < Limit;
}

}  // namespace

TBufZone::TBufZone() { Clear(); }

TBufZone::~TBufZone() { Clear(); }

void TBufZone::Clear() {
  MetricIsx.ClearAll();
  AttrMetricL.Clear();
  AttrMetricR.Clear();
  MetricL.ClearAll();
  MetricR.ClearAll();
  MetricLbuf.ClearAll();
  MetricRbuf.ClearAll();
  AttrMetricBuf.Clear();
  Intersect.Clear();
  std::vector<TPolyMetricRec>().swap(fViews);
  std::vector<std::pair<int, int>>().swap(fParts);
  for (std::vector<int32_t>* v : {&fCounts, &fGroup, &fOrder}) std::vector<int32_t>().swap(*v);
  std::vector<TOnWay>().swap(fOnWay);
  std::vector<TPointDouble>().swap(fLoopPts);
  std::vector<TLoop>().swap(fLoops);
  std::vector<uint64_t>().swap(fSlot);
  std::vector<uint64_t>().swap(fHash);
  std::vector<uint64_t>().swap(fBucket);
  std::vector<int32_t>().swap(fCand);
  std::vector<std::pair<int32_t, int32_t>>().swap(fIns);
  fWork.ClearAll();
  std::vector<uint32_t>().swap(fOwnL);
  std::vector<uint32_t>().swap(fOwnR);
  std::vector<int32_t>().swap(fArcL);
  std::vector<int32_t>().swap(fArcR);
  std::vector<TIntersect::TSelfCross>().swap(fSelf);
  std::vector<TOnEdge>().swap(fOnEdge);
  std::vector<TPointDouble>().swap(fInsPts);
  std::vector<int32_t>().swap(fAt);
  fNear = TSourceNear();
  RecArrPolyMetric = TRecArrPolyMetric{nullptr, 0};
}

bool TBufZone::SetIsxMetric(const TPolyMetric& Metric) {
  if (Metric.CountPoints() == 0) return false;
  return MetricIsx.CopyFrom(Metric);
}

int32_t TBufZone::VerifyCrossSelf(const TPolyMetric* Metric) {
  if (Metric == nullptr || Metric->CountPoints() < 3) return 0;
  TPolyMetric& m = const_cast<TPolyMetric&>(*Metric);
  Intersect.Clear();
  int32_t count = 0;
  if (Intersect.AddLine(m.GetPointerToPoints(), m.GetPointerToArrCount(), m.CountPoly(), 0, 1, 2) &&
      Intersect.VerifyCrossMod(0, true, nullptr))
    count = Intersect.GetSpisCross().Count();
  Intersect.Clear();
  return count;
}

bool TBufZone::BuildOffsetLines(double Eps, double Step) { return BuildSides(Eps, Step, true); }

bool TBufZone::BuildSides(double Eps, double Step, bool Marks) {
  AttrMetricL.ClearKeepMem();
  AttrMetricR.ClearKeepMem();
  MetricL.Clear();
  MetricR.Clear();
  if (MetricIsx.CountPoints() < 2 || MetricIsx.CountPoly() < 1 || !(Eps > 0)) return false;
  if (!(Step > 0)) Step = 10;
  const TPointDouble* src = MetricIsx.GetPointerToPoints();
  PartRanges(MetricIsx, fParts);
  const int64_t hint = 2 * int64_t(MetricIsx.CountPoints()) + 64;
  SideSink left(Marks ? &AttrMetricL : nullptr, MetricL, fOwnL, fArcL, hint);   // -Eps
  SideSink right(Marks ? &AttrMetricR : nullptr, MetricR, fOwnR, fArcR, hint);  // +Eps
  // The source edges a point is the offset of: the edge g (global numbers
  // g -> g + 1), or the edges g and g + 1 for a corner arc about g + 1.
  auto edge = [](int g) { return uint32_t(g) << 1; };
  auto edges = [](int g) { return uint32_t(g) << 1 | 1; };
  int parts = 0;
  for (const auto& [off, n] : fParts) {
    if (n < 2) continue;
    ui::ProcessMessages();
    const int l0 = left.Count(), r0 = right.Count();
    // The segment into the current vertex shifted both ways: the shift of
    // a segment is made once and serves both of its ends.
    TPointDouble a1, b1, a2, b2;
    bool inM = ShiftBothWays(src[off], src[off + 1], Eps, a1, b1, a2, b2);
    bool inP = inM;
    if (inM) left.Push(a2, 0, 0, edge(off + 1));
    if (inP) right.Push(a1, 0, 0, edge(off + 1));
    TPointDouble V1 = b1, V2 = b2;  // ends at V of A->V shifted by +Eps and -Eps
    for (int i = 1; i < n - 1; ++i) {
      const int k = off + i + 1;  // global number of V
      const TPointDouble A = src[off + i - 1], V = src[off + i], C = src[off + i + 1];
      TPointDouble V3, C3, V4, C4;
      const bool outP = ShiftBothWays(V, C, Eps, V3, C3, V4, C4), outM = outP;
      if (inP && outP && inM && outM) {
        const double cp = CalcVectProduct(C.X, C.Y, A.X, A.Y, V.X, V.Y);
        left.Push(V2, cp < 0 ? k : 0, cp < 0 ? 1 : 0, edge(k - 1));
        right.Push(V1, cp > 0 ? k : 0, cp > 0 ? 1 : 0, edge(k - 1));
        double theta = 0;
        if (CalcAngleAtVertexSigned(V2, V, V4, theta) && theta != 0) {
          const double q = std::trunc(std::fabs(theta) / Step);
          if (q <= 1000) {
            const int cnt = static_cast<int>(q);
            const double step = -theta / (cnt + 1);
            for (int j = 1; j <= cnt; ++j) {
              TPointDouble R;
              if (cp > 0) {
                RotatePoint(V, V1, j * step, R);
                right.Push(R, k, 2, edges(k - 1));
              } else if (cp < 0) {
                RotatePoint(V, V2, j * step, R);
                left.Push(R, k, 2, edges(k - 1));
              }
            }
            left.Push(V4, cp < 0 ? k : 0, cp < 0 ? 3 : 0, edge(k));
            right.Push(V3, cp > 0 ? k : 0, cp > 0 ? 3 : 0, edge(k));
          }
        }
      }
      inP = outP, inM = outM, V1 = C3, V2 = C4;
    }
    // The last segment, shifted at the last vertex (or at the start when
    // the part has two points).
    if (inM) left.Push(V2, 0, 0, edge(off + n - 1));
    if (inP) right.Push(V1, 0, 0, edge(off + n - 1));
    ++parts;
    if (Marks) {
      AttrMetricL.SetArrCountVal(parts, left.Count() - l0);
      AttrMetricR.SetArrCountVal(parts, right.Count() - r0);
    }
    MetricL.SetArrCountVal(parts, left.Count() - l0);
    MetricR.SetArrCountVal(parts, right.Count() - r0);
  }
  const bool ok = left.Finish() && right.Finish() && left.Count() > 0 && right.Count() > 0;
  if (!ok) {
    AttrMetricL.ClearKeepMem();
    AttrMetricR.ClearKeepMem();
    MetricL.Clear();
    MetricR.Clear();
  }
  return ok;
}

bool TBufZone::TreatSelfCrossings(TPolyMetric& L, const int32_t* Arc, double Eps, TSourceNear& Near,
                                  const uint32_t* Own) {
  const int n = L.CountPoints();
  if (n < 3) return false;
  ui::ProcessMessages();
  const TPointDouble* S = MetricIsx.GetPointerToPoints();
  const int nS = MetricIsx.CountPoints();
  const TPointDouble* lp = L.GetPointerToPoints();
  // The arc a point lies on, by the number of the vertex the arc goes
  // about (0: on no arc); read from the compact list rather than from the
  // marked points, which are met in the finder's order, at random in a
  // long line, and are eight times as large.
  auto arcOf = [&](int e) {
    const int32_t c = e >= 1 && e <= n ? Arc[e - 1] : 0;
    return c > 0 && c <= nS ? c : 0;
  };
  // A crossing of the edges ending at positions e1 and e2: where an edge is
  // a piece of a corner arc, the point is taken onto the arc's circle.
  auto settle = [&](TPointDouble& P, int e1, int e2) {
    if (e1 < 1 || e2 < 1 || e1 > n || e2 > n) return;
    const int32_t v1 = arcOf(e1), v2 = arcOf(e2);
    const bool arc1 = v1 != 0, arc2 = v2 != 0;
    if (arc1 && arc2) {
      TPointDouble p1, p2;
      if (CrossCircles(S[v1 - 1], S[v2 - 1], Eps, Eps, p1, p2))
        P = CalcDist2Points(p1, P) < CalcDist2Points(p2, P) ? p1 : p2;
    } else if (arc1 != arc2) {
      const int eo = arc1 ? e2 : e1;
      const int32_t va = arc1 ? v1 : v2;
      if (eo < 2) return;
      TPointDouble c1, c2;
      if (CrossLineCircle(S[va - 1], lp[eo - 2], lp[eo - 1], Eps, c1, c2) > 0)
        P = CalcDist2Points(c2, P) < CalcDist2Points(c1, P) ? c2 : c1;
    }
  };
  // A side with no crossing of its own may still run inside the corridor
  // (the inner side of a hairpin whose arms lie nearer than twice the
  // half-width): the points nearer than Eps to the source go in any case.
  // Every crossing goes in on each of its two edges, before the vertex
  // that ends it, the crossings of one edge from its start on: (position,
  // number in insPts) in the order they go in.
  std::vector<std::pair<int32_t, int32_t>>& ins = fIns;
  ins.clear();
  const TPointDouble* insPts = nullptr;
  bool general = true;
  if (fSweep && Intersect.LineSelfCrossings(lp, L.GetPointerToArrCount(), L.CountPoly(), fSelf)) {
    for (TIntersect::TSelfCross& c : fSelf) settle(c.P, c.Loc1, c.Loc2);
    try {
      general = !InsertOrder(lp, n);
    } catch (const std::bad_alloc&) {
      // Memory refused here: the finder, which tells the user when it is
      // refused memory, decides.
      general = true;
    }
    insPts = fInsPts.data();
  }
  if (general) {
    ins.clear();
    // The finder is empty here: every use of it in this object empties it
    // when done.
    if (!Intersect.AddLine(lp, L.GetPointerToArrCount(), L.CountPoly(), 0, 1, 2) ||
        !Intersect.VerifyCrossMod(0, true, nullptr)) {
      Intersect.Clear();
      return false;
    }
    TDoubleDoubleCont& cross = Intersect.GetSpisCross();
    TIntCont& loc1 = Intersect.GetSpisCrossLoc1();
    TIntCont& loc2 = Intersect.GetSpisCrossLoc2();
    const int nCross = cross.Count();
    for (int i = 1; i <= nCross; ++i) {
      TPointDouble P = cross.GetVal(i);
      settle(P, loc1.GetValue(i), loc2.GetValue(i));
      cross.SetVal(i, P);
    }
    // In the finder's order, points for the same vertex end up in reverse
    // order: (position, order in the list) sorted, so that for one position
    // the later entries come first.
    TDoubleDoubleCont& sp = Intersect.GetSpisCrossSort();
    if (Intersect.SortCrossForInsert(1, 2)) {
      TIntCont& si = Intersect.GetSpisCrossIndSort();
      // The finder gives them by falling position as a rule: taken from the
      // last one back, they are in order already.
      for (int j = sp.Count(); j >= 1; --j) {
        const int pos = si.GetValue(j);
        if (pos >= 1 && pos <= n) ins.push_back({pos, -j});
      }
      if (!std::is_sorted(ins.begin(), ins.end())) std::sort(ins.begin(), ins.end());
      for (auto& [pos, k] : ins) k = -k - 1;
    }
    insPts = sp.GetPointerToMetric();
  }
  // One pass over the points instead of a pass for each step: the crossings
  // go in, exact repeats go, the points nearer than Eps to the source (they
  // lie inside the corridor) go, and the repeats that this leaves side by
  // side go too. Each removal of repeats compares a point with the last one
  // kept before it in its part, and a part left empty stays as an empty
  // part.
  PartRanges(L, fParts);
  // The kept points go straight into a work geometry, which then changes
  // places with L.
  fWork.Clear();
  PointSink out(fWork, int64_t(n) + int64_t(ins.size()) + 64);
  std::vector<int32_t>& counts = fCounts;
  counts.clear();
  size_t next = 0;
  // The window is kept answering every few thousand points: a call for
  // every point would cost more than the test itself.
  uint32_t tested = 0;
  for (const auto& [off, c] : fParts) {
    const int start = out.Count();
    bool seen = false;  // a point passed the first removal of repeats in this part
    TPointDouble last{};
    auto take = [&](const TPointDouble& v, uint32_t own) {
      if (seen && SameForDelDbl(last, v)) return;
      seen = true;
      last = v;
      if ((++tested & 4095) == 0) ui::ProcessMessages();
      if (Near.Test(v, own)) return;
      if (out.Count() > start && SameForDelDbl(out.Data()[out.Count() - 1], v)) return;
      out.Push(v);
    };
    for (int i = off; i < off + c; ++i) {
      for (; next < ins.size() && ins[next].first == i + 1; ++next) take(insPts[ins[next].second], 0);
      take(lp[i], Own != nullptr ? Own[i] : 0);
    }
    counts.push_back(int32_t(out.Count() - start));
  }
  Intersect.Clear();
  const bool ok = out.Finish();
  if (ok && out.Count() > 0) {
    for (int k = int(counts.size()); k >= 1; --k) fWork.SetArrCountVal(k, counts[size_t(k) - 1]);
    L.Exchange(fWork);
    return true;
  }
  L.Clear();
  if (ok)
    for (size_t s = 0; s < counts.size(); ++s)
      if (!L.AddEmptySubObj()) return false;
  return ok;
}

bool TBufZone::InsertOrder(const TPointDouble* Pts, int n) {
  fIns.clear();
  fInsPts.clear();
  // Each crossing on both its edges, by the position ending the edge:
  // counted out in one pass; at[pos - 1] .. at[pos] are then its entries.
  std::vector<int32_t>& at = fAt;
  at.assign(size_t(n) + 2, 0);
  for (const TIntersect::TSelfCross& c : fSelf) {
    if (c.Loc1 < 1 || c.Loc1 > n || c.Loc2 < 1 || c.Loc2 > n) return false;
    ++at[size_t(c.Loc1) + 1];
    ++at[size_t(c.Loc2) + 1];
  }
  for (size_t k = 1; k < at.size(); ++k) at[k] += at[k - 1];
  std::vector<TOnEdge>& on = fOnEdge;
  on.resize(2 * fSelf.size());
  for (const TIntersect::TSelfCross& c : fSelf) {
    on[size_t(at[size_t(c.Loc1)]++)] = TOnEdge{c.P, CalcDist2Points(c.P, Pts[c.Loc1 - 1])};
    on[size_t(at[size_t(c.Loc2)]++)] = TOnEdge{c.P, CalcDist2Points(c.P, Pts[c.Loc2 - 1])};
  }
  // On one edge, from the farthest from its end: the edge's own end is left
  // out, and a point met again goes in once. Two points as far from the
  // end would go in in the order the finder met them.
  for (int pos = 1; pos <= n; ++pos) {
    const int32_t b = at[size_t(pos) - 1], e = at[size_t(pos)];
    for (int32_t i = b + 1; i < e; ++i) {
      const TOnEdge v = on[size_t(i)];
      int32_t j = i;
      for (; j > b && on[size_t(j) - 1].d < v.d; --j) on[size_t(j)] = on[size_t(j) - 1];
      on[size_t(j)] = v;
    }
    for (int32_t i = b; i < e; ++i) {
      const TOnEdge& v = on[size_t(i)];
      if (std::isnan(v.d)) return false;
      if (v.d == 0) continue;
      if (i > b && on[size_t(i) - 1].d == v.d) {
        if (std::memcmp(&on[size_t(i) - 1].P, &v.P, sizeof v.P) != 0) return false;
        continue;
      }
      fIns.push_back({pos, int32_t(fInsPts.size())});
      fInsPts.push_back(v.P);
    }
  }
  return true;
}

bool TBufZone::SeparateLoops(const TPolyMetric& MetricIn, TPolyMetric& MetricOut, const gdi::Canvas*) {
  return SplitLoops(MetricIn, MetricOut, 0);
}

bool TBufZone::SplitLoops(const TPolyMetric& MetricIn, TPolyMetric& MetricOut, double DropBelow) {
  MetricOut.Clear();
  const int n = MetricIn.CountPoints();
  if (n <= 2) return false;
  ui::ProcessMessages();
  TPolyMetric& in = const_cast<TPolyMetric&>(MetricIn);
  const TPointDouble* p = in.GetPointerToPoints();
  // Groups of equal points, numbered from 1: group[i] is the group of point
  // i (1-based), 0 for a point equal to no other. A NaN coordinate equals
  // nothing.
  std::vector<int32_t>& group = fGroup;
  group.assign(size_t(n) + 1, 0);
  int32_t groups = 0;
  {
    auto hash = [](const TPointDouble& q) {
      const double x = q.X + 0.0, y = q.Y + 0.0;  // -0 and +0 are equal: one bit pattern
      uint64_t bx, by;
      std::memcpy(&bx, &x, 8);
      std::memcpy(&by, &y, 8);
      uint64_t h = bx * 0x9E3779B97F4A7C15ull ^ (by + 0x7F4A7C159E3779B9ull + (bx << 6) + (bx >> 2));
      h ^= h >> 29;
      h *= 0xBF58476D1CE4E5B9ull;
      h ^= h >> 32;
      return h;
    };
    // Most points have no equal: a first pass marks every hash bucket met
    // once and met again, in two bit tables small enough for the caches,
    // and only the points that share their bucket go on to the table of
    // coordinates, which is then small too.
    size_t nb = 64;
    while (nb < 4 * size_t(n)) nb *= 2;
    const size_t bmask = nb - 1;
    std::vector<uint64_t>& bits = fBucket;
    std::vector<uint64_t>& hs = fHash;
    bits.assign(2 * (nb / 64), 0);
    uint64_t* once = bits.data();
    uint64_t* again = once + nb / 64;
    hs.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
      const TPointDouble q = p[i];
      if (std::isnan(q.X) || std::isnan(q.Y)) {
        hs[size_t(i)] = 0;
        continue;
      }
      const uint64_t h = hash(q);
      hs[size_t(i)] = h;
      const size_t b = size_t(h) & bmask;
      const uint64_t bit = uint64_t(1) << (b & 63);
      again[b >> 6] |= once[b >> 6] & bit;
      once[b >> 6] |= bit;
    }
    std::vector<int32_t>& cand = fCand;
    cand.clear();
    for (int i = 0; i < n; ++i) {
      const size_t b = size_t(hs[size_t(i)]) & bmask;
      if (!(again[b >> 6] >> (b & 63) & 1)) continue;
      if (std::isnan(p[i].X) || std::isnan(p[i].Y)) continue;
      cand.push_back(i + 1);
    }
    // The candidates in order through a table of coordinates (open
    // addressing): a slot holds the last member so far with a few bits of
    // its hash (most occupied slots are passed over on those alone), and
    // fOrder[i] = the member before i.
    size_t cap = 16;
    while (cap < 2 * cand.size()) cap *= 2;
    const size_t mask = cap - 1;
    std::vector<uint64_t>& slot = fSlot;
    std::vector<int32_t>& before = fOrder;
    slot.assign(cap, 0);
    // Each candidate's entry is written before it is read: no clearing.
    before.resize(size_t(n) + 1);
    for (const int32_t i : cand) {
      const TPointDouble q = p[i - 1];
      const uint64_t h = hs[size_t(i) - 1];
      const uint64_t tag = h >> 32 << 32;
      size_t k = size_t(h >> 20) & mask;
      for (;; k = (k + 1) & mask) {
        const uint64_t e = slot[k];
        if (e == 0) break;
        if ((e & ~uint64_t(0xFFFFFFFF)) != tag) continue;
        const TPointDouble& o = p[uint32_t(e) - 1];
        if (o.X == q.X && o.Y == q.Y) break;
      }
      before[size_t(i)] = int32_t(uint32_t(slot[k]));
      slot[k] = tag | uint32_t(i);
    }
    for (const int32_t i : cand) group[size_t(i)] = before[size_t(i)] != 0 ? group[size_t(before[size_t(i)])] : ++groups;
  }
  // Each part is walked from its first point to its last. The way walked so
  // far, with its loops taken out, is a stack; when the line comes back to a
  // point that still stands on the way, the stretch from there is a loop: it
  // leaves the way, closed by the point just met, and the way goes on from
  // the point where the loop left it. So every point goes to exactly one
  // part, and the point where a loop left the way to the loop as well. A
  // point equal to one that has already left with a loop closes nothing: the
  // crossings of a line weave in and out of each other's loops (three edges
  // crossing pairwise meet the line as A B A C B C), and a loop is only what
  // lies between two visits of the same point on the way.
  PartRanges(MetricIn, fParts);
  // The way is written straight into MetricOut, where it stays as its part;
  // fCounts gets the parts' counts. A part of fewer than 2 points is no line
  // and is left out.
  PointSink out(MetricOut, int64_t(n) + 64);
  std::vector<int32_t>& counts = fCounts;
  counts.clear();
  auto keep = [&](int first) {
    const int c = out.Count() - first;
    if (c < 2 || (DropBelow > 0 && c <= 100 && ShorterThan(out.Data() + first, c, DropBelow))) out.Truncate(first);
    else counts.push_back(c);
  };
  // The points on the way that have an equal somewhere, bottom up; at[g] is
  // 1 + the place in that list of the member of group g on the way, 0 for
  // none.
  std::vector<TOnWay>& onWay = fOnWay;
  std::vector<int32_t>& at = fOrder;
  at.assign(size_t(groups) + 1, 0);
  std::vector<TPointDouble>& loopPts = fLoopPts;
  std::vector<TLoop>& loops = fLoops;
  uint32_t walked = 0;
  for (const auto& [o, c] : fParts) {
    const int base = out.Count();
    onWay.clear();
    loopPts.clear();
    loops.clear();
    for (int i = o + 1; i <= o + c && out.Ok(); ++i) {
      if ((++walked & 4095) == 0) ui::ProcessMessages();
      const int32_t g = group[size_t(i)];
      if (g == 0 || at[size_t(g)] == 0) {
        out.Push(p[i - 1]);
        if (g != 0) {
          onWay.push_back(TOnWay{out.Count() - 1, g, i});
          at[size_t(g)] = int32_t(onWay.size());
        }
        continue;
      }
      const size_t k = size_t(at[size_t(g)]) - 1;
      const TOnWay from = onWay[k];
      loops.push_back(TLoop{from.point, int32_t(loopPts.size())});
      loopPts.insert(loopPts.end(), out.Data() + from.place, out.Data() + out.Count());
      loopPts.push_back(p[i - 1]);
      for (size_t t = k + 1; t < onWay.size(); ++t) at[size_t(onWay[t].group)] = 0;
      onWay.resize(k + 1);
      out.Truncate(from.place + 1);
    }
    for (const TOnWay& w : onWay) at[size_t(w.group)] = 0;
    keep(base);
    // The loops in the order of the points they start from, as a walk that
    // takes each loop up again where it left the way finds them.
    const int32_t total = int32_t(loopPts.size());
    for (size_t l = 0; l < loops.size(); ++l) loops[l].end = l + 1 < loops.size() ? loops[l + 1].off : total;
    std::stable_sort(loops.begin(), loops.end(), [](const TLoop& x, const TLoop& y) { return x.from < y.from; });
    for (const TLoop& l : loops) {
      const int first = out.Count();
      for (int32_t t = l.off; t < l.end; ++t) out.Push(loopPts[size_t(t)]);
      keep(first);
    }
  }
  if (!out.Finish() || out.Count() == 0) {
    MetricOut.Clear();
    return true;
  }
  for (int k = int(counts.size()); k >= 1; --k) MetricOut.SetArrCountVal(k, counts[size_t(k) - 1]);
  return true;
}

bool TBufZone::DelInternalLoops(double Eps, const TPolyMetric& Isx, TPolyMetric& MetricLoops) {
  if (Isx.CountPoints() == 0 || MetricLoops.CountPoints() == 0) return false;
  for (int s = MetricLoops.CountPoly(); s >= 1; --s) {
    const int c = MetricLoops.GetArrCountVal(s);
    if (c > 100) continue;
    const TPointDouble* p = MetricLoops.GetPointerToSubObj(s);
    if (p != nullptr ? ShorterThan(p, c, Eps / 100) : 0 < Eps / 100)
      (void)MetricLoops.DelSubObj(s);  // s is a part of the loop just walked
  }
  return true;
}

bool TBufZone::BufferZone(double Eps, int32_t, int32_t, const gdi::Canvas*) {
  if (MetricIsx.CountPoints() < 2 || MetricIsx.CountPoly() < 1) return false;
  // What is left is checked just below.
  (void)MetricIsx.DelDbl(0);
  (void)MetricIsx.DelDbl(Eps / 10);
  if (MetricIsx.CountPoints() < 2 || MetricIsx.CountPoly() < 1) return false;
  // The marked lines are not made: the compact lists serve.
  if (!BuildSides(Eps, 10, false)) return false;
  fNear.Reset(MetricIsx, Eps);
  // A side point lies Eps from the source edges it is the offset of, give
  // or take rounding in the last places of its coordinates: a hair against
  // the nearness limit's margin of a millionth of Eps while the coordinates
  // stay within ten million times Eps. Then those edges need no test.
  double far = 0;
  const TPointDouble* sp = MetricIsx.GetPointerToPoints();
  for (int i = 0; i < MetricIsx.CountPoints(); ++i) far = std::max({far, std::fabs(sp[i].X), std::fabs(sp[i].Y)});
  const bool own = fOwnEdges && far <= Eps * 1e7;
  // False when a side has nothing to treat (fewer than 3 points, no extent):
  // it is used as it is; memory refused on the way has told the user.
  (void)TreatSelfCrossings(MetricL, fArcL.data(), Eps, fNear, own ? fOwnL.data() : nullptr);
  (void)TreatSelfCrossings(MetricR, fArcR.data(), Eps, fNear, own ? fOwnR.data() : nullptr);
  // A side of two points (the buffer of a two-point line) has no loops to
  // separate: it is its own result.
  // The tiny loops are left out as the loops are split off (what
  // DelInternalLoops would delete afterwards).
  const double tiny = Eps / 100;
  // An empty side copies as empty and has no loops to delete; a copied one
  // always has some points, so the deletion cannot be refused.
  for (auto [side, buf] : {std::pair{&MetricR, &MetricRbuf}, std::pair{&MetricL, &MetricLbuf}}) {
    if (SplitLoops(*side, *buf, tiny) || !buf->CopyFrom(*side)) continue;
    (void)DelInternalLoops(Eps, MetricIsx, *buf);  // see above
  }
  // The results take the separated lines' storage: nothing is copied.
  for (auto [side, buf] : {std::pair{&MetricL, &MetricLbuf}, std::pair{&MetricR, &MetricRbuf}}) {
    if (buf->CountPoints() > 0) side->Exchange(*buf);
    else side->Clear();
  }
  return true;
}

bool TBufZone::GetNewPolyMetrics(TRecArrPolyMetric*& OutArrPolyMetric) {
  fViews.clear();
  for (TPolyMetric* m : {&MetricL, &MetricR}) {
    if (m->CountPoints() == 0) continue;
    fViews.push_back(TPolyMetricRec{m->GetPointerToPoints(), m->GetPointerToArrCount(), m->CountPoints(), m->CountPoly()});
  }
  RecArrPolyMetric.ArrPolyMetric = fViews.empty() ? nullptr : fViews.data();
  RecArrPolyMetric.Count = int32_t(fViews.size());
  OutArrPolyMetric = &RecArrPolyMetric;
  return true;
}
