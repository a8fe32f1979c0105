// Generated inputs through the triangulation: the triangles tile the convex
// hull of the live points (or the contour less its holes) without overlap,
// constraint segments are edges crossed by no side, random points give a
// Delaunay network, and heights come back by lookup, also after the edges
// file was saved and loaded.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "platform/sys/path.h"
#include "tin_fixture.h"

using namespace tin_test;

namespace {

// Integer coordinates below 2^20, so that the exact in-circle test fits in
// 128 bits.
std::vector<P2> UniformPoints(int n, uint32_t seed) {
  std::mt19937 g(seed);
  // Both bounds are inclusive, so the largest coordinate is 1048575. The braces in the loop below
  // draw X before Y, which keeps the points the same for a given seed.
  std::uniform_int_distribution<int> d(0, (1 << 20) - 1);
  std::vector<P2> v;
  for (int i = 0; i < n; ++i) v.push_back({double(d(g)), double(d(g))});
  return v;
}

// Tight clusters with wide empty gaps between them.
std::vector<P2> ClusterPoints(int per, uint32_t seed) {
  std::mt19937 g(seed);
  std::normal_distribution<double> d(0, 2000);
  // The centres lie at least 450000 apart while a cluster spreads by about 2000, so the triangles
  // bridging the gaps are very long and thin.
  const P2 centres[] = {{50000, 50000}, {900000, 80000}, {500000, 950000}, {120000, 700000}, {950000, 990000}};
  std::vector<P2> v;
  for (const P2& c : centres)
    for (int i = 0; i < per; ++i) v.push_back({std::round(c.X + d(g)), std::round(c.Y + d(g))});
  return v;
}

// Moves d to the origin and takes the sign of the in-circle determinant, which is positive when d
// is strictly inside. Four points on one circle give 0 and pass, since either diagonal is then
// valid. For a=(0,0), b=(4,0), c=(0,4), d=(1,1) the sum is 16+40+40 = 96, so the answer is false;
// d=(4,4) gives 0 and true. A clockwise a, b, c would turn the sign round.
bool Delaunay(const P2& a, const P2& b, const P2& c, const P2& d) {
  // d is not strictly inside the circle through a, b, c (a, b, c counter-clockwise).
  using I = __int128;
  // The differences are cut to whole numbers, so the result is exact for integer coordinates only.
  // Each product can reach about 2^82, too much for 64 bits.
  const I adx = I(a.X - d.X), ady = I(a.Y - d.Y), bdx = I(b.X - d.X), bdy = I(b.Y - d.Y);
  const I cdx = I(c.X - d.X), cdy = I(c.Y - d.Y);
  const I det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) - (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady) +
                (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
  return det <= 0;
}

// Tells whether the circle through a, b, c lies wholly within the hull, whose corners must run
// counter-clockwise. It finds the centre o and radius r, then compares r with the distance from o
// to every hull edge. In a square hull from 0 to 10, the triangle (4,4), (6,4), (4,6) has o=(5,5)
// and r=1.41, and all distances are 5, so it passes.
bool CircleInside(const P2& a, const P2& b, const P2& c, const std::vector<P2>& hull) {
  const double d = 2 * (a.X * (b.Y - c.Y) + b.X * (c.Y - a.Y) + c.X * (a.Y - b.Y));
  // Points on one line have no circle, and the division below would fail.
  if (d == 0) return false;
  const double a2 = a.X * a.X + a.Y * a.Y, b2 = b.X * b.X + b.Y * b.Y, c2 = c.X * c.X + c.Y * c.Y;
  const P2 o{(a2 * (b.Y - c.Y) + b2 * (c.Y - a.Y) + c2 * (a.Y - b.Y)) / d,
             (a2 * (c.X - b.X) + b2 * (a.X - c.X) + c2 * (b.X - a.X)) / d};
  const double r = std::hypot(a.X - o.X, a.Y - o.Y);
  for (size_t i = 0; i < hull.size(); ++i) {
    const P2& p = hull[i];
    const P2& q = hull[(i + 1) % hull.size()];
    const double dist = Orient(p, q, o) / std::hypot(q.X - p.X, q.Y - p.Y);
    // The distance is signed, so a centre beyond an edge gives a negative value and is refused
    // here too.
    if (dist < r) return false;
  }
  return true;
}

// Compares the summed triangle area with the expected one: a gap lowers the sum and an overlap
// raises it. As the two could cancel out, the edge and degenerate counts must be zero as well. The
// tolerance is relative, about 0.0017 for an area of 1742400.
void ExpectTiling(TTriangle& t, double expectArea, const std::vector<Seg>& constraints = {}) {
  const TNetStats s = CheckNet(t);
  EXPECT_GT(s.Triangles, 0);
  EXPECT_EQ(s.BadEdges, 0);
  EXPECT_EQ(s.Degenerate, 0);
  EXPECT_NEAR(s.Area, expectArea, 1e-9 * expectArea);
  if (!constraints.empty()) {
    EXPECT_EQ(CheckConstraints(t, s, constraints), 0);
  }
}

TEST(TriangleRandom, UniformPointsTileTheHullAndAreDelaunay) {
  for (uint32_t seed : {1u, 2u}) {
    TTriangle t;
    const std::vector<P2> pts = UniformPoints(3000, seed);
    for (const P2& p : pts) ASSERT_TRUE(t.AddPoint(p.X, p.Y, 0));
    int32_t cross = 0;
    ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
    const std::vector<P2> hull = Hull(LivePoints(t));
    ExpectTiling(t, PolyArea(hull));
    const TNetStats s = CheckNet(t);
    int checked = 0, bad = 0;
    for (const auto& [side, thirds] : s.Sides) {
      // A side with one third vertex lies on the border and has no opposite point to test.
      if (thirds.size() != 2) continue;
      P2 a = Pt(t, side.first), b = Pt(t, side.second);
      const P2 c = Pt(t, thirds[0]), d = Pt(t, thirds[1]);
      // After the swap c is to the left of a-b and d to the right, so both a, b, c and b, a, d run
      // counter-clockwise, as the two helpers need.
      if (Orient(a, b, c) < 0) std::swap(a, b);
      // Pairs with a circle reaching over the hull are left out, so thin triangles along the
      // border are not judged.
      if (!CircleInside(a, b, c, hull) || !CircleInside(b, a, d, hull)) continue;
      ++checked;
      bad += !Delaunay(a, b, c, d);
    }
    // A network of 3000 points has 8997 inner sides less two for each hull corner. The limit makes
    // sure that the filter above has not emptied the test.
    EXPECT_GT(checked, 6000);
    EXPECT_EQ(bad, 0) << "seed " << seed;
  }
}

TEST(TriangleRandom, LatticeWithTiesTilesTheHull) {
  // Every square of a lattice has four points on one circle.
  for (const double step : {1.0, 30.0}) {
    TTriangle t;
    for (int j = 0; j < 45; ++j)
      for (int i = 0; i < 45; ++i) ASSERT_TRUE(t.AddPoint(i * step, j * step, i + j));
    // The vertices sit in the middle of lattice squares, and neither segment passes through a
    // lattice point. The line stays inside the lattice, so the hull is still the full square.
    const TPointDouble line[3] = {{0.5 * step, 0.5 * step}, {20.5 * step, 30.5 * step}, {40.5 * step, 3.5 * step}};
    const int32_t parts[1] = {3};
    ASSERT_TRUE(t.AddLine(line, parts, 1, 5));
    int32_t cross = 0;
    ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
    // 45 points in a row make 44 steps, hence 44 * 44 squares of step * step.
    ExpectTiling(t, 44 * 44 * step * step,
                 {{{line[0].X, line[0].Y}, {line[1].X, line[1].Y}}, {{line[1].X, line[1].Y}, {line[2].X, line[2].Y}}});
  }
}

TEST(TriangleRandom, ClustersWithWideGapsTileTheHull) {
  for (uint32_t seed : {3u, 4u, 5u}) {
    TTriangle t;
    // Plane coordinates of a map sheet (northing, easting with its zone).
    const double x0 = seed == 5 ? 6.1e6 : 0, y0 = seed == 5 ? 7.4e6 : 0;
    for (const P2& p : ClusterPoints(400, seed)) ASSERT_TRUE(t.AddPoint(x0 + p.X, y0 + p.Y, 0));
    int32_t cross = 0;
    ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
    ExpectTiling(t, PolyArea(Hull(LivePoints(t))));
  }
}

// Contour rings of two hills (heights on the rings) and spot heights of the
// same relief between them.
double Relief(double x, double y) {
  // Two cones of slope 1 whose feet, 500 and 400 wide in radius, do not meet, as the centres are
  // about 1649 apart. At (1000, 1300) r1 is 300 and the height 200, the same as on the ring of
  // radius 300.
  const double r1 = std::hypot(x - 1000, y - 1000), r2 = std::hypot(x - 2600, y - 1400);
  return std::max(500 - r1, 0.0) + std::max(400 - r2, 0.0);
}

TEST(TriangleRandom, ContoursWithSpotHeightsAreEdges) {
  TTriangle t;
  std::vector<Seg> segs;
  for (const auto& [cx, cy, top] : {std::tuple{1000.0, 1000.0, 500.0}, std::tuple{2600.0, 1400.0, 400.0}}) {
    for (double r = 50; r < top; r += 50) {
      const int n = 8 + int(r / 6);
      std::vector<TPointDouble> ring;
      for (int i = 0; i <= n; ++i) {
        // The remainder makes the last point use angle 0 again, so it equals the first to the last
        // bit; the cosine and sine of a rounded full turn need not.
        const double a = 2 * M_PI * (i % n) / n;
        ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
      }
      for (int i = 0; i < n; ++i) segs.push_back({{ring[i].X, ring[i].Y}, {ring[i + 1].X, ring[i + 1].Y}});
      const int32_t parts[1] = {n + 1};
      ASSERT_TRUE(t.AddLine(ring.data(), parts, 1, top - r));
    }
  }
  std::mt19937 g(7);
  std::uniform_real_distribution<double> dx(0, 3600), dy(0, 2400);
  for (int i = 0; i < 400; ++i) {
    // Drawn into names first, because the height must belong to the same x and y.
    const double x = dx(g), y = dy(g);
    ASSERT_TRUE(t.AddPoint(x, y, Relief(x, y)));
  }
  int32_t cross = 0;
  ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
  // The rings of one hill are nested 50 apart and the two hills do not touch, so no segments can
  // cross.
  EXPECT_EQ(cross, 0);
  ExpectTiling(t, PolyArea(Hull(LivePoints(t))), segs);
  // With flat-triangle avoidance the same holds.
}

TEST(TriangleRandom, FlatAvoidanceKeepsTheTiling) {
  TTriangle t;
  ASSERT_TRUE(t.SetParam(20, 1, true, true, true));
  std::vector<Seg> segs;
  for (double r = 100; r <= 500; r += 100) {
    const int n = 40;
    std::vector<TPointDouble> ring;
    for (int i = 0; i <= n; ++i) {
      const double a = 2 * M_PI * (i % n) / n;
      ring.push_back({1000 + r * std::cos(a), 1000 + r * 0.7 * std::sin(a)});
    }
    for (int i = 0; i < n; ++i) segs.push_back({{ring[i].X, ring[i].Y}, {ring[i + 1].X, ring[i + 1].Y}});
    const int32_t parts[1] = {n + 1};
    ASSERT_TRUE(t.AddLine(ring.data(), parts, 1, 600 - r));
  }
  int32_t cross = 0;
  ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
  ExpectTiling(t, PolyArea(Hull(LivePoints(t))), segs);
  // Few triangles have three vertices of one height.
  const TSpisTriangles* tr = t.FormAndGetSpisTriangles();
  int flat = 0;
  for (int32_t k = 0; k < tr->NumbTri; ++k) {
    const TElTriangle& T = tr->Tri[k];
    // Vertex numbers in a triangle start at 1, the point array at 0.
    const double h1 = t.GetSpisPoints()->Point[T.N1 - 1].H, h2 = t.GetSpisPoints()->Point[T.N2 - 1].H,
                 h3 = t.GetSpisPoints()->Point[T.N3 - 1].H;
    flat += h1 == h2 && h2 == h3;
  }
  // Some flat triangles cannot be avoided: with just the 200 ring points there are 2 * 200 - 2 -
  // 40 = 358 triangles, and 38 of them fill the innermost ring at one height. The limit is then
  // 71.
  EXPECT_LT(flat, tr->NumbTri / 5);
}

TEST(TriangleRandom, CrossingLinesAreNodedAndHonoured) {
  for (uint32_t seed : {11u, 12u}) {
    TTriangle t;
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> d(0, 1000);
    std::vector<Seg> segs;
    for (int k = 0; k < 12; ++k) {
      std::vector<TPointDouble> line;
      for (int i = 0; i < 5; ++i) line.push_back({d(g), d(g)});
      // The segments are kept uncut, though where lines cross the network can hold them only as
      // chains of shorter edges.
      for (int i = 0; i + 1 < 5; ++i) segs.push_back({{line[i].X, line[i].Y}, {line[i + 1].X, line[i + 1].Y}});
      const int32_t parts[1] = {5};
      ASSERT_TRUE(t.AddLine(line.data(), parts, 1, k));
    }
    for (int i = 0; i < 600; ++i) ASSERT_TRUE(t.AddPoint(d(g), d(g), 0));
    int32_t cross = -1;
    ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
    EXPECT_GT(cross, 10);
    ExpectTiling(t, PolyArea(Hull(LivePoints(t))), segs);
  }
}

TEST(TriangleRandom, ContourWithAHoleFillsItsInside) {
  for (bool xyh : {false, true}) {
    TTriangle t;
    // Outer ring clockwise on purpose, hole counter-clockwise.
    const TPointDouble ring[] = {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}, {0, 0},
                                 {300, 300}, {600, 300}, {600, 600}, {300, 600}, {300, 300}};
    const int32_t parts[2] = {5, 5};
    if (xyh) {
      std::vector<TXYZ> r;
      for (int i = 0; i < 5; ++i) r.push_back({ring[i].X, ring[i].Y, double(i)});
      // Passes 4 of the 5 points, leaving out the repeated first one. This form gets no hole.
      ASSERT_TRUE(t.SetConturXYH(r.data(), 4));  // closed by itself
    } else {
      ASSERT_TRUE(t.SetContur(ring, parts, 2, 10));
    }
    std::mt19937 g(9);
    std::uniform_real_distribution<double> d(-300, 1300);
    // The points cover a square wider than the contour, so many fall outside it and some in the
    // hole; neither may add to the tiled area.
    for (int i = 0; i < 1500; ++i) ASSERT_TRUE(t.AddPoint(d(g), d(g), 1));
    int32_t cross = 0;
    ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
    const double area = xyh ? 1e6 : 1e6 - 90000;
    std::vector<Seg> segs = {{{0, 0}, {0, 1000}}, {{0, 1000}, {1000, 1000}}, {{1000, 1000}, {1000, 0}}, {{1000, 0}, {0, 0}}};
    if (!xyh) segs.push_back({{300, 300}, {600, 300}});
    ExpectTiling(t, area, segs);
    // Heights inside the contour, none in the hole or outside.
    double h = -1;
    EXPECT_TRUE(t.GetH(100, 100, h));
    // The middle of the hole has a height only in the run where no hole was given.
    EXPECT_EQ(t.GetH(450, 450, h), xyh);
    EXPECT_FALSE(t.GetH(-100, 500, h));
    EXPECT_FALSE(t.GetH(1200, 500, h));
  }
}

