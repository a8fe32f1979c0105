// Joining lines and trimming parts move each point once; these tests hold
// them to the plain ways they replaced (points inserted one at a time, the
// kept parts gathered into a fresh copy) on small random geometries whose
// ends often meet or tie, with empty parts and joins of a line with itself.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/ViewHelpers.h"

#include "test_shapes.h"

namespace {

using testshapes::Counts;
using testshapes::Pts;
using testshapes::SamePoints;

Pts Points(const TPolyMetric& m) {
  Pts p;
  for (int i = 1; i <= m.CountPoints(); ++i) p.push_back(m.GetMetricVal(i));
  return p;
}

// Everything a caller can see of a geometry being edited.
void ExpectSameState(const TPolyPolyLineM& got, const TPolyPolyLineM& want, int seed) {
  EXPECT_TRUE(SamePoints(Points(got), Points(want))) << seed;
  EXPECT_EQ(Counts(got), Counts(want)) << seed;
  EXPECT_EQ(got.Changed(), want.Changed()) << seed;
  int g1 = -1, g2 = -1, w1 = -1, w2 = -1;
  EXPECT_EQ(got.GetActiveVertexes(false, g1, g2), want.GetActiveVertexes(false, w1, w2)) << seed;
  EXPECT_EQ(g1, w1) << seed;
  EXPECT_EQ(g2, w2) << seed;
}

// The join done point by point at the nearest ends; range tells whether
// two active vertices were set.
bool PlainJoin(TPolyPolyLineM& e, const TPolyMetric& Metr, bool range) {
  const int m = Metr.CountPoints();
  if (Metr.CountPoly() != 1 || m < 1 || Metr.GetArrCountVal(1) != m || e.CountPoly() > 1) return false;
  const Pts add = Points(Metr);
  const int n = e.CountPoints();
  if (n == 0) {
    const int32_t cnt = m;
    e.ClearAllActiveVertexes();
    if (!e.SetMetric(add.data(), &cnt, 1)) return false;
    e.SetMetricVal(1, e.GetMetricVal(1));
    return true;
  }
  const TPointDouble F = e.GetMetricVal(1), L = e.GetMetricVal(n);
  auto dist = [](const TPointDouble& a, const TPointDouble& b) { return std::hypot(a.X - b.X, a.Y - b.Y); };
  const double d[4] = {dist(F, add.front()), dist(F, add.back()), dist(L, add.front()), dist(L, add.back())};
  int win = 0;
  for (int i = 1; i < 4; ++i) {
    if (d[i] < d[win]) win = i;
  }
  int a1 = 0, a2 = 0;
  if (win <= 1) {
    if (d[win] == 0) {
      (void)e.DelVertex(1);  // as the program does: a line of one point keeps it
    }
    (void)e.GetActiveVertexes(false, a1, a2);  // none active leaves a1 at 0
    for (int i = 0; i < m; ++i) EXPECT_TRUE(e.InsertPoint(1, add[static_cast<size_t>(win == 0 ? i : m - 1 - i)]));
    // The active vertices stay on their points.
    if (a1 > 0 && range) {
      EXPECT_TRUE(e.SetArrActiveVertexes(a1 + m, a2 + m));
    } else if (a1 > 0) {
      EXPECT_TRUE(e.SetActiveVertex(a1 + m));
    }
    return true;
  }
  if (d[win] == 0) {
    (void)e.DelEndVertex();  // as the program does: a line of one point keeps it
  }
  for (int i = 0; i < m; ++i) EXPECT_TRUE(e.AddPointToLastSubObj(add[static_cast<size_t>(win == 2 ? i : m - 1 - i)]));
  return true;
}

// A few points on a coarse grid, so that ends meet and distances tie.
Pts RandomLine(std::mt19937& rng, int n) {
  std::uniform_int_distribution<int> c(0, 3);
  Pts p;
  for (int i = 0; i < n; ++i) p.push_back({static_cast<double>(c(rng)), static_cast<double>(c(rng))});
  return p;
}

TEST(JoinTrimSame, JoiningMatchesPointByPoint) {
  for (int seed = 0; seed < 600; ++seed) {
    std::mt19937 rng(static_cast<uint32_t>(seed));
    std::uniform_int_distribution<int> len(0, 6), other(1, 5), kind(0, 9);
    const int n = len(rng);
    TPolyPolyLineM got, want;
    bool range = false;
    if (n > 0) {
      testshapes::LoadParts(got, {RandomLine(rng, n)});
      ASSERT_TRUE(want.CopyFrom(got));
      if (kind(rng) < 4) {
        std::uniform_int_distribution<int> v(1, n);
        const int a = v(rng), b = v(rng);
        range = kind(rng) >= 5;
        if (range) {
          ASSERT_TRUE(got.SetArrActiveVertexes(a, b));
          ASSERT_TRUE(want.SetArrActiveVertexes(a, b));
        } else {
          ASSERT_TRUE(got.SetActiveVertex(a));
          ASSERT_TRUE(want.SetActiveVertex(a));
        }
      }
    }
    const bool self = n > 0 && kind(rng) == 0;
    TPolyMetric metr;
    testshapes::LoadParts(metr, {RandomLine(rng, other(rng))});
    const bool ok = self ? got.UnionPolyMetric(got) : got.UnionPolyMetric(metr);
    const bool okWant = self ? PlainJoin(want, want, range) : PlainJoin(want, metr, range);
    EXPECT_EQ(ok, okWant) << seed;
    ExpectSameState(got, want, seed);
  }
}

// The trim as it was: the kept parts copied out and loaded back.
template <class Keep>
bool PlainKeepParts(TPolyMetric& m, Keep keep) {
  Pts pts;
  std::vector<int32_t> counts;
  bool dropped = false;
  int at = 1;
  for (int k = 1; k <= m.CountPoly(); ++k) {
    const int cnt = m.GetArrCountVal(k);
    if (keep(k, cnt)) {
      for (int i = 0; i < cnt; ++i) pts.push_back(m.GetMetricVal(at + i));
      counts.push_back(cnt);
    } else {
      dropped = true;
    }
    at += cnt;
  }
  if (!dropped) return false;
  if (pts.empty()) {
    m.Clear();
    return true;
  }
  EXPECT_TRUE(m.SetMetric(pts.data(), counts.data(), static_cast<int>(counts.size())));
  m.SetMetricVal(1, m.GetMetricVal(1));
  return true;
}

bool PlainTrim(int Loc, TPolyMetric& m) {
  if (m.CountPoints() == 0) {
    m.Clear();
    return true;
  }
  if (Loc == 8) {
    if (m.CountPoly() < 2) {
      if (m.CountPoints() < 2) m.Clear();
      return true;
    }
    return PlainKeepParts(m, [](int, int cnt) { return cnt >= 2; });
  }
  if (m.CountPoly() < 2) return true;
  const bool dropped = PlainKeepParts(m, [](int k, int cnt) { return k == 1 || cnt >= 3; });
  if (m.CountPoints() < 3) {
    m.Clear();
    return true;
  }
  return dropped;
}

TEST(JoinTrimSame, TrimmingMatchesCopyingOut) {
  for (int seed = 0; seed < 600; ++seed) {
    std::mt19937 rng(static_cast<uint32_t>(seed));
    std::uniform_int_distribution<int> parts(1, 6), cnt(0, 5);
    const int loc = seed % 2 ? 9 : 8;
    TPolyMetric src, got, want;
    const int k = parts(rng);
    double x = 0;
    for (int i = 0; i < k; ++i) {
      Pts p;
      for (int c = cnt(rng); c > 0; --c) p.push_back({x++, static_cast<double>(i)});
      if (p.empty()) {
        ASSERT_TRUE(src.AddEmptySubObj());
      } else {
        ASSERT_TRUE(src.AddSubObj(p.data(), static_cast<int>(p.size())));
      }
    }
    if (src.CountPoints() == 0) continue;  // nothing to trim; copying refuses it
    ASSERT_TRUE(got.CopyFrom(src));
    ASSERT_TRUE(want.CopyFrom(src));
    EXPECT_EQ(CorrectMetricForLoc(loc, &got), PlainTrim(loc, want)) << seed;
    EXPECT_TRUE(SamePoints(Points(got), Points(want))) << seed;
    EXPECT_EQ(Counts(got), Counts(want)) << seed;
    EXPECT_EQ(got.Changed(), want.Changed()) << seed;
  }
}

}  // namespace
