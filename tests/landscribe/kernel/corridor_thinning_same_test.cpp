// Corridor thinning after its speed work must keep exactly the points, and
// give exactly the result, of the plain walk it replaced (kept below as the
// oracle): on random points, lattice and pixel lines full of exact ties,
// straight runs, zigzags touching the corridor's edge, points behind the
// anchor, rings, repeats, far-off coordinates and tolerances at the limits.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "landscribe/kernel/ContanierUnit.h"

namespace {

using Pts = std::vector<TPointDouble>;

// The plain walk: every point between anchor and end tested for every end.
bool PlainFiltrMetr(TDoubleDoubleCont& c, double Eps) {
  (void)c.DelDbl(0);  // as the program does: fewer than two points have no repeats
  if (c.Count() < 3 || (c.IsLocked() && c.Count() < 6)) return true;
  const double eps2 = Eps * Eps;
  auto accept = [eps2](const TPointDouble& A, const TPointDouble& E, const TPointDouble& P) {
    double dx = E.X - A.X, dy = E.Y - A.Y;
    double l2 = dx * dx + dy * dy;
    if (!(l2 > 0)) return false;
    double t = ((P.X - A.X) * dx + (P.Y - A.Y) * dy) / l2;
    if (!(t >= 0 && t <= 1)) return false;
    double fx = P.X - (A.X + t * dx), fy = P.Y - (A.Y + t * dy);
    return fx * fx + fy * fy <= eps2;
  };
  const int32_t n = c.Count();
  const bool closed = c.IsLocked();
  TPointDouble* p = c.GetPointerToMetric();
  int32_t w = 1, a = 0;
  while (a <= n - 3) {
    int32_t E = a + 1;
    for (int32_t e = a + 2; e < n; ++e) {
      bool ok = true;
      for (int32_t k = a + 1; k < e && ok; ++k) ok = accept(p[a], p[e], p[k]);
      if (!ok) break;
      E = e;
    }
    p[w++] = p[E];
    a = E;
  }
  while (a + 1 < n) p[w++] = p[++a];
  const int32_t removed = n - w;
  if (removed > 0) c.ResizeUninit(w);
  if (int64_t(removed) * 100 > int64_t(n) * 95) return false;
  if (closed && w < 4) return false;
  return true;
}

TDoubleDoubleCont Make(const Pts& p) {
  TDoubleDoubleCont c;
  for (const auto& q : p) c.AddVal(q);
  return c;
}

// Both walks on a copy of P; any difference in the result or in a single
// bit of a kept point fails.
::testing::AssertionResult SameAsPlain(const Pts& P, double Eps) {
  TDoubleDoubleCont fast = Make(P), plain = Make(P);
  const bool rf = fast.FiltrMetr(Eps), rp = PlainFiltrMetr(plain, Eps);
  if (rf != rp) return ::testing::AssertionFailure() << "result " << rf << " against " << rp;
  if (fast.Count() != plain.Count())
    return ::testing::AssertionFailure() << fast.Count() << " points kept against " << plain.Count();
  for (int32_t i = 1; i <= fast.Count(); ++i) {
    const TPointDouble a = fast.GetVal(i), b = plain.GetVal(i);
    const bool same = (a.X == b.X || (a.X != a.X && b.X != b.X)) && (a.Y == b.Y || (a.Y != a.Y && b.Y != b.Y));
    if (!same) return ::testing::AssertionFailure() << "point " << i << " differs";
  }
  return ::testing::AssertionSuccess() << fast.Count() << " of " << P.size() << " kept";
}

// An 8-connected walk of N pixels in straight runs of random length that
// turn by 45 or 90 degrees, as traced skeleton lines are.
Pts PixelLine(std::mt19937& rng, int32_t N, double Scale, TPointDouble Origin) {
  static const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1}, dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  std::uniform_int_distribution<int> run(1, 40), turn(-2, 2), dir0(0, 7);
  Pts p;
  int x = 0, y = 0, d = dir0(rng);
  p.push_back(Origin);
  while (int32_t(p.size()) < N) {
    const int len = run(rng);
    for (int k = 0; k < len && int32_t(p.size()) < N; ++k) {
      x += dx[d], y += dy[d];
      p.push_back({Origin.X + x * Scale, Origin.Y + y * Scale});
    }
    d = (d + 8 + turn(rng)) % 8;
  }
  return p;
}

TEST(CorridorThinningSame, RandomAndLatticePoints) {
  std::mt19937 rng(53);
  std::uniform_real_distribution<double> coord(-50, 50), eps(0.01, 30);
  std::uniform_int_distribution<int> cell(0, 12), count(3, 60), coin(0, 4);
  for (int round = 0; round < 3000; ++round) {
    const bool lattice = round % 2 == 1;
    const int n = count(rng);
    Pts p;
    for (int i = 0; i < n; ++i) {
      TPointDouble q = lattice ? TPointDouble{cell(rng) * 0.5, cell(rng) * 0.5} : TPointDouble{coord(rng), coord(rng)};
      if (i > 0 && coin(rng) == 0) q = p.back();                         // a repeat, removed first
      if (i > 1 && coin(rng) == 0) q = p[size_t(cell(rng)) % p.size()];  // an earlier point again
      p.push_back(q);
    }
    if (coin(rng) == 0) p.push_back(p.front());  // closed
    const double e = lattice ? 0.25 * cell(rng) : eps(rng);
    ASSERT_TRUE(SameAsPlain(p, e)) << "round " << round << " eps " << e;
  }
}

