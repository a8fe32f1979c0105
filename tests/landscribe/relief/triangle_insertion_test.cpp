// Large inputs are triangulated by insertion and the front replayed over
// the mesh: the edge list must be the front's own, record for record (very
// large ones: the same triangles in the mesh's order), and the exact
// predicates must agree with 128-bit integer arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/relief/tin/TinInsertion.h"
#include "tin_fixture.h"

using namespace tin_test;

namespace {

// Sets the size from which insertion is used, for the life of the object.
struct TInsertionFrom {
  explicit TInsertionFrom(int32_t n) : saved(tin_detail::gInsertionFromPoints) { tin_detail::gInsertionFromPoints = n; }
  ~TInsertionFrom() { tin_detail::gInsertionFromPoints = saved; }
  int32_t saved;
};

std::vector<TElEdge> Edges(TTriangle& t) {
  const TSpisEdges* e = t.GetSpisEdges();
  return std::vector<TElEdge>(e->Edges, e->Edges + e->NumbEdges);
}

// Sets the size from which the mesh's order is kept, for the life of the
// object.
struct TMeshOrderFrom {
  explicit TMeshOrderFrom(int32_t n) : saved(tin_detail::gMeshOrderFromPoints) { tin_detail::gMeshOrderFromPoints = n; }
  ~TMeshOrderFrom() { tin_detail::gMeshOrderFromPoints = saved; }
  int32_t saved;
};

// Fills two triangulations and builds one by the front, the other by
// insertion (keeping the mesh's order from MeshOrderFrom points on); false
// when they disagree on success.
bool BuildBoth(const std::function<void(TTriangle&)>& Fill, TTriangle& Front, TTriangle& Fast, int32_t MeshOrderFrom,
               const char* What) {
  Fill(Front);
  Fill(Fast);
  int32_t c1 = 0, c2 = 0;
  bool ok1, ok2;
  {
    TInsertionFrom never(INT_MAX);
    ok1 = Front.TriangleFrame(c1, nullptr);
  }
  const int64_t before = tin_detail::gInsertionBuilds;
  {
    TInsertionFrom always(3);
    TMeshOrderFrom order(MeshOrderFrom);
    ok2 = Fast.TriangleFrame(c2, nullptr);
  }
  EXPECT_EQ(tin_detail::gInsertionBuilds, before + 1) << What;
  EXPECT_EQ(ok1, ok2) << What;
  EXPECT_EQ(c1, c2) << What;
  return ok1 == ok2;
}

// Fills a triangulation; run once by the front and once by insertion, the
// results are compared record for record.
void ExpectSameAsFront(const std::function<void(TTriangle&)>& Fill, const char* What, bool Strict = true) {
  TTriangle front, fast;
  if (!BuildBoth(Fill, front, fast, INT_MAX, What)) return;
  const std::vector<TElEdge> a = Edges(front), b = Edges(fast);
  const TNetStats s = CheckNet(fast);
  EXPECT_EQ(s.BadEdges, 0) << What;
  EXPECT_EQ(s.Degenerate, 0) << What;
  EXPECT_NEAR(s.Area, CheckNet(front).Area, 1e-9 * s.Area) << What;
  if (!Strict) return;
  ASSERT_EQ(a.size(), b.size()) << What;
  size_t differ = 0, first = a.size();
  for (size_t k = 0; k < a.size(); ++k)
    if (std::memcmp(&a[k], &b[k], sizeof(TElEdge)) != 0) {
      ++differ;
      first = std::min(first, k);
    }
  EXPECT_EQ(differ, 0u) << What << ": first at edge " << first + 1;
}

std::vector<TPointDouble> Ring(double cx, double cy, double r, int n, double a0) {
  std::vector<TPointDouble> ring;
  for (int i = 0; i <= n; ++i) {
    const double a = a0 + 2 * M_PI * (i % n) / n;
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return ring;
}

// Inputs free of four points on one circle: both constructions give the
// same triangles there.
std::vector<std::pair<const char*, std::function<void(TTriangle&)>>> Fills() {
  return {
      {"uniform points",
      [](TTriangle& t) {
        std::mt19937 g(31);
        std::uniform_real_distribution<double> d(0, 5000);
        for (int i = 0; i < 4000; ++i) ASSERT_TRUE(t.AddPoint(d(g), d(g), i));
      }},
      {"clusters in plane coordinates",
      [](TTriangle& t) {
        std::mt19937 g(32);
        std::normal_distribution<double> d(0, 300);
        for (const P2& c : {P2{6.1e6 + 1000, 7.4e6 + 1000}, P2{6.1e6 + 90000, 7.4e6 + 3000}, P2{6.1e6 + 40000, 7.4e6 + 80000}})
          for (int i = 0; i < 700; ++i) ASSERT_TRUE(t.AddPoint(c.X + d(g), c.Y + d(g), 0));
      }},
      {"contours with spot heights",
      [](TTriangle& t) {
        std::mt19937 g(33);
        std::uniform_real_distribution<double> u(0, 1), ph(0, 2 * M_PI);
        for (int hill = 0; hill < 4; ++hill) {
          const double cx = 240 * (hill % 2) + 120, cy = 240 * (hill / 2) + 120, a0 = ph(g);
          for (int k = 1; k <= 10; ++k) {
            const std::vector<TPointDouble> ring = Ring(cx, cy, 10.0 * k, std::max(6, int(std::lround(2 * M_PI * 10 * k / 4.3))), a0);
            const int32_t parts[1] = {int32_t(ring.size())};
            ASSERT_TRUE(t.AddLine(ring.data(), parts, 1, 110 - 10 * k));
          }
          for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(t.AddPoint(240 * (hill % 2) + 240 * u(g), 240 * (hill / 2) + 240 * u(g), 1));
        }
      }},
      {"crossing lines",
      [](TTriangle& t) {
        std::mt19937 g(34);
        std::uniform_real_distribution<double> d(0, 1000);
        for (int k = 0; k < 12; ++k) {
          std::vector<TPointDouble> line;
          for (int i = 0; i < 5; ++i) line.push_back({d(g), d(g)});
          const int32_t parts[1] = {5};
          ASSERT_TRUE(t.AddLine(line.data(), parts, 1, k));
        }
        for (int i = 0; i < 1500; ++i) ASSERT_TRUE(t.AddPoint(d(g), d(g), 0));
      }},
      {"contour with a hole",
      [](TTriangle& t) {
        const TPointDouble ring[] = {{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}, {0, 0},
                                     {300, 300}, {600, 300}, {600, 600}, {300, 600}, {300, 300}};
        const int32_t parts[2] = {5, 5};
        ASSERT_TRUE(t.SetContur(ring, parts, 2, 10));
        std::mt19937 g(35);
        std::uniform_real_distribution<double> d(-300, 1300);
        for (int i = 0; i < 2500; ++i) ASSERT_TRUE(t.AddPoint(d(g), d(g), 1));
      }},
  };
}

void AddUniformPoints(TTriangle& t, int N, uint32_t Seed) {
  std::mt19937 g(Seed);
  std::uniform_real_distribution<double> d(0, 1e5);
  for (int i = 0; i < N; ++i) ASSERT_TRUE(t.AddPoint(d(g), d(g), 0));
}

}  // namespace

TEST(TriangleInsertion, GivesTheFrontsEdgeList) {
  for (const auto& [what, fill] : Fills()) ExpectSameAsFront(fill, what);
}

// From a size on, the edges come in the mesh's order: the same triangles,
// lines first as given, every record's sides as the front leaves them.
TEST(TriangleInsertion, LargeInputsListTheSameTrianglesInTheMeshsOrder) {
  for (const auto& [what, fill] : Fills()) {
    TTriangle front, fast;
    ASSERT_TRUE(BuildBoth(fill, front, fast, 3, what));
    const std::vector<TElEdge> a = Edges(front), b = Edges(fast);
    ASSERT_EQ(a.size(), b.size()) << what;
    // A contour keeps the front's order (its outside is never built).
    const bool contour = std::any_of(a.begin(), a.end(), [](const TElEdge& E) { return E.NumbLine == -1; });
    if (contour) {
      EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(TElEdge)), 0) << what;
      continue;
    }
    // Line edges keep their places and directions.
    for (size_t k = 0; k < a.size() && a[k].NumbLine != 0; ++k) {
      EXPECT_EQ(+a[k].N1, +b[k].N1) << what << " " << k;
      EXPECT_EQ(+a[k].N2, +b[k].N2) << what << " " << k;
      EXPECT_EQ(+a[k].NumbLine, +b[k].NumbLine) << what << " " << k;
    }
    EXPECT_NE(std::memcmp(a.data(), b.data(), a.size() * sizeof(TElEdge)), 0) << what << ": not in another order";
    int open = 0;
    for (const TElEdge& E : b) open += E.N1 > 0 && E.N2 > 0 && !E.FlagLeft;
    EXPECT_EQ(open, 0) << what;
    auto triangles = [](TTriangle& t) {
      std::vector<std::array<int32_t, 3>> v;
      const TSpisTriangles* tr = t.FormAndGetSpisTriangles();
      for (int32_t k = 0; tr && k < tr->NumbTri; ++k) v.push_back({tr->Tri[k].N1, tr->Tri[k].N2, tr->Tri[k].N3});
      std::sort(v.begin(), v.end());
      return v;
    };
    const auto ta = triangles(front), tb = triangles(fast);
    EXPECT_GT(tb.size(), 100u) << what;
    EXPECT_TRUE(ta == tb) << what << ": " << ta.size() << " against " << tb.size();
    const TNetStats s = CheckNet(fast);
    EXPECT_EQ(s.BadEdges, 0) << what;
    EXPECT_EQ(s.Degenerate, 0) << what;
    EXPECT_EQ(s.Triangles, static_cast<int32_t>(tb.size())) << what << ": a triangle listed twice";
    // Heights read the same network, before and after the edges file.
    std::mt19937 g(71);
    std::uniform_real_distribution<double> u(0, 1);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const P2& q : LivePoints(front)) {
      x0 = std::min(x0, q.X);
      y0 = std::min(y0, q.Y);
      x1 = std::max(x1, q.X);
      y1 = std::max(y1, q.Y);
    }
    const std::string file = ::testing::TempDir() + "mesh_order.edg";
    ASSERT_TRUE(fast.SaveEdgesToFile(file)) << what;
    TTriangle loaded;
    ASSERT_TRUE(loaded.LoadEdgesFromFile(file)) << what;
    loaded.CreateAndFillEdgeFrame(loaded.NfrX, loaded.NfrY);
    int inside = 0;
    for (int k = 0; k < 2000; ++k) {
      const double x = x0 + u(g) * (x1 - x0), y = y0 + u(g) * (y1 - y0);
      double h1 = 0, h2 = 0, h3 = 0;
      const bool f1 = front.GetH(x, y, h1), f2 = fast.GetH(x, y, h2), f3 = loaded.GetH(x, y, h3);
      ASSERT_EQ(f1, f2) << what << " at " << x << " " << y;
      ASSERT_EQ(f1, f3) << what << " at " << x << " " << y;
      if (!f1) continue;
      ++inside;
      EXPECT_NEAR(h1, h2, 1e-9 * (1 + std::fabs(h1))) << what;
      EXPECT_NEAR(h1, h3, 1e-9 * (1 + std::fabs(h1))) << what;
    }
    EXPECT_GT(inside, 500) << what;
    std::remove(file.c_str());
  }
}

