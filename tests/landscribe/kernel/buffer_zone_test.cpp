#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "landscribe/kernel/BufferZone.h"
#include "metric_util.h"

using namespace metricutil;

namespace {

double DistToSegment(const TPointDouble& q, const TPointDouble& a, const TPointDouble& b) {
  const double dx = b.X - a.X, dy = b.Y - a.Y, l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((q.X - a.X) * dx + (q.Y - a.Y) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(q.X - (a.X + t * dx), q.Y - (a.Y + t * dy));
}

double DistToLines(const TPointDouble& q, const std::vector<Pts>& lines) {
  double d = INFINITY;
  for (const Pts& l : lines) {
    if (l.size() == 1) d = std::min(d, std::hypot(q.X - l[0].X, q.Y - l[0].Y));
    for (size_t i = 0; i + 1 < l.size(); ++i) d = std::min(d, DistToSegment(q, l[i], l[i + 1]));
  }
  return d;
}

struct Result {
  bool ok;
  std::vector<Pts> left, right;
};

Result Buffer(const std::vector<Pts>& src, double eps) {
  TBufZone b;
  TPolyMetric m;
  Load(m, src);
  Result r{};
  if (!b.SetIsxMetric(m)) return r;
  r.ok = b.BufferZone(eps, 0, 0, nullptr);
  r.left = Parts(b.GetMetricL());
  r.right = Parts(b.GetMetricR());
  return r;
}

void ExpectPts(const Pts& got, const Pts& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].X, want[i].X, 1e-9) << what << " " << i;
    EXPECT_NEAR(got[i].Y, want[i].Y, 1e-9) << what << " " << i;
  }
}

// The points of a split line that stand in two of its parts, apart from
// the point where a loop (a closed part) left the part it came from.
size_t PointsInTwoParts(const std::vector<Pts>& parts) {
  std::vector<std::pair<std::pair<double, double>, size_t>> pts;
  for (size_t s = 0; s < parts.size(); ++s) {
    const Pts& p = parts[s];
    const bool closed = p.size() > 1 && p.front().X == p.back().X && p.front().Y == p.back().Y;
    for (const TPointDouble& q : p)
      if (!closed || q.X != p.front().X || q.Y != p.front().Y) pts.push_back({{q.X, q.Y}, s});
  }
  std::sort(pts.begin(), pts.end());
  size_t n = 0;
  for (size_t i = 1; i < pts.size(); ++i) n += pts[i].first == pts[i - 1].first && pts[i].second != pts[i - 1].second;
  return n;
}

// Numbers in [0, 1) from a fixed seed: the same lines on every run.
struct TRandom {
  uint32_t State;
  double operator()() {
    State = State * 1664525u + 1013904223u;
    return (State >> 8) / double(1 << 24);
  }
};

// A part of N points wandering from a start near (Base, Base): meanders,
// sharp turns and hairpins (turns near 180 degrees), steps around Eps.
Pts Wander(int N, double Base, double Eps, TRandom& Rnd) {
  Pts part;
  double x = Base + Rnd() * 100, y = Base + Rnd() * 100, a = Rnd() * 6.3;
  for (int i = 0; i < N; ++i) {
    part.push_back(P(x, y));
    a += (Rnd() < 0.2 ? 2.6 + Rnd() * 0.5 : Rnd() - 0.5) * (Rnd() < 0.5 ? 1 : -1);
    const double step = Rnd() < 0.3 ? Eps * (0.2 + Rnd()) : Eps * (1 + Rnd() * 6);
    x += step * std::cos(a);
    y += step * std::sin(a);
  }
  return part;
}

