// The joining of strokes finds the ends near an end through a grid of its
// own and orders them as the point-number index lists them. Here the plain
// way, every query asked of the index itself, serves as the reference: on
// inputs full of junctions, repeats, near misses and tiny strokes both must
// give the same lines, point for point.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "landscribe/kernel/JoinStrokes.h"
#include "landscribe/kernel/SpatIndMod.h"
#include "landscribe/kernel/StrokePairs.h"
#include "metric_util.h"
#include "stroke_fixtures.h"

using namespace metricutil;

namespace {

double Dist2(const TPointDouble& a, const TPointDouble& b) {
  const double dx = a.X - b.X, dy = a.Y - b.Y;
  return dx * dx + dy * dy;
}

// The joining with every candidate list taken from the index (box queries
// of four times Eps, the 3 x 3 block for closed lines, all ends when no grid
// forms); well-formed strokes only.
void ReferenceJoin(const TPolyMetric& Strokes, TPolyMetric& Lines, bool DelDbl, double Eps) {
  Lines.ClearAll();
  const int nStrokes = Strokes.CountPoly();
  if (nStrokes == 0) return;
  if (!(Eps > 0)) Eps = 0;
  const double e2 = Eps * Eps;
  TSpatIndMod index;
  index.SetMemForPoints(uint32_t(2 * nStrokes));
  for (int s = 1; s <= nStrokes; ++s) {
    ASSERT_TRUE(index.AddPoint(Strokes.GetMetricVal(2 * s - 1), 1, s));
    ASSERT_TRUE(index.AddPoint(Strokes.GetMetricVal(2 * s), 2, s));
  }
  const bool gridOk = index.FormFrames(100);
  TDoubleDoubleCont* endsCont = nullptr;
  TIntCont *ind1Cont = nullptr, *freeCont = nullptr;
  ASSERT_TRUE(index.GetPointerToPoints(endsCont));
  ASSERT_TRUE(index.GetPointerToIndex1(ind1Cont));
  ASSERT_TRUE(index.GetPointerToIndex2(freeCont));
  const int32_t N = endsCont->Count();
  auto end = [&](int32_t k) { return endsCont->GetVal(k); };
  auto partner = [&](int32_t k) { return ind1Cont->GetValue(k) == 1 ? k + 1 : k - 1; };
  auto isFree = [&](int32_t k) { return freeCont->GetValue(k) != 0; };
  auto use = [&](int32_t k) { freeCont->SetValue(k, 0); };
  std::vector<uint8_t> dropped(size_t(N) + 1, 0);
  TIntCont all, cand, found, block;
  for (int32_t k = 1; k <= N; ++k) all.AddVal(k);
  auto box = [&](const TPointDouble& P) -> const TIntCont& {
    if (!gridOk) return all;
    EXPECT_TRUE(
        index.GetPointsIndInGabarit(TGabarit{P.X - 2 * Eps, P.Y - 2 * Eps, P.X + 2 * Eps, P.Y + 2 * Eps}, 0, cand));
    return cand;
  };
  if (DelDbl) {
    for (int32_t k = 1; k <= N; ++k) {
      if (!isFree(k)) continue;
      const TPointDouble A = end(k), B = end(partner(k));
      if (!FindNearStrokeEnds(box(A), k, A, Eps, *endsCont, *freeCont, found)) continue;
      for (int32_t i = 1; i <= found.Count(); ++i) {
        const int32_t j = found.GetValue(i), jp = partner(j);
        if (isFree(jp) && Dist2(end(jp), B) <= e2) {
          use(j);
          use(jp);
          dropped[size_t(j)] = dropped[size_t(jp)] = 1;
        }
      }
    }
  }
  auto extend = [&](int32_t c) {
    for (;;) {
      const TPointDouble pc = end(c);
      const TIntCont& cl = box(pc);
      int32_t next = 0;
      for (int32_t i = 1; i <= cl.Count(); ++i) {
        const int32_t j = cl.GetValue(i);
        if (j == c || Dist2(end(j), pc) > e2 || dropped[size_t(j)]) continue;
        if (isFree(j)) next = j;
        break;
      }
      if (next == 0) break;
      const int32_t jp = partner(next);
      use(next);
      use(jp);
      ASSERT_TRUE(Lines.AddPointToLastSubObj(end(jp)));
      c = jp;
    }
    CloseLastSubObjByEps(Lines, Eps);
  };
  auto startLine = [&](int32_t first, int32_t second) {
    TPointDouble two[2] = {end(first), end(second)};
    ASSERT_TRUE(Lines.AddSubObj(two, 2));
    use(first);
    use(second);
    extend(second);
  };
  for (bool started = true; started;) {
    started = false;
    for (int32_t k = 1; k <= N; ++k) {
      if (!isFree(k) || IsNearStrokeEnd(box(end(k)), k, end(k), Eps, *endsCont, *freeCont)) continue;
      startLine(k, partner(k));
      started = true;
    }
  }
  index.ClearFlagsBuf();
  for (bool any = true; any;) {
    any = false;
    for (int32_t k = 1; k <= N; ++k) {
      if (!isFree(k)) continue;
      any = true;
      const TIntCont* c = &all;
      if (gridOk) {
        ASSERT_TRUE(index.GetPointsInd(end(k).X, end(k).Y, 1, block));
        c = &block;
      }
      if (IsNearStrokeEnd(*c, k, end(k), Eps, *endsCont, *freeCont))
        startLine(partner(k), k);
      else
        startLine(k, partner(k));
    }
  }
}

void ExpectSameLines(const std::vector<Pts>& strokes, double eps, const char* what) {
  TPolyMetric s, got, want;
  Load(s, strokes);
  for (int delDbl = 0; delDbl < 2; ++delDbl) {
    ASSERT_TRUE(JoinStrokesToLines(s, got, delDbl != 0, false, eps));
    ReferenceJoin(s, want, delDbl != 0, eps);
    ASSERT_EQ(got.CountPoly(), want.CountPoly()) << what << " eps " << eps << " delDbl " << delDbl;
    ASSERT_EQ(got.CountPoints(), want.CountPoints()) << what << " eps " << eps << " delDbl " << delDbl;
    for (int k = 1; k <= want.CountPoly(); ++k) ASSERT_EQ(got.GetArrCountVal(k), want.GetArrCountVal(k)) << what;
    for (int i = 1; i <= want.CountPoints(); ++i) {
      ASSERT_EQ(+got.GetMetricVal(i).X, +want.GetMetricVal(i).X) << what << " point " << i;
      ASSERT_EQ(+got.GetMetricVal(i).Y, +want.GetMetricVal(i).Y) << what << " point " << i;
    }
  }
}

// Shuffled, every third stroke reversed.
void Stir(std::vector<Pts>& st, std::mt19937& rng) {
  std::shuffle(st.begin(), st.end(), rng);
  for (size_t i = 0; i < st.size(); i += 3) std::swap(st[i][0], st[i][1]);
}

}  // namespace