TEST(TriangleInsertion, StopWhileTheMeshsTrianglesAreListed) {
  TTriangle t;
  AddUniformPoints(t, 20000, 53);
  TestProgress stop;
  // The stop comes once the listing has begun.
  stop.onPosition = [&] { stop.stop = true; };
  int32_t c = 0;
  {
    TMeshOrderFrom meshOrder(3);
    EXPECT_FALSE(t.TriangleFrame(c, &stop));
  }
  EXPECT_GT(stop.asked, 1);
  EXPECT_GT(t.GetSpisEdges()->NumbEdges, 0);
  EXPECT_LT(t.GetSpisEdges()->NumbEdges, 1000);
  EXPECT_FALSE(t.Busy());
}

TEST(TriangleInsertion, TiesAndLinesStillTileTheHull) {
  // A lattice: every square on one circle, so the two constructions may
  // pick other diagonals; both tile the hull and keep the line.
  ExpectSameAsFront(
      [](TTriangle& t) {
        for (int j = 0; j < 50; ++j)
          for (int i = 0; i < 50; ++i) ASSERT_TRUE(t.AddPoint(i * 7.0, j * 7.0, i + j));
        const TPointDouble line[3] = {{3.5, 3.5}, {143.5, 213.5}, {283.5, 24.5}};
        const int32_t parts[1] = {3};
        ASSERT_TRUE(t.AddLine(line, parts, 1, 5));
      },
      "lattice", false);
}