// The buffers of Src by two objects that differ in one setting: the same
// result and side lines the same to the bit. Returns the side points compared.
int CompareSides(TBufZone& A, TBufZone& B, const std::vector<Pts>& Src, double Eps, int Case) {
  auto same = [](TPolyMetric& a, TPolyMetric& b) {
    if (a.CountPoints() != b.CountPoints() || a.CountPoly() != b.CountPoly()) return false;
    for (int s = 1; s <= a.CountPoly(); ++s)
      if (a.GetArrCountVal(s) != b.GetArrCountVal(s)) return false;
    return a.CountPoints() == 0 || std::memcmp(a.GetPointerToPoints(), b.GetPointerToPoints(),
                                               sizeof(TPointDouble) * size_t(a.CountPoints())) == 0;
  };
  TPolyMetric m;
  Load(m, Src);
  EXPECT_TRUE(A.SetIsxMetric(m) && B.SetIsxMetric(m)) << Case;
  EXPECT_EQ(A.BufferZone(Eps, 0, 0, nullptr), B.BufferZone(Eps, 0, 0, nullptr)) << Case;
  EXPECT_TRUE(same(A.GetMetricL(), B.GetMetricL())) << Case;
  EXPECT_TRUE(same(A.GetMetricR(), B.GetMetricR())) << Case;
  return A.GetMetricL().CountPoints() + A.GetMetricR().CountPoints();
}

}  // namespace

TEST(BufferZone, StraightLinesCornersAndTwoPointLines) {
  // A straight line: two straight side lines at distance 10.
  Result r = Buffer({{P(0, 0), P(50, 0), P(100, 0)}}, 10);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.left.size(), 1u);
  ASSERT_EQ(r.right.size(), 1u);
  for (const TPointDouble& q : r.left[0]) EXPECT_NEAR(q.Y, 10, 1e-12);
  for (const TPointDouble& q : r.right[0]) EXPECT_NEAR(q.Y, -10, 1e-12);
  EXPECT_EQ(+r.left[0].front().X, 0);
  EXPECT_EQ(+r.left[0].back().X, 100);

  // A two-point line has its buffer too.
  r = Buffer({{P(0, 0), P(100, 0)}}, 10);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.left.size(), 1u);
  ASSERT_EQ(r.right.size(), 1u);
  ExpectPts(r.left[0], {P(0, 10), P(100, 10)}, "left of a two-point line");
  ExpectPts(r.right[0], {P(0, -10), P(100, -10)}, "right of a two-point line");

  // A right-angle turn: the outer side gets a quarter circle of 9 arc
  // points, the inner side is cut at the crossing of its shifted segments.
  TBufZone b;
  TPolyMetric m;
  Load(m, {{P(0, 0), P(10, 0), P(10, 10)}});
  ASSERT_TRUE(b.SetIsxMetric(m));
  ASSERT_TRUE(b.BuildOffsetLines(1, 10));
  const Pts outer = Parts(b.GetMetricR())[0];
  ASSERT_EQ(outer.size(), 2u + 2u + 9u);
  ExpectPts({outer[1], outer[11]}, {P(10, -1), P(11, 0)}, "arc ends");
  for (size_t i = 1; i <= 11; ++i) EXPECT_NEAR(std::hypot(outer[i].X - 10, outer[i].Y), 1, 1e-12);
  const TPointAttr mark = b.GetAttrMetricR().GetMetricVal(5);
  EXPECT_EQ(+mark.eq, 2);
  EXPECT_EQ(+mark.tag, 2);
  r = Buffer({{P(0, 0), P(10, 0), P(10, 10)}}, 1);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.left.size(), 1u);
  ExpectPts(r.left[0], {P(0, 1), P(9, 1), P(9, 10)}, "inner side");
  ASSERT_EQ(r.right.size(), 1u);
  EXPECT_EQ(r.right[0].size(), 13u);

  // A hairpin whose arms lie nearer than twice the half-width: the inner
  // side is swallowed by the corridor and nothing of it is left.
  r = Buffer({{P(0, 0), P(100, 0), P(0, 8)}}, 5);
  ASSERT_TRUE(r.ok);
  size_t leftPoints = 0, rightPoints = 0;
  for (const Pts& p : r.left) leftPoints += p.size();
  for (const Pts& p : r.right) rightPoints += p.size();
  EXPECT_EQ(std::min(leftPoints, rightPoints), 0u);
  EXPECT_GT(std::max(leftPoints, rightPoints), 4u);

  // A slight turn gets no arc points.
  Load(m, {{P(0, 0), P(10, 0), P(20, 1)}});
  ASSERT_TRUE(b.SetIsxMetric(m));
  ASSERT_TRUE(b.BuildOffsetLines(1, 10));
  EXPECT_EQ(b.GetMetricL().CountPoints(), 4);
  EXPECT_EQ(b.GetMetricR().CountPoints(), 4);

  // A closed square: arcs at the three interior corners only.
  Load(m, {{P(0, 0), P(0, 10), P(10, 10), P(10, 0), P(0, 0)}});
  ASSERT_TRUE(b.SetIsxMetric(m));
  ASSERT_TRUE(b.BuildOffsetLines(1, 10));
  EXPECT_EQ(b.GetMetricL().CountPoints() + b.GetMetricR().CountPoints(), 2 * (2 + 3 * 2) + 3 * 9);
}

