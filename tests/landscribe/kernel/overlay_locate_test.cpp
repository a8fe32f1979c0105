// Point location of the overlay through the prepared polygon: even-odd over
// every ring with an exact border test, checked against the plain test of
// each ring on random rings and points, many of them on vertices, edges and
// the lines through them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "landscribe/kernel/OverlayDetail.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpatInside.h"

namespace {

using overlay::Pt;
using overlay::Ring;

// Even-odd over the rings by the one-ring test, skipping ring Skip.
int Reference(const std::vector<Ring>& rs, double x, double y, int Skip) {
  bool in = false;
  for (size_t k = 0; k < rs.size(); ++k) {
    if (static_cast<int>(k) == Skip) continue;
    const int l = overlay::LocateInRing(rs[k], x, y);
    // A border hit on one ring decides at once, whatever the others say. Otherwise each ring
    // holding the point flips the answer, so a point inside two rings is outside.
    if (l == 0) return 0;
    if (l == 1) in = !in;
  }
  return in ? 1 : -1;
}

std::vector<Ring> RandomRings(std::mt19937& g, double scale, bool coarse) {
  std::uniform_int_distribution<int> nr(1, 6), nv(3, 40);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<Ring> rs(static_cast<size_t>(nr(g)));
  for (Ring& r : rs) {
    const double cx = u(g) * 20, cy = u(g) * 20, rad = 1 + u(g) * 8;
    const int n = nv(g);
    for (int i = 0; i < n; ++i) {
      // The jitter stays below one angular step, which keeps the vertices in turning order around
      // the centre.
      const double t = 6.283185307179586 * (i + 0.8 * u(g)) / n, q = rad * (0.3 + 0.7 * u(g));
      double x = cx + q * std::cos(t), y = cy + q * std::sin(t);
      // Rounding comes before scaling, so vertices sit on a scaled whole-number grid. That yields
      // repeated points, shared vertices and axis-parallel edges between rings.
      if (coarse) x = std::round(x), y = std::round(y);
      r.push_back(Pt{x * scale, y * scale});
    }
  }
  return rs;
}

TEST(OverlayLocate, AgreesWithTheOneRingTestOnRandomRings) {
  std::mt19937 g(20261212);
  std::uniform_real_distribution<double> u(-2, 32);
  std::vector<int32_t> parts;
  std::vector<int> ref;
  for (int trial = 0; trial < 300; ++trial) {
    const bool coarse = trial % 2 == 0;
    // Coarseness alternates with period 2 and the scale with period 3, so each of the six pairings
    // gets 50 of the 300 trials.
    const double scale = trial % 3 == 0 ? 1 : (trial % 3 == 1 ? 1e-3 : 12345.678);
    const std::vector<Ring> rs = RandomRings(g, scale, coarse);
    TSpatInside S;
    overlay::LoadRings(S, rs);
    // The same rings through the grid index: its rows must list every edge
    // that reaches them at any scale of the coordinates.
    TSpatInside G;
    {
      std::vector<TPointDouble> pts;
      std::vector<int32_t> counts;
      for (const Ring& r : rs) {
        for (const Pt& p : r) pts.push_back(TPointDouble{p.X, p.Y});
        // The metric takes closed rings, so the first point is repeated and the count is one more
        // than the ring's size.
        pts.push_back(TPointDouble{r[0].X, r[0].Y});
        counts.push_back(static_cast<int32_t>(r.size() + 1));
      }
      TPolyMetric m;
      ASSERT_TRUE(m.SetMetric(pts.data(), counts.data(), static_cast<int>(counts.size())));
      ASSERT_TRUE(G.LoadPolygon(1, 5, m));
    }
    std::vector<Pt> q;
    for (const Ring& r : rs)
      for (size_t i = 0; i < r.size(); ++i) {
        const Pt& a = r[i];
        const Pt& b = r[(i + 1) % r.size()];
        q.push_back(a);
        q.push_back(Pt{(a.X + b.X) / 2, (a.Y + b.Y) / 2});
        // Level with one end of the edge and straight above or below the other, where a crossing
        // count could take a shared vertex twice or miss it.
        q.push_back(Pt{b.X, a.Y});
      }
    for (int i = 0; i < 300; ++i) {
      const double x = u(g), y = u(g);
      // Points get the same rounding and scale as the rings, so coarse ones often land exactly on
      // vertices and edges. Rings reach at most 29 before scaling, so those drawn near 32 lie
      // outside them all.
      q.push_back(coarse ? Pt{std::round(x) * scale, std::round(y) * scale} : Pt{x * scale, y * scale});
    }
    for (const Pt& p : q) {
      ASSERT_EQ(S.Locate(p.X, p.Y), Reference(rs, p.X, p.Y, -1)) << trial << " " << p.X << " " << p.Y;
      ASSERT_EQ(G.Locate(p.X, p.Y), Reference(rs, p.X, p.Y, -1)) << trial << " " << p.X << " " << p.Y;
      const int skip = static_cast<int>(rs.size()) - 1;
      // Locate numbers the ring to leave out from 1, Reference from 0. With a single ring nothing
      // remains, and both must answer -1.
      ASSERT_EQ(S.Locate(p.X, p.Y, skip + 1), Reference(rs, p.X, p.Y, skip));
      bool onBorder = false;
      S.Holders(p.X, p.Y, parts, onBorder);
      bool refBorder = false;
      for (const Ring& r : rs) refBorder = refBorder || overlay::LocateInRing(r, p.X, p.Y) == 0;
      ASSERT_EQ(onBorder, refBorder);
      // The list of holding rings is compared only for points off every border.
      if (onBorder) continue;
      ref.clear();
      for (size_t k = 0; k < rs.size(); ++k)
        if (overlay::LocateInRing(rs[k], p.X, p.Y) == 1) ref.push_back(static_cast<int>(k) + 1);
      // Order matters here: Holders must give ring numbers counted from 1, in ascending order.
      ASSERT_EQ(std::vector<int>(parts.begin(), parts.end()), ref);
    }
  }
}

TEST(OverlayLocate, OffTheBoxAndWithoutRings) {
  TSpatInside S;
  overlay::LoadRings(S, {});
  EXPECT_EQ(S.Locate(0, 0), -1);
  // Loading again must replace the earlier empty set. Both rings turn the same way, so the inner
  // one is a hole only by even-odd counting: (1.5, 1.5) lies in two rings and gives -1, but 1 once
  // ring 2 is left out.
  overlay::LoadRings(S, {Ring{{0, 0}, {0, 4}, {4, 4}, {4, 0}}, Ring{{1, 1}, {1, 2}, {2, 2}, {2, 1}}});
  EXPECT_EQ(S.Locate(3, 3), 1);
  EXPECT_EQ(S.Locate(1.5, 1.5), -1);
  EXPECT_EQ(S.Locate(1.5, 1.5, 2), 1);
  EXPECT_EQ(S.Locate(1, 1.5), 0);
  EXPECT_EQ(S.Locate(4.0000001, 2), -1);
  // Every ordered comparison with NaN is false, yet the answer must still be outside, not border.
  EXPECT_EQ(S.Locate(std::nan(""), 2), -1);
}

}  // namespace
