// The buffer's nearness test must answer exactly as the first one did, for
// every point: sources tested whole, filed in a table of cells or in a
// sorted list, or too far out for cells, and points deep inside, far away
// and on the very limit, where the exact test decides.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "buffer_near_reference.h"
#include "landscribe/kernel/BufferNear.h"
#include "metric_util.h"

using namespace metricutil;

namespace {

Pts Meander(int n, double x0, double y0, double step, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> jit(-0.4 * step, 0.4 * step);
  Pts p;
  for (int i = 0; i < n; ++i) {
    const double t = i * step;
    p.push_back(P(x0 + t + jit(rng), y0 + 20 * step * std::sin(t * 0.005 / step) + 5 * step * std::sin(t * 0.065 / step) +
                                        jit(rng)));
  }
  return p;
}

// Points to ask about: random ones over the source's surroundings, and for
// every edge and vertex points at distances just below, at and just above
// eps and lim = 0.999999 eps, along the edge, beside its ends and at the
// ends of its perpendicular band.
Pts Queries(const std::vector<Pts>& src, double eps, uint32_t seed) {
  std::mt19937 rng(seed);
  const double lim = 0.999999 * eps;
  const double dists[] = {0,
                          0.5 * lim,
                          lim * (1 - 1e-6),
                          lim * (1 - 2e-9),
                          lim * (1 - 1e-9),
                          lim * (1 - 1e-12),
                          lim,
                          lim * (1 + 1e-12),
                          lim * (1 + 1e-9),
                          lim * (1 + 2e-9),
                          lim * (1 + 1e-7),
                          eps,
                          eps * (1 + 1e-6),
                          1.5 * eps};
  const double ts[] = {-0.5, -1e-7, -1.5e-9, -1e-9, -5e-10, 0, 5e-10, 1e-9, 1.5e-9, 0.3, 0.5, 1 - 1e-9, 1, 1 + 1e-9, 1 + 2e-9, 1.5};
  Pts q;
  double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  for (const Pts& part : src) {
    for (const TPointDouble& p : part) {
      minX = std::min(minX, p.X), maxX = std::max(maxX, p.X), minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
      std::uniform_real_distribution<double> ang(0, 2 * M_PI);
      for (double d : dists) {
        const double a = ang(rng);
        q.push_back(P(p.X + d * std::cos(a), p.Y + d * std::sin(a)));
      }
    }
    for (size_t i = 0; i + 1 < part.size(); ++i) {
      const TPointDouble a = part[i], b = part[i + 1];
      const double dx = b.X - a.X, dy = b.Y - a.Y, len = std::hypot(dx, dy);
      if (len == 0) continue;
      const double nx = -dy / len, ny = dx / len;
      // A few edges in full, the rest sampled, to keep the count down.
      if (i % 7 == 0) {
        for (double t : ts)
          for (double d : dists)
            for (double side : {-1.0, 1.0})
              q.push_back(P(a.X + t * dx + side * d * nx, a.Y + t * dy + side * d * ny));
      } else {
        std::uniform_int_distribution<int> pickT(0, std::size(ts) - 1), pickD(0, std::size(dists) - 1);
        for (int k = 0; k < 6; ++k) {
          const double t = ts[pickT(rng)], d = dists[pickD(rng)], side = k % 2 ? 1.0 : -1.0;
          q.push_back(P(a.X + t * dx + side * d * nx, a.Y + t * dy + side * d * ny));
        }
      }
    }
  }
  if (std::isfinite(minX)) {
    std::uniform_real_distribution<double> rx(minX - 3 * eps, maxX + 3 * eps), ry(minY - 3 * eps, maxY + 3 * eps);
    for (int k = 0; k < 2000; ++k) q.push_back(P(rx(rng), ry(rng)));
  }
  q.push_back(P(NAN, 0));
  q.push_back(P(0, INFINITY));
  q.push_back(P(1e300, -1e300));
  return q;
}

struct Case {
  std::string name;
  std::vector<Pts> src;
  double eps;
};

std::vector<Case> Cases() {
  std::vector<Case> c;
  // Short sources, tested whole.
  c.push_back({"corner", {{P(0, 0), P(10, 0), P(10, 10)}}, 1});
  c.push_back({"short meander", {Meander(10, 0, 0, 2, 1)}, 3});
  c.push_back({"lone vertices and repeats", {{P(5, 5)}, {P(0, 0), P(0, 0), P(4, 1), P(4, 1)}, {}, {P(-3, 2)}}, 1.5});
  // Long sources: a table of cells.
  c.push_back({"long meander", {Meander(3000, 0, 0, 2, 2)}, 3});
  c.push_back({"fine meander", {Meander(1500, 1e5, -2e5, 0.01, 3)}, 0.02});
  c.push_back({"parts with lone vertices",
               {Meander(60, 0, 0, 1, 4), {P(30, 30)}, Meander(80, 10, 5, 1, 5), {P(31, 30)}, {P(-5, -5)}},
               2});
  // A long diagonal with far-apart vertices: few filings over many cells,
  // kept as a sorted list.
  {
    Pts d;
    for (int i = 0; i < 200; ++i) d.push_back(P(i * 50.0 + (i % 3), i * 50.0 - (i % 5)));
    c.push_back({"sparse diagonal", {d}, 0.5});
  }
  // Edges far longer than the half-width: the bound on the cross product is
  // not used for them.
  {
    Pts l;
    for (int i = 0; i < 60; ++i) l.push_back(P(i % 2 ? 1e7 : 0, i * 1e-3 * 7));
    c.push_back({"long edges", {l}, 1e-3});
  }
  // Coordinates too far out for cell numbers: every item tested.
  c.push_back({"far out", {Meander(100, 1e22, 1e22, 1e7, 6)}, 3e7});
  // The coarse boxes counted from cell corners far from the origin, on
  // both sides of it, and where a coordinate's grain is itself coarse.
  // Edges along the axes: points at the limit beside them lie within a
  // hair of their boxes' sides.
  {
    Pts st;
    for (int i = 0; i < 400; ++i) st.push_back(P((i + 1) / 2 * 2.0 - 500, i / 2 * 2.0 - 300));
    c.push_back({"staircase", {st}, 1});
  }
  c.push_back({"map grid", {Meander(1500, 6.5e5, 5.9e6, 2, 8)}, 3});
  c.push_back({"west and south", {Meander(1500, -3e5, -7e6, 1, 9), Meander(200, -3e5, -7e6 + 30, 1, 10)}, 2});
  c.push_back({"straddling the origin", {Meander(800, -400, -3, 1, 11)}, 1.5});
  c.push_back({"huge", {Meander(400, 1e12, -1e12, 0.5, 12)}, 0.7});
  c.push_back({"grains coarser than steps", {Meander(300, 1e14, 1e14, 0.05, 13)}, 0.05});
  {
    Pts d;
    for (int i = 0; i < 200; ++i) d.push_back(P(-1e6 - i * 50.0 - (i % 3), -i * 50.0 + (i % 5)));
    c.push_back({"sparse diagonal, west and south", {d}, 0.5});
  }
  // A vertex that is not a number, or infinite: no cells, every item tested.
  {
    Pts m = Meander(120, 0, 0, 1, 14);
    m[60] = P(NAN, 3);
    c.push_back({"not a number", {m}, 2});
    Pts f = Meander(120, 0, 0, 1, 15);
    f[30] = P(5, INFINITY);
    c.push_back({"infinite", {f}, 2});
  }
  return c;
}

}  // namespace