TEST(TriangleInsertion, PredicatesAreExact) {
  // Random small integers and their scaled copies near the rounding limit,
  // against 128-bit integer determinants.
  std::mt19937_64 g(41);
  std::uniform_int_distribution<int64_t> d(-(1 << 20), 1 << 20), small(-4, 4);
  int nearZero = 0;
  for (int k = 0; k < 20000; ++k) {
    int64_t v[8];
    for (auto& x : v) x = (k % 2) ? small(g) : d(g);
    using I = __int128;
    const I o = I(v[2] - v[0]) * (v[5] - v[1]) - I(v[3] - v[1]) * (v[4] - v[0]);
    const I adx = v[0] - v[6], ady = v[1] - v[7], bdx = v[2] - v[6], bdy = v[3] - v[7], cdx = v[4] - v[6], cdy = v[5] - v[7];
    const I c = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) - (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady) +
                (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
    // The same points shifted far from the origin and scaled by a power of
    // two: the signs may not change.
    const double s = 1.0 / 1024, off = 7.4e6;
    auto X = [&](int i) { return off + double(v[i]) * s; };
    EXPECT_EQ(tin_detail::OrientSign(X(0), X(1), X(2), X(3), X(4), X(5)), (o > 0) - (o < 0)) << k;
    EXPECT_EQ(tin_detail::InCircleSign(X(0), X(1), X(2), X(3), X(4), X(5), X(6), X(7)), (c > 0) - (c < 0)) << k;
    nearZero += c == 0 || o == 0;
  }
  EXPECT_GT(nearZero, 100);
}