TEST(CorridorThinningSame, PixelLinesStraightRunsAndFarCoordinates) {
  std::mt19937 rng(7);
  // Eps of the trace step's two thinnings, the exact half and one pixel
  // (ties on the corridor's edge), in pixels, in metres far from the origin
  // (Gauss-Krueger) and in degrees.
  struct Case {
    double scale;
    TPointDouble origin;
    double eps;
  };
  const Case cases[] = {
      {1, {0, 0}, 0.7},
      {1, {0, 0}, 0.07},
      {1, {0, 0}, 0.5},
      {1, {0, 0}, 1.0},
      {1, {0, 0}, std::sqrt(0.2)},
      {1, {-3000, 12000}, 0.7},
      {0.5, {7431250.25, 5412300.5}, 0.3},
      {2.0, {7431250.25, 5412300.5}, 1.0},
      {1e-5, {37.25, 55.75}, 3e-6},
      {1e-5, {37.25, 55.75}, 1e-5},
  };
  for (const Case& c : cases)
    for (int round = 0; round < 40; ++round) {
      Pts p = PixelLine(rng, 50 + round * 25, c.scale, c.origin);
      if (round % 5 == 0) p.push_back(p.front());
      ASSERT_TRUE(SameAsPlain(p, c.eps)) << "scale " << c.scale << " eps " << c.eps << " round " << round;
    }
}

TEST(CorridorThinningSame, EdgesOfTheCorridorAndOfTheSegment) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  Pts zig, back, near, slope, ring, huge, tiny, nanPt;
  // A zigzag touching the corridor's edge exactly: ties at every end.
  for (int i = 0; i < 300; ++i) zig.push_back({double(i), i % 4 == 1 ? 0.5 : i % 4 == 3 ? -0.5 : 0.0});
  // Points behind the anchor and beyond the end.
  for (int i = 0; i < 200; ++i) back.push_back({double(i % 7 == 3 ? i - 2 : i), 0.0});
  // Points a hair inside and outside the corridor.
  for (int i = 0; i < 200; ++i) near.push_back({double(i), i % 3 == 1 ? std::nextafter(0.7, i % 2 ? 0.0 : 1.0) : 0.0});
  // A digital line of slope 2/5: the largest offsets repeat along it.
  for (int i = 0; i < 400; ++i) slope.push_back({double(i), std::floor(i * 0.4 + 0.5)});
  // A many-sided ring, a closed square and a ring that collapses.
  for (int i = 0; i <= 360; ++i) ring.push_back({100 * std::cos(i * M_PI / 180), 100 * std::sin(i * M_PI / 180)});
  ring.back() = ring.front();
  Pts square = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}};
  Pts flat = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}};
  for (int i = 0; i < 100; ++i) huge.push_back({1e120 * i, 1e119 * (i % 3)});
  for (int i = 0; i < 100; ++i) tiny.push_back({1e-120 * i, 1e-121 * (i % 3)});
  for (int i = 0; i < 50; ++i) nanPt.push_back({double(i), i == 20 ? nan : 0.0});
  struct Case {
    const Pts* p;
    double eps;
  };
  const Case cases[] = {
      {&zig, 0.5},    {&zig, 0.49}, {&zig, 0.7},      {&back, 0.1},    {&back, 3},    {&near, 0.7},    {&slope, 0.5},
      {&slope, 0.4},  {&slope, 1},  {&ring, 0.01},    {&ring, 0.5},    {&ring, 30},   {&square, 0.01}, {&flat, 0.1},
      {&huge, 1e118}, {&huge, 0.5}, {&tiny, 1e-122},  {&tiny, 1e-119}, {&nanPt, 0.5}, {&zig, 0},       {&zig, -1},
      {&zig, nan},    {&zig, inf},  {&slope, 1e-300}, {&slope, 1e300},
  };
  for (const Case& c : cases) EXPECT_TRUE(SameAsPlain(*c.p, c.eps)) << "case " << (&c - cases);
}

// Straight runs cost their length: a line of 400,000 collinear points and
// a staircase spiral of as many pixels thin in one pass (the plain walk
// took hours on them), and the spiral keeps its corners.
TEST(CorridorThinningSame, LongStraightRunsTakeOnePass) {
  const int32_t n = 400000;
  TDoubleDoubleCont line;
  for (int32_t i = 0; i < n; ++i) line.AddVal({double(i), 5.0});
  TDoubleDoubleCont spiral;
  int32_t x = 0, y = 0, arm = 2, d = 0;
  const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
  while (spiral.Count() < n) {
    for (int k = 0; k < arm && spiral.Count() < n; ++k) spiral.AddVal({double(x += dx[d]), double(y += dy[d])});
    d = (d + 1) % 4;
    if (d % 2 == 0) arm += 2;
  }
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(line.FiltrMetr(0.7));  // more than 95 % gone
  EXPECT_EQ(line.Count(), 2);
  EXPECT_FALSE(spiral.FiltrMetr(0.7));
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // One point per corner: arms of 2, 2, 4, 4, 6, 6, ... pixels.
  EXPECT_NEAR(spiral.Count(), std::sqrt(2.0 * n), 4);
  EXPECT_LT(s, 20.0);
}

}  // namespace
