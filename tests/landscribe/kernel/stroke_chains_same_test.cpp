// Chaining strokes by their equal ends gives exactly the lines of
// JoinStrokesToLines (points bit for bit, order, direction, closing), and
// refuses every input where it could not: contour strokes of random
// triangulated grids in list and shuffled order, on far and near-zero
// coordinates, with levels through vertices, repeated strokes, ends moved by
// a unit in the last place, lattice strokes full of shared ends, strokes of
// no length and ends that are not numbers; one joiner over many calls as a
// fresh one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "landscribe/kernel/JoinStrokes.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/StrokeChains.h"

namespace {

using Strokes = std::vector<TPointDouble>;  // two points a stroke

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Joins both ways; false when the chaining refused. Holds the two results
// to each other when it did not.
bool JoinBoth(const Strokes& s, double eps) {
  TStrokeChains chains;
  const bool took = chains.Join(s.data(), int32_t(s.size() / 2), eps);
  if (!took) {
    EXPECT_TRUE(chains.Points().empty());
    EXPECT_TRUE(chains.Counts().empty());
    return false;
  }
  TPolyMetric strokes, lines;
  if (!s.empty()) {
    std::vector<int32_t> twos(s.size() / 2, 2);
    EXPECT_TRUE(strokes.SetMetric(s.data(), twos.data(), int(twos.size())));
  }
  EXPECT_TRUE(JoinStrokesToLines(strokes, lines, false, false, eps));
  const std::vector<int32_t>& counts = chains.Counts();
  const TStrokeChains::TPointList& pts = chains.Points();
  EXPECT_EQ(int(counts.size()), lines.CountPoly());
  EXPECT_EQ(int(pts.size()), lines.CountPoints());
  if (int(counts.size()) != lines.CountPoly() || int(pts.size()) != lines.CountPoints()) return true;
  for (size_t p = 0; p < counts.size(); ++p) EXPECT_EQ(counts[p], lines.GetArrCountVal(int(p) + 1)) << p;
  const TPointDouble* old = lines.GetPointerToPoints();
  for (size_t k = 0; k < pts.size(); ++k) {
    EXPECT_TRUE(SameBits(pts[k].X, old[k].X) && SameBits(pts[k].Y, old[k].Y))
        << k << ": " << pts[k].X << " " << pts[k].Y << " / " << old[k].X << " " << old[k].Y;
    if (!SameBits(pts[k].X, old[k].X) || !SameBits(pts[k].Y, old[k].Y)) break;
  }
  return true;
}

// Contour strokes of random heights on an n x n grid of triangles (each
// cell split by a random diagonal) at the given level. A crossing is
// computed from the edge's lower node number, so both triangles of an edge
// get the same point; each stroke runs either way.
Strokes GridStrokes(std::mt19937& rng, int n, double ox, double oy, double cell, double level,
                    const std::vector<double>& h) {
  std::uniform_int_distribution<int> coin(0, 1);
  auto node = [n](int i, int j) { return j * (n + 1) + i; };
  auto cut = [&](int a, int b, TPointDouble& p) {
    if (b < a) std::swap(a, b);
    const double ha = h[size_t(a)], hb = h[size_t(b)];
    if ((ha < level) == (hb < level) && ha != level && hb != level) return false;
    if (ha == hb) return false;
    const double t = (level - ha) / (hb - ha);
    const double ax = ox + (a % (n + 1)) * cell, ay = oy + (a / (n + 1)) * cell;
    const double bx = ox + (b % (n + 1)) * cell, by = oy + (b / (n + 1)) * cell;
    p = TPointDouble{ax + t * (bx - ax), ay + t * (by - ay)};
    return true;
  };
  Strokes out;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
      const int tris[2][3] = {{a, b, c}, {a, c, d}};
      const int alt[2][3] = {{a, b, d}, {b, c, d}};
      const bool flip = coin(rng) != 0;
      for (const auto& t : flip ? alt : tris) {
        TPointDouble found[3];
        int k = 0;
        const int e[3][2] = {{t[0], t[1]}, {t[1], t[2]}, {t[2], t[0]}};
        for (const auto& ed : e)
          if (cut(ed[0], ed[1], found[k])) ++k;
        if (k < 2) continue;
        TPointDouble p = found[0], q = found[1];
        if (k == 3 && p.X == q.X && p.Y == q.Y) q = found[2];
        if (p.X == q.X && p.Y == q.Y) continue;
        if (coin(rng)) std::swap(p, q);
        out.push_back(p);
        out.push_back(q);
      }
    }
  }
  return out;
}

