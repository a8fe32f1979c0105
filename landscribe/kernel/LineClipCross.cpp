// Line clipping by the source area and crossing of a metric set: further
// services of TCrossPolyPolygonM.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "landscribe/kernel/CrossPolyPolygon.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/OverlayDetail.h"

using overlay::Pt;

namespace {

TPointAttr AttrPt(double X, double Y, int Eq) {
  TPointAttr p{};
  p.X = X;
  p.Y = Y;
  p.eq = Eq;
  return p;
}

// The meeting point of two segments: an end of one lying on the other (code
// 5, 6 or 7), else the proper crossing.
bool MeetPoint(const TPointDouble& a1, const TPointDouble& a2, const TPointDouble& b1, const TPointDouble& b2,
               TPointDouble& M) {
  auto on = [](const TPointDouble& p, const TPointDouble& s, const TPointDouble& e) {
    const int c = ClassifyPointSegment(p.X, p.Y, s.X, s.Y, e.X, e.Y);
    return c == 5 || c == 6 || c == 7;
  };
  if (on(a1, b1, b2)) {
    M = a1;
    return true;
  }
  if (on(a2, b1, b2)) {
    M = a2;
    return true;
  }
  if (on(b1, a1, a2)) {
    M = b1;
    return true;
  }
  if (on(b2, a1, a2)) {
    M = b2;
    return true;
  }
  return CrossSegments(a1, a2, b1, b2, M);
}

struct PartRun {
  int beg, cnt;
};
std::vector<PartRun> PartsOf(const TAttrMetric& m) {
  std::vector<PartRun> out;
  int off = 0;
  for (int k = 1; k <= m.CountPoly(); ++k) {
    const int c = m.GetArrCountVal(k);
    out.push_back(PartRun{off, c});
    off += c;
  }
  return out;
}

// Rebuilds a geometry with points inserted after given 0-based positions,
// in the order given.
void InsertAfter(TAttrMetric& m, const std::vector<std::vector<TPointAttr>>& ins) {
  const TPointAttr* p = m.GetPointerToPoints();
  std::vector<TPointAttr> pts;
  std::vector<int32_t> counts;
  int off = 0;
  for (int k = 1; k <= m.CountPoly(); ++k) {
    const int c = m.GetArrCountVal(k);
    int added = 0;
    for (int i = 0; i < c; ++i) {
      pts.push_back(p[off + i]);
      for (const TPointAttr& q : ins[static_cast<size_t>(off + i)]) {
        pts.push_back(q);
        ++added;
      }
    }
    counts.push_back(c + added);
    off += c;
  }
  m.SetAttrMetric(pts.data(), counts.data(), static_cast<int>(counts.size()));
}

}  // namespace

