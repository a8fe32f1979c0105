#include "landscribe/kernel/BufferZone.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/BufferNear.h"
#include "landscribe/kernel/GeomUnit.h"
#include "platform/ui/application.h"

namespace {

inline TPointDouble XY(const TPointAttr& a) { return TPointDouble{a.X, a.Y}; }

inline TPointAttr Mark(const TPointDouble& p, int32_t eq, int32_t tag) {
  TPointAttr a{};
  a.X = p.X;
  a.Y = p.Y;
  a.eq = eq;
  a.tag = tag;
  a.inner = false;
  a.see = false;
  return a;
}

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

// Replaces the geometry by the points kept (keep[i] for point i, 0-based),
// part by part; parts left empty stay as empty parts.
void KeepPoints(TPolyMetric& m, const std::vector<uint8_t>& keep, std::vector<std::pair<int, int>>& parts,
                std::vector<TPointDouble>& pts, std::vector<int32_t>& counts) {
  PartRanges(m, parts);
  const TPointDouble* p = m.GetPointerToPoints();
  pts.clear();
  counts.clear();
  for (const auto& [off, c] : parts) {
    int32_t k = 0;
    for (int i = off; i < off + c; ++i) {
      if (keep[size_t(i)]) {
        pts.push_back(p[i]);
        ++k;
      }
    }
    counts.push_back(k);
  }
  m.Clear();
  for (size_t s = 0, off = 0; s < counts.size(); off += size_t(counts[s]), ++s)
    m.AddSubObj(pts.data() + off, counts[s]);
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
  std::vector<TPointAttr>().swap(fLeft);
  std::vector<TPointAttr>().swap(fRight);
  for (std::vector<int32_t>* v : {&fCntL, &fCntR, &fCounts, &fLink, &fOrder, &fPartEnd, &fSlot}) std::vector<int32_t>().swap(*v);
  std::vector<std::pair<int32_t, int32_t>>().swap(fIns);
  std::vector<TPointDouble>().swap(fPts);
  std::vector<uint8_t>().swap(fKeep);
  std::vector<uint8_t>().swap(fSee);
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

bool TBufZone::BuildOffsetLines(double Eps, double Step) {
  AttrMetricL.Clear();
  AttrMetricR.Clear();
  MetricL.Clear();
  MetricR.Clear();
  if (MetricIsx.CountPoints() < 2 || MetricIsx.CountPoly() < 1 || !(Eps > 0)) return false;
  if (!(Step > 0)) Step = 10;
  std::vector<TPointAttr>& left = fLeft;  // -Eps
  std::vector<TPointAttr>& right = fRight;  // +Eps
  std::vector<int32_t>& cntL = fCntL;
  std::vector<int32_t>& cntR = fCntR;
  left.clear();
  right.clear();
  cntL.clear();
  cntR.clear();
  const TPointDouble* src = MetricIsx.GetPointerToPoints();
  PartRanges(MetricIsx, fParts);
  for (const auto& [off, n] : fParts) {
    if (n < 2) continue;
    ui::ProcessMessages();
    const size_t l0 = left.size(), r0 = right.size();
    TPointDouble a2, b2, a1, b1;
    if (ShiftSegmentParallel(src[off], src[off + 1], -Eps, a2, b2)) left.push_back(Mark(a2, 0, 0));
    if (ShiftSegmentParallel(src[off], src[off + 1], Eps, a1, b1)) right.push_back(Mark(a1, 0, 0));
    for (int i = 1; i < n - 1; ++i) {
      const int k = off + i + 1;  // global number of V
      const TPointDouble A = src[off + i - 1], V = src[off + i], C = src[off + i + 1];
      const double cp = CalcVectProduct(C.X, C.Y, A.X, A.Y, V.X, V.Y);
      TPointDouble A1, V1, V3, C3, A2, V2, V4, C4;
      if (!ShiftSegmentParallel(A, V, Eps, A1, V1) || !ShiftSegmentParallel(V, C, Eps, V3, C3) ||
          !ShiftSegmentParallel(A, V, -Eps, A2, V2) || !ShiftSegmentParallel(V, C, -Eps, V4, C4))
        continue;
      left.push_back(cp < 0 ? Mark(V2, k, 1) : Mark(V2, 0, 0));
      right.push_back(cp > 0 ? Mark(V1, k, 1) : Mark(V1, 0, 0));
      double theta = 0;
      if (!CalcAngleAtVertexSigned(V2, V, V4, theta)) continue;
      if (theta == 0) continue;
      const double q = std::trunc(std::fabs(theta) / Step);
      if (q > 1000) continue;
      const int cnt = static_cast<int>(q);
      const double step = -theta / (cnt + 1);
      for (int j = 1; j <= cnt; ++j) {
        TPointDouble R;
        if (cp > 0) {
          RotatePoint(V, V1, j * step, R);
          right.push_back(Mark(R, k, 2));
        } else if (cp < 0) {
          RotatePoint(V, V2, j * step, R);
          left.push_back(Mark(R, k, 2));
        }
      }
      left.push_back(cp < 0 ? Mark(V4, k, 3) : Mark(V4, 0, 0));
      right.push_back(cp > 0 ? Mark(V3, k, 3) : Mark(V3, 0, 0));
    }
    if (ShiftSegmentParallel(src[off + n - 2], src[off + n - 1], -Eps, a2, b2)) left.push_back(Mark(b2, 0, 0));
    if (ShiftSegmentParallel(src[off + n - 2], src[off + n - 1], Eps, a1, b1)) right.push_back(Mark(b1, 0, 0));
    cntL.push_back(int32_t(left.size() - l0));
    cntR.push_back(int32_t(right.size() - r0));
  }
  if (left.empty() || right.empty()) return false;
  AttrMetricL.SetAttrMetric(left.data(), cntL.data(), int(cntL.size()));
  AttrMetricR.SetAttrMetric(right.data(), cntR.data(), int(cntR.size()));
  AttrMetricL.CopyToPoly(MetricL);
  AttrMetricR.CopyToPoly(MetricR);
  return true;
}

bool TBufZone::TreatSelfCrossings(TPolyMetric& L, const TAttrMetric& M, double Eps, TSourceNear& Near) {
  const int n = L.CountPoints();
  if (n < 3) return false;
  ui::ProcessMessages();
  Intersect.Clear();
  if (!Intersect.AddLine(L.GetPointerToPoints(), L.GetPointerToArrCount(), L.CountPoly(), 0, 1, 2) ||
      !Intersect.VerifyCrossMod(0, true, nullptr)) {
    Intersect.Clear();
    return false;
  }
  const TPointDouble* S = MetricIsx.GetPointerToPoints();
  const int nS = MetricIsx.CountPoints();
  const TPointDouble* lp = L.GetPointerToPoints();
  const TPointAttr* mp = M.GetPointerToPoints();
  const int nM = M.CountPoints();
  TDoubleDoubleCont& cross = Intersect.GetSpisCross();
  TIntCont& loc1 = Intersect.GetSpisCrossLoc1();
  TIntCont& loc2 = Intersect.GetSpisCrossLoc2();
  auto onArc = [&](int e) {
    return e >= 1 && e <= nM && mp[e - 1].eq > 0 && mp[e - 1].eq <= nS && mp[e - 1].tag > 1;
  };
  for (int i = 1; i <= cross.Count(); ++i) {
    const int e1 = loc1.GetValue(i), e2 = loc2.GetValue(i);
    if (e1 < 1 || e2 < 1 || e1 > n || e2 > n) continue;
    const TPointDouble P = cross.GetVal(i);
    const bool arc1 = onArc(e1), arc2 = onArc(e2);
    if (arc1 && arc2) {
      TPointDouble c1, c2;
      if (CrossCircles(S[mp[e1 - 1].eq - 1], S[mp[e2 - 1].eq - 1], Eps, Eps, c1, c2))
        cross.SetVal(i, CalcDist2Points(c1, P) < CalcDist2Points(c2, P) ? c1 : c2);
    } else if (arc1 != arc2) {
      const int ea = arc1 ? e1 : e2, eo = arc1 ? e2 : e1;
      if (eo < 2) continue;
      TPointDouble c1, c2;
      if (CrossLineCircle(S[mp[ea - 1].eq - 1], lp[eo - 2], lp[eo - 1], Eps, c1, c2) > 0)
        cross.SetVal(i, CalcDist2Points(c2, P) < CalcDist2Points(c1, P) ? c2 : c1);
    }
  }
  // A side with no crossing of its own may still run inside the corridor
  // (the inner side of a hairpin whose arms lie nearer than twice the
  // half-width): the points nearer than Eps to the source go in any case.
  if (Intersect.SortCrossForInsert(1, 2)) {
    // Every crossing goes in before the vertex it names; in the finder's
    // order, points for the same vertex end up in reverse order. One pass
    // instead of one move of the tail per point.
    TDoubleDoubleCont& sp = Intersect.GetSpisCrossSort();
    TIntCont& si = Intersect.GetSpisCrossIndSort();
    // (position, order in the list) sorted: for one position the later
    // entries come first.
    std::vector<std::pair<int32_t, int32_t>>& ins = fIns;
    ins.clear();
    for (int j = 1; j <= sp.Count(); ++j) {
      const int pos = si.GetValue(j);
      if (pos >= 1 && pos <= n) ins.push_back({pos, -j});
    }
    std::sort(ins.begin(), ins.end());
    PartRanges(L, fParts);
    std::vector<TPointDouble>& pts = fPts;
    pts.clear();
    std::vector<int32_t>& counts = fCounts;
    counts.clear();
    size_t next = 0;
    for (const auto& [off, c] : fParts) {
      const size_t start = pts.size();
      for (int i = off; i < off + c; ++i) {
        for (; next < ins.size() && ins[next].first == i + 1; ++next) pts.push_back(sp.GetVal(-ins[next].second));
        pts.push_back(lp[i]);
      }
      counts.push_back(int32_t(pts.size() - start));
    }
    L.Clear();
    if (!pts.empty()) L.SetMetric(pts.data(), counts.data(), int(counts.size()));
  }
  L.DelDbl(0);
  Intersect.Clear();

  // Points nearer than Eps to the source lie inside the corridor.
  const int m = L.CountPoints();
  if (m == 0) return true;
  std::vector<uint8_t>& keep = fKeep;
  keep.assign(size_t(m), 1);
  const TPointDouble* q = L.GetPointerToPoints();
  for (int i = m - 1; i >= 0; --i) {
    ui::ProcessMessages();
    if (Near.Test(q[i])) keep[size_t(i)] = 0;
  }
  KeepPoints(L, keep, fParts, fPts, fCounts);
  L.DelDbl(0);
  return true;
}

bool TBufZone::SeparateLoops(const TPolyMetric& MetricIn, TPolyMetric& MetricOut, const gdi::Canvas*) {
  MetricOut.Clear();
  const int n = MetricIn.CountPoints();
  if (n <= 2) return false;
  ui::ProcessMessages();
  TPolyMetric& in = const_cast<TPolyMetric&>(MetricIn);
  const TPointDouble* p = in.GetPointerToPoints();
  std::vector<int32_t>& link = fLink;
  std::vector<uint8_t>& see = fSee;
  link.assign(size_t(n) + 1, 0);
  see.assign(size_t(n) + 1, 0);
  // Links of equal points: of a group g1 < ... < gm, every gk (k < m) is
  // linked to gm and gm to g(m-1), as a pass over all pairs i < j in order
  // leaves them. The groups are found through a table of the points'
  // coordinates (open addressing): slot = the last member so far, and
  // fOrder[i] = the member before i. A NaN coordinate equals nothing.
  {
    size_t cap = 16;
    while (cap < 2 * size_t(n)) cap *= 2;
    const size_t mask = cap - 1;
    std::vector<int32_t>& slot = fSlot;
    std::vector<int32_t>& before = fOrder;
    slot.assign(cap, 0);
    before.assign(size_t(n) + 1, 0);
    auto home = [&](const TPointDouble& q) {
      const double x = q.X + 0.0, y = q.Y + 0.0;  // -0 and +0 are equal: one bit pattern
      uint64_t bx, by;
      std::memcpy(&bx, &x, 8);
      std::memcpy(&by, &y, 8);
      uint64_t h = bx * 0x9E3779B97F4A7C15ull ^ (by + 0x7F4A7C159E3779B9ull + (bx << 6) + (bx >> 2));
      h ^= h >> 29;
      h *= 0xBF58476D1CE4E5B9ull;
      h ^= h >> 32;
      return size_t(h) & mask;
    };
    auto find = [&](int i) {
      const TPointDouble q = p[i - 1];
      size_t h = home(q);
      while (slot[h] != 0 && !(p[slot[h] - 1].X == q.X && p[slot[h] - 1].Y == q.Y)) h = (h + 1) & mask;
      return h;
    };
    for (int i = 1; i <= n; ++i) {
      if (std::isnan(p[i - 1].X) || std::isnan(p[i - 1].Y)) continue;
      const size_t h = find(i);
      before[size_t(i)] = slot[h];
      slot[h] = i;
    }
    for (int i = 1; i <= n; ++i) {
      if (std::isnan(p[i - 1].X) || std::isnan(p[i - 1].Y)) continue;
      const int32_t last = slot[find(i)];
      link[size_t(i)] = last != i ? last : before[size_t(i)];
    }
  }
  // The last point of the part of every point.
  std::vector<int32_t>& partEnd = fPartEnd;
  partEnd.assign(size_t(n) + 1, n);
  PartRanges(MetricIn, fParts);
  for (const auto& [o, c] : fParts)
    for (int i = o; i < o + c; ++i) partEnd[size_t(i) + 1] = o + c;
  std::vector<TPointDouble>& part = fPts;
  int start = 1;
  for (;;) {
    while (start <= n && see[size_t(start)]) ++start;
    if (start > n) return true;
    int cur = start;
    const TPointDouble loopStart = p[cur - 1];
    const int end = partEnd[size_t(cur)];
    part.clear();
    bool ranPast = false;
    for (;;) {
      ui::ProcessMessages();
      part.push_back(p[cur - 1]);
      see[size_t(cur)] = 1;
      if (link[size_t(cur)] != 0) {
        const int partner = link[size_t(cur)];
        see[size_t(cur)] = 0;
        link[size_t(cur)] = 0;
        if (cur < start) start = cur;
        cur = partner;
      }
      const int nxt = cur + 1;
      if (nxt > n) {
        ranPast = true;
        break;
      }
      if ((p[nxt - 1].X == loopStart.X && p[nxt - 1].Y == loopStart.Y) || nxt == end || nxt == n) {
        part.push_back(p[nxt - 1]);
        see[size_t(nxt)] = 1;
        link[size_t(nxt)] = 0;
        break;
      }
      cur = nxt;
    }
    if (!ranPast) MetricOut.AddSubObj(part.data(), int(part.size()));
  }
}

bool TBufZone::DelInternalLoops(double Eps, const TPolyMetric& Isx, TPolyMetric& MetricLoops) {
  if (Isx.CountPoints() == 0 || MetricLoops.CountPoints() == 0) return false;
  for (int s = MetricLoops.CountPoly(); s >= 1; --s) {
    const int c = MetricLoops.GetArrCountVal(s);
    if (c > 100) continue;
    const TPointDouble* p = MetricLoops.GetPointerToSubObj(s);
    double len = 0;
    for (int i = 1; p != nullptr && i < c; ++i) len += CalcDistPoints(p[i - 1], p[i]);
    if (len < Eps / 100) MetricLoops.DelSubObj(s);
  }
  return true;
}

bool TBufZone::BufferZone(double Eps, int32_t, int32_t, const gdi::Canvas* Canvas) {
  if (MetricIsx.CountPoints() < 2 || MetricIsx.CountPoly() < 1) return false;
  MetricIsx.DelDbl(0);
  MetricIsx.DelDbl(Eps / 10);
  if (MetricIsx.CountPoints() < 2 || MetricIsx.CountPoly() < 1) return false;
  if (!BuildOffsetLines(Eps, 10)) return false;
  fNear.Reset(MetricIsx, Eps);
  TreatSelfCrossings(MetricL, AttrMetricL, Eps, fNear);
  TreatSelfCrossings(MetricR, AttrMetricR, Eps, fNear);
  // A side of two points (the buffer of a two-point line) has no loops to
  // separate: it is its own result.
  if (!SeparateLoops(MetricR, MetricRbuf, Canvas)) MetricRbuf.CopyFrom(MetricR);
  if (!SeparateLoops(MetricL, MetricLbuf, Canvas)) MetricLbuf.CopyFrom(MetricL);
  DelInternalLoops(Eps, MetricIsx, MetricLbuf);
  DelInternalLoops(Eps, MetricIsx, MetricRbuf);
  if (!MetricL.CopyFrom(MetricLbuf)) MetricL.Clear();
  if (!MetricR.CopyFrom(MetricRbuf)) MetricR.Clear();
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