TEST(TriangleInsertion, InputsItCannotTakeGoToTheFront) {
  // All points on one line: no mesh; the front answers as before.
  TTriangle line, lineFront;
  for (TTriangle* t : {&line, &lineFront})
    for (int i = 0; i < 1500; ++i) ASSERT_TRUE(t->AddPoint(i * 3.0, i * 1.5, i));
  const int64_t before = tin_detail::gInsertionBuilds;
  int32_t c = 0;
  bool ok;
  {
    TInsertionFrom always(3);
    ok = line.TriangleFrame(c, nullptr);
  }
  EXPECT_EQ(tin_detail::gInsertionBuilds, before);
  {
    TInsertionFrom never(INT_MAX);
    EXPECT_EQ(lineFront.TriangleFrame(c, nullptr), ok);
  }
  const std::vector<TElEdge> a = Edges(line), b = Edges(lineFront);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(TElEdge)), 0);
  // A point that is not a number keeps the mesh away too.
  TTriangle nan;
  std::mt19937 g(51);
  std::uniform_real_distribution<double> d(0, 100);
  for (int i = 0; i < 1500; ++i) ASSERT_TRUE(nan.AddPoint(d(g), d(g), 0));
  ASSERT_TRUE(nan.AddPoint(std::nan(""), 5, 0));
  {
    TInsertionFrom always(3);
    EXPECT_FALSE(nan.TriangleFrame(c, nullptr));  // no grid over an extent that is not a number
  }
  EXPECT_EQ(tin_detail::gInsertionBuilds, before);
}