bool TCrossPolyPolygonM::CrossAndInsertIsxProM(TAttrMetric& Metr1, TAttrMetric& Metr2, int& CountCross) {
  CountCross = 0;
  if (Metr1.CountPoints() == 0 || Metr2.CountPoints() == 0) return false;
  for (TAttrMetric* m : {&Metr1, &Metr2}) {
    TPointAttr* p = m->GetPointerToPoints();
    for (int i = 0; i < m->CountPoints(); ++i) {
      p[i].eq = 0;
      p[i].inner = false;
      p[i].see = false;
    }
  }
  const std::vector<PartRun> r1 = PartsOf(Metr1), r2 = PartsOf(Metr2);
  const TPointAttr* p1 = Metr1.GetPointerToPoints();
  const TPointAttr* p2 = Metr2.GetPointerToPoints();
  std::vector<std::vector<TPointAttr>> ins1(static_cast<size_t>(Metr1.CountPoints()));
  std::vector<std::vector<TPointAttr>> ins2(static_cast<size_t>(Metr2.CountPoints()));
  for (const PartRun& a : r1) {
    for (int p = a.beg; p + 1 < a.beg + a.cnt; ++p) {
      const TPointDouble a1{p1[p].X, p1[p].Y}, a2{p1[p + 1].X, p1[p + 1].Y};
      TGabarit ga;
      CalcGabarit2Points(a1, a2, ga);
      for (const PartRun& b : r2) {
        for (int s = b.beg; s + 1 < b.beg + b.cnt; ++s) {
          const TPointDouble b1{p2[s].X, p2[s].Y}, b2{p2[s + 1].X, p2[s + 1].Y};
          TGabarit gb;
          CalcGabarit2Points(b1, b2, gb);
          if (ga.Xmax < gb.Xmin || gb.Xmax < ga.Xmin || ga.Ymax < gb.Ymin || gb.Ymax < ga.Ymin) continue;
          TPointDouble M;
          if (!MeetPoint(a1, a2, b1, b2, M)) continue;
          ++CountCross;
          if (!(M.X == a1.X && M.Y == a1.Y) && !(M.X == a2.X && M.Y == a2.Y))
            ins1[static_cast<size_t>(p)].push_back(AttrPt(M.X, M.Y, 1));
          if (!(M.X == b1.X && M.Y == b1.Y) && !(M.X == b2.X && M.Y == b2.Y))
            ins2[static_cast<size_t>(s)].push_back(AttrPt(M.X, M.Y, 1));
        }
      }
    }
  }
  InsertAfter(Metr1, ins1);
  InsertAfter(Metr2, ins2);
  CorrectSetting(Metr1);
  CorrectSetting(Metr2);
  return true;
}

bool TCrossPolyPolygonM::CorrectSetting(TAttrMetric& Metr) {
  const int n = Metr.CountPoints();
  if (n == 0) return false;
  TPointAttr* p = Metr.GetPointerToPoints();
  int i = 0;
  while (i < n) {
    if (p[i].eq != 1) {
      ++i;
      continue;
    }
    int j = i;
    while (j < n && p[j].eq == 1) ++j;
    if (j < n && j - i >= 2) {
      // The run goes along its edge: farthest from R first, nearest last.
      const TPointAttr R = p[j];
      auto d2 = [&](const TPointAttr& q) { return (q.X - R.X) * (q.X - R.X) + (q.Y - R.Y) * (q.Y - R.Y); };
      std::stable_sort(p + i, p + j, [&](const TPointAttr& a, const TPointAttr& b) { return d2(a) > d2(b); });
    }
    i = j;
  }
  return true;
}

bool TCrossPolyPolygonM::SetAttrForLine() {
  TAttrMetric& S = fIsxPro[0];
  TAttrMetric& L = fIsxPro[1];
  if (S.CountPoints() == 0 || L.CountPoints() == 0) return false;
  std::unordered_map<Pt, int, overlay::PtHash, overlay::PtEq> inLine, inSrc;
  const TPointAttr* pl = L.GetPointerToPoints();
  TPointAttr* ps = S.GetPointerToPoints();
  for (int i = L.CountPoints(); i >= 1; --i) inLine[Pt{pl[i - 1].X, pl[i - 1].Y}] = i;
  for (int i = S.CountPoints(); i >= 1; --i) inSrc[Pt{ps[i - 1].X, ps[i - 1].Y}] = i;
  for (int i = 0; i < S.CountPoints(); ++i) {
    ps[i].eq = 0;
    ps[i].see = false;
    ps[i].inner = false;
    auto it = inLine.find(Pt{ps[i].X, ps[i].Y});
    if (it != inLine.end()) {
      ps[i].inner = true;
      ps[i].eq = it->second;
    }
  }
  overlay::AreaLocator loc;
  loc.BuildFrom(S);
  TPointAttr* pm = L.GetPointerToPoints();
  for (int i = 0; i < L.CountPoints(); ++i) {
    pm[i].eq = 0;
    pm[i].see = false;
    auto it = inSrc.find(Pt{pm[i].X, pm[i].Y});
    if (it != inSrc.end()) {
      pm[i].inner = true;
      pm[i].eq = it->second;
    } else {
      pm[i].inner = loc.Locate(pm[i].X, pm[i].Y) >= 0;
    }
  }
  return true;
}