TEST(BufferZone, RefusalsAndResultViews) {
  EXPECT_FALSE(Buffer({{P(0, 0), P(10, 0)}}, 0).ok);
  EXPECT_FALSE(Buffer({{P(0, 0), P(10, 0)}}, -1).ok);
  EXPECT_FALSE(Buffer({{P(0, 0)}}, 1).ok);
  EXPECT_FALSE(Buffer({{P(0, 0), P(0.05, 0), P(0.09, 0.01)}}, 1).ok);
  TBufZone b;
  TPolyMetric empty;
  EXPECT_FALSE(b.SetIsxMetric(empty));

  TPolyMetric m;
  EXPECT_EQ(b.VerifyCrossSelf(nullptr), 0);
  Load(m, {{P(0, 0), P(10, 0)}});
  EXPECT_EQ(b.VerifyCrossSelf(&m), 0);
  Load(m, {{P(0, 0), P(10, 0), P(10, 10), P(5, 10), P(5, -5)}});
  EXPECT_EQ(b.VerifyCrossSelf(&m), 1);
  Load(m, {{P(0, 0), P(10, 0), P(10, 10), P(5, 12)}});
  EXPECT_EQ(b.VerifyCrossSelf(&m), 0);

  ASSERT_TRUE(b.SetIsxMetric(m));
  ASSERT_TRUE(b.BufferZone(1, 0, 0, nullptr));
  TRecArrPolyMetric* views = nullptr;
  ASSERT_TRUE(b.GetNewPolyMetrics(views));
  ASSERT_NE(views, nullptr);
  ASSERT_EQ(views->Count, 2);
  EXPECT_EQ(views->ArrPolyMetric[0].CountPoints, b.GetMetricL().CountPoints());
  EXPECT_EQ(views->ArrPolyMetric[1].CountPoly, b.GetMetricR().CountPoly());
  // An empty side gives no entry.
  b.GetMetricR().Clear();
  ASSERT_TRUE(b.GetNewPolyMetrics(views));
  EXPECT_EQ(views->Count, 1);
  EXPECT_EQ(views->ArrPolyMetric[0].PointsDouble, b.GetMetricL().GetPointerToPoints());
}