TEST(TriangleInsertion, StopWhileTheMeshGrows) {
  TTriangle t;
  AddUniformPoints(t, 70000, 52);
  TestProgress stop;
  stop.stop = true;
  int32_t c = 0;
  EXPECT_FALSE(t.TriangleFrame(c, &stop));
  EXPECT_GT(stop.asked, 0);
  EXPECT_EQ(t.GetSpisEdges()->NumbEdges, 0);
  EXPECT_FALSE(t.Busy());
  // The object builds normally afterwards.
  ASSERT_TRUE(t.TriangleFrame(c, nullptr));
  const TNetStats s = CheckNet(t);
  EXPECT_EQ(s.BadEdges, 0);
  EXPECT_NEAR(s.Area, PolyArea(Hull(LivePoints(t))), 1e-9 * s.Area);
}

TEST(TriangleInsertion, FiltersAgreeWithExactSumsOnNearlyOneCircle) {
  // Four points computed onto one circle (so their determinant is rounding
  // noise) in plane coordinates, and three points on one computed line.
  std::mt19937_64 g(61);
  std::uniform_real_distribution<double> ang(0, 2 * M_PI), r(1, 5000), t(-1, 1);
  int zero = 0;
  for (int k = 0; k < 20000; ++k) {
    const double cx = 7.4e6 + t(g) * 1e4, cy = 6.1e6 + t(g) * 1e4, R = r(g);
    double x[4], y[4];
    for (int i = 0; i < 4; ++i) {
      const double a = ang(g);
      x[i] = cx + R * std::cos(a);
      y[i] = cy + R * std::sin(a);
    }
    const int s = tin_detail::InCircleExpansion(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]);
    EXPECT_EQ(tin_detail::InCircleSign(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]), s) << k;
    zero += s == 0;
    const double u = t(g), dx = r(g), dy = r(g) * t(g);
    const double lx = cx + u * dx, ly = cy + u * dy;
    const int o = tin_detail::OrientExact(cx, cy, cx + dx, cy + dy, lx, ly);
    EXPECT_EQ(tin_detail::OrientSign(cx, cy, cx + dx, cy + dy, lx, ly), o) << k;
  }
  EXPECT_LT(zero, 100);
}

TEST(TriangleInsertion, HilbertIndexFollowsTheCurve) {
  // The plain bit-by-bit rule, against which the table is checked.
  auto plain = [](uint32_t x, uint32_t y) {
    constexpr uint32_t n = 1u << 16;
    uint32_t d = 0;
    for (uint32_t s = n / 2; s > 0; s /= 2) {
      const uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
      d += s * s * ((3 * rx) ^ ry);
      if (ry == 0) {
        if (rx == 1) {
          x = n - 1 - x;
          y = n - 1 - y;
        }
        std::swap(x, y);
      }
    }
    return d;
  };
  std::mt19937 g(71);
  for (int k = 0; k < 200000; ++k) {
    const uint32_t x = g() & 0xffff, y = g() & 0xffff;
    ASSERT_EQ(tin_detail::HilbertIndex(x, y), plain(x, y)) << x << " " << y;
  }
  for (const uint32_t x : {0u, 1u, 0x7fffu, 0x8000u, 0xfffeu, 0xffffu})
    for (const uint32_t y : {0u, 1u, 0x7fffu, 0x8000u, 0xfffeu, 0xffffu})
      EXPECT_EQ(tin_detail::HilbertIndex(x, y), plain(x, y)) << x << " " << y;
  // The corner square of 64 x 64 cells is the curve's first 4096 steps,
  // each to a side neighbour.
  std::vector<std::pair<int, int>> at(4096, {-1, -1});
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) {
      const uint32_t d = tin_detail::HilbertIndex(uint32_t(x), uint32_t(y));
      ASSERT_LT(d, 4096u);
      ASSERT_EQ(at[d].first, -1);
      at[d] = {x, y};
    }
  for (size_t d = 1; d < at.size(); ++d)
    EXPECT_EQ(std::abs(at[d].first - at[d - 1].first) + std::abs(at[d].second - at[d - 1].second), 1) << d;
}