TEST(JoinStrokesReference, ContourStrokesWithRepeatsAndSpurs) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  for (int n : {40, 150}) {
    const auto segs = strokefix::ContourStrokes(n, 4.5);
    std::vector<Pts> st;
    for (const auto& g : segs) st.push_back({P(g.x1, g.y1), P(g.x2, g.y2)});
    const size_t base = st.size();
    // Exact repeats either way round, near repeats, strokes shorter than
    // the tolerance and spurs from one end to another: junctions of three
    // and more.
    for (size_t i = 0; i < base / 10; ++i) {
      const Pts& a = st[size_t(rng() % base)];
      const Pts& b = st[size_t(rng() % base)];
      switch (rng() % 4) {
        case 0: st.push_back({a[1], a[0]}); break;
        case 1: st.push_back({P(a[0].X + 1e-4 * u(rng), a[0].Y), a[1]}); break;
        case 2: st.push_back({a[0], P(a[0].X + 2e-4 * u(rng), a[0].Y + 2e-4 * u(rng))}); break;
        default: st.push_back({a[1], b[0]}); break;
      }
    }
    Stir(st, rng);
    for (double eps : {0.0, 1e-9, 1e-4, 0.3})
      ExpectSameLines(st, eps, n == 40 ? "contours 40" : "contours 150");
  }
}