void Shuffle(std::mt19937& rng, Strokes& s) {
  for (size_t k = s.size() / 2; k > 1; --k) {
    const size_t j = std::uniform_int_distribution<size_t>(0, k - 1)(rng);
    std::swap(s[2 * (k - 1)], s[2 * j]);
    std::swap(s[2 * (k - 1) + 1], s[2 * j + 1]);
  }
}

TEST(StrokeChains, ContoursOfTriangulatedGridsAsJoinStrokesToLines) {
  std::mt19937 rng(11);
  struct TPlace {
    double ox, oy, cell;
  };
  // Far away, about zero (ends within 16 of an axis are checked for near
  // neighbours), negative, and tiny cells.
  const TPlace places[] = {{5e5, 6.1e6, 10}, {0, 0, 1}, {-30, -12, 0.7}, {-1e7, 3e3, 25}, {1, 1, 1e-6}};
  int took = 0, rings = 0, open = 0;
  for (int round = 0; round < 150; ++round) {
    const TPlace& pl = places[round % 5];
    const int n = 4 + round % 23;
    std::uniform_real_distribution<double> u(0, 100);
    std::vector<double> h(size_t((n + 1) * (n + 1)));
    // Smooth hills and pits (rings) with noise, or plain noise.
    const double fx = 0.3 + 0.1 * (round % 4), fy = 0.4 + 0.05 * (round % 3);
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i)
        h[size_t(j * (n + 1) + i)] =
            round % 4 == 3 ? u(rng) : 50 + 40 * std::sin(i * fx) * std::cos(j * fy) + u(rng) * 0.05;
    for (double level : {50.0 + round * 0.01, 30.3, 71.7}) {
      Strokes s = GridStrokes(rng, n, pl.ox, pl.oy, pl.cell, level, h);
      if (round % 3 == 1) Shuffle(rng, s);
      const bool t = JoinBoth(s, 1e-15);
      EXPECT_TRUE(t) << round << " " << level;
      if (!t) continue;
      ++took;
      TStrokeChains c;
      ASSERT_TRUE(c.Join(s.data(), int32_t(s.size() / 2), 1e-15));
      size_t at = 0;
      for (int32_t cnt : c.Counts()) {
        const TPointDouble& f = c.Points()[at];
        const TPointDouble& l = c.Points()[at + size_t(cnt) - 1];
        (f.X == l.X && f.Y == l.Y ? rings : open) += 1;
        at += size_t(cnt);
      }
    }
  }
  EXPECT_EQ(took, 450);
  EXPECT_GT(rings, 1000);
  EXPECT_GT(open, 1000);
}

TEST(StrokeChains, RefusesWhatItCannotChainAlike) {
  std::mt19937 rng(12);
  int refused = 0, joined = 0;
  for (int round = 0; round < 200; ++round) {
    const int n = 5 + round % 9;
    std::uniform_int_distribution<int> step(0, 8);
    std::vector<double> h(size_t((n + 1) * (n + 1)));
    // Heights on whole steps: levels run through vertices, so three or
    // more ends meet at a point, or two, or a stroke lies on an edge.
    for (double& v : h) v = step(rng) * 10.0;
    Strokes s = GridStrokes(rng, n, round % 2 ? 0 : 4e5, 0, 1, 40, h);
    if (round % 2) Shuffle(rng, s);
    (JoinBoth(s, 1e-15) ? joined : refused) += 1;
  }
  EXPECT_GT(refused, 100);
  EXPECT_GT(joined, 2);

  // Lattice strokes: many ends at a point.
  refused = joined = 0;
  for (int round = 0; round < 300; ++round) {
    std::uniform_int_distribution<int> cell(0, 3 + round % 10), count(1, 12);
    Strokes s;
    const int m = count(rng);
    for (int k = 0; k < m; ++k) {
      TPointDouble p{cell(rng) * 1.0, cell(rng) * 1.0}, q{cell(rng) * 1.0, cell(rng) * 1.0};
      if (p.X == q.X && p.Y == q.Y) q.X += 1;
      s.push_back(p);
      s.push_back(q);
    }
    (JoinBoth(s, round % 3 == 0 ? 0.25 : 1e-15) ? joined : refused) += 1;
  }
  EXPECT_GT(refused, 30);
  EXPECT_GT(joined, 100);
}