TEST(TriangleInsertion, SmallNearlyCircularClustersInAWideBoxStayDelaunayAndLinked) {
  // Clusters of points computed onto circles a millimetre wide, far apart in
  // a box of hundreds of kilometres: their determinants are far below any
  // bound taken from the box, so each test must fall back to its own.
  std::mt19937_64 g(73);
  std::uniform_real_distribution<double> u(0, 1), ang(0, 2 * M_PI);
  std::vector<TElPoint> pts(1);
  auto add = [&](double x, double y) { pts.push_back({int32_t(pts.size()), x, y, 0, 0}); };
  for (int c = 0; c < 40; ++c) {
    const double cx = 7.4e6 + 3e5 * u(g), cy = 6.1e6 + 3e5 * u(g);
    for (int i = 0; i < 25; ++i) {
      const double a = ang(g), r = i % 5 == 0 ? 2e-3 : 1e-3;
      add(cx + r * std::cos(a), cy + r * std::sin(a));
    }
  }
  for (int i = 0; i < 300; ++i) add(7.4e6 + 3e5 * u(g), 6.1e6 + 3e5 * u(g));
  tin_detail::TInsertion mesh;
  ASSERT_TRUE(mesh.Build(pts.data(), int32_t(pts.size()) - 1));
  auto P = [&](int32_t v) { return pts[size_t(v)]; };
  int real = 0;
  for (int32_t t = 0; t < mesh.Triangles(); ++t) {
    using M = tin_detail::TInsertion;
    const int32_t a = mesh.H[2 * size_t(M::Half(t, 0))], b = mesh.H[2 * size_t(M::Half(t, 1))],
                  c = mesh.H[2 * size_t(M::Half(t, 2))];
    if (a == 0 || b == 0 || c == 0) continue;
    ++real;
    EXPECT_EQ(tin_detail::OrientExact(P(a).X, P(a).Y, P(b).X, P(b).Y, P(c).X, P(c).Y), 1) << t;
    for (int k = 0; k < 3; ++k) {
      const int32_t twin = mesh.H[2 * size_t(M::Half(t, k)) + 1];
      const int32_t d = mesh.H[2 * size_t(tin_detail::TInsertion::Prev(twin))];
      if (d == 0) continue;
      EXPECT_LE(tin_detail::InCircleExpansion(P(a).X, P(a).Y, P(b).X, P(b).Y, P(c).X, P(c).Y, P(d).X, P(d).Y), 0)
          << t << " " << k;
    }
  }
  // 1,300 points, of them a hull of some dozens: about twice as many triangles.
  EXPECT_GT(real, 2400);
  // Every half-edge is its twin's twin, runs against it, and is found from
  // its start vertex.
  for (int32_t t = 0; t < mesh.Triangles(); ++t) {
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t h = tin_detail::TInsertion::Half(t, k);
      const int32_t twin = mesh.H[2 * size_t(h) + 1];
      ASSERT_GE(twin, 0);
      ASSERT_LT(tin_detail::TInsertion::Tri(twin), mesh.Triangles());
      ASSERT_LT(twin & 3, 3);
      EXPECT_EQ(mesh.H[2 * size_t(twin) + 1], h);
      const int32_t u = mesh.H[2 * size_t(h)], v = mesh.H[2 * size_t(tin_detail::TInsertion::Next(h))];
      EXPECT_EQ(mesh.H[2 * size_t(twin)], v);
      EXPECT_EQ(mesh.H[2 * size_t(tin_detail::TInsertion::Next(twin))], u);
      if (u != 0 && v != 0) {
        EXPECT_EQ(mesh.FindHalfEdge(u, v), h);
      }
    }
  }
}
