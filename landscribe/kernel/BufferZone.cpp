#include "landscribe/kernel/BufferZone.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>

#include "landscribe/kernel/AngleProx.h"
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

std::vector<std::pair<int, int>> PartRanges(const TPolyMetric& m) {
  std::vector<std::pair<int, int>> r;
  PartRanges(m, r);
  return r;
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

// Nearness to the source line: a point is near when it lies nearer than
// lim to a source vertex, or to a source edge with the foot of the
// perpendicular on the edge (edges within each part, no closing edges).
// A short source is simply tested whole. A longer one has its edges filed
// by the square cells of side 2 * lim that their boxes cover, so the
// lim-neighbourhood of a point meets at most 2 x 2 cells. The cells are one
// table over the extent when that is not much larger than the number of
// filings (the items of the last block of cells are then kept, each once),
// else a sorted list of (cell, item). An edge whose box, widened by lim,
// misses the point is passed over with its ends; otherwise the exact test
// decides only when the plain distance is too close to the limit to tell.
struct TSourceNear {
  TSourceNear(const TPolyMetric& Src, double Eps)
      : S(const_cast<TPolyMetric&>(Src).GetPointerToPoints()),
        nS(Src.CountPoints()),
        lim(0.999999 * Eps),
        lim2(lim * lim),
        cell(2 * lim),
        reach(lim * (1 + 1e-6)),
        srcParts(PartRanges(Src)) {
    if (nS <= kWhole) return;
    gridOk = std::isfinite(cell) && cell > 0;
    struct Filing {
      int64_t ix, iy;
      int32_t item;
    };
    std::vector<Filing> filings;
    filings.reserve(size_t(nS) * 2);
    int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
    for (const auto& [off, c] : srcParts) {
      if (!gridOk) break;
      for (int i = 0; i < c; ++i) {
        const int g = off + i + 1;
        if (i + 1 >= c && c > 1) break;
        const TPointDouble a = S[g - 1];
        const TPointDouble b = (i + 1 < c) ? S[g] : a;
        const double bx0 = std::min(a.X, b.X), bx1 = std::max(a.X, b.X), by0 = std::min(a.Y, b.Y),
                     by1 = std::max(a.Y, b.Y);
        const double spanX = (bx1 - bx0) / cell, spanY = (by1 - by0) / cell;
        if (!(spanX < 1e6 && spanY < 1e6 && (spanX + 1) * (spanY + 1) < 1e7) || !std::isfinite(bx0) ||
            !std::isfinite(by0) || !(std::fabs(bx0) / cell < 1e15) || !(std::fabs(by0) / cell < 1e15) ||
            !(std::fabs(bx1) / cell < 1e15) || !(std::fabs(by1) / cell < 1e15)) {
          gridOk = false;  // cells too many or coordinates too far: test every source edge instead
          break;
        }
        const int64_t ix0 = CellOf(bx0), ix1 = CellOf(bx1), iy0 = CellOf(by0), iy1 = CellOf(by1);
        minX = std::min(minX, ix0), maxX = std::max(maxX, ix1), minY = std::min(minY, iy0), maxY = std::max(maxY, iy1);
        for (int64_t ix = ix0; ix <= ix1; ++ix)
          for (int64_t iy = iy0; iy <= iy1; ++iy) filings.push_back({ix, iy, c > 1 ? g : -g});
      }
    }
    if (!gridOk || filings.empty()) {
      gridOk = false;
      return;
    }
    const double cells = (double(maxX) - double(minX) + 1) * (double(maxY) - double(minY) + 1);
    if (cells <= 4.0 * double(filings.size()) + 1024) {
      dense = true;
      x0 = minX, y0 = minY;
      nx = maxX - minX + 1, ny = maxY - minY + 1;
      start.assign(size_t(nx * ny) + 1, 0);
      for (const Filing& f : filings) ++start[size_t((f.iy - y0) * nx + (f.ix - x0)) + 1];
      for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
      items.resize(filings.size());
      std::vector<int32_t> pos(start.begin(), start.end() - 1);
      for (const Filing& f : filings) items[size_t(pos[size_t((f.iy - y0) * nx + (f.ix - x0))]++)] = f.item;
      return;
    }
    filed.reserve(filings.size());
    for (const Filing& f : filings) filed.push_back({Key(f.ix, f.iy), f.item});
    std::sort(filed.begin(), filed.end());
  }

  bool Test(const TPointDouble& Q) {
    if (gridOk && std::fabs(Q.X) / cell < 1e15 && std::fabs(Q.Y) / cell < 1e15) {
      const int64_t ix0 = CellOf(Q.X - lim), ix1 = CellOf(Q.X + lim);
      const int64_t iy0 = CellOf(Q.Y - lim), iy1 = CellOf(Q.Y + lim);
      if (dense) {
        // Points come along the side line: the block of cells of the last
        // query is often asked again. Its items are kept once each (an edge
        // is filed in every cell its box meets).
        if (!(blockValid && ix0 == bx0 && ix1 == bx1 && iy0 == by0 && iy1 == by1)) {
          block.clear();
          for (int64_t ix = std::max(ix0, x0); ix <= std::min(ix1, x0 + nx - 1); ++ix) {
            for (int64_t iy = std::max(iy0, y0); iy <= std::min(iy1, y0 + ny - 1); ++iy) {
              const size_t c = size_t((iy - y0) * nx + (ix - x0));
              block.insert(block.end(), items.begin() + start[c], items.begin() + start[c + 1]);
            }
          }
          std::sort(block.begin(), block.end());
          block.erase(std::unique(block.begin(), block.end()), block.end());
          blockValid = true, bx0 = ix0, bx1 = ix1, by0 = iy0, by1 = iy1;
          // The widened boxes of the block's edges side by side: most points
          // are near none of them, and are passed over on these alone.
          blockBox.resize(block.size() * 4);
          for (size_t k = 0; k < block.size(); ++k) {
            double* bb = &blockBox[4 * k];
            const int32_t item = block[k];
            if (item < 0) {
              bb[0] = bb[2] = -std::numeric_limits<double>::infinity();
              bb[1] = bb[3] = std::numeric_limits<double>::infinity();
              continue;
            }
            const TPointDouble a = S[item - 1], b = S[item];
            bb[0] = std::min(a.X, b.X) - reach;
            bb[1] = std::max(a.X, b.X) + reach;
            bb[2] = std::min(a.Y, b.Y) - reach;
            bb[3] = std::max(a.Y, b.Y) + reach;
          }
        }
        const double* bb = blockBox.data();
        for (size_t k = 0; k < block.size(); ++k, bb += 4) {
          if (Q.X < bb[0] || Q.X > bb[1] || Q.Y < bb[2] || Q.Y > bb[3]) continue;
          if (TestItem(block[k], Q)) return true;
        }
        return false;
      }
      for (int64_t ix = ix0; ix <= ix1; ++ix) {
        for (int64_t iy = iy0; iy <= iy1; ++iy) {
          auto it = std::lower_bound(filed.begin(), filed.end(), std::pair<uint64_t, int32_t>{Key(ix, iy), INT32_MIN});
          for (; it != filed.end() && it->first == Key(ix, iy); ++it)
            if (TestItem(it->second, Q)) return true;
        }
      }
      return false;
    }
    // Short sources, and points or sources the cells cannot hold.
    for (const auto& [off, c] : srcParts) {
      if (c == 1 && TestItem(-(off + 1), Q)) return true;
      for (int v = 1; v < c; ++v)
        if (TestItem(off + v, Q)) return true;
    }
    return false;
  }

 private:
  // Sources of at most this many points are tested whole.
  static constexpr int kWhole = 48;

  int64_t CellOf(double v) const { return static_cast<int64_t>(std::floor(v / cell)); }
  static uint64_t Key(int64_t ix, int64_t iy) {
    return (static_cast<uint64_t>(ix) << 32) ^ static_cast<uint32_t>(static_cast<uint64_t>(iy));
  }
  // Item g > 0: the edge g -> g + 1 with both its ends; -g: the lone vertex
  // g (global numbers).
  bool TestItem(int32_t item, const TPointDouble& Q) const {
    if (item < 0) return VertexNear(S[-item - 1], Q);
    const TPointDouble a = S[item - 1], b = S[item];
    if (Q.X < std::min(a.X, b.X) - reach || Q.X > std::max(a.X, b.X) + reach || Q.Y < std::min(a.Y, b.Y) - reach ||
        Q.Y > std::max(a.Y, b.Y) + reach)
      return false;
    return VertexNear(a, Q) || VertexNear(b, Q) || EdgeNear(a, b, Q);
  }
  bool EdgeNear(const TPointDouble& a, const TPointDouble& b, const TPointDouble& Q) const {
    const double dx = b.X - a.X, dy = b.Y - a.Y, l2 = dx * dx + dy * dy;
    if (l2 > 0) {
      const double t = ((Q.X - a.X) * dx + (Q.Y - a.Y) * dy) / l2;
      if (t < -1e-9 || t > 1 + 1e-9) return false;
      const double cr = (Q.X - a.X) * dy - (Q.Y - a.Y) * dx;
      const double d2 = cr * cr / l2;
      if (d2 > lim2 * (1 + 1e-9)) return false;
      if (d2 < lim2 * (1 - 1e-9) && t > 1e-9 && t < 1 - 1e-9) return true;
    }
    double d2;
    TPointDouble foot;
    return CalcPerpendicularToSegment(Q, a, b, d2, foot) && d2 < lim2;
  }
  bool VertexNear(const TPointDouble& p, const TPointDouble& Q) const {
    const double dx = Q.X - p.X, dy = Q.Y - p.Y, d2 = dx * dx + dy * dy;
    if (d2 > lim2 * (1 + 1e-9)) return false;
    if (d2 < lim2 * (1 - 1e-9)) return true;
    return CalcDistPoints(Q, p) < lim;
  }

  const TPointDouble* S;
  int nS;
  double lim, lim2, cell, reach;
  std::vector<std::pair<int, int>> srcParts;
  bool gridOk = false;
  // One table of cells x0.. x0 + nx - 1, y0.. y0 + ny - 1: cell c holds
  // items[start[c] .. start[c + 1]).
  bool dense = false;
  int64_t x0 = 0, y0 = 0, nx = 0, ny = 0;
  std::vector<int32_t> start, items;
  // The items of the block of cells of the last query, each once.
  std::vector<int32_t> block;
  std::vector<double> blockBox;  // per item: Xmin, Xmax, Ymin, Ymax widened by reach
  bool blockValid = false;
  int64_t bx0 = 0, bx1 = 0, by0 = 0, by1 = 0;
  std::vector<std::pair<uint64_t, int32_t>> filed;  // (cell, item), sorted
};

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
  TSourceNear near(MetricIsx, Eps);
  TreatSelfCrossings(MetricL, AttrMetricL, Eps, near);
  TreatSelfCrossings(MetricR, AttrMetricR, Eps, near);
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
