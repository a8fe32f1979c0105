/*
 * Checks plane geometry functions of the kernel against results worked out by hand on small
 * shapes: azimuths, vertex angles, perpendiculars, circle crossings, box and nearness tests,
 * geometry equality, sector coverage and a weighted mean. Each test stands alone and feeds literal
 * coordinates straight to the functions, building containers only where one is needed. Results
 * come back through reference arguments beside a success flag or a case number, so degenerate
 * input is checked both for the refusal and for the values left in the outputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"

#include "test_shapes.h"

namespace {

using testshapes::Pts;
using testshapes::LoadParts;

TEST(AngleProx, AzimuthRunsFromNorthTowardsEast) {
  struct Case {
    double x2, y2, a;
    int q;
  };
  // Zero lies along +X and the angle grows towards -Y, so (0, -10) gives 90 and (0, 10) gives 270.
  // A quarter includes its lower bound: 90 is already in quarter 2, while 45 is in quarter 1.
  const Case cases[] = {{10, 0, 0, 1},     {0, -10, 90, 2},  {-10, 0, 180, 3},
                        {0, 10, 270, 4},   {10, 10, 315, 4}, {-10, -10, 135, 2},
                        {10, -10, 45, 1},  {-10, 10, 225, 3}};
  for (const Case& c : cases) {
    double a = -1;
    CalcAzimuth(0, 0, c.x2, c.y2, a);
    EXPECT_NEAR(a, c.a, 1e-12) << c.x2 << "," << c.y2;
    int32_t q = -1;
    CalcAzimuthQuarter(0, 0, c.x2, c.y2, a, q);
    EXPECT_NEAR(a, c.a, 1e-12) << c.x2 << "," << c.y2;
    EXPECT_EQ(q, c.q) << c.x2 << "," << c.y2;
  }
  // For coincident points the two functions differ: CalcAzimuth answers 360, a value no real
  // direction in the table has, while CalcAzimuthQuarter answers angle 0 with quarter 0.
  double a = 0;
  CalcAzimuth(3, 4, 3, 4, a);
  EXPECT_EQ(a, 360);
  int32_t q = 7;
  CalcAzimuthQuarter(3, 4, 3, 4, a, q);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(q, 0);
}

TEST(AngleProx, VertexAnglesAndTheirSign) {
  double a = 0;
  ASSERT_TRUE(CalcAngleAtVertex({0, 0}, {1, 0}, {1, 1}, a));
  EXPECT_NEAR(a, 90, 1e-9);
  // The sign tells the side of the turn: with Y drawn upwards, a left turn at the middle point is
  // negative and a right turn positive.
  ASSERT_TRUE(CalcAngleAtVertexSigned({0, 0}, {1, 0}, {1, 1}, a));
  EXPECT_NEAR(a, -90, 1e-9);
  ASSERT_TRUE(CalcAngleAtVertexSigned({0, 0}, {1, 0}, {1, -1}, a));
  EXPECT_NEAR(a, 90, 1e-9);
  ASSERT_TRUE(CalcAngleAtVertexSigned({0, 0}, {1, 0}, {2, 0}, a));
  EXPECT_NEAR(a, 180, 1e-9);  // collinear: positive
  a = 5;
  EXPECT_FALSE(CalcAngleAtVertex({0, 0}, {0, 0}, {1, 1}, a));
  EXPECT_EQ(a, 0);
}

TEST(AngleProx, PerpendicularsAndDistancesToALine) {
  double dist = -1, x = -1, y = -1;
  ASSERT_TRUE(CalcPerpendicularFoot({5, 5}, {0, 0}, {10, 0}, dist, x, y));
  EXPECT_NEAR(x, 5, 1e-12);
  EXPECT_NEAR(y, 0, 1e-12);
  EXPECT_NEAR(dist, 5, 1e-12);
  // The foot on the line y = x has both coordinates (20 + 3) / 2 = 11.5, past the end (10, 10), so
  // the foot is not held to the segment.
  ASSERT_TRUE(CalcPerpendicularFoot({20, 3}, {0, 0}, {10, 10}, dist, x, y));  // beyond B: still the line
  EXPECT_NEAR(x, 11.5, 1e-9);
  EXPECT_NEAR(y, 11.5, 1e-9);
  EXPECT_FALSE(CalcPerpendicularFoot({5, 5}, {1, 1}, {1, 1}, dist, x, y));
  EXPECT_EQ(dist, 0);
  EXPECT_EQ(x, 0);

  double d2 = -1;
  TPointDouble foot{9, 9};
  // Unlike CalcPerpendicularFoot, this one refuses a foot outside the segment, here x = 15 on 0 to
  // 10, and zeroes its outputs.
  EXPECT_FALSE(CalcPerpendicularToSegment({15, 5}, {0, 0}, {10, 0}, d2, foot));
  EXPECT_EQ(d2, 0);
  EXPECT_EQ(+foot.X, 0);
  ASSERT_TRUE(CalcPerpendicularToSegment({5, 5}, {0, 0}, {10, 0}, d2, foot));
  // The distance comes back squared: 5 * 5 = 25.
  EXPECT_NEAR(d2, 25, 1e-9);
  EXPECT_NEAR(+foot.X, 5, 1e-12);
  EXPECT_NEAR(+foot.Y, 0, 1e-12);

  struct Case {
    TPointDouble p, a, b;
    int r;
    double d;
  };
  // The result is 0 when the foot falls between the ends, 1 when it falls before a, 2 when beyond
  // b, and -1 when the ends coincide. The distance is to the endless line even off the segment:
  // (15, 5) gives 5, not the 7.07 to the end (10, 0).
  const Case cases[] = {{{5, 5}, {0, 0}, {10, 0}, 0, 5},   {{15, 5}, {0, 0}, {10, 0}, 2, 5},
                        {{-5, 5}, {0, 0}, {10, 0}, 1, 5},  {{0, 0}, {0, 0}, {10, 0}, 0, 0},
                        {{0, 0}, {3, 3}, {3, 3}, -1, 0}};
  for (const Case& c : cases) {
    double d = -1;
    EXPECT_EQ(CalcDistPointToLine(c.p, c.a, c.b, d), c.r) << c.p.X << "," << c.p.Y;
    EXPECT_NEAR(d, c.d, 1e-9);
  }
}

TEST(AngleProx, LineCircleCrossings) {
  TPointDouble p1, p2;
  EXPECT_EQ(CrossLineCircle({0, 0}, {-10, 0}, {10, 0}, 5, p1, p2), 2);
  EXPECT_NEAR(+p1.X, -5, 1e-12);
  EXPECT_NEAR(+p2.X, 5, 1e-12);
  // The crossings are ordered along the direction of the line, and a negative radius works as its
  // absolute value.
  EXPECT_EQ(CrossLineCircle({0, 0}, {10, 0}, {-10, 0}, -5, p1, p2), 2);  // walking back: +5 first
  EXPECT_NEAR(+p1.X, 5, 1e-12);
  // A tangent line counts as one crossing, and both output points receive it.
  EXPECT_EQ(CrossLineCircle({0, 5}, {-10, 0}, {10, 0}, 5, p1, p2), 1);
  EXPECT_NEAR(+p1.X, 0, 1e-12);
  EXPECT_NEAR(+p1.Y, 0, 1e-12);
  EXPECT_NEAR(+p2.X, 0, 1e-12);
  EXPECT_EQ(CrossLineCircle({0, 6}, {-10, 0}, {10, 0}, 5, p1, p2), 0);
  // A zero radius gives no crossing even though the line passes through the centre.
  EXPECT_EQ(CrossLineCircle({0, 0}, {-10, 0}, {10, 0}, 0, p1, p2), 0);
  EXPECT_EQ(CrossLineCircle({0, 0}, {1, 1}, {1, 1}, 5, p1, p2), 0);
  EXPECT_EQ(+p1.X, 0);
}

TEST(AngleProx, SegmentsAndGeometriesAgainstBoxes) {
  const TGabarit g{0, 0, 10, 10};
  EXPECT_TRUE(IsCrossSegmentGabarit(g, -5, 5, 15, 5));
  EXPECT_FALSE(IsCrossSegmentGabarit(g, -5, 20, 15, 20));
  // The segment lies on x + y = -1 and just misses the corner (0, 0), although its own bounding
  // box overlaps the square; comparing boxes alone would answer wrongly.
  EXPECT_FALSE(IsCrossSegmentGabarit(g, -10, 9, 9, -10));
  EXPECT_TRUE(IsCrossSegmentGabarit(g, -10, 10, 10, -10));  // through the corner (0, 0)
  EXPECT_TRUE(IsCrossSegmentGabarit(g, 2, 2, 3, 3));        // wholly inside
  // A box shrunk to a point is still hit when that point lies on the segment.
  EXPECT_TRUE(IsCrossSegmentGabarit({5, 5, 5, 5}, 0, 0, 10, 10));
  EXPECT_FALSE(IsCrossSegmentGabarit({5, 6, 5, 6}, 0, 0, 10, 10));

  TPolyMetric m;
  LoadParts(m, {{{0, 0}, {10, 0}}, {{20, 20}}, {{0, 10}, {10, 10}, {10, 20}}});
  // The last argument is half the side: the square spans y from 0 to 2 and touches the edge on y =
  // 0, and touching counts.
  EXPECT_TRUE(IsPolyMetricCrossSquare(m, 5, 1, 1));
  EXPECT_FALSE(IsPolyMetricCrossSquare(m, 5, 5, 1));
  EXPECT_FALSE(IsPolyMetricCrossSquare(m, 20, 20, 1));  // one-point part: no edge
  EXPECT_TRUE(IsPolyMetricCrossSquare(m, 11, 15, 1));   // the third part's second edge

  TPolyMetric line;
  LoadParts(line, {{{0, 0}, {10, 0}}});
  EXPECT_TRUE(IsPointNearPolyMetric({5, 0.5}, line, 1));
  // The limit is strict: a distance of exactly 1 is not near.
  EXPECT_FALSE(IsPointNearPolyMetric({5, 1}, line, 1));
  EXPECT_FALSE(IsPointNearPolyMetric({11, 0}, line, 1));
  EXPECT_TRUE(IsPointNearPolyMetric({-0.5, 0.5}, line, 1));  // near the first vertex
  EXPECT_TRUE(IsPointNearPolyMetric({10, 13}, m, 1.5));      // an edge of part 3
  TPolyMetric one;
  LoadParts(one, {{{0, 0}}});
  // A single point has no edge, so nothing is near it, not even the point itself.
  EXPECT_FALSE(IsPointNearPolyMetric({0, 0}, one, 1));
}

TEST(AngleProx, EqualAttributedGeometries) {
  TAttrMetric a, b;
  const Pts p{{0, 0}, {1, 0}, {1, 1}, {5, 5}, {6, 6}};
  const int32_t c1[] = {3, 2};
  const int32_t c2[] = {2, 3};
  ASSERT_TRUE(a.SetPolyMetric(p.data(), c1, 2));
  ASSERT_TRUE(b.SetPolyMetric(p.data(), c1, 2));
  TPointAttr v = b.GetMetricVal(2);
  v.tag = 77;  // marks are not compared
  b.SetMetricVal(2, v);
  EXPECT_TRUE(IsEqualAttrMetric(&a, &b));
  EXPECT_FALSE(IsEqualAttrMetric(&a, nullptr));
  v.Y = 0.5;
  b.SetMetricVal(2, v);
  EXPECT_FALSE(IsEqualAttrMetric(&a, &b));
  // Reloading restores the changed point, so only the split of the same five points into parts, 2
  // + 3 against 3 + 2, makes the two unequal.
  ASSERT_TRUE(b.SetPolyMetric(p.data(), c2, 2));
  EXPECT_FALSE(IsEqualAttrMetric(&a, &b));
}

TEST(AngleProx, SurroundedPointNeedsAllFourSectors) {
  auto run = [](const std::vector<TXYZ>& pts) {
    T3DoubleCont c;
    for (const TXYZ& p : pts) c.AddVal(p);
    return IsPointSurrounded({0, 0, 0}, c, 3, 0);
  };
  EXPECT_TRUE(run({{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}}));
  // (2, 1) lies about 63 degrees from +Y towards +X, past the 45 where sector 0 ends, so that
  // sector stays empty.
  EXPECT_FALSE(run({{2, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}}));
  EXPECT_FALSE(run({{0, 1, 0}, {1, 0, 1}, {0, -1, 0}, {-1, 0, 0}}));
  EXPECT_FALSE(run({{0, 1, 0}, {1, 0, 0}, {0, -1, 0}}));
  EXPECT_FALSE(run({{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-4, 0, 0}}));  // beyond R
  EXPECT_FALSE(run({{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 0}}));   // P itself
  // Sector 0 runs from -9 to 45 degrees from +Y towards +X.
  const double r = 2, a1 = -8 * M_PI / 180, a2 = 44 * M_PI / 180, a3 = -10 * M_PI / 180;
  EXPECT_TRUE(run({{r * std::sin(a1), r * std::cos(a1), 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}}));
  EXPECT_TRUE(run({{r * std::sin(a2), r * std::cos(a2), 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}}));
  EXPECT_FALSE(run({{r * std::sin(a3), r * std::cos(a3), 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}}));
}

TEST(AngleProx, WeightedMean) {
  auto run = [](const Pts& pairs, double& mean) {
    TDoubleDoubleCont c;
    for (const TPointDouble& p : pairs) c.AddVal(p);
    return CalcWeightedMean(c, mean);
  };
  double mean = -1;
  ASSERT_TRUE(run({{2, 10}, {4, 40}}, mean));
  // Each Y is weighted by 1 / X: (10 / 2 + 40 / 4) / (1 / 2 + 1 / 4) = 15 / 0.75 = 20.
  EXPECT_NEAR(mean, 20, 1e-12);
  // An X of 0 would make the weight infinite; that pair's Y is returned as it is.
  ASSERT_TRUE(run({{0, 7}, {5, 9}}, mean));
  EXPECT_EQ(mean, 7);
  // One pair is too few: the call fails and the mean is set to 0.
  EXPECT_FALSE(run({{2, 10}}, mean));
  EXPECT_EQ(mean, 0);
}

}  // namespace