TEST(BufferZone, SeparateLoopsAtRepeatedPoints) {
  TBufZone b;
  TPolyMetric in, out;
  // A, X, B, C, X, D: the outer way A X D, and the loop X B C X.
  Load(in, {{P(0, 0), P(5, 0), P(6, 3), P(4, 3), P(5, 0), P(10, 0)}});
  ASSERT_TRUE(b.SeparateLoops(in, out, nullptr));
  const auto parts = Parts(out);
  ASSERT_EQ(parts.size(), 2u);
  ExpectPts(parts[0], {P(0, 0), P(5, 0), P(10, 0)}, "outer way");
  ExpectPts(parts[1], {P(5, 0), P(6, 3), P(4, 3), P(5, 0)}, "loop");
  Load(in, {{P(0, 0), P(5, 0)}});
  EXPECT_FALSE(b.SeparateLoops(in, out, nullptr));

  // Three equal points X2, X4, X6: two loops leave the way at X.
  Load(in, {{P(0, 0), P(5, 0), P(6, 3), P(5, 0), P(4, 3), P(5, 0), P(10, 0)}});
  ASSERT_TRUE(b.SeparateLoops(in, out, nullptr));
  const auto triple = Parts(out);
  ASSERT_EQ(triple.size(), 3u);
  ExpectPts(triple[0], {P(0, 0), P(5, 0), P(10, 0)}, "outer way past a triple point");
  ExpectPts(triple[1], {P(5, 0), P(6, 3), P(5, 0)}, "first loop");
  ExpectPts(triple[2], {P(5, 0), P(4, 3), P(5, 0)}, "second loop");

  // -0 equals +0; points with a NaN coordinate equal nothing, not even
  // each other, and stay in the loop they lie on.
  const double nan = std::nan("");
  Load(in, {{P(0, 0), P(5, 0), P(6, 3), P(nan, 3), P(4, 3), P(nan, 3), P(5, -0.0), P(10, 0)}});
  ASSERT_TRUE(b.SeparateLoops(in, out, nullptr));
  const auto withNan = Parts(out);
  ASSERT_EQ(withNan.size(), 2u);
  ExpectPts(withNan[0], {P(0, 0), P(5, 0), P(10, 0)}, "outer way past NaN points");
  ASSERT_EQ(withNan[1].size(), 6u);
  for (size_t i : {size_t(2), size_t(4)}) EXPECT_TRUE(std::isnan(withNan[1][i].X)) << i;
  EXPECT_EQ(+withNan[1][3].X, 4);
  EXPECT_EQ(+withNan[1].back().X, 5);

  // Tiny loops go, others stay.
  Load(out, {{P(0, 0), P(10, 0)}, {P(1, 1), P(1.001, 1), P(1, 1)}, {P(2, 2), P(3, 2), P(2, 2)}});
  ASSERT_TRUE(b.DelInternalLoops(1, in, out));
  EXPECT_EQ(out.CountPoly(), 2);
}

// Crossings that weave into each other's loops. Three edges that cross
// pairwise meet the line as A B A C B C: A closes the loop A B A, after
// which B is a plain point, and C closes C B C. A line that ends on a
// crossing keeps its way up to it. Equal points of different parts close
// no loop. Every point goes to one part; a loop shares only the point it
// left the way at.
TEST(BufferZone, SeparateLoopsOfWovenCrossings) {
  const TPointDouble S = P(0, 0), A = P(4, 0), B = P(5, 1), C = P(6, 0), E = P(10, 0), Q = P(5, 5), R = P(6, 5);
  const struct {
    const char* what;
    std::vector<Pts> in, want;
  } cases[] = {
      {"woven", {{S, A, B, Q, A, C, R, B, C, E}}, {{S, A, C, E}, {A, B, Q, A}, {C, R, B, C}}},
      {"woven, no point between", {{S, A, B, A, C, B, C, E}}, {{S, A, C, E}, {A, B, A}, {C, B, C}}},
      {"ends on a crossing", {{S, A, Q, R, A}}, {{S, A}, {A, Q, R, A}}},
      {"nested", {{S, A, Q, C, R, C, B, A, E}}, {{S, A, E}, {A, Q, C, B, A}, {C, R, C}}},
      {"two parts through one point", {{S, A, E}, {Q, A, R}}, {{S, A, E}, {Q, A, R}}},
  };
  TBufZone b;
  TPolyMetric in, out;
  for (const auto& c : cases) {
    Load(in, c.in);
    ASSERT_TRUE(b.SeparateLoops(in, out, nullptr)) << c.what;
    const auto parts = Parts(out);
    ASSERT_EQ(parts.size(), c.want.size()) << c.what;
    for (size_t k = 0; k < parts.size(); ++k) ExpectPts(parts[k], c.want[k], c.what);
  }
}