TEST(JoinStrokesReference, LatticeEndsWithJitter) {
  // Ends on a lattice meet in crowds; with the jitter some lie just within
  // the tolerance and some just outside. Several hundred strokes make many
  // frames, with ends near their borders.
  std::mt19937 rng(5);
  for (int round = 0; round < 6; ++round) {
    const int side = round < 3 ? 6 : 30;
    const int count = round < 3 ? 60 : 1500;
    const double jit = round % 3 == 0 ? 0 : (round % 3 == 1 ? 0.05 : 0.2);
    std::uniform_int_distribution<int> c(0, side - 1);
    std::uniform_real_distribution<double> j(-jit, jit);
    std::vector<Pts> st;
    for (int i = 0; i < count; ++i) {
      const int x = c(rng), y = c(rng);
      const int dx = int(rng() % 3) - 1, dy = int(rng() % 3) - 1;
      st.push_back({P(x + j(rng), y + j(rng)), P(x + dx + j(rng), y + dy + j(rng))});
    }
    for (double eps : {0.0, 0.1, 0.25, 1.0, 1.5}) ExpectSameLines(st, eps, "lattice");
  }
}

TEST(JoinStrokesReference, DegenerateExtents) {
  std::mt19937 rng(3);
  // All ends on one horizontal line (the index widens the extent), all
  // ends at one point (no grid), a single stroke, ends far apart, and a
  // tolerance larger than the whole extent.
  std::vector<Pts> line, point, far;
  for (int i = 0; i < 400; ++i) {
    const double a = double(rng() % 50), b = double(rng() % 50);
    line.push_back({P(a, 7), P(b, 7)});
    point.push_back({P(2, 2), P(2, 2)});
    far.push_back({P(a * 1e6, b), P(b * 1e6, a)});
  }
  for (double eps : {0.0, 0.5, 1.0, 100.0}) {
    ExpectSameLines(line, eps, "line");
    ExpectSameLines(far, eps, "far");
  }
  ExpectSameLines(point, 0.1, "point");
  ExpectSameLines({{P(0, 0), P(1, 1)}}, 0.1, "single");
  ExpectSameLines({{P(0, 0), P(1, 1)}, {P(1, 1), P(1e300, 1)}}, 0.1, "huge");
  ExpectSameLines({{P(0, 0), P(1, 1)}, {P(1, 1), P(2, 0)}}, HUGE_VAL, "infinite tolerance");
  // A lattice so fine that the squares of its steps vanish (but not the
  // area of its extent, so the index forms frames): every neighbour counts
  // as within a zero tolerance, but only where the index's box of frames
  // holds it.
  std::vector<Pts> tiny;
  for (int i = 0; i < 600; ++i) {
    const double x = double(rng() % 30) * 1e-162, y = double(rng() % 30) * 1e-162;
    tiny.push_back({P(x, y), P(x + double(rng() % 3) * 1e-162, y + double(rng() % 3) * 1e-162)});
  }
  for (double eps : {0.0, 1e-163, 1e-161}) ExpectSameLines(tiny, eps, "tiny");
}

TEST(JoinStrokesReference, ClusteredEndsOnAFinerGrid) {
  // Nearly all ends crowd into one frame of the first grid, so the index
  // goes on to a finer one; a few strokes lie far off.
  std::mt19937 rng(8);
  std::uniform_int_distribution<int> c(0, 11);
  std::uniform_real_distribution<double> j(-0.05, 0.05);
  std::vector<Pts> st;
  for (int i = 0; i < 2000; ++i) {
    const int x = c(rng), y = c(rng);
    const int dx = int(rng() % 3) - 1, dy = int(rng() % 3) - 1;
    st.push_back({P(x + j(rng), y + j(rng)), P(x + dx + j(rng), y + dy + j(rng))});
  }
  for (int i = 0; i < 20; ++i) st.push_back({P(1000 + i, 900), P(1001 + i, 900)});
  for (double eps : {0.0, 0.1, 0.7}) ExpectSameLines(st, eps, "clustered");
}

