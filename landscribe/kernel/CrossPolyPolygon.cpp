#include "landscribe/kernel/CrossPolyPolygon.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/OverlayDetail.h"
#include "platform/ui/application.h"

using overlay::Pt;
using overlay::Ring;

// ---------------------------------------------------------------------------
// Result lists

cArrAttrMetric::~cArrAttrMetric() { Clear(); }

void cArrAttrMetric::Clear() {
  Data.clear();
  CountData = 0;
  CountMem = 0;
}

void cArrAttrMetric::Grow(int Need, bool Exact) {
  if (Need <= CountMem) return;
  CountMem = Exact ? Need : Need + 10;
  if (Data.capacity() < static_cast<size_t>(CountMem)) Data.reserve(std::max(static_cast<size_t>(CountMem), 2 * Data.capacity()));
}

void cArrAttrMetric::AddVal(const TAttrMetric& Val) {
  Grow(CountData + 1, false);
  auto m = std::make_unique<TAttrMetric>();
  (void)m->CopyFrom(Val);  // an empty source (or refused memory, the user told) gives an empty element
  Data.push_back(std::move(m));
  ++CountData;
}

void cArrAttrMetric::AddEmptyArr(int CountIn) {
  if (CountIn <= 0) return;
  Grow(CountData + CountIn, true);
  for (int i = 0; i < CountIn; ++i) Data.push_back(std::make_unique<TAttrMetric>());
  CountData += CountIn;
}

TAttrMetric* cArrAttrMetric::GetVal(int ind) const {
  if (ind < 1 || ind > CountData) return nullptr;
  return Data[static_cast<size_t>(ind - 1)].get();
}

cArrPolyMetric::~cArrPolyMetric() { Clear(); }

void cArrPolyMetric::Clear() {
  Data.clear();
  CountData = 0;
  CountMem = 0;
}

bool cArrPolyMetric::SetMemForData(int CountIn) {
  if (CountIn > CountMem) {
    CountMem = CountIn;
    if (Data.capacity() < static_cast<size_t>(CountMem)) Data.reserve(std::max(static_cast<size_t>(CountMem), 2 * Data.capacity()));
  }
  return true;
}

void cArrPolyMetric::AddVal(const TPolyMetric& Val) {
  if (CountData + 1 > CountMem) SetMemForData(CountData + 11);
  auto m = std::make_unique<TPolyMetric>();
  (void)m->CopyFrom(Val);  // an empty source (or refused memory, the user told) gives an empty element
  Data.push_back(std::move(m));
  ++CountData;
}

void cArrPolyMetric::AddEmptyArr(int CountIn) {
  if (CountIn <= 0) return;
  SetMemForData(CountData + CountIn);
  for (int i = 0; i < CountIn; ++i) Data.push_back(std::make_unique<TPolyMetric>());
  CountData += CountIn;
}

TPolyMetric* cArrPolyMetric::GetVal(int ind) const {
  if (ind < 1 || ind > CountData) return nullptr;
  return Data[static_cast<size_t>(ind - 1)].get();
}

// ---------------------------------------------------------------------------
// Helpers