// Random lines through a few shared points, in one or two parts: every
// point of the input goes to the output once (a closed part's last point is
// the copy of its first that closes it), nothing is lost, and no part but at
// its closing point passes a point twice.
TEST(BufferZone, SeparateLoopsKeepsEveryPointOnce) {
  uint32_t state = 4242;
  auto rnd = [&state](int n) {
    state = state * 1664525u + 1013904223u;
    return int((state >> 8) % uint32_t(n));
  };
  TBufZone b;
  TPolyMetric in, out;
  for (int k = 0; k < 1500; ++k) {
    std::vector<Pts> src(1 + rnd(2));
    int unique = 100;
    for (Pts& part : src)
      for (int i = 3 + rnd(25); i > 0; --i) part.push_back(rnd(3) == 0 ? P(unique++, 50) : P(rnd(6), rnd(2)));
    Load(in, src);
    ASSERT_TRUE(b.SeparateLoops(in, out, nullptr)) << k;
    std::map<std::pair<double, double>, int> count;
    for (const Pts& part : src)
      for (const TPointDouble& q : part) ++count[{q.X, q.Y}];
    for (const Pts& part : Parts(out)) {
      const bool closed = part.size() > 1 && part.front().X == part.back().X && part.front().Y == part.back().Y;
      std::set<std::pair<double, double>> seen;
      for (size_t i = 0; i + (closed ? 1 : 0) < part.size(); ++i) {
        EXPECT_TRUE(seen.insert({part[i].X, part[i].Y}).second)
            << k << " passes (" << part[i].X << ", " << part[i].Y << ") twice";
        --count[{part[i].X, part[i].Y}];
      }
    }
    for (const auto& [q, c] : count) {
      EXPECT_GE(c, 0) << k << " repeats (" << q.first << ", " << q.second << ")";
      if (c > 0) {
        bool anywhere = false;
        for (const Pts& part : Parts(out))
          for (const TPointDouble& p : part) anywhere = anywhere || (p.X == q.first && p.Y == q.second);
        EXPECT_TRUE(anywhere) << k << " loses (" << q.first << ", " << q.second << ")";
      }
    }
  }
}

// Side lines that reached the states above, cut from long meanders: a
// corner arc whose chord crosses three edges of the inner side, two of which
// cross each other (the crossings, moved onto the arc's circle, meet the line
// as A B A C B C); and a side line that ends on one of its own crossings.
// Each side comes out as one line with no point in two parts, all of it on
// the offset curve.
TEST(BufferZone, SideLinesOfWovenCrossingsAreSound) {
  const std::vector<Pts> sources = {
      {P(0x1.7c077c105487cp+19, -0x1.f1e3d6f7dd35ap+4), P(0x1.7c07d87ae0736p+19, -0x1.da9980aaeef7bp+4),
       P(0x1.7c07f4ca55022p+19, -0x1.c96b11d93d99p+4), P(0x1.7c0830d857bd8p+19, -0x1.d24443ec64d5ap+4),
       P(0x1.7c0880afce919p+19, -0x1.df4cb858b37d7p+4)},
      {P(0x1.68375cea4dc63p+8, 0x1.99fb4eaa3bb33p+10), P(0x1.69d97435ddbbcp+8, 0x1.9ae1d1f5a81a6p+10),
       P(0x1.6c8cc91ae45f5p+8, 0x1.9bace9192da9dp+10), P(0x1.6e124dec3ea2cp+8, 0x1.9c8042c46df9bp+10),
       P(0x1.70b6d02055561p+8, 0x1.9cc3194440774p+10), P(0x1.718b11223bfc5p+8, 0x1.9d83d93628dap+10),
       P(0x1.743a3f55436d7p+8, 0x1.9da29c0cd2b1bp+10), P(0x1.75577133a7addp+8, 0x1.9da0a00b15318p+10),
       P(0x1.788eca1fa11bp+8, 0x1.9d9ab00dd9ffdp+10), P(0x1.79491d2cd15dap+8, 0x1.9d69ffc90661dp+10)},
  };
  const double eps = 3, tol = eps * (1 - std::cos(5.0 * M_PI / 180)) + 1e-9 * eps;
  for (size_t k = 0; k < sources.size(); ++k) {
    const Result r = Buffer({sources[k]}, eps);
    ASSERT_TRUE(r.ok) << k;
    for (const auto* side : {&r.left, &r.right}) {
      ASSERT_EQ(side->size(), 1u) << k;
      EXPECT_GE((*side)[0].size(), 2u) << k;
      EXPECT_EQ(PointsInTwoParts(*side), 0u) << k;
      for (const TPointDouble& q : (*side)[0]) EXPECT_NEAR(DistToLines(q, {sources[k]}), eps, tol) << k;
    }
  }
}

