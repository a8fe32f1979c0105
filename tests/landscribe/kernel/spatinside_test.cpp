#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpatInside.h"
#include "test_shapes.h"

namespace {

using testshapes::Closed;
using testshapes::LoadParts;
using testshapes::Pts;

Pts Square(double x0, double y0, double s) {
  return Closed({{x0, y0}, {x0, y0 + s}, {x0 + s, y0 + s}, {x0 + s, y0}});
}

// A jagged outer contour with a square hole, a triangular hole and a hole
// whose vertices line up with the outer contour's.
void Jagged(TPolyMetric& m) {
  LoadParts(m, {Closed({{0, 0}, {0, 10}, {3, 12}, {5, 10}, {7, 14}, {10, 10}, {12, 10}, {12, 4}, {9, 2}, {12, 0}, {6, -2}}),
                Square(2, 2, 2), Closed({{6, 6}, {8, 9}, {9, 6}}), Square(9, 4, 2)});
}

TEST(SpatInside, AgreesWithTheGeometryTestOnAGrid) {
  TPolyMetric m;
  Jagged(m);
  for (int ppf : {1, 3, 20}) {
    TSpatInside s;
    ASSERT_TRUE(s.LoadPolygon(5, ppf, m));
    EXPECT_EQ(s.ID(), 5);
    int inside = 0, border = 0;
    for (double x = -1; x <= 15; x += 0.25) {
      for (double y = -3; y <= 15; y += 0.25) {
        const int32_t want = PointInPolyMetric(m, x, y);
        ASSERT_EQ(s.Inside(x, y), want) << "ppf " << ppf << " at " << x << "," << y;
        inside += want == 1;
        border += want == 0;
      }
    }
    EXPECT_GT(inside, 1000);
    EXPECT_GT(border, 100);
  }
}

TEST(SpatInside, SquareWithAHole) {
  TPolyMetric m;
  LoadParts(m, {Square(0, 0, 10), Square(4, 4, 2)});
  TSpatInside s;
  ASSERT_TRUE(s.LoadPolygon(1, 2, m));
  EXPECT_EQ(s.Inside(-0.001, 5), -1);  // just outside the box
  EXPECT_EQ(s.Inside(10.5, 5), -1);
  EXPECT_EQ(s.Inside(2, 5), 1);   // the ray crosses the hole
  EXPECT_EQ(s.Inside(5, 5), -1);  // in the hole
  EXPECT_EQ(s.Inside(4, 5), 0);   // on the hole's border
  EXPECT_EQ(s.Inside(6, 6), 0);   // a corner of the hole
  EXPECT_EQ(s.Inside(0, 3), 0);   // on the outer contour
  EXPECT_EQ(s.Inside(2, 0), 0);
  EXPECT_EQ(s.Inside(1, 4), 1);   // the ray runs through the hole's corner
  EXPECT_EQ(s.Inside(1, 10), 0);
  EXPECT_EQ(s.Inside(NAN, 5), -1);
  EXPECT_EQ(s.Inside(5, NAN), -1);
}

TEST(SpatInside, ManyVerticesAndRandomPoints) {
  // A star of 2,000 vertices with a hole of 500: many frames.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> rad(700, 1000), any(-1100, 1100);
  Pts outer, hole;
  for (int i = 0; i < 2000; ++i) {
    const double a = 2 * M_PI * i / 2000, r = rad(rng);
    outer.push_back({std::round(r * std::cos(a)), std::round(r * std::sin(a))});
  }
  for (int i = 0; i < 500; ++i) {
    const double a = -2 * M_PI * i / 500, r = 200 + 100 * std::sin(7 * a);
    hole.push_back({std::round(r * std::cos(a)), std::round(r * std::sin(a))});
  }
  TPolyMetric m;
  LoadParts(m, {Closed(outer), Closed(hole)});
  TSpatInside s;
  ASSERT_TRUE(s.LoadPolygon(1, 20, m));
  for (int i = 0; i < 5000; ++i) {
    const double x = std::round(any(rng)), y = std::round(any(rng));
    ASSERT_EQ(s.Inside(x, y), PointInPolyMetric(m, x, y)) << x << "," << y;
  }
  // Vertices and midpoints of edges.
  for (int i = 1; i < m.CountPoints(); i += 7) {
    const TPointDouble a = m.GetMetricVal(i), b = m.GetMetricVal(i + 1);
    ASSERT_EQ(s.Inside(a.X, a.Y), 0) << i;
    ASSERT_EQ(s.Inside((a.X + b.X) / 2, (a.Y + b.Y) / 2), PointInPolyMetric(m, (a.X + b.X) / 2, (a.Y + b.Y) / 2)) << i;
  }
}

TEST(SpatInside, WithoutAGridEveryTestIsOutside) {
  TPolyMetric m;
  LoadParts(m, {{{0, 5}, {10, 5}, {0, 5}}});  // no area: no grid
  TSpatInside s;
  EXPECT_FALSE(s.LoadPolygon(1, 20, m));
  EXPECT_EQ(s.Inside(5, 5), -1);
}

TEST(SpatInside, SetKeyedByIdentifier) {
  TPolyMetric a, b;
  LoadParts(a, {Square(0, 0, 10)});
  LoadParts(b, {Square(20, 20, 5)});
  TArrSpatInside set;
  ASSERT_TRUE(set.AddObj(17, 20, a));
  ASSERT_TRUE(set.AddObj(-3, 20, b));
  EXPECT_FALSE(set.AddObj(17, 20, b));
  EXPECT_EQ(set.Count(), 2);
  ASSERT_NE(set.GetObj(17), nullptr);
  EXPECT_EQ(set.GetObj(17)->Inside(5, 5), 1);
  EXPECT_EQ(set.GetObj(-3)->Inside(5, 5), -1);
  EXPECT_EQ(set.GetObj(-3)->Inside(22, 22), 1);
  EXPECT_EQ(set.GetObj(4), nullptr);
  // A polygon whose grid fails stays in the set.
  TPolyMetric flat;
  LoadParts(flat, {{{0, 5}, {10, 5}, {0, 5}}});
  EXPECT_FALSE(set.AddObj(9, 20, flat));
  EXPECT_EQ(set.Count(), 3);
  EXPECT_NE(set.GetObj(9), nullptr);
  set.Clear();
  EXPECT_EQ(set.Count(), 0);
  EXPECT_EQ(set.GetObj(17), nullptr);
}

}  // namespace