bool TCrossPolyPolygonM::LineInsideIsxPolygon() {
  TAttrMetric& S = fIsxPro[0];
  TAttrMetric& L = fIsxPro[1];
  if (!S.LockMetric() || !S.DelDbl(0) || !L.DelDbl(0)) return false;
  int cnt = 0;
  CrossAndInsertIsxProM(S, L, cnt);
  if (!S.DelDbl(0)) return false;
  L.DelDbl(0);
  if (!SetAttrForLine()) return false;

  fNewArrMetricsAttr.Clear();
  overlay::AreaLocator loc;
  loc.BuildFrom(S);
  const TPointAttr* p = L.GetPointerToPoints();
  const bool several = L.CountPoly() > 1;
  TAttrMetric* common = nullptr;
  std::vector<TPointAttr> piece;
  auto endPiece = [&]() {
    if (piece.size() >= 2) {
      if (!several) {
        TAttrMetric m;
        m.AddSubObj(piece.data(), static_cast<int>(piece.size()));
        fNewArrMetricsAttr.AddVal(m);
      } else {
        if (common == nullptr) {
          fNewArrMetricsAttr.AddEmptyArr(1);
          common = fNewArrMetricsAttr.GetVal(fNewArrMetricsAttr.Count());
        }
        common->AddSubObj(piece.data(), static_cast<int>(piece.size()));
      }
    }
    piece.clear();
  };
  for (const PartRun& r : PartsOf(L)) {
    for (int i = r.beg; i < r.beg + r.cnt; ++i) {
      if (!p[i].inner) {
        endPiece();
        continue;
      }
      piece.push_back(p[i]);
      if (i == r.beg + r.cnt - 1) {
        endPiece();
        break;
      }
      const TPointAttr& N = p[i + 1];
      if (p[i].eq >= 1 && N.eq >= 1) {
        if (loc.Locate((p[i].X + N.X) / 2, (p[i].Y + N.Y) / 2) == -1) endPiece();
      }
    }
    endPiece();
  }
  return true;
}

// ---------------------------------------------------------------------------
// The metric set

bool TCrossPolyPolygonM::SetMemForMultiMetric(int CountObj) {
  fNewPolyMetricsCl.Clear();
  fNZapCont.ClearAll();
  if (CountObj > 0) fNewPolyMetricsCl.SetMemForData(CountObj);
  return true;
}

bool TCrossPolyPolygonM::AddMultiMetric(const TPolyMetric& Metric, int NMap, int NZap) {
  fNewPolyMetricsCl.AddVal(Metric);
  fNZapCont.AddVal(TPoint{NMap, NZap});
  return true;
}

void TCrossPolyPolygonM::ClearIntersect() {
  fSpisCrossMulti.ClearAll();
  fMultiHits.clear();
}

namespace {
struct MPt {
  double X, Y;
  operator TPointDouble() const { return TPointDouble{X, Y}; }
};
struct MEdge {
  MPt a, b;
  int metric;   // 0-based
  int pos;      // 0-based position of the start point in the metric
  int ord;      // edge number within the metric
  bool endEdge; // first or last edge of its part
};
}  // namespace

