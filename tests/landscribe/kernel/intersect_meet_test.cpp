// The exact meeting search of the crossing finder against every pair of
// edges taken by hand with the same rule, on random lines whose vertices
// often lie on each other's edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "landscribe/kernel/Intersect.h"

namespace {

// Kept on 8 bytes: the point type is packed.
struct alignas(8) Seg {
  TPointDouble a, b;
  int32_t group, line, vertex;
};

using MeetKey = std::tuple<int32_t, int32_t, int32_t, double, double>;  // group, line, vertex, X, Y

double Orient(const TPointDouble& a, const TPointDouble& b, const TPointDouble& c) {
  return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}
bool InBox(const TPointDouble& p, const TPointDouble& a, const TPointDouble& b) {
  return p.X >= std::min(+a.X, +b.X) && p.X <= std::max(+a.X, +b.X) && p.Y >= std::min(+a.Y, +b.Y) &&
         p.Y <= std::max(+a.Y, +b.Y);
}
bool SameMeet(const TPointDouble& a, const TPointDouble& b) { return a.X == b.X && a.Y == b.Y; }

// The rule written out plainly, e taken as the first edge.
bool Meet(const Seg& e, const Seg& f, std::vector<MeetKey>& out) {
  if (std::max(+e.a.X, +e.b.X) < std::min(+f.a.X, +f.b.X) || std::max(+f.a.X, +f.b.X) < std::min(+e.a.X, +e.b.X) ||
      std::max(+e.a.Y, +e.b.Y) < std::min(+f.a.Y, +f.b.Y) || std::max(+f.a.Y, +f.b.Y) < std::min(+e.a.Y, +e.b.Y))
    return false;
  bool found = false;
  auto put = [&](const Seg& s, const TPointDouble& p) {
    found = true;
    if (!SameMeet(p, s.a) && !SameMeet(p, s.b)) out.emplace_back(s.group, s.line, s.vertex, p.X, p.Y);
  };
  if (Orient(f.a, f.b, e.a) == 0 && InBox(e.a, f.a, f.b)) put(f, e.a);
  if (Orient(f.a, f.b, e.b) == 0 && InBox(e.b, f.a, f.b)) put(f, e.b);
  if (Orient(e.a, e.b, f.a) == 0 && InBox(f.a, e.a, e.b)) put(e, f.a);
  if (Orient(e.a, e.b, f.b) == 0 && InBox(f.b, e.a, e.b)) put(e, f.b);
  if (found) return true;
  const double dfa = Orient(e.a, e.b, f.a), dfb = Orient(e.a, e.b, f.b);
  const double dea = Orient(f.a, f.b, e.a), deb = Orient(f.a, f.b, e.b);
  if (!(((dfa > 0 && dfb < 0) || (dfa < 0 && dfb > 0)) && ((dea > 0 && deb < 0) || (dea < 0 && deb > 0))))
    return false;
  const long double t = static_cast<long double>(dea) / (static_cast<long double>(dea) - deb);
  TPointDouble x{static_cast<double>(e.a.X + t * (static_cast<long double>(e.b.X) - e.a.X)),
                 static_cast<double>(e.a.Y + t * (static_cast<long double>(e.b.Y) - e.a.Y))};
  x.X = std::clamp(+x.X, std::max(std::min(+e.a.X, +e.b.X), std::min(+f.a.X, +f.b.X)),
                   std::min(std::max(+e.a.X, +e.b.X), std::max(+f.a.X, +f.b.X)));
  x.Y = std::clamp(+x.Y, std::max(std::min(+e.a.Y, +e.b.Y), std::min(+f.a.Y, +f.b.Y)),
                   std::min(std::max(+e.a.Y, +e.b.Y), std::max(+f.a.Y, +f.b.Y)));
  // A crossing rounded onto an edge's own end is no point for that edge.
  put(e, x);
  put(f, x);
  return true;
}

TEST(IntersectMeet, EveryPairOnceAsTheRuleSays) {
  std::mt19937 g(12122026);
  for (int trial = 0; trial < 60; ++trial) {
    const bool coarse = trial % 2 == 0;
    const double scale = trial % 3 == 0 ? 1e-4 : 1000;
    const int32_t pairs = 1 + trial % 7;  // every mix of the three kinds of pair
    std::uniform_real_distribution<double> u(0, 40);
    TIntersect in;
    std::vector<Seg> segs;
    const int lines = 2 + trial % 5;
    for (int l = 1; l <= lines; ++l) {
      std::vector<TPointDouble> pts;
      const int n = 3 + static_cast<int>(g() % 60);
      for (int i = 0; i < n; ++i) {
        double x = u(g), y = u(g);
        if (coarse) x = std::round(x / 4), y = std::round(y / 4);
        pts.push_back(TPointDouble{x * scale, y * scale});
      }
      if (l % 2) pts.push_back(pts[0]);  // a closed line
      const int32_t group = l == 1 ? 2 : 1 + l % 2, cnt = static_cast<int32_t>(pts.size());
      ASSERT_TRUE(in.AddLine(pts.data(), &cnt, 1, 0, group, l));
      for (int32_t i = 0; i + 1 < cnt; ++i)
        if (!SameMeet(pts[size_t(i)], pts[size_t(i) + 1]))
          segs.push_back(Seg{pts[size_t(i)], pts[size_t(i) + 1], group, l, i + 1});
    }
    std::vector<MeetKey> want;
    int32_t meetPairs = 0;
    for (size_t i = 0; i < segs.size(); ++i)
      for (size_t j = i + 1; j < segs.size(); ++j) {
        const Seg& e = segs[i];
        const Seg& f = segs[j];
        if (e.group == 1 && f.group == 1) {
          if (!(pairs & 1)) continue;
          meetPairs += Meet(e, f, want);
          meetPairs += Meet(f, e, want);
        } else if (e.group == 2 && f.group == 2) {
          if (pairs & 4) meetPairs += Meet(e, f, want);
        } else if (pairs & 2) {
          meetPairs += e.group == 1 ? Meet(e, f, want) : Meet(f, e, want);
        }
      }
    std::vector<TEdgeMeet> got;
    ASSERT_EQ(in.MeetEdges(pairs, got), meetPairs) << trial;
    std::vector<MeetKey> have;
    for (const TEdgeMeet& m : got) have.emplace_back(m.Group, static_cast<int32_t>(m.LineID), m.Vertex, m.P.X, m.P.Y);
    std::sort(want.begin(), want.end());
    std::sort(have.begin(), have.end());
    ASSERT_TRUE(have == want) << trial << ": " << have.size() << " points found, " << want.size() << " wanted";
  }
}

TEST(IntersectMeet, LinesWithoutAreaAreSearchedInOneFrame) {
  // Every vertex on Y = 5: the crossing search refuses such an extent, the
  // meeting search still finds the overlap of the two lines.
  TIntersect in;
  const TPointDouble a[] = {{0, 5}, {4, 5}}, b[] = {{2, 5}, {6, 5}};
  const int32_t two = 2;
  ASSERT_TRUE(in.AddLine(a, &two, 1, 0, 1, 1));
  ASSERT_TRUE(in.AddLine(b, &two, 1, 0, 2, 2));
  std::vector<TEdgeMeet> got;
  EXPECT_EQ(in.MeetEdges(2, got), 1);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Group, 2);  // (4, 5) lies on the second line's edge
  EXPECT_EQ(got[0].P.X, 4);
  EXPECT_EQ(got[1].Group, 1);  // (2, 5) on the first's
  EXPECT_EQ(got[1].P.X, 2);
  EXPECT_FALSE(in.VerifyCrossMod(2, true, nullptr));
  TIntersect empty;
  EXPECT_EQ(empty.MeetEdges(2, got), 0);
  EXPECT_TRUE(got.empty());
}

}  // namespace