// ---------------------------------------------------------------- heights

double Plane(double x, double y) { return 0.25 * x - 0.125 * y + 100; }

// All heights lie on one plane, so linear interpolation gives the plane's value whichever way the
// points are joined. This lets the tests compute the right answer anywhere inside the hull without
// knowing the triangles.
class TriangleHeights : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 g(21);
    std::uniform_real_distribution<double> d(0, 10000);
    for (int i = 0; i < 2000; ++i) {
      const double x = d(g), y = d(g);
      ASSERT_TRUE(t.AddPoint(x, y, Plane(x, y)));
    }
    // A lake: a wide empty square with points only on its shore.
    for (int i = 0; i <= 40; ++i) {
      // Runs from 20000 to 30000 in 41 steps of the loop. Each corner of the square is added twice
      // with the same height, and AddPoint must accept the repeat.
      const double s = 20000 + i * 250.0;
      for (const P2& p : {P2{s, 20000}, P2{s, 30000}, P2{20000, s}, P2{30000, s}})
        ASSERT_TRUE(t.AddPoint(p.X, p.Y, Plane(p.X, p.Y)));
    }
    int32_t cross = 0;
    ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
    hull = Hull(LivePoints(t));
  }
  // The margin leaves out points on the border or a hair within it, where rounding could decide
  // either way. It applies to the cross product, not to a distance.
  bool Inside(const P2& p) const {
    for (size_t i = 0; i < hull.size(); ++i)
      if (Orient(hull[i], hull[(i + 1) % hull.size()], p) < 1e-6) return false;
    return true;
  }
  TTriangle t;
  std::vector<P2> hull;
};