TEST(JoinStrokesReference, CrowdsOverManyTilesAndWorkBlocksUsedAgain) {
  // Tens of thousands of ends make a grid of many tiles, with crowds,
  // repeats and near misses on the borders of tiles and frames. The large
  // work blocks are handed from one call to the next without clearing:
  // the large input comes round again after a small one and after itself.
  std::mt19937 rng(21);
  std::uniform_int_distribution<int> c(0, 99);
  std::uniform_real_distribution<double> j(-0.03, 0.03);
  std::vector<Pts> large;
  for (int i = 0; i < 10000; ++i) {
    const int x = c(rng), y = c(rng);
    const int dx = int(rng() % 3) - 1, dy = int(rng() % 3) - 1;
    large.push_back({P(x + j(rng), y + j(rng)), P(x + dx + j(rng), y + dy + j(rng))});
    if (i % 50 == 0) large.push_back({large.back()[1], large.back()[0]});
  }
  Stir(large, rng);
  std::vector<Pts> small(large.begin(), large.begin() + 300);
  for (int round = 0; round < 2; ++round) {
    ExpectSameLines(large, round == 0 ? 0.1 : 0.0, "large");
    ExpectSameLines(small, 0.1, "small");
  }
}

namespace {

// The edges between land and water cells of a grid with undefined cells
// (which take no edges), as the coastline makes them: up, right, down, left
// of each land cell, and where two land cells touch across a corner the
// edges there pulled 0.1 of a cell off it, so that each water keeps its own
// shore. Coordinates go through a tile origin and a cell size, as a tiled
// raster's are worked out, and half the ends are moved by up to Jitter
// either way: ends that meet agree only within the tolerance.
std::vector<Pts> CellEdges(int Side, int Tile, double CellSize, double Jitter, uint32_t Seed) {
  std::mt19937 rng(Seed);
  std::uniform_real_distribution<double> jit(-Jitter, Jitter);
  // Blobs: land (1) where a few random bumps sum high, water (0) else,
  // undefined (2) in a few scattered cells.
  std::vector<int> g(size_t(Side * Side), 0);
  std::vector<std::array<double, 3>> bumps;
  for (int i = 0; i < Side / 3; ++i) bumps.push_back({double(rng() % Side), double(rng() % Side), 2.0 + rng() % 5});
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      double v = 0;
      for (const auto& b : bumps) v += std::exp(-((x - b[0]) * (x - b[0]) + (y - b[1]) * (y - b[1])) / (b[2] * b[2]));
      g[size_t(y * Side + x)] = v > 0.6 ? 1 : 0;
      if (rng() % 40 == 0) g[size_t(y * Side + x)] = 2;
    }
  auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= Side || y >= Side ? 2 : g[size_t(y * Side + x)]; };
  const int nbX[4] = {0, 1, 0, -1}, nbY[4] = {-1, 0, 1, 0};
  const double edge[4][4] = {{-0.5, -0.5, 0.5, -0.5}, {0.5, -0.5, 0.5, 0.5}, {0.5, 0.5, -0.5, 0.5}, {-0.5, 0.5, -0.5, -0.5}};
  const int diagX[4] = {1, 1, -1, -1}, diagY[4] = {-1, 1, 1, -1};
  const double S = 0.1;
  const double endMove[4][2] = {{-S, -S}, {S, -S}, {S, S}, {-S, S}}, startMove[4][2] = {{S, S}, {-S, S}, {-S, -S}, {S, -S}};
  std::vector<Pts> st;
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      if (at(x, y) != 1) continue;
      bool has[4];
      TPointDouble e[4][2];
      const int ox = x / Tile * Tile, oy = y / Tile * Tile;  // the tile's origin
      const double a = x - ox, b = y - oy;
      for (int k = 0; k < 4; ++k) {
        has[k] = at(x + nbX[k], y + nbY[k]) == 0;
        e[k][0] = P(a + edge[k][0], b + edge[k][1]);
        e[k][1] = P(a + edge[k][2], b + edge[k][3]);
      }
      for (int k = 0; k < 4; ++k) {
        const int k2 = (k + 1) % 4;
        if (!has[k] || !has[k2] || at(x + diagX[k], y + diagY[k]) != 1) continue;
        e[k][1].X += endMove[k][0], e[k][1].Y += endMove[k][1];
        e[k2][0].X += startMove[k][0], e[k2][0].Y += startMove[k][1];
      }
      for (int k = 0; k < 4; ++k)
        if (has[k]) {
          Pts s;
          for (const TPointDouble& p : e[k]) {
            s.push_back(P(500 + (ox + p.X) * CellSize, 40 - (oy + p.Y) * CellSize));
            if (rng() % 2) s.back().X += jit(rng), s.back().Y += jit(rng);
          }
          st.push_back(s);
        }
    }
  return st;
}