bool TCrossPolyPolygonM::CrossMultiMetric(int FlagCross, int& CountCross, TSpisok* Spis) {
  (void)Spis;
  CountCross = 0;
  const int cnt = fNewPolyMetricsCl.Count();
  if (cnt == 0) return false;
  ClearIntersect();
  std::vector<MEdge> edges;
  struct {
    double Xmin, Ymin, Xmax, Ymax;
  } g{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (int k = 1; k <= cnt; ++k) {
    TPolyMetric* m = fNewPolyMetricsCl.GetVal(k);
    const TPointDouble* p = m->GetPointerToPoints();
    int off = 0, ord = 0;
    for (int part = 1; part <= m->CountPoly(); ++part) {
      const int c = m->GetArrCountVal(part);
      if (c < 0 || off + c > m->CountPoints()) break;
      for (int i = 0; i < c; ++i) {
        const double x = p[off + i].X, y = p[off + i].Y;
        g.Xmin = std::min(g.Xmin, x);
        g.Xmax = std::max(g.Xmax, x);
        g.Ymin = std::min(g.Ymin, y);
        g.Ymax = std::max(g.Ymax, y);
      }
      for (int i = 0; i + 1 < c; ++i)
        edges.push_back(MEdge{MPt{p[off + i].X, p[off + i].Y}, MPt{p[off + i + 1].X, p[off + i + 1].Y}, k - 1,
                              off + i, ++ord, i == 0 || i == c - 2});
      off += c;
    }
  }
  if (edges.empty() || g.Xmax == g.Xmin || g.Ymax == g.Ymin) return false;
  // Uniform grid of about 20 edges a cell.
  const int n = std::clamp(static_cast<int>(std::sqrt(edges.size() / 20.0)) + 1, 1, 1000);
  const double cw = (g.Xmax - g.Xmin) / n, ch = (g.Ymax - g.Ymin) / n;
  auto cx = [&](double x) { return std::clamp(static_cast<int>((x - g.Xmin) / cw), 0, n - 1); };
  auto cy = [&](double y) { return std::clamp(static_cast<int>((y - g.Ymin) / ch), 0, n - 1); };
  std::vector<std::vector<int32_t>> cells(static_cast<size_t>(n) * n);
  for (size_t e = 0; e < edges.size(); ++e) {
    const MEdge& E = edges[e];
    for (int y = cy(std::min(E.a.Y, E.b.Y)); y <= cy(std::max(E.a.Y, E.b.Y)); ++y)
      for (int x = cx(std::min(E.a.X, E.b.X)); x <= cx(std::max(E.a.X, E.b.X)); ++x)
        cells[static_cast<size_t>(y) * n + x].push_back(static_cast<int32_t>(e));
  }
  std::unordered_map<Pt, int, overlay::PtHash, overlay::PtEq> seen;
  struct PairKey {
    size_t operator()(const std::pair<int32_t, int32_t>& k) const {
      return std::hash<int64_t>()((static_cast<int64_t>(k.first) << 32) ^ static_cast<uint32_t>(k.second));
    }
  };
  std::unordered_map<std::pair<int32_t, int32_t>, char, PairKey> done;
  auto record = [&](const TPointDouble& P0, const MEdge& e1, const MEdge& e2) {
    const MPt P{P0.X, P0.Y};
    if (seen.emplace(Pt{P.X, P.Y}, 1).second) fSpisCrossMulti.AddVal(P0);
    for (const MEdge* e : {&e1, &e2}) {
      if ((P.X == e->a.X && P.Y == e->a.Y) || (P.X == e->b.X && P.Y == e->b.Y)) continue;
      fMultiHits.push_back(TEdgeHit{e->metric, e->pos, P0});
    }
  };
  auto code = [](const MPt& p, const MEdge& e) {
    return ClassifyPointSegment(p.X, p.Y, e.a.X, e.a.Y, e.b.X, e.b.Y);
  };
  for (const auto& cell : cells) {
    for (size_t j = 0; j < cell.size(); ++j) {
      for (size_t k = j + 1; k < cell.size(); ++k) {
        int32_t i1 = cell[j], i2 = cell[k];
        if (i1 > i2) std::swap(i1, i2);
        const MEdge& e1 = edges[static_cast<size_t>(i1)];
        const MEdge& e2 = edges[static_cast<size_t>(i2)];
        const bool sameLine = e1.metric == e2.metric;
        if (FlagCross == 1 && !sameLine) continue;
        if (FlagCross >= 2 && sameLine) continue;
        if (std::max(e1.a.X, e1.b.X) < std::min(e2.a.X, e2.b.X) || std::max(e2.a.X, e2.b.X) < std::min(e1.a.X, e1.b.X) ||
            std::max(e1.a.Y, e1.b.Y) < std::min(e2.a.Y, e2.b.Y) || std::max(e2.a.Y, e2.b.Y) < std::min(e1.a.Y, e1.b.Y))
          continue;
        if (!done.emplace(std::make_pair(i1, i2), 1).second) continue;
        auto eqp = [](const MPt& a, const MPt& b) { return a.X == b.X && a.Y == b.Y; };
        if ((eqp(e1.a, e2.a) && eqp(e1.b, e2.b)) || (eqp(e1.a, e2.b) && eqp(e1.b, e2.a))) {
          record(e1.a, e1, e2);
          continue;
        }
        if (e1.endEdge && e2.endEdge &&
            (eqp(e1.a, e2.a) || eqp(e1.b, e2.b) || eqp(e1.a, e2.b) || eqp(e1.b, e2.a)))
          continue;
        if (sameLine && std::abs(e1.ord - e2.ord) == 1) {
          if (code(e1.a, e2) == 5) record(e1.a, e1, e2);
          else if (code(e1.b, e2) == 5) record(e1.b, e1, e2);
          else if (code(e2.a, e1) == 5) record(e2.a, e1, e2);
          else if (code(e2.b, e1) == 5) record(e2.b, e1, e2);
          continue;
        }
        bool any = false;
        for (const MPt* q : {&e1.a, &e1.b}) {
          const int c = code(*q, e2);
          if (c >= 5 && c <= 7) {
            record(*q, e1, e2);
            any = true;
          }
        }
        for (const MPt* q : {&e2.a, &e2.b}) {
          const int c = code(*q, e1);
          if (c >= 5 && c <= 7) {
            record(*q, e1, e2);
            any = true;
          }
        }
        TPointDouble P;
        if (!any && CrossSegments(e1.a, e1.b, e2.a, e2.b, P)) record(P, e1, e2);
      }
    }
  }
  CountCross = fSpisCrossMulti.Count();
  return true;
}

bool TCrossPolyPolygonM::InsertCrossMultiMetric() {
  const int cnt = fNewPolyMetricsCl.Count();
  if (cnt == 0) return false;
  std::vector<std::vector<TEdgeHit>> per(static_cast<size_t>(cnt));
  for (const TEdgeHit& h : fMultiHits) per[static_cast<size_t>(h.Metric)].push_back(h);
  fMultiHits.clear();
  for (int k = 0; k < cnt; ++k) {
    auto& hits = per[static_cast<size_t>(k)];
    if (hits.empty()) continue;
    TPolyMetric* m = fNewPolyMetricsCl.GetVal(k + 1);
    const TPointDouble* p = m->GetPointerToPoints();
    auto d2 = [&](const TEdgeHit& h) {
      const double dx = h.P.X - p[h.Pos].X, dy = h.P.Y - p[h.Pos].Y;
      return dx * dx + dy * dy;
    };
    std::stable_sort(hits.begin(), hits.end(), [&](const TEdgeHit& a, const TEdgeHit& b) {
      return a.Pos != b.Pos ? a.Pos < b.Pos : d2(a) < d2(b);
    });
    std::vector<TPointDouble> pts;
    std::vector<int32_t> counts;
    size_t h = 0;
    int off = 0;
    for (int part = 1; part <= m->CountPoly(); ++part) {
      const int c = m->GetArrCountVal(part);
      int added = 0;
      for (int i = 0; i < c; ++i) {
        pts.push_back(p[off + i]);
        bool first = true;
        TPointDouble last{0, 0};
        while (h < hits.size() && hits[h].Pos == off + i) {
          if (first || !(last.X == hits[h].P.X && last.Y == hits[h].P.Y)) {
            pts.push_back(hits[h].P);
            ++added;
            last = hits[h].P;
            first = false;
          }
          ++h;
        }
      }
      counts.push_back(c + added);
      off += c;
    }
    m->SetMetric(pts.data(), counts.data(), static_cast<int>(counts.size()));
  }
  return true;
}