// One joiner kept over calls of every size, some refused half way through
// its table, joins each set of strokes as a fresh one does.
TEST(StrokeChains, OneJoinerOverManyCallsAsAFreshOne) {
  std::mt19937 rng(13);
  TStrokeChains kept;
  int refused = 0, joined = 0;
  for (int round = 0; round < 90; ++round) {
    const int n = 3 + (round * 7) % 29;
    std::vector<double> h(size_t((n + 1) * (n + 1)));
    std::uniform_real_distribution<double> u(0, 100);
    std::uniform_int_distribution<int> step(0, 8);
    // Heights on whole steps: ends meet by threes, found anywhere in the list.
    for (double& v : h) v = round % 3 == 2 ? step(rng) * 10.0 : u(rng);
    Strokes s = GridStrokes(rng, n, round % 2 ? 0 : 4e5, 0, 1, 40, h);
    if (round % 4 == 1) Shuffle(rng, s);
    TStrokeChains fresh;
    const bool a = fresh.Join(s.data(), int32_t(s.size() / 2), 1e-15);
    const bool b = kept.Join(s.data(), int32_t(s.size() / 2), 1e-15);
    ASSERT_EQ(a, b) << round;
    (a ? joined : refused) += 1;
    ASSERT_EQ(fresh.Counts(), kept.Counts()) << round;
    ASSERT_EQ(fresh.Points().size(), kept.Points().size()) << round;
    for (size_t k = 0; k < fresh.Points().size(); ++k)
      ASSERT_TRUE(SameBits(fresh.Points()[k].X, kept.Points()[k].X) &&
                  SameBits(fresh.Points()[k].Y, kept.Points()[k].Y))
          << round << " " << k;
  }
  EXPECT_GT(refused, 10);
  EXPECT_GT(joined, 40);
}

TEST(StrokeChains, EndsNearButNotEqualAreRefused) {
  const double up = std::nextafter(1.0, 2.0);
  struct TCase {
    const char* what;
    Strokes s;
    double eps;
    bool took;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const TCase cases[] = {
      {"a chain", {{0, 0}, {1, 0}, {1, 0}, {2, 1}}, 1e-15, true},
      {"one end a unit in the last place off", {{0, 0}, {1, 0}, {up, 0}, {2, 1}}, 1e-15, false},
      {"the same far off the axes stays apart", {{100, 100}, {101, 100}, {std::nextafter(101.0, 200.0), 100}, {102, 101}},
       1e-15, true},
      {"near in Y only", {{3, 5}, {4, 1}, {4, std::nextafter(1.0, 0.0)}, {2, 2}}, 1e-15, false},
      {"near in both", {{3, 5}, {4, 1}, {std::nextafter(4.0, 5.0), std::nextafter(1.0, 0.0)}, {2, 2}}, 1e-15, false},
      {"within a coarse tolerance", {{0, 0}, {10, 0}, {10.1, 0}, {20, 0}}, 0.25, false},
      {"apart under a coarse tolerance", {{0, 0}, {10, 0}, {10, 0}, {20, 0}, {20.5, 0}, {30, 1}}, 0.25, true},
      {"a stroke of no length", {{0, 0}, {0, 0}}, 1e-15, false},
      {"a stroke within the tolerance", {{0, 0}, {0.1, 0}}, 0.25, false},
      {"three ends at a point", {{0, 0}, {1, 0}, {1, 0}, {2, 0}, {1, 0}, {1, 5}}, 1e-15, false},
      {"a repeated stroke", {{5, 5}, {6, 6}, {6, 6}, {7, 5}, {6, 6}, {7, 5}}, 1e-15, false},
      {"both zeros are one point", {{-1, 0.0}, {0, -0.0}, {0.0, 0.0}, {1, 1}}, 1e-15, true},
      {"an end that is not a number", {{0, 0}, {nan, 0}}, 1e-15, false},
      {"a ring of three", {{0, 0}, {4, 0}, {4, 0}, {2, 3}, {2, 3}, {0, 0}}, 1e-15, true},
      {"a ring of two", {{0, 0}, {4, 0}, {0, 0}, {4, 0}}, 1e-15, true},
      {"nothing", {}, 1e-15, true},
  };
  for (const TCase& c : cases) EXPECT_EQ(JoinBoth(c.s, c.eps), c.took) << c.what;
}

}  // namespace