bool JoinedAsPairs(const std::vector<Pts>& st, double eps, bool delDbl) {
  std::vector<TPointDouble> ends;
  for (const Pts& s : st) ends.insert(ends.end(), s.begin(), s.end());
  TPairedStrokes pairs;
  return pairs.Join(ends.data(), int32_t(st.size()), eps, delDbl);
}

}  // namespace

TEST(JoinStrokesReference, CellEdgesMeetInPairsAndJoinAsThroughTheIndex) {
  // Shores of islands and lakes, open where they run into undefined cells
  // or the grid's border; cells of one unit and of a second of arc, whose
  // ends across tile borders differ in the last bits. Every end meets one
  // other end or none: the paired joining takes them, and its lines are
  // those of the index, point for point, whatever order the strokes come
  // in and whichever way round.
  const struct {
    int side, tile;
    double cell, eps;
  } cases[] = {{40, 16, 1.0, 0.01}, {64, 7, 1.0 / 3600, 0.01 / 3600}, {64, 16, 1.0 / 3600, 0.3 / 3600}, {90, 32, 30.0, 0.3}};
  std::mt19937 rng(17);
  for (const auto& c : cases) {
    std::vector<Pts> st = CellEdges(c.side, c.tile, c.cell, c.eps / 5, uint32_t(c.side * 7 + c.tile));
    ASSERT_GT(st.size(), 150u);
    for (int stir = 0; stir < 2; ++stir) {
      EXPECT_TRUE(JoinedAsPairs(st, c.eps, true)) << c.side << " " << c.tile;
      ExpectSameLines(st, c.eps, "cell edges");
      Stir(st, rng);
    }
  }
}

TEST(JoinStrokesReference, PairedJoiningRefusesWhatOnlyTheIndexJoinsAlike) {
  // What the paired joining must leave to the general one: a third end at
  // a point, a stroke shorter than the tolerance, a stroke repeated (only
  // where repeats are dropped), an end that is not a number, a tolerance
  // that is not finite. The lines are those of the index all the same.
  const std::vector<Pts> ring = {{P(0, 0), P(10, 0)}, {P(10, 0), P(10, 10)}, {P(10, 10), P(0, 10)}, {P(0, 10), P(0, 0)}};
  auto with = [&](std::vector<Pts> extra) {
    std::vector<Pts> st = ring;
    st.insert(st.end(), extra.begin(), extra.end());
    return st;
  };
  const struct {
    std::vector<Pts> strokes;
    double eps;
    bool delDbl, paired;
  } cases[] = {
      {ring, 0.01, true, true},
      {with({{P(20, 0), P(30, 0)}, {P(30.005, 0), P(40, 0)}}), 0.01, true, true},
      {with({{P(10, 0), P(20, 5)}}), 0.01, false, false},
      {with({{P(10.004, 0.003), P(20, 5)}}), 0.01, false, false},
      {with({{P(20, 20), P(20.005, 20)}}), 0.01, false, false},
      {with({{P(10, 10), P(10, 0)}}), 0.01, true, false},
      {with({{P(10, 10), P(10, 0)}}), 0.01, false, false},
      {with({{P(20, 0), P(30, 0)}, {P(30, 0), P(20, 0)}}), 0.01, true, false},
      {with({{P(20, 0), P(30, 0)}, {P(30, 0), P(20, 0)}}), 0.01, false, true},
      {with({{P(20, 0), P(NAN, 0)}}), 0.01, false, false},
      {ring, HUGE_VAL, false, false},
  };
  int i = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(JoinedAsPairs(c.strokes, c.eps, c.delDbl), c.paired) << "case " << i;
    if (std::isfinite(c.strokes.back()[1].X)) ExpectSameLines(c.strokes, c.eps, "refused or taken");
    ++i;
  }
}
