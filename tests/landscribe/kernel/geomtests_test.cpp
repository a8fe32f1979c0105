/*
 * Checks area, point location, segment crossings and box tests on metrics made of several parts,
 * where the first part is the outer contour and later ones are holes. Shapes go through LoadParts
 * into a TPolyMetric, which the tests query directly or view through other metric forms that must
 * give equal answers. Parts and points are numbered from 1, and reloading a metric replaces its
 * earlier parts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"

#include "test_shapes.h"

namespace {

using testshapes::Pts;
using testshapes::LoadParts;

Pts Square(double x0, double y0, double s, bool cw) {
  // The ring is closed by repeating its first point, so a square takes five points; reversing the
  // list keeps it closed.
  Pts p{{x0, y0}, {x0, y0 + s}, {x0 + s, y0 + s}, {x0 + s, y0}, {x0, y0}};
  if (!cw) return Pts(p.rbegin(), p.rend());
  return p;
}

TEST(GeomTests, AreaWithHolesSkipsShortParts) {
  TPolyMetric m;
  LoadParts(m, {Square(0, 0, 10, true), Square(4, 4, 2, false)});
  EXPECT_DOUBLE_EQ(CalcAreaPolyMetric(m), 96);
  // The two-point part adds nothing, and the hole is subtracted whichever way it runs: 100 - 4 =
  // 96 here too.
  LoadParts(m, {Square(0, 0, 10, true), {{1, 1}, {2, 2}}, Square(4, 4, 2, true)});
  EXPECT_DOUBLE_EQ(CalcAreaPolyMetric(m), 96);
  // An open contour gets its closing term.
  LoadParts(m, {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}});
  EXPECT_DOUBLE_EQ(CalcAreaPolyMetric(m), 100);
  // With a first part too short to enclose area the result is 0, not the 4 of the second square.
  LoadParts(m, {{{0, 0}, {0, 10}}, Square(4, 4, 2, true)});
  EXPECT_EQ(CalcAreaPolyMetric(m), 0);
  TPolyMetric empty;
  EXPECT_EQ(CalcAreaPolyMetric(empty), 0);
}

TEST(GeomTests, PointAgainstAnObjectWithHolesInEveryForm) {
  TPolyMetric m;
  LoadParts(m, {Square(0, 0, 10, true), Square(2, 2, 2, false), Square(6, 6, 2, false)});
  struct Case {
    double x, y;
    int r;
  };
  // 1 is inside, 0 on the border of the contour or of a hole, -1 outside or within a hole: (3, 3)
  // lies in the hole 2..4.
  const Case cases[] = {{1, 1, 1},   {3, 3, -1}, {7, 7, -1},  {2, 3, 0},  {8, 7, 0},
                        {0, 5, 0},   {10, 10, 0}, {5, 5, 1},  {-1, 5, -1}, {11, 11, -1}};
  // The same geometry by reference, attributed and in 3-D.
  TPolyMetricRec rec{m.GetPointerToPoints(), m.GetPointerToArrCount(), m.CountPoints(), m.CountPoly()};
  TAttrMetric attr;
  ASSERT_TRUE(attr.CopyFromPoly(m));
  std::vector<TXYZ> xyz;
  for (int i = 1; i <= m.CountPoints(); ++i) xyz.push_back({m.GetMetricVal(i).X, m.GetMetricVal(i).Y, 7});
  // Takes xyz.data() after the last push_back, since growth of the vector would invalidate the
  // pointer.
  TXYZMetric m3{xyz.data(), m.GetPointerToArrCount(), m.CountPoints(), m.CountPoly()};
  for (const Case& c : cases) {
    EXPECT_EQ(PointInPolyMetric(m, c.x, c.y), c.r) << c.x << "," << c.y;
    EXPECT_EQ(PointInPolyMetricRec(rec, c.x, c.y), c.r) << c.x << "," << c.y;
    EXPECT_EQ(PointInAttrMetric(attr, c.x, c.y), c.r) << c.x << "," << c.y;
    EXPECT_EQ(PointInXYZMetric(m3, c.x, c.y), c.r) << c.x << "," << c.y;
    EXPECT_EQ(IsPointInPolyMetric(m, c.x, c.y), c.r >= 0);
  }
  const Pts inside{{1, 1}, {5, 5}, {9, 1}};
  EXPECT_TRUE(AllPointsInPolyMetric(inside.data(), 3, m));
  // (0, 5) is on the border, which IsPointInPolyMetric accepts but this stricter test refuses.
  const Pts border{{1, 1}, {0, 5}};
  EXPECT_FALSE(AllPointsInPolyMetric(border.data(), 2, m));
  EXPECT_TRUE(AllPointsInPolyMetric(nullptr, 0, m));
  // Part counts that run past the points are not followed.
  TPolyMetricRec bad{m.GetPointerToPoints(), nullptr, m.CountPoints(), 3};
  EXPECT_EQ(PointInPolyMetricRec(bad, 1, 1), -1);
  // The first count fits the 15 points and the second overruns them, so (1, 1) is still found
  // inside the first part.
  int32_t bigCounts[] = {5, 1000000};
  TPolyMetricRec big{m.GetPointerToPoints(), bigCounts, m.CountPoints(), 2};
  EXPECT_EQ(PointInPolyMetricRec(big, 1, 1), 1);
}

TEST(GeomTests, SegmentCrossingsCarryTheEdgeNumber) {
  TPolyMetric m;
  LoadParts(m, {Square(0, 0, 10, true), Square(2, 2, 2, true)});
  T3DoubleCont c;
  // A leftover value, which the call must clear for the count to be 4.
  c.AddVal({99, 99, 99});
  ASSERT_TRUE(CrossSegmentPolyMetric({3, -5}, {3, 15}, m, c));
  ASSERT_EQ(c.Count(), 4);
  std::vector<std::pair<double, double>> got;
  for (int i = 1; i <= 4; ++i) got.push_back({c.GetVal(i).Y, c.GetVal(i).Z});
  // Pairs are Y and edge number, in edge order. An edge takes the number of its start point
  // counted through all parts: the second square starts at point 6, so its side Y = 4 is edge 7.
  const std::vector<std::pair<double, double>> want{{10, 2}, {0, 4}, {4, 7}, {2, 9}};
  EXPECT_EQ(got, want);
  EXPECT_FALSE(CrossSegmentPolyMetric({20, 20}, {30, 30}, m, c));
  EXPECT_EQ(c.Count(), 0);
}

TEST(GeomTests, PartsAgainstABox) {
  TPolyMetric m;
  LoadParts(m, {{{0, 0}, {0, 10}}, {{5, -5}, {5, 2}, {6, 2}}});
  const TGabarit g{4, 3, 8, 8};
  EXPECT_FALSE(IsSubObjPointInGabarit(g, m, 1));
  EXPECT_FALSE(IsSubObjPointInGabarit(g, m, 2));
  EXPECT_TRUE(IsSubObjPointInGabarit({5, 2, 6, 2}, m, 2));  // borders included
  EXPECT_FALSE(IsSubObjPointInGabarit(g, m, 3));
  EXPECT_FALSE(IsSubObjCrossGabarit(g, m, 1));
  EXPECT_FALSE(IsSubObjCrossGabarit(g, m, 2));
  // Crosses only the side Y = Ymin.
  LoadParts(m, {{{5, 0}, {5, 4}}});
  EXPECT_TRUE(IsSubObjCrossGabarit(g, m, 1));
  EXPECT_FALSE(IsSubObjCrossGabarit(g, m, 0));
}

}  // namespace