TEST(SourceNear, AnswersAsTheFirstTestDid) {
  TSourceNear kept;  // built again for each source, as the buffer keeps it
  for (const Case& c : Cases()) {
    TPolyMetric m;
    Load(m, c.src);
    TSourceNearReference ref(m, c.eps);
    TSourceNear fresh(m, c.eps);
    kept.Reset(m, c.eps);
    const Pts q = Queries(c.src, c.eps, 7);
    int near = 0, differ = 0;
    for (const TPointDouble& p : q) {
      const bool want = ref.Test(p);
      near += want;
      if (fresh.Test(p) != want || kept.Test(p) != want) {
        if (++differ <= 5) ADD_FAILURE() << c.name << ": point (" << p.X << ", " << p.Y << ") should be " << want;
      }
    }
    EXPECT_EQ(differ, 0) << c.name;
    // Each source has points on both sides of its limit.
    EXPECT_GT(near, 0) << c.name;
    EXPECT_LT(near, int(q.size())) << c.name;
  }
}

TEST(SourceNear, HalfWidthsAtTheEndsOfTheRange) {
  // Half-widths so small or so large that the cells or their coarse boxes
  // may not be countable: answers as the first test did, whatever the path.
  TSourceNear kept;
  for (const double eps : {1e-307, 3e-306, 1e-300, 5e292, 1e300}) {
    const Pts line = Meander(100, 0, 0, eps, 16);
    TPolyMetric m;
    Load(m, {line});
    TSourceNearReference ref(m, eps);
    kept.Reset(m, eps);
    int differ = 0;
    for (const TPointDouble& p : Queries({line}, eps, 8))
      if (kept.Test(p) != ref.Test(p) && ++differ <= 5)
        ADD_FAILURE() << "half-width " << eps << ": point (" << p.X << ", " << p.Y << ")";
    EXPECT_EQ(differ, 0) << eps;
  }
}

TEST(SourceNear, OnTheLimit) {
  // Exactly at lim from a vertex or an edge is not near; a hair inside is.
  const double eps = 1, lim = 0.999999 * eps;
  TPolyMetric m;
  Load(m, {{P(0, 0), P(10, 0)}, {P(20, 0)}});
  TSourceNear n(m, eps);
  EXPECT_FALSE(n.Test(P(5, lim)));
  EXPECT_TRUE(n.Test(P(5, std::nextafter(lim, 0.0))));
  EXPECT_FALSE(n.Test(P(-lim, 0)));
  EXPECT_TRUE(n.Test(P(-lim * (1 - 1e-15), 0)));
  EXPECT_FALSE(n.Test(P(20, -lim)));
  EXPECT_TRUE(n.Test(P(20, -lim * (1 - 1e-15))));
  EXPECT_FALSE(n.Test(P(5, eps)));
  // An empty source is near nothing.
  TPolyMetric e;
  TSourceNear none(e, eps);
  EXPECT_FALSE(none.Test(P(0, 0)));
}