// A meander one of whose side lines closes a loop of four points far
// shorter than Eps / 100 at an inner corner: that loop is left out, and each
// side stays one line.
TEST(BufferZone, TinyLoopsLeaveTheResult) {
  const Pts src = {P(0x1.3e939a8293e91p+7, 0x1.0f6c7bf92fb44p-1), P(0x1.43905f8e470fcp+7, 0x1.08d2c44b84ab4p+2),
                   P(0x1.46affb3c74c35p+7, 0x1.99cd43916d039p+2), P(0x1.4b888287cf404p+7, 0x1.2d1e8469b4786p+3),
                   P(0x1.5192149c27599p+7, 0x1.8a0b4f9980ac9p+3), P(0x1.547a6fcc7d0efp+7, 0x1.c47b7e8dc728ep+3),
                   P(0x1.572d16cf5e365p+7, 0x1.e6bfb4d549c6p+3),  P(0x1.5ac13ff9fc6a7p+7, 0x1.d995346ca53c3p+3),
                   P(0x1.5ec7f681d4869p+7, 0x1.f6adb1dcd77efp+3), P(0x1.6413651155365p+7, 0x1.caa9f8adab383p+3)};
  const Result r = Buffer({src}, 3);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.left.size(), 1u);
  EXPECT_EQ(r.left[0].size(), 26u);
  ASSERT_EQ(r.right.size(), 1u);
  EXPECT_EQ(r.right[0].size(), 15u);
}

// A source point with a NaN coordinate: the turns at it and at its
// neighbours count as no turn, so those joints get only the shifted end of
// the incoming segment, and the whole construction still ends.
TEST(BufferZone, NaNSourcePointMakesNoTurn) {
  const double nan = std::nan("");
  TBufZone b;
  TPolyMetric m;
  Load(m, {{P(0, 0), P(10, 0), P(nan, 5), P(20, 0), P(30, 0)}});
  ASSERT_TRUE(b.SetIsxMetric(m));
  ASSERT_TRUE(b.BuildOffsetLines(1, 10));
  EXPECT_EQ(b.GetMetricL().CountPoints(), 1 + 3 + 1);
  EXPECT_EQ(b.GetMetricR().CountPoints(), 1 + 3 + 1);
  ASSERT_TRUE(b.SetIsxMetric(m));
  EXPECT_TRUE(b.BufferZone(1, 0, 0, nullptr));
}

// The side lines lie on the exact offset curve within the sagitta of a
// 10-degree arc step: every point of the side lines is at distance Eps
// from the source (up to the sagitta inwards), and every point of the exact
// offset curve lies that near to a side line (Hausdorff distance both
// ways).
TEST(BufferZone, SideLinesFollowTheExactOffsetCurve) {
  // An opening spiral with a zigzag along it: turns of every size, both
  // ways, with edges longer than the half-width.
  Pts src;
  for (int i = 0; i <= 60; ++i) {
    const double t = 2 + i * 0.25;
    const double r = t * 12 + (i % 2) * 9;
    src.push_back(P(r * std::cos(t), r * std::sin(t)));
  }
  for (double eps : {1.5, 4.0}) {
    const Result r = Buffer({src}, eps);
    ASSERT_TRUE(r.ok);
    std::vector<Pts> sides = r.left;
    sides.insert(sides.end(), r.right.begin(), r.right.end());
    const double sagitta = eps * (1 - std::cos(5.0 * M_PI / 180));
    const double tol = sagitta + 1e-9 * eps;

    // Side lines to the offset curve.
    double worst = 0;
    for (const Pts& s : sides) {
      for (size_t i = 0; i + 1 < s.size(); ++i) {
        for (int k = 0; k <= 8; ++k) {
          const TPointDouble q = P(s[i].X + (s[i + 1].X - s[i].X) * k / 8, s[i].Y + (s[i + 1].Y - s[i].Y) * k / 8);
          worst = std::max(worst, std::fabs(DistToLines(q, {src}) - eps));
        }
      }
    }
    EXPECT_LE(worst, tol) << "eps " << eps;

    // Offset curve to the side lines: offsets of the segments and arcs
    // about the vertices, where they are not nearer than Eps to some other
    // part of the source (such points are inside the corridor).
    worst = 0;
    auto check = [&](const TPointDouble& q) {
      if (DistToLines(q, {src}) < eps * (1 - 1e-9)) return;
      worst = std::max(worst, DistToLines(q, sides));
    };
    for (size_t i = 0; i + 1 < src.size(); ++i) {
      const double dx = src[i + 1].X - src[i].X, dy = src[i + 1].Y - src[i].Y, l = std::hypot(dx, dy);
      for (int k = 0; k <= 20; ++k) {
        const double x = src[i].X + dx * k / 20, y = src[i].Y + dy * k / 20;
        check(P(x + dy / l * eps, y - dx / l * eps));
        check(P(x - dy / l * eps, y + dx / l * eps));
      }
    }
    for (size_t i = 1; i + 1 < src.size(); ++i)
      for (int a = 0; a < 360; a += 2)
        check(P(src[i].X + eps * std::cos(a * M_PI / 180), src[i].Y + eps * std::sin(a * M_PI / 180)));
    EXPECT_LE(worst, tol) << "eps " << eps;
  }
}