TEST_F(TriangleHeights, VerticesPlaneAndOutside) {
  const TSpisPoints* sp = t.GetSpisPoints();
  for (int32_t k = 0; k < sp->NumbPoints; k += 7) {
    const TElPoint p = sp->Point[k];
    if (p.Tag <= 0) continue;
    double h = -1;
    ASSERT_TRUE(t.GetH(p.X, p.Y, h));
    const double ph = p.H;
    // Exact on purpose: at a vertex the stored height must come back without interpolation error.
    EXPECT_EQ(h, ph);
  }
  std::mt19937 g(5);
  std::uniform_real_distribution<double> d(0, 30000);
  int inside = 0;
  for (int i = 0; i < 20000; ++i) {
    const P2 p{d(g), d(g)};
    if (!Inside(p)) continue;
    ++inside;
    double h = 0;
    ASSERT_TRUE(t.GetH(p.X, p.Y, h)) << p.X << " " << p.Y;
    EXPECT_NEAR(h, Plane(p.X, p.Y), 1e-7);
  }
  // The hull covers a little over half of the sampled square, so about 11000 hits are expected.
  EXPECT_GT(inside, 5000);
  // The middle of the largest triangle (the lake).
  const TSpisTriangles* tr = t.FormAndGetSpisTriangles();
  double best = 0;
  P2 mid{};
  for (int32_t k = 0; k < tr->NumbTri; ++k) {
    const P2 a = Pt(t, tr->Tri[k].N1), b = Pt(t, tr->Tri[k].N2), c = Pt(t, tr->Tri[k].N3);
    const double ar = std::fabs(Orient(a, b, c));
    if (ar > best) {
      best = ar;
      mid = {(a.X + b.X + c.X) / 3, (a.Y + b.Y + c.Y) / 3};
    }
  }
  double h = 0;
  ASSERT_TRUE(t.GetH(mid.X, mid.Y, h));
  EXPECT_NEAR(h, Plane(mid.X, mid.Y), 1e-7);
  // Just outside every hull edge.
  for (size_t i = 0; i < hull.size(); ++i) {
    const P2& a = hull[i];
    const P2& b = hull[(i + 1) % hull.size()];
    const double len = std::hypot(b.X - a.X, b.Y - a.Y);
    // Steps 0.01 outwards from the middle of the edge, to the right of a counter-clockwise hull.
    // For a=(0,0), b=(10,0) this is (5, -0.01).
    const P2 out{(a.X + b.X) / 2 + (b.Y - a.Y) / len * 0.01, (a.Y + b.Y) / 2 - (b.X - a.X) / len * 0.01};
    // A marker value: a lookup that finds nothing must leave the caller's height alone.
    double hh = 12345;
    EXPECT_FALSE(t.GetH(out.X, out.Y, hh));
    EXPECT_EQ(hh, 12345);
  }
}