namespace {

TPointAttr AttrPt(double X, double Y) {
  TPointAttr p{};
  p.X = X;
  p.Y = Y;
  return p;
}

// Resets every mark of a geometry.
void ClearMarks(TAttrMetric& m) {
  TPointAttr* p = m.GetPointerToPoints();
  const int n = m.CountPoints();
  for (int i = 0; i < n; ++i) {
    p[i].eq = 0;
    p[i].inner = false;
    p[i].see = false;
  }
}

[[nodiscard]] bool GabaritOf(const TAttrMetric& m, TGabarit& g) {
  const int n = m.CountPoints();
  if (n == 0) return false;
  const TPointAttr* p = m.GetPointerToPoints();
  double x0 = p[0].X, y0 = p[0].Y, x1 = x0, y1 = y0;
  for (int i = 1; i < n; ++i) {
    const double x = p[i].X, y = p[i].Y;
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  g = TGabarit{x0, y0, x1, y1};
  return true;
}

// Positions (0-based) of the previous and next point of position i within
// its part, cyclically.
struct PartIndex {
  std::vector<int32_t> beg, cnt;  // per point: its part's first point and count
  void Build(const TAttrMetric& m) {
    const int n = m.CountPoints();
    beg.assign(static_cast<size_t>(n), 0);
    cnt.assign(static_cast<size_t>(n), 0);
    int off = 0;
    for (int k = 1; k <= m.CountPoly(); ++k) {
      const int c = m.GetArrCountVal(k);
      for (int i = 0; i < c && off + i < n; ++i) {
        beg[static_cast<size_t>(off + i)] = off;
        cnt[static_cast<size_t>(off + i)] = c;
      }
      off += c;
    }
  }
  int Prev(int i) const {
    const int b = beg[static_cast<size_t>(i)], c = cnt[static_cast<size_t>(i)];
    return i == b ? b + c - 1 : i - 1;
  }
  int Next(int i) const {
    const int b = beg[static_cast<size_t>(i)], c = cnt[static_cast<size_t>(i)];
    return i == b + c - 1 ? b : i + 1;
  }
};

struct Hit {
  int after;
  Pt p;
  double d2;
};

// The meetings of two sets of lines through the crossing finder: points
// for edges of group 1 into H1, of group 2 into H2, each as the 0-based
// position (through Pos of its line, one table per group) of the edge's
// start. The result is the number of pairs that meet, -1 when the search
// could not run.
int MeetThrough(TIntersect& In, int32_t Pairs, const std::vector<std::vector<int32_t>>& Pos1,
                const std::vector<std::vector<int32_t>>& Pos2, std::vector<Hit>& H1, std::vector<Hit>& H2) {
  thread_local std::vector<TEdgeMeet> meets;
  const int32_t n = In.MeetEdges(Pairs, meets);
  for (const TEdgeMeet& m : meets) {
    const auto& pos = m.Group == 1 ? Pos1 : Pos2;
    const size_t line = static_cast<size_t>(m.LineID) - 1;
    (m.Group == 1 ? H1 : H2).push_back(Hit{pos[line][static_cast<size_t>(m.Vertex - 1)], Pt{m.P.X, m.P.Y}, 0});
  }
  return n;
}

// Hands the parts of a geometry to the finder as line Group of group Group, every part
// closed (a part whose last point differs from its first gets its closing
// edge), and notes for every point handed its position in the geometry.
void AddClosedLine(TIntersect& In, const TAttrMetric& m, int32_t Group, std::vector<int32_t>& Pos) {
  thread_local std::vector<TPointDouble> pts;
  thread_local std::vector<int32_t> counts;
  pts.clear();
  counts.clear();
  Pos.clear();
  const TPointAttr* p = m.GetPointerToPoints();
  const int n = m.CountPoints();
  int off = 0;
  for (int k = 1; k <= m.CountPoly(); ++k) {
    const int c = m.GetArrCountVal(k);
    if (c < 0 || off + c > n) break;
    for (int i = 0; i < c; ++i) {
      pts.push_back(TPointDouble{p[off + i].X, p[off + i].Y});
      Pos.push_back(off + i);
    }
    int cnt = c;
    if (c >= 3 && !(p[off].X == p[off + c - 1].X && p[off].Y == p[off + c - 1].Y)) {
      pts.push_back(TPointDouble{p[off].X, p[off].Y});
      Pos.push_back(off);
      ++cnt;
    }
    counts.push_back(cnt);
    off += c;
  }
  if (!counts.empty()) {
    // Refused only without parts, which the test just made sure of.
    (void)In.AddLine(pts.data(), counts.data(), static_cast<int32_t>(counts.size()), 0, Group, Group);
  }
}

// Order of the points put on edges: by edge, then from the edge's start.
// Points at one distance from the start (two roundings of one crossing)
// go by their coordinates, so that the order never depends on the order
// in which the search met them.
[[nodiscard]] bool HitBefore(const Hit& a, const Hit& b) {
  if (a.after != b.after) return a.after < b.after;
  if (a.d2 != b.d2) return a.d2 < b.d2;
  return a.p.X != b.p.X ? a.p.X < b.p.X : a.p.Y < b.p.Y;
}

// Inserts the hits into the geometry: every hit after its position, the
// hits of one edge in order from the edge's start, repeated ones once.
void InsertHits(TAttrMetric& m, std::vector<Hit>& hits, int MarkEq) {
  if (hits.empty()) return;
  const TPointAttr* p = m.GetPointerToPoints();
  const int n = m.CountPoints();
  for (Hit& h : hits) {
    const TPointAttr& s = p[h.after];
    const double dx = h.p.X - s.X, dy = h.p.Y - s.Y;
    h.d2 = dx * dx + dy * dy;
  }
  std::sort(hits.begin(), hits.end(), HitBefore);
  std::vector<TPointAttr> pts;
  pts.reserve(static_cast<size_t>(n) + hits.size());
  std::vector<int32_t> counts;
  size_t h = 0;
  int off = 0;
  for (int k = 1; k <= m.CountPoly(); ++k) {
    const int c = m.GetArrCountVal(k);
    int added = 0;
    for (int i = 0; i < c; ++i) {
      pts.push_back(p[off + i]);
      const int at = off + i;
      bool first = true;
      Pt last{0, 0};
      while (h < hits.size() && hits[h].after == at) {
        if (first || !overlay::Same(last, hits[h].p)) {
          TPointAttr q = AttrPt(hits[h].p.X, hits[h].p.Y);
          q.eq = MarkEq;
          pts.push_back(q);
          ++added;
          last = hits[h].p;
          first = false;
        }
        ++h;
      }
    }
    counts.push_back(c + added);
    off += c;
  }
  // Refused memory (the user told) leaves m as it was, without the hits.
  (void)m.SetAttrMetric(pts.data(), counts.data(), static_cast<int>(counts.size()));
}

// Edge key for the shared-edge lookups.
struct EdgeKey {
  Pt a, b;
};
struct EdgeKeyHash {
  size_t operator()(const EdgeKey& k) const {
    overlay::PtHash h;
    return h(k.a) * 31u ^ (h(k.b) + 0x9E3779B97F4A7C15ull);
  }
};
struct EdgeKeyEq {
  bool operator()(const EdgeKey& x, const EdgeKey& y) const {
    return overlay::Same(x.a, y.a) && overlay::Same(x.b, y.b);
  }
};
using EdgeSet = std::unordered_set<EdgeKey, EdgeKeyHash, EdgeKeyEq>;

// Location of an edge against an area: its midpoint, or when that lies on
// the border (a nearly collinear overlap) two further points of it.
int LocateEdge(TSpatInside& loc, const Pt& u, const Pt& v) {
  static const double kT[] = {0.5, 0.25, 0.75};
  for (double t : kT) {
    const int l = loc.Locate(u.X + (v.X - u.X) * t, u.Y + (v.Y - u.Y) * t);
    if (l != 0) return l;
  }
  return 0;
}

// Links directed edges into simple closed loops. At a vertex with several
// ways on, the one turning first clockwise from the way back is taken, which
// keeps the area on the left; a vertex met twice closes a loop there.
std::vector<Ring> ChainLoops(const std::vector<EdgeKey>& edges, bool Responsive) {
  // Work lists kept between calls.
  thread_local std::unordered_map<Pt, int, overlay::PtHash, overlay::PtEq> ids;
  thread_local std::vector<Pt> verts;
  thread_local std::vector<int32_t> from, to, ostart, oidx, nextFree, pathPos, path, opos;
  thread_local std::vector<char> used;
  ids.clear();
  verts.clear();
  ids.reserve(edges.size() * 2);
  auto idOf = [&](const Pt& p) {
    auto it = ids.find(p);
    if (it != ids.end()) return it->second;
    const int id = static_cast<int>(verts.size());
    ids.emplace(p, id);
    verts.push_back(p);
    return id;
  };
  const size_t ne = edges.size();
  from.resize(ne);
  to.resize(ne);
  for (size_t e = 0; e < ne; ++e) {
    from[e] = idOf(edges[e].a);
    to[e] = idOf(edges[e].b);
  }
  const size_t nv = verts.size();
  ostart.assign(nv + 1, 0);
  for (size_t e = 0; e < ne; ++e) ++ostart[static_cast<size_t>(from[e]) + 1];
  for (size_t v = 0; v < nv; ++v) ostart[v + 1] += ostart[v];
  oidx.resize(ne);
  opos.assign(ostart.begin(), ostart.end() - 1);
  for (size_t e = 0; e < ne; ++e) oidx[static_cast<size_t>(opos[static_cast<size_t>(from[e])]++)] = static_cast<int32_t>(e);
  nextFree.assign(ostart.begin(), ostart.end() - 1);  // scan start per vertex
  used.assign(ne, 0);
  pathPos.assign(nv, -1);
  path.clear();
  std::vector<Ring> loops;
  size_t traced = 0;

  auto pickNext = [&](int cur, int prev) -> int {
    const int32_t b = ostart[static_cast<size_t>(cur)], e = ostart[static_cast<size_t>(cur) + 1];
    int32_t& nf = nextFree[static_cast<size_t>(cur)];
    while (nf < e && used[static_cast<size_t>(oidx[static_cast<size_t>(nf)])]) ++nf;
    if (nf >= e) return -1;
    int cnt = 0;
    for (int32_t q = nf; q < e; ++q)
      if (!used[static_cast<size_t>(oidx[static_cast<size_t>(q)])]) ++cnt;
    if (cnt == 1 || prev < 0) return oidx[static_cast<size_t>(nf)];
    (void)b;
    const Pt& c = verts[static_cast<size_t>(cur)];
    const Pt& p = verts[static_cast<size_t>(prev)];
    const double back = std::atan2(p.Y - c.Y, p.X - c.X);
    int best = -1;
    double bestAng = 10;
    for (int32_t q = nf; q < e; ++q) {
      const int32_t ed = oidx[static_cast<size_t>(q)];
      if (used[static_cast<size_t>(ed)]) continue;
      const Pt& w = verts[static_cast<size_t>(to[static_cast<size_t>(ed)])];
      double a = back - std::atan2(w.Y - c.Y, w.X - c.X);
      while (a <= 0) a += 2 * M_PI;
      while (a > 2 * M_PI) a -= 2 * M_PI;
      if (a < bestAng) {
        bestAng = a;
        best = ed;
      }
    }
    return best;
  };

  for (size_t e0 = 0; e0 < ne; ++e0) {
    if (used[e0]) continue;
    path.clear();
    path.push_back(from[e0]);
    pathPos[static_cast<size_t>(from[e0])] = 0;
    int e = static_cast<int>(e0);
    while (true) {
      used[static_cast<size_t>(e)] = 1;
      // A long tracing lets the window handle what is pending now and then.
      if (Responsive && (++traced & 4095) == 0) ui::ProcessMessages();
      const int v = to[static_cast<size_t>(e)];
      const int pv = pathPos[static_cast<size_t>(v)];
      if (pv >= 0) {
        Ring r;
        r.reserve(path.size() - static_cast<size_t>(pv));
        for (size_t k = static_cast<size_t>(pv); k < path.size(); ++k) r.push_back(verts[static_cast<size_t>(path[k])]);
        for (size_t k = static_cast<size_t>(pv) + 1; k < path.size(); ++k) pathPos[static_cast<size_t>(path[k])] = -1;
        path.resize(static_cast<size_t>(pv) + 1);
        if (r.size() >= 3) loops.push_back(std::move(r));
      } else {
        pathPos[static_cast<size_t>(v)] = static_cast<int32_t>(path.size());
        path.push_back(v);
      }
      const int nxt = pickNext(v, from[static_cast<size_t>(e)]);
      if (nxt < 0) break;
      e = nxt;
    }
    for (int32_t v : path) pathPos[static_cast<size_t>(v)] = -1;
  }
  return loops;
}

struct RBox {
  double x0, y0, x1, y1;
};
RBox BoxOf(const Ring& r) {
  RBox b{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (const Pt& p : r) {
    b.x0 = std::min(b.x0, p.X);
    b.y0 = std::min(b.y0, p.Y);
    b.x1 = std::max(b.x1, p.X);
    b.y1 = std::max(b.y1, p.Y);
  }
  return b;
}

[[nodiscard]] bool NoArea(const Ring& r) {
  const RBox b = BoxOf(r);
  const double d = std::max(b.x1 - b.x0, b.y1 - b.y0);
  return std::fabs(overlay::Area2(r)) <= 1e-13 * d * d;
}

void AppendRing(TAttrMetric& m, const Ring& r) {
  std::vector<TPointAttr> pts;
  pts.reserve(r.size() + 1);
  for (const Pt& p : r) pts.push_back(AttrPt(p.X, p.Y));
  pts.push_back(pts.front());
  (void)m.AddSubObj(pts.data(), static_cast<int>(pts.size()));  // a part of at least one point: always taken
}

// Sorts loops into areas: loops with the area on their left are outer
// contours, the others holes, each given to the smallest outer contour that
// holds it. A hole that fits no outer contour is kept as an area of its own.
void LoopsToAreas(std::vector<Ring>& loops, cArrAttrMetric& out) {
  std::vector<Ring> outers;
  std::vector<size_t> holes;
  for (size_t i = 0; i < loops.size(); ++i) {
    if (NoArea(loops[i])) continue;
    if (overlay::Area2(loops[i]) > 0)
      outers.push_back(std::move(loops[i]));
    else
      holes.push_back(i);
  }
  std::vector<double> oa(outers.size());
  for (size_t k = 0; k < outers.size(); ++k) oa[k] = overlay::Area2(outers[k]);
  thread_local TSpatInside loc;
  if (!holes.empty()) overlay::LoadRings(loc, outers);
  std::vector<std::vector<size_t>> own(outers.size());
  std::vector<size_t> orphans;
  std::vector<int32_t> holders;
  for (size_t h : holes) {
    const Ring& r = loops[h];
    const size_t m = r.size();
    int best = -1;
    bool found = false;
    // A point of the hole on no outer contour's border decides.
    for (size_t k = 0; k < 2 * m && !found; ++k) {
      const Pt p = k < m ? r[k] : Pt{(r[k - m].X + r[(k - m + 1) % m].X) / 2, (r[k - m].Y + r[(k - m + 1) % m].Y) / 2};
      bool onBorder = false;
      loc.Holders(p.X, p.Y, holders, onBorder);
      if (onBorder) continue;
      found = true;
      for (int32_t part : holders) {
        const int o = part - 1;
        if (best < 0 || oa[static_cast<size_t>(o)] < oa[static_cast<size_t>(best)]) best = o;
      }
    }
    if (best >= 0)
      own[static_cast<size_t>(best)].push_back(h);
    else
      orphans.push_back(h);
  }
  for (size_t k = 0; k < outers.size(); ++k) {
    out.AddEmptyArr(1);
    TAttrMetric& m = *out.GetVal(out.Count());
    AppendRing(m, outers[k]);
    for (size_t h : own[k]) AppendRing(m, loops[h]);
  }
  for (size_t h : orphans) {
    Ring r = loops[h];
    std::reverse(r.begin(), r.end());
    out.AddEmptyArr(1);
    AppendRing(*out.GetVal(out.Count()), r);
  }
}

// Rings of one area may touch each other (a hole touching the outer
// contour at a point): such a vertex becomes a vertex of the edge it touches
// too, so that the tracing can part the result there.
void NodeRingsTogether(std::vector<Ring>& rs, std::vector<std::vector<signed char>>& st) {
  if (rs.size() < 2) return;
  // A finder of its own, so that the tracing steps never touch the results
  // the class's finder may hold for the metric set; work lists kept between
  // calls (fresh memory costs more than the search).
  thread_local TIntersect In;
  thread_local std::vector<Hit> hits, hits2;
  thread_local std::vector<TPointDouble> pts;
  hits.clear();
  hits2.clear();
  std::vector<size_t> start(rs.size() + 1, 0);
  for (size_t k = 0; k < rs.size(); ++k) start[k + 1] = start[k] + rs[k].size();
  // Every ring against every ring, except the largest against itself: the
  // largest is group 2, the others group 1, each ring a line of its own.
  size_t big = 0;
  for (size_t k = 1; k < rs.size(); ++k)
    if (rs[k].size() > rs[big].size()) big = k;
  std::vector<std::vector<int32_t>> pos1(rs.size()), pos2(rs.size());
  In.Clear();
  RBox rest{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (size_t k = 0; k < rs.size(); ++k) {
    if (k == big) continue;
    const Ring& r = rs[k];
    pts.clear();
    std::vector<int32_t>& pos = pos1[k];
    for (size_t i = 0; i <= r.size(); ++i) {
      const Pt& q = r[i % r.size()];
      pts.push_back(TPointDouble{q.X, q.Y});
      pos.push_back(static_cast<int32_t>(start[k] + i % r.size()));
      rest.x0 = std::min(rest.x0, q.X);
      rest.y0 = std::min(rest.y0, q.Y);
      rest.x1 = std::max(rest.x1, q.X);
      rest.y1 = std::max(rest.y1, q.Y);
    }
    const int32_t cnt = static_cast<int32_t>(pts.size());
    (void)In.AddLine(pts.data(), &cnt, 1, 0, 1, static_cast<int32_t>(k) + 1);  // one part: always taken
  }
  // Of the largest ring only the edges that reach the extent of the others
  // can meet them: each goes in as a part of two points.
  {
    const Ring& r = rs[big];
    const size_t n = r.size();
    pts.clear();
    thread_local std::vector<int32_t> counts;
    counts.clear();
    std::vector<int32_t>& pos = pos2[big];
    for (size_t i = 0; i < n; ++i) {
      const Pt& a = r[i];
      const Pt& b = r[(i + 1) % n];
      if (std::max(a.X, b.X) < rest.x0 || std::min(a.X, b.X) > rest.x1 || std::max(a.Y, b.Y) < rest.y0 ||
          std::min(a.Y, b.Y) > rest.y1)
        continue;
      pts.push_back(TPointDouble{a.X, a.Y});
      pts.push_back(TPointDouble{b.X, b.Y});
      pos.push_back(static_cast<int32_t>(start[big] + i));
      pos.push_back(static_cast<int32_t>(start[big] + (i + 1) % n));
      counts.push_back(2);
    }
    if (!counts.empty()) {
      // With parts the line is always taken.
      (void)In.AddLine(pts.data(), counts.data(), static_cast<int32_t>(counts.size()), 0, 2,
                       static_cast<int32_t>(big) + 1);
    }
  }
  MeetThrough(In, 1 | 2, pos1, pos2, hits, hits2);
  In.Clear();
  hits.insert(hits.end(), hits2.begin(), hits2.end());
  // The edge a hit lies on, by its ring position.
  auto edgeStart = [&](int at) {
    const size_t k = static_cast<size_t>(std::upper_bound(start.begin(), start.end(), static_cast<size_t>(at)) - start.begin()) - 1;
    return rs[k][static_cast<size_t>(at) - start[k]];
  };
  if (hits.empty()) return;
  for (Hit& h : hits) {
    const Pt& a = edgeStart(h.after);
    const double dx = h.p.X - a.X, dy = h.p.Y - a.Y;
    h.d2 = dx * dx + dy * dy;
  }
  std::sort(hits.begin(), hits.end(), HitBefore);
  size_t h = 0;  // hits in ring order
  for (size_t k = 0; k < rs.size(); ++k) {
    Ring out;
    std::vector<signed char> ost;
    out.reserve(rs[k].size());
    for (size_t i = 0; i < rs[k].size(); ++i) {
      out.push_back(rs[k][i]);
      ost.push_back(st[k][i]);
      const int at = static_cast<int>(start[k] + i);
      while (h < hits.size() && hits[h].after == at) {
        if (!overlay::Same(out.back(), hits[h].p)) {
          out.push_back(hits[h].p);
          ost.push_back(0);  // not known: its edges are located by their points
        }
        ++h;
      }
    }
    rs[k].swap(out);
    st[k].swap(ost);
  }
}

// Closes every result and brings it to the orientation rule.
void FinishResults(cArrAttrMetric& res) {
  for (int i = 1; i <= res.Count(); ++i) {
    TAttrMetric* m = res.GetVal(i);
    (void)m->LockMetric();  // an empty result has nothing to close
    m->NormalizeMetric();
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Setting up

// Point locators of source and operand, built by SetAttr and used by the
// tracing that follows it within one operation.
struct TCrossPolyPolygonM::TWork {
  TSpatInside loc[2];
  std::vector<signed char> status[2];  // per point: 2 twin, 1 inside, -1 outside the other
  // Work lists of the crossing step: per line of the finder (the source is
  // line 1, the operand line 2) the positions of the points handed to it.
  std::vector<std::vector<int32_t>> posA{1}, posB{2};
  std::vector<Hit> hitsA, hitsB;
  bool fresh = false;                  // loc and status fit the polygons as they are
  bool noded = false;                  // every crossing is a vertex of both
};

TCrossPolyPolygonM::TCrossPolyPolygonM() : fWork(std::make_unique<TWork>()) { ClearAll(); }

TCrossPolyPolygonM::~TCrossPolyPolygonM() { ClearAll(); }

void TCrossPolyPolygonM::ClearAll() {
  fIsxPro[0].Clear();
  fIsxPro[1].Clear();
  fNewArrMetricsAttr.Clear();
  fAttrMetricBuf.Clear();
  fMetricIsx1.ClearAll();
  fMetricIsx2.ClearAll();
  fNewPolyMetricsCl.Clear();
  fNZapCont.ClearAll();
  fIntCont.ClearAll();
  ClearIntersect();
}

void TCrossPolyPolygonM::ClearProPolygon() { fIsxPro[1].Clear(); }

bool TCrossPolyPolygonM::SetIsxMetric(const TPolyMetric& Metric) {
  if (Metric.CountPoints() == 0 || Metric.CountPoly() == 0) return false;
  return fIsxPro[0].CopyFromPoly(Metric);
}

bool TCrossPolyPolygonM::SetProMetric(const TPolyMetric& Metric) {
  if (Metric.CountPoints() == 0 || Metric.CountPoly() == 0) return false;
  return fIsxPro[1].CopyFromPoly(Metric);
}

bool TCrossPolyPolygonM::SetProMetricM(const TPointDouble* Metr, const int32_t* ArrCount, int CountPoly) {
  if (CountPoly < 1 || Metr == nullptr || ArrCount == nullptr) return false;
  return fIsxPro[1].SetPolyMetric(Metr, ArrCount, CountPoly);
}

// ---------------------------------------------------------------------------
// Steps

bool TCrossPolyPolygonM::Lock() {
  for (TAttrMetric& m : fIsxPro)
    if (!m.LockMetric()) return false;
  return true;
}

bool TCrossPolyPolygonM::UnLock() {
  for (TAttrMetric& m : fIsxPro)
    if (!m.UnLockMetric()) return false;
  return true;
}

bool TCrossPolyPolygonM::DeleteDoubleVertexes() {
  const bool a = fIsxPro[0].DelDbl(0);
  const bool b = fIsxPro[1].DelDbl(0);
  return a || b;
}

bool TCrossPolyPolygonM::PushIsxToOut() {
  fNewArrMetricsAttr.Clear();
  if (fIsxPro[0].CountPoints() == 0) return false;
  fNewArrMetricsAttr.AddVal(fIsxPro[0]);
  return true;
}

bool TCrossPolyPolygonM::PushProToOut() {
  fNewArrMetricsAttr.Clear();
  if (fIsxPro[1].CountPoints() == 0) return false;
  fNewArrMetricsAttr.AddVal(fIsxPro[1]);
  return true;
}

bool TCrossPolyPolygonM::PushIsxProToOut() {
  fNewArrMetricsAttr.Clear();
  for (TAttrMetric& m : fIsxPro)
    if (m.CountPoints() > 0) fNewArrMetricsAttr.AddVal(m);
  return fNewArrMetricsAttr.Count() > 0;
}

bool TCrossPolyPolygonM::PushOutToIsx() {
  if (fNewArrMetricsAttr.Count() != 1) return false;
  TAttrMetric* m = fNewArrMetricsAttr.GetVal(1);
  if (m->CountPoints() == 0) return false;
  return fIsxPro[0].CopyFrom(*m);
}

bool TCrossPolyPolygonM::CrossQuick(int& CountCross) {
  CountCross = 0;
  TAttrMetric& A = fIsxPro[0];
  TAttrMetric& B = fIsxPro[1];
  if (A.CountPoints() == 0 || B.CountPoints() == 0) return false;
  ClearMarks(A);
  ClearMarks(B);
  TGabarit ga, gb;
  (void)GabaritOf(A, ga);  // not empty: checked above
  (void)GabaritOf(B, gb);  // not empty: checked above
  // All vertices on one line parallel to an axis: the crossing grid has no
  // extent to work in.
  if (std::max(ga.Xmax, gb.Xmax) == std::min(ga.Xmin, gb.Xmin) ||
      std::max(ga.Ymax, gb.Ymax) == std::min(ga.Ymin, gb.Ymin))
    return false;
  std::vector<Hit>& hitsA = fWork->hitsA;
  std::vector<Hit>& hitsB = fWork->hitsB;
  hitsA.clear();
  hitsB.clear();
  fIntersect.Clear();
  AddClosedLine(fIntersect, A, 1, fWork->posA[0]);
  AddClosedLine(fIntersect, B, 2, fWork->posB[1]);
  const int count = MeetThrough(fIntersect, 2, fWork->posA, fWork->posB, hitsA, hitsB);
  fIntersect.Clear();
  if (count < 0) return false;
  CountCross = count;
  InsertHits(A, hitsA, 0);
  InsertHits(B, hitsB, 0);
  return true;
}

bool TCrossPolyPolygonM::SetAttr() {
  fWork->fresh = false;
  // After the crossings became vertices, the position of a point against
  // the other polygon changes only at a twin point: one test serves the run
  // of points up to the next twin.
  const bool noded = fWork->noded;
  fWork->noded = false;
  for (int w = 0; w < 2; ++w) {
    TAttrMetric& A = fIsxPro[w];
    TAttrMetric& B = fIsxPro[1 - w];
    if (A.CountPoints() == 0 || B.CountPoints() == 0) return false;
    std::unordered_map<Pt, int, overlay::PtHash, overlay::PtEq> twin;
    const TPointAttr* pb = B.GetPointerToPoints();
    twin.reserve(static_cast<size_t>(B.CountPoints()));
    for (int i = B.CountPoints(); i >= 1; --i) twin[Pt{pb[i - 1].X, pb[i - 1].Y}] = i;
    TSpatInside& loc = fWork->loc[1 - w];
    overlay::LoadRings(loc, overlay::RingsOf(B));
    TPointAttr* pa = A.GetPointerToPoints();
    const int n = A.CountPoints();
    std::vector<signed char>& st = fWork->status[w];
    st.assign(static_cast<size_t>(n), 0);
    int off = 0;
    for (int k = 1; k <= A.CountPoly(); ++k) {
      const int c = A.GetArrCountVal(k);
      signed char run = 0;
      for (int i = off; i < off + c && i < n; ++i) {
        pa[i].eq = 0;
        pa[i].see = false;
        auto it = twin.find(Pt{pa[i].X, pa[i].Y});
        if (it != twin.end()) {
          pa[i].inner = true;
          pa[i].eq = it->second;
          st[static_cast<size_t>(i)] = 2;
          run = 0;
          continue;
        }
        if (run == 0 || !noded) run = loc.Locate(pa[i].X, pa[i].Y) >= 0 ? 1 : -1;
        pa[i].inner = run == 1;
        st[static_cast<size_t>(i)] = run;
      }
      off += c;
    }
    // A twin where the other boundary only touches is no switching point.
    PartIndex pi;
    pi.Build(A);
    for (int i = 0; i < n; ++i) {
      if (pa[i].eq == 0 || pi.cnt[static_cast<size_t>(i)] < 3) continue;
      const TPointAttr& q = pa[pi.Prev(i)];
      const TPointAttr& r = pa[pi.Next(i)];
      if (q.inner != r.inner) continue;
      const int l1 = loc.Locate((q.X + pa[i].X) / 2, (q.Y + pa[i].Y) / 2);
      const int l2 = loc.Locate((pa[i].X + r.X) / 2, (pa[i].Y + r.Y) / 2);
      if (l1 == l2 && l1 != 0) pa[i].eq = 0;
    }
  }
  fWork->fresh = true;
  return true;
}

bool TCrossPolyPolygonM::Trace(TOp Op, int& CodeErr, bool Reuse) {
  CodeErr = 0;
  fNewArrMetricsAttr.Clear();
  if (fIsxPro[0].CountPoints() == 0 || fIsxPro[1].CountPoints() == 0) {
    CodeErr = 1;
    return false;
  }
  // The marking gives every point its position against the other polygon
  // (2 a twin, 1 inside, -1 outside) and the locators of both.
  if (!(Reuse && fWork->fresh) && !SetAttr()) {
    CodeErr = 1;
    return false;
  }
  fWork->fresh = false;
  std::vector<std::vector<signed char>> st[2];
  std::vector<Ring> rings[2] = {overlay::RingsOf(fIsxPro[0], fWork->status[0].data(), &st[0]),
                                overlay::RingsOf(fIsxPro[1], fWork->status[1].data(), &st[1])};
  TSpatInside* loc = fWork->loc;
  for (int w = 0; w < 2; ++w) {
    NodeRingsTogether(rings[w], st[w]);
    // Every ring turned so that its polygon's area lies on its left: outer
    // contours one way, holes the other.
    const std::vector<bool> outer = overlay::RingRoles(rings[w], loc[w]);
    for (size_t k = 0; k < rings[w].size(); ++k) {
      const double a = overlay::Area2(rings[w][k]);
      if ((outer[k] && a < 0) || (!outer[k] && a > 0)) {
        std::reverse(rings[w][k].begin(), rings[w][k].end());
        std::reverse(st[w][k].begin(), st[w][k].end());
      }
    }
  }
  // Only an edge between two twins can be an edge of both polygons.
  EdgeSet eset[2];
  for (int w = 0; w < 2; ++w) {
    for (size_t k = 0; k < rings[w].size(); ++k) {
      const Ring& r = rings[w][k];
      const auto& s = st[w][k];
      const size_t n = r.size();
      for (size_t i = 0; i < n; ++i)
        if (s[i] == 2 && s[(i + 1) % n] == 2) eset[w].insert(EdgeKey{r[i], r[(i + 1) % n]});
    }
  }
  // Position of an edge against the other polygon: a point of it that is
  // no twin tells; otherwise its midpoint is tested.
  auto edgeLoc = [&](int other, const Pt& u, const Pt& v, signed char su, signed char sv) {
    if (su == 1 || su == -1) return static_cast<int>(su);
    if (sv == 1 || sv == -1) return static_cast<int>(sv);
    return LocateEdge(loc[other], u, v);
  };
  std::vector<EdgeKey> sel;
  // Source edges: shared edges are decided here, once.
  for (size_t k = 0; k < rings[0].size(); ++k) {
    const Ring& r = rings[0][k];
    const auto& s = st[0][k];
    const size_t n = r.size();
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      const Pt& u = r[i];
      const Pt& v = r[j];
      if (s[i] == 2 && s[j] == 2) {
        if (eset[1].count(EdgeKey{u, v})) {
          if (Op != TOp::Diff) sel.push_back(EdgeKey{u, v});
          continue;
        }
        if (eset[1].count(EdgeKey{v, u})) {
          if (Op == TOp::Diff) sel.push_back(EdgeKey{u, v});
          continue;
        }
      }
      const int l = edgeLoc(1, u, v, s[i], s[j]);
      if ((Op == TOp::Inter && l == 1) || (Op != TOp::Inter && l == -1)) sel.push_back(EdgeKey{u, v});
    }
  }
  for (size_t k = 0; k < rings[1].size(); ++k) {
    const Ring& r = rings[1][k];
    const auto& s = st[1][k];
    const size_t n = r.size();
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;
      const Pt& u = r[i];
      const Pt& v = r[j];
      if (s[i] == 2 && s[j] == 2 && (eset[0].count(EdgeKey{u, v}) || eset[0].count(EdgeKey{v, u}))) continue;
      const int l = edgeLoc(0, u, v, s[i], s[j]);
      if (Op == TOp::Inter && l == 1) sel.push_back(EdgeKey{u, v});
      if (Op == TOp::Union && l == -1) sel.push_back(EdgeKey{u, v});
      if (Op == TOp::Diff && l == 1) sel.push_back(EdgeKey{v, u});
    }
  }
  std::vector<Ring> loops = ChainLoops(sel, Op == TOp::Inter);
  LoopsToAreas(loops, fNewArrMetricsAttr);
  FinishResults(fNewArrMetricsAttr);
  CodeErr = 0;
  return true;
}

// The steps every operation shares once the crossings are known: repeated
// vertices out, the areas opened, edges marked, then the tracing.
bool TCrossPolyPolygonM::NodeAndTrace(TOp Op, int& CodeErr) {
  if (!DeleteDoubleVertexes()) {
    CodeErr = 14;
    return false;
  }
  if (!UnLock()) {
    CodeErr = 15;
    return false;
  }
  fWork->noded = true;
  if (!SetAttr()) {
    CodeErr = 16;
    return false;
  }
  return Trace(Op, CodeErr, true);
}

bool TCrossPolyPolygonM::Inside(int& CodeErr) { return Trace(TOp::Inter, CodeErr, false); }
bool TCrossPolyPolygonM::Outside(int& CodeErr) { return Trace(TOp::Diff, CodeErr, false); }
bool TCrossPolyPolygonM::Union(int& CodeErr) { return Trace(TOp::Union, CodeErr, false); }

bool TCrossPolyPolygonM::EqualGeometries() const {
  const TAttrMetric& A = fIsxPro[0];
  const TAttrMetric& B = fIsxPro[1];
  if (A.CountPoly() != B.CountPoly() || A.CountPoints() != B.CountPoints()) return false;
  for (int k = 1; k <= A.CountPoly(); ++k)
    if (A.GetArrCountVal(k) != B.GetArrCountVal(k)) return false;
  const TPointAttr* pa = A.GetPointerToPoints();
  const TPointAttr* pb = B.GetPointerToPoints();
  for (int i = 0; i < A.CountPoints(); ++i)
    if (pa[i].X != pb[i].X || pa[i].Y != pb[i].Y) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Operations

namespace {
using overlay::LocateInArea;
[[nodiscard]] bool FirstPoint(const TAttrMetric& m, double& X, double& Y) {
  if (m.CountPoints() == 0) return false;
  X = m.GetPointerToPoints()[0].X;
  Y = m.GetPointerToPoints()[0].Y;
  return true;
}
}  // namespace

bool TCrossPolyPolygonM::InsidePolyPolygon(int& CodeErr) {
  fNewArrMetricsAttr.Clear();
  TAttrMetric& A = fIsxPro[0];
  TAttrMetric& B = fIsxPro[1];
  if (!Lock()) {
    CodeErr = 11;
    return false;
  }
  if (!A.DelDbl(0) || !B.DelDbl(0)) {
    CodeErr = 12;
    return false;
  }
  if (EqualGeometries()) {
    fNewArrMetricsAttr.AddVal(A);
    FinishResults(fNewArrMetricsAttr);
    return true;
  }
  // Separation: no edge of a one-part source comes near the operand, so the
  // operand lies wholly inside or wholly outside it.
  if (A.CountPoly() == 1 && A.CountPoints() >= 2 && B.CountPoints() >= 2) {
    TGabarit gb;
    (void)GabaritOf(B, gb);  // not empty: checked above
    const TPointAttr* p = A.GetPointerToPoints();
    bool near = false;
    for (int i = 0; i + 1 < A.CountPoints() && !near; ++i) {
      const double x0 = p[i].X, y0 = p[i].Y, x1 = p[i + 1].X, y1 = p[i + 1].Y;
      if (std::max(x0, x1) >= gb.Xmin && std::min(x0, x1) <= gb.Xmax && std::max(y0, y1) >= gb.Ymin &&
          std::min(y0, y1) <= gb.Ymax)
        near = true;
    }
    if (!near) {
      double x, y;
      (void)FirstPoint(B, x, y);  // not empty: checked above
      if (LocateInArea(A, x, y) >= 0) {
        fNewArrMetricsAttr.AddVal(B);
        FinishResults(fNewArrMetricsAttr);
      }
      return true;
    }
  }
  int cnt = 0;
  if (!CrossQuick(cnt)) {
    CodeErr = 13;
    return false;
  }
  if (cnt == 0 && A.CountPoly() == 1 && B.CountPoly() == 1) {
    double x, y;
    (void)FirstPoint(A, x, y);  // not empty: checked above
    if (LocateInArea(B, x, y) >= 0) {
      fNewArrMetricsAttr.AddVal(A);
    } else {
      (void)FirstPoint(B, x, y);  // not empty: checked above
      if (LocateInArea(A, x, y) >= 0) fNewArrMetricsAttr.AddVal(B);
    }
    FinishResults(fNewArrMetricsAttr);
    return true;
  }
  return NodeAndTrace(TOp::Inter, CodeErr);
}

bool TCrossPolyPolygonM::OutsidePolyPolygon(int& CodeErr) {
  fNewArrMetricsAttr.Clear();
  TAttrMetric& A = fIsxPro[0];
  TAttrMetric& B = fIsxPro[1];
  if (!A.LockMetric() || !B.LockMetric()) {
    CodeErr = 11;
    return false;
  }
  if (!A.DelDbl(0) || !B.DelDbl(0)) {
    CodeErr = 12;
    return false;
  }
  if (EqualGeometries()) return true;
  int cnt = 0;
  if (!CrossQuick(cnt)) {
    CodeErr = 13;
    return false;
  }
  return NodeAndTrace(TOp::Diff, CodeErr);
}

bool TCrossPolyPolygonM::UnionPolyPolygon(int& CodeErr) {
  fNewArrMetricsAttr.Clear();
  TAttrMetric& A = fIsxPro[0];
  TAttrMetric& B = fIsxPro[1];
  if (!Lock()) {
    CodeErr = 11;
    return false;
  }
  if (!A.DelDbl(0) || !B.DelDbl(0)) {
    CodeErr = 12;
    return false;
  }
  if (EqualGeometries()) {
    fNewArrMetricsAttr.AddVal(A);
    FinishResults(fNewArrMetricsAttr);
    return true;
  }
  int cnt = 0;
  if (!CrossQuick(cnt)) {
    CodeErr = 13;
    return false;
  }
  // Without crossings two one-part areas are nested or apart; with holes the
  // tracing decides (an operand may cover a hole of the source).
  if (cnt == 0 && A.CountPoly() == 1 && B.CountPoly() == 1) {
    double x, y;
    (void)FirstPoint(B, x, y);  // not empty: checked above
    if (LocateInArea(A, x, y) >= 0) {
      fNewArrMetricsAttr.AddVal(A);
    } else {
      (void)FirstPoint(A, x, y);  // not empty: checked above
      if (LocateInArea(B, x, y) < 0) {
        fNewArrMetricsAttr.AddVal(A);
        fNewArrMetricsAttr.AddVal(B);
      } else {
        fNewArrMetricsAttr.AddVal(B);
      }
    }
    FinishResults(fNewArrMetricsAttr);
    return true;
  }
  return NodeAndTrace(TOp::Union, CodeErr);
}

bool TCrossPolyPolygonM::SortCapsuleHoles(TAttrMetric& MetricCapsuleHoles, cArrAttrMetric& NewArrMetricsAttr) {
  NewArrMetricsAttr.Clear();
  TAttrMetric& M = MetricCapsuleHoles;
  const int parts = M.CountPoly();
  if (parts == 0 || M.CountPoints() <= 2) return false;
  if (parts == 1) {
    NewArrMetricsAttr.AddVal(M);
    NewArrMetricsAttr.GetVal(1)->NormalizeMetric();
    return true;
  }
  // Per part its ring (closing repeat and repeated neighbours removed).
  std::vector<Ring> rings(static_cast<size_t>(parts));
  {
    const TPointAttr* base = M.GetPointerToPoints();
    int off = 0;
    for (int k = 0; k < parts; ++k) {
      const int c = M.GetArrCountVal(k + 1);
      Ring& r = rings[static_cast<size_t>(k)];
      for (int i = 0; i < c && off + i < M.CountPoints(); ++i) {
        const Pt p{base[off + i].X, base[off + i].Y};
        if (r.empty() || !overlay::Same(r.back(), p)) r.push_back(p);
      }
      while (r.size() > 1 && overlay::Same(r.front(), r.back())) r.pop_back();
      off += c;
    }
  }
  // Nesting depth: the number of other rings that hold the ring. Even depth
  // is an outer contour (an island in a hole among them), odd a hole of the
  // smallest ring one level up that holds it.
  std::vector<RBox> box(static_cast<size_t>(parts));
  std::vector<double> area(static_cast<size_t>(parts));
  for (int k = 0; k < parts; ++k) {
    box[static_cast<size_t>(k)] = BoxOf(rings[static_cast<size_t>(k)]);
    area[static_cast<size_t>(k)] = std::fabs(overlay::Area2(rings[static_cast<size_t>(k)]));
  }
  std::vector<std::vector<int>> holders(static_cast<size_t>(parts));
  for (int i = 0; i < parts; ++i) {
    const Ring& ri = rings[static_cast<size_t>(i)];
    if (ri.size() < 3) continue;
    for (int j = 0; j < parts; ++j) {
      const Ring& rj = rings[static_cast<size_t>(j)];
      if (j == i || rj.size() < 3) continue;
      const RBox& bi = box[static_cast<size_t>(i)];
      const RBox& bj = box[static_cast<size_t>(j)];
      if (bi.x0 < bj.x0 || bi.x1 > bj.x1 || bi.y0 < bj.y0 || bi.y1 > bj.y1) continue;
      int loc = 0;
      if (overlay::TestPointOff(ri, rj, loc) && loc == 1) holders[static_cast<size_t>(i)].push_back(j);
    }
  }
  std::vector<int> parent(static_cast<size_t>(parts), -1);
  for (int i = 0; i < parts; ++i) {
    const auto& h = holders[static_cast<size_t>(i)];
    if (h.size() % 2 == 0) continue;
    const size_t want = h.size() - 1;
    for (int j : h) {
      if (holders[static_cast<size_t>(j)].size() != want) continue;
      if (parent[static_cast<size_t>(i)] < 0 || area[static_cast<size_t>(j)] < area[static_cast<size_t>(parent[static_cast<size_t>(i)])])
        parent[static_cast<size_t>(i)] = j;
    }
  }
  // Outer contours (and rings that fit nowhere), from the last to the first.
  std::vector<int> areaOf(static_cast<size_t>(parts), 0);
  std::vector<int> outerParts;
  for (int k = parts; k >= 1; --k) {
    if (parent[static_cast<size_t>(k - 1)] >= 0) continue;
    TAttrMetric m;
    if (!m.AddSubObj(M.GetPointerToSubObj(k), M.GetArrCountVal(k))) return false;
    NewArrMetricsAttr.AddVal(m);
    areaOf[static_cast<size_t>(k - 1)] = NewArrMetricsAttr.Count();
    outerParts.push_back(k);
  }
  if (outerParts.empty()) return false;
  // Holes, from the last to the first.
  for (int k = parts; k >= 1; --k) {
    const int par = parent[static_cast<size_t>(k - 1)];
    if (par < 0) continue;
    TAttrMetric* a = NewArrMetricsAttr.GetVal(areaOf[static_cast<size_t>(par)]);
    if (!a->AddSubObj(M.GetPointerToSubObj(k), M.GetArrCountVal(k))) return false;
  }
  for (int k : outerParts) (void)M.DelSubObj(k);  // parts of M, highest number first
  for (int i = 1; i <= NewArrMetricsAttr.Count(); ++i) NewArrMetricsAttr.GetVal(i)->NormalizeMetric();
  return true;
}

bool TCrossPolyPolygonM::GetNewPolyMetric(cArrPolyMetric*& ArrPolyMetric) {
  fNewPolyMetricsCl.Clear();
  if (fNewArrMetricsAttr.Count() == 0) {
    ArrPolyMetric = nullptr;
    return false;
  }
  fNewPolyMetricsCl.AddEmptyArr(fNewArrMetricsAttr.Count());
  for (int i = 1; i <= fNewArrMetricsAttr.Count(); ++i) {
    const TAttrMetric* m = fNewArrMetricsAttr.GetVal(i);
    // An empty result stays an empty geometry; a refused copy (the user
    // told) gives no results at all.
    if (m->CountPoints() > 0 && !m->CopyToPoly(*fNewPolyMetricsCl.GetVal(i))) {
      fNewPolyMetricsCl.Clear();
      ArrPolyMetric = nullptr;
      return false;
    }
  }
  ArrPolyMetric = &fNewPolyMetricsCl;
  return true;
}