// Tangled random lines: the construction ends, and no point of a side line
// is left inside the corridor.
TEST(BufferZone, RandomTanglesLeaveNoPointInsideTheCorridor) {
  uint32_t state = 12345;
  auto rnd = [&state]() {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / double(1 << 24);
  };
  for (int k = 0; k < 60; ++k) {
    Pts src;
    const int n = 3 + int(rnd() * 40);
    for (int i = 0; i < n; ++i) src.push_back(P(rnd() * 100, rnd() * 100));
    const double eps = 0.5 + rnd() * 12;
    const Result r = Buffer({src}, eps);
    ASSERT_TRUE(r.ok) << k;
    for (const auto* side : {&r.left, &r.right})
      for (const Pts& s : *side)
        for (const TPointDouble& q : s) EXPECT_GE(DistToLines(q, {src}), 0.999999 * eps * (1 - 1e-9)) << k;
  }
}

// The nearness test may pass over the source edges a side point is the
// offset of: the side lines come out the same to the bit with and without
// that shortcut, on tangles, hairpins, fine meanders, several parts, and
// coordinates large against the half-width (up to where the shortcut stops).
TEST(BufferZone, OwnEdgeShortcutChangesNothing) {
  TRandom rnd{777};
  TBufZone on, off;
  off.SetOwnEdgeShortcut(false);
  int compared = 0;
  for (int k = 0; k < 160; ++k) {
    const int kind = k % 4;
    // Offsets: from the origin, map-grid coordinates, and coordinates just
    // inside and just beyond ten million half-widths.
    const double eps = 0.3 + rnd() * 8;
    const double base = kind == 0 ? 0 : kind == 1 ? 6.4e6 : kind == 2 ? 0.9e7 * eps : 1.2e7 * eps;
    std::vector<Pts> src(1 + k % 3);
    for (Pts& part : src) part = Wander(2 + int(rnd() * 60), base, eps, rnd);
    compared += CompareSides(on, off, src, eps, k);
  }
  EXPECT_GT(compared, 5000);
}

// The sides' crossings with themselves found by the sweep along the line
// or by the finder's frames: the side lines come out the same to the bit,
// on tangles, hairpins, long jittered meanders along either axis and
// several parts.
TEST(BufferZone, SweptCrossingsChangeNothing) {
  TRandom rnd{4242};
  TBufZone on, off;
  off.SetSweepCrossings(false);
  int compared = 0;
  for (int k = 0; k < 90; ++k) {
    const int kind = k % 3;
    const double eps = kind == 0 ? 3 : 0.3 + rnd() * 8;
    std::vector<Pts> src(1 + k % 2);
    for (Pts& part : src) {
      if (kind != 0) {
        part = Wander(2 + int(rnd() * 60), 0, eps, rnd);
        continue;
      }
      // A long jittered meander along one axis.
      for (int i = 0; i < 1500; ++i) {
        const double t = i * 2.0, w = 40 * std::sin(t * 0.01) + 10 * std::sin(t * 0.13) + 1.6 * rnd() - 0.8;
        part.push_back(k % 2 ? P(w, t) : P(t, w));
      }
    }
    compared += CompareSides(on, off, src, eps, k);
  }
  EXPECT_GT(compared, 50000);
}