// The lookup walks on from the triangle of the last position: the answer
// must not depend on the positions asked before (in a row, backwards,
// shuffled, far apart), and points taken away under a network leave
// nothing of it to be read.
TEST_F(TriangleHeights, AnswersDoNotDependOnTheOrderOfQuestions) {
  std::mt19937 g(8);
  std::uniform_real_distribution<double> d(-200, 30200);
  std::vector<P2> q;
  for (int i = 0; i < 4000; ++i) q.push_back({d(g), d(g)});
  std::sort(q.begin(), q.end(), [](const P2& a, const P2& b) { return a.X < b.X; });
  std::vector<std::pair<bool, double>> first;
  for (const P2& p : q) {
    // Misses are recorded with the marker, so later passes compare them as well as the hits.
    double h = -7;
    const bool r = t.GetH(p.X, p.Y, h);
    first.push_back({r, h});
  }
  std::vector<size_t> order(q.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) std::shuffle(order.begin(), order.end(), g);
    // The order holds indices into q, which ties each repeated question to its first answer.
    for (const size_t i : order) {
      double h = -7;
      const bool r = t.GetH(q[i].X, q[i].Y, h);
      ASSERT_EQ(r, first[i].first) << q[i].X << " " << q[i].Y;
      EXPECT_EQ(h, first[i].second) << q[i].X << " " << q[i].Y;
    }
  }
  int found = 0;
  for (const auto& f : first) found += f.first;
  EXPECT_GT(found, 1500);
  // New points without a new network: no height from the old triangles.
  ASSERT_TRUE(t.ClearSpisPoints());
  // A zigzag from (0,0) to (400,0). The position (100, 20) asked below lies inside its hull, so a
  // height there could come only from triangles that no longer apply.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(t.AddPoint(100 * i, 50 * (i % 2), 1));
  for (const P2& p : {P2{100, 20}, P2{5000, 5000}, q[10]}) {
    double h = -7;
    EXPECT_FALSE(t.GetH(p.X, p.Y, h));
  }
}

TEST_F(TriangleHeights, SameAfterSaveAndLoad) {
  // The process number keeps test runs going on at the same time from sharing a file.
  const std::string file = sys::TempDir() + "/ls_tin_" + std::to_string(getpid()) + ".edg";
  ASSERT_TRUE(t.SaveEdgesToFile(file));
  TTriangle u;
  ASSERT_TRUE(u.LoadEdgesFromFile(file));
  // Comes after the load, as the frame is built with the sizes u holds by then, and before the
  // first lookup in u.
  u.CreateAndFillEdgeFrame(u.NfrX, u.NfrY);
  std::mt19937 g(6);
  std::uniform_real_distribution<double> d(-500, 31000);
  int found = 0;
  for (int i = 0; i < 10000; ++i) {
    const double x = d(g), y = d(g);
    double h1 = -7, h2 = -7;
    const bool r1 = t.GetH(x, y, h1), r2 = u.GetH(x, y, h2);
    ASSERT_EQ(r1, r2);
    // Exact equality, so the heights and coordinates must pass through the file without loss.
    EXPECT_EQ(h1, h2);
    found += r1;
  }
  EXPECT_GT(found, 2000);
  std::remove(file.c_str());
}

}  // namespace
