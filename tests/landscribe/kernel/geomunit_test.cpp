#include "landscribe/kernel/GeomUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TPointDouble P(double x, double y) { return TPointDouble{x, y}; }

// The square (0,0), (0,10), (10,10), (10,0): east, north, west, south,
// counter-clockwise on a map drawn north up.
const TPointDouble kSquare[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};

TEST(GeomUnit, DirectionAnglesAndDifferences) {
  struct A {
    double dx, dy, expected;
  } const angles[] = {{0, 5, 90}, {0, -5, 270}, {-1, 0, 180}, {1, -1, 315},
                      {0, 0, -1}, {1, 1, 45},   {5e-13, 0, -1}, {-1, -1, 225}};
  for (const A& a : angles)
    EXPECT_DOUBLE_EQ(CalcAngle360(a.dx, a.dy), a.expected) << a.dx << "," << a.dy;
  struct D {
    double a1, a2, expected;
  } const diffs[] = {{350, 10, 20}, {10, 190, 180}, {190, 10, 180}, {10, 350, -20}, {30, 40, 10}};
  for (const D& d : diffs) EXPECT_DOUBLE_EQ(CalcAngleDiff180(d.a1, d.a2), d.expected);
  EXPECT_TRUE(SameValue(1e6, 1e6 + 1e-7));
  EXPECT_FALSE(SameValue(1e6, 1e6 + 1e-5));
  EXPECT_TRUE(SameValue(0, 1e-12));
  EXPECT_FALSE(SameValue(0, 2e-12));
}

TEST(GeomUnit, SignedAreaAndLength) {
  EXPECT_DOUBLE_EQ(CalcAreaPoints(kSquare, 4), 100);
  const TPointDouble closed[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
  EXPECT_DOUBLE_EQ(CalcAreaPoints(closed, 5), 100);
  const TPointDouble clockwise[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_DOUBLE_EQ(CalcAreaPoints(clockwise, 4), -100);
  EXPECT_EQ(CalcAreaPoints(nullptr, 4), 0);
  EXPECT_EQ(CalcAreaPoints(kSquare, 2), 0);
  const TXYZ xyz[] = {{0, 0, 1}, {0, 10, 2}, {10, 10, 3}, {10, 0, 4}};
  EXPECT_DOUBLE_EQ(CalcAreaXYZPoints(xyz, 4), 100);
  const TPointAttr attr[] = {{0, 0, 0, 0, false, false},
                             {0, 10, 0, 0, false, false},
                             {10, 10, 0, 0, false, false}};
  EXPECT_DOUBLE_EQ(CalcAreaAttrPoints(attr, 3), 50);
  EXPECT_EQ(CalcAreaAttrPoints(attr, 2), 0);
  EXPECT_DOUBLE_EQ(CalcLengthPoints(kSquare, 4), 30);
  EXPECT_EQ(CalcLengthPoints(kSquare, 1), 0);
}

TEST(GeomUnit, PointInSquareByRayAngleAndCombinedTests) {
  struct Case {
    double x, y;
    int ray, angle, combined;
  } const cases[] = {
      {5, 5, 1, 1, 1},       // inside
      {5, 0, -2, 0, 0},      // on the border, a vertex has Y = 0
      {20, 5, -1, -1, -1},   // outside
      {5, 10, -2, 0, 0},     // on the border
      {20, 10, -2, -1, -1},  // outside, the ray's line meets vertices
      {0, 0, -2, 0, 0},      // at a vertex
      {-3, 4, -1, -1, -1},   // outside, the ray passes through the square
      {10, 5, -2, 0, 0},     // on an edge, off the vertices
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PointInPolygonRay(kSquare, 4, c.x, c.y), c.ray) << c.x << "," << c.y;
    EXPECT_EQ(PointInPolygonAngle(kSquare, 4, c.x, c.y), c.angle) << c.x << "," << c.y;
    EXPECT_EQ(PointInPolygon(kSquare, 4, c.x, c.y), c.combined) << c.x << "," << c.y;
    EXPECT_EQ(IsPointInPolygon(kSquare, 4, c.x, c.y), c.combined >= 0);
  }
}

TEST(GeomUnit, PointInConcavePolygonAgreesAcrossPointTypes) {
  // A U shape open to the north, closed (first point repeated).
  const std::vector<TPointDouble> u = {{0, 0},  {30, 0},  {30, 10}, {10, 10}, {10, 20},
                                       {30, 20}, {30, 30}, {0, 30},  {0, 0}};
  std::vector<TXYZ> uz;
  std::vector<TPointAttr> ua;
  for (const auto& p : u) {
    uz.push_back(TXYZ{p.X, p.Y, 7});
    ua.push_back(TPointAttr{p.X, p.Y, 1, 2, true, false});
  }
  const int n = static_cast<int>(u.size());
  struct Case {
    double x, y;
    int expected;
  } const cases[] = {{5, 15, 1}, {20, 15, -1}, {20, 5, 1}, {25, 25, 1}, {40, 15, -1}, {10, 15, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(PointInPolygon(u.data(), n, c.x, c.y), c.expected) << c.x << "," << c.y;
    EXPECT_EQ(PointInPolygonAttr(ua.data(), n, c.x, c.y), c.expected);
    EXPECT_EQ(PointInPolygonAngleXYZ(uz.data(), n, c.x, c.y),
              PointInPolygonAngle(u.data(), n, c.x, c.y));
    EXPECT_EQ(IsPointInPolygonAttr(ua.data(), n, c.x, c.y), c.expected >= 0);
  }
  // The same ring as separate segments.
  std::vector<TPointDouble> segs;
  for (int i = 0; i + 1 < n; ++i) {
    segs.push_back(u[i]);
    segs.push_back(u[i + 1]);
  }
  EXPECT_EQ(PointInPolygonRaySegments(segs.data(), static_cast<int>(segs.size()), 5.5, 15.5), 1);
  EXPECT_EQ(PointInPolygonRaySegments(segs.data(), static_cast<int>(segs.size()), 20.5, 15.5), -1);
  EXPECT_EQ(PointInPolygon(u.data(), 0, 1, 1), -1);
}

TEST(GeomUnit, ClassifyAndVectorProduct) {
  struct Case {
    double x, y;
    int expected;
  } const cases[] = {{0, 1, 1}, {0, -1, 2}, {2, 0, 3}, {-1, 0, 4}, {0.5, 0, 5}, {0, 0, 6}, {1, 0, 7}};
  for (const Case& c : cases)
    EXPECT_EQ(ClassifyPointSegment(c.x, c.y, 0, 0, 1, 0), c.expected) << c.x << "," << c.y;
  // Point 2 left of the direction north (west, negative Y) is positive.
  EXPECT_GT(CalcVectProduct(1, 0, 0, 0, 0.5, -1), 0);
  EXPECT_LT(CalcVectProduct(1, 0, 0, 0, 0.5, 1), 0);
  EXPECT_EQ(CalcVectProduct(1, 0, 0, 0, 2, 0), 0);
}

TEST(GeomUnit, SegmentCrossings) {
  TPointDouble r;
  // Crossing in the middle of both.
  EXPECT_TRUE(IsCrossSegments(P(0, 0), P(10, 10), P(0, 10), P(10, 0)));
  EXPECT_TRUE(CrossSegments(P(0, 0), P(10, 10), P(0, 10), P(10, 0), r));
  EXPECT_DOUBLE_EQ(r.X, 5);
  EXPECT_DOUBLE_EQ(r.Y, 5);
  EXPECT_TRUE(CrossSegmentsInner(P(0, 0), P(10, 10), P(0, 10), P(10, 0), r));
  // Collinear with one shared end: true; collinear overlapping: false.
  EXPECT_TRUE(IsCrossSegments(P(0, 0), P(5, 0), P(5, 0), P(9, 0)));
  EXPECT_TRUE(CrossSegments(P(0, 0), P(5, 0), P(5, 0), P(9, 0), r));
  EXPECT_EQ(r.X, 5);
  EXPECT_FALSE(IsCrossSegments(P(0, 0), P(5, 0), P(3, 0), P(9, 0)));
  // Touching at an end is no inner crossing.
  EXPECT_TRUE(IsCrossSegments(P(0, 0), P(10, 0), P(5, 0), P(5, 5)));
  EXPECT_FALSE(CrossSegmentsInner(P(0, 0), P(10, 0), P(5, 0), P(5, 5), r));
  EXPECT_FALSE(CrossSegmentsInner(P(0, 0), P(10, 0), P(10, 0), P(10, 5), r));
  // Apart.
  EXPECT_FALSE(CrossSegments(P(0, 0), P(1, 1), P(5, 0), P(6, -3), r));
  EXPECT_EQ(r.X, 0);
  EXPECT_EQ(r.Y, 0);

  EXPECT_TRUE(CrossLines(P(0, 0), P(1, 1), P(10, 0), P(9, 1), r));
  EXPECT_DOUBLE_EQ(r.X, 5);
  EXPECT_DOUBLE_EQ(r.Y, 5);
  EXPECT_FALSE(CrossLines(P(0, 0), P(1, 1), P(0, 1), P(1, 2), r));
  // The line reaches the segment, the segment stops short of the line.
  EXPECT_TRUE(CrossLineSegment(P(0, 0), P(1, 0), P(5, -1), P(5, 1), r));
  EXPECT_DOUBLE_EQ(r.X, 5);
  EXPECT_DOUBLE_EQ(r.Y, 0);
  EXPECT_FALSE(CrossLineSegment(P(0, 0), P(1, 0), P(5, 1), P(5, 2), r));

  double tab, tcd;
  EXPECT_TRUE(CalcCrossParams(P(0, 0), P(10, 0), P(5, -5), P(5, 15), tab, tcd));
  EXPECT_DOUBLE_EQ(tab, 0.5);
  EXPECT_DOUBLE_EQ(tcd, 0.25);
  EXPECT_FALSE(CalcCrossParams(P(0, 0), P(10, 0), P(0, 1), P(10, 1), tab, tcd));
  EXPECT_EQ(tab, 0);
  EXPECT_EQ(tcd, 0);
  // CD prolonged beyond D hits AB.
  EXPECT_TRUE(CrossSegmentExtension(P(0, 0), P(0, 10), P(10, 5), P(5, 5), tab, tcd));
  EXPECT_DOUBLE_EQ(tab, 0.5);
  EXPECT_DOUBLE_EQ(tcd, 2);
  // The line misses AB: TAB is given, TCD stays 0.
  EXPECT_FALSE(CrossSegmentExtension(P(0, 0), P(0, 10), P(10, 20), P(5, 20), tab, tcd));
  EXPECT_DOUBLE_EQ(tab, 2);
  EXPECT_EQ(tcd, 0);
}

TEST(GeomUnit, SegmentAgainstPolylines) {
  const TPointDouble line[] = {{0, 0}, {0, 10}, {10, 10}, {10, 20}};
  TPointDouble r;
  int32_t edge = 0;
  EXPECT_EQ(CrossSegmentPolyline(P(5, 5), P(5, 15), line, 4, r, edge), 1);
  EXPECT_EQ(edge, 2);
  EXPECT_DOUBLE_EQ(r.X, 5);
  EXPECT_DOUBLE_EQ(r.Y, 10);
  EXPECT_EQ(CrossSegmentPolyline(P(20, 0), P(20, 5), line, 4, r, edge), 0);
  EXPECT_TRUE(IsCrossSegmentPoints(P(5, 5), P(5, 15), line, 4));
  EXPECT_TRUE(IsCrossSegmentPointsInner(P(5, 5), P(5, 15), line, 4));
  // A segment starting at a vertex touches it, but no inner crossing.
  EXPECT_TRUE(IsCrossSegmentPoints(P(0, 10), P(-5, 12), line, 4));
  EXPECT_FALSE(IsCrossSegmentPointsInner(P(0, 10), P(-5, 12), line, 4));
  // Edges ending exactly at the segment's ends are ignored.
  EXPECT_FALSE(IsCrossSegmentPointsOther(P(0, 10), P(-5, 12), line, 4));
  EXPECT_TRUE(IsCrossSegmentPointsOther(P(0, 10), P(15, 15), line, 4));
  const TPointDouble other[] = {{5, 5}, {5, 15}};
  const TPointDouble apart[] = {{50, 5}, {50, 15}};
  EXPECT_TRUE(IsCrossPolylines(line, other, 4, 2));
  EXPECT_FALSE(IsCrossPolylines(line, apart, 4, 2));
}

TEST(GeomUnit, PointsShiftsAndRotations) {
  TPointDouble r, a2, b2, b, d;
  // Left of a segment running north is west (negative Y).
  ASSERT_TRUE(ShiftSegmentParallel(P(0, 0), P(10, 0), 2, a2, b2));
  EXPECT_DOUBLE_EQ(a2.Y, -2);
  EXPECT_DOUBLE_EQ(b2.X, 10);
  EXPECT_DOUBLE_EQ(b2.Y, -2);
  EXPECT_FALSE(ShiftSegmentParallel(P(3, 3), P(3, 3), 2, a2, b2));
  RotatePoint90(P(1, 1), P(2, 1), r);
  EXPECT_DOUBLE_EQ(r.X, 1);
  EXPECT_DOUBLE_EQ(r.Y, 0);
  RotatePoint(P(1, 1), P(2, 1), 90, r);
  EXPECT_NEAR(r.X, 1, 1e-15);
  EXPECT_NEAR(r.Y, 0, 1e-15);
  CalcSquareByDiagonal(P(0, 0), P(10, 0), b, d);
  EXPECT_DOUBLE_EQ(b.X, 5);
  EXPECT_DOUBLE_EQ(b.Y, 5);  // right of north is east
  EXPECT_DOUBLE_EQ(d.Y, -5);
  ASSERT_TRUE(CalcPointAtDist(P(0, 0), P(3, 4), 10, r));
  EXPECT_DOUBLE_EQ(r.X, 6);
  EXPECT_DOUBLE_EQ(r.Y, 8);
  EXPECT_FALSE(CalcPointAtDist(P(1, 1), P(1, 1), 10, r));
  EXPECT_EQ(r.X, 0);
  ASSERT_TRUE(ShiftPointByVector(P(1, 1), P(5, 5), P(2, 3), r));
  EXPECT_EQ(r.X, 6);
  EXPECT_EQ(r.Y, 7);
  EXPECT_DOUBLE_EQ(CalcDistPointsInt(TPoint{0, 0}, TPoint{3, 4}), 5);
  // Far-apart integer points do not wrap around.
  EXPECT_DOUBLE_EQ(CalcDistPointsInt(TPoint{-2000000000, 0}, TPoint{2000000000, 0}), 4e9);
  TPointDouble p1 = P(2, 1), p2 = P(2, 0);
  OrderPoints(p1, p2);
  EXPECT_EQ(p1.Y, 0);
  EXPECT_TRUE(IsEqualPoints(P(1e6, 1), P(1e6 + 1e-7, 1)));
}

TEST(GeomUnit, Circles) {
  double xc, yc, rad;
  EXPECT_EQ(CalcCircleBy3Points(P(0, 5), P(5, 0), P(0, -5), xc, yc, rad), 1);
  EXPECT_NEAR(xc, 0, 1e-12);
  EXPECT_NEAR(yc, 0, 1e-12);
  EXPECT_NEAR(rad, 5, 1e-12);
  EXPECT_EQ(CalcCircleBy3Points(P(0, 0), P(1, 1), P(2, 2), xc, yc, rad), 0);
  EXPECT_EQ(xc, 0);
  EXPECT_EQ(rad, 0);

  struct Case {
    TPointDouble c1, c2;
    double r1, r2;
    bool ok;
    TPointDouble p1, p2;
  } const cases[] = {
      {{0, 0}, {8, 0}, 5, 5, true, {4, 3}, {4, -3}},
      // The foot of the common chord at the first centre itself.
      {{0, 0}, {4, 0}, 3, 5, true, {0, 3}, {0, -3}},
      // The foot behind the first centre.
      {{0, 0}, {1, 0}, 3, 3.5, true, {-1.125, std::sqrt(9 - 1.125 * 1.125)},
       {-1.125, -std::sqrt(9 - 1.125 * 1.125)}},
      {{0, 0}, {10, 0}, 5, 5, true, {5, 0}, {5, 0}},  // touching
      {{0, 0}, {20, 0}, 5, 5, false, {}, {}},
      {{0, 0}, {1, 0}, 5, 1, false, {}, {}},  // one inside the other
      {{0, 0}, {0, 0}, 5, 5, false, {}, {}},
      {{0, 0}, {8, 0}, 0, 5, false, {}, {}},
  };
  for (const Case& c : cases) {
    TPointDouble p1, p2;
    ASSERT_EQ(CrossCircles(c.c1, c.c2, c.r1, c.r2, p1, p2), c.ok) << c.r1 << " " << c.r2;
    if (!c.ok) continue;
    EXPECT_NEAR(p1.X, c.p1.X, 1e-12);
    EXPECT_NEAR(p1.Y, c.p1.Y, 1e-12);  // right of C1->C2
    EXPECT_NEAR(p2.X, c.p2.X, 1e-12);
    EXPECT_NEAR(p2.Y, c.p2.Y, 1e-12);
  }

  double t1, t2;
  ASSERT_TRUE(CalcCircleParamByBisectors(P(0, 5), P(5, 0), P(0, -5), t1));
  ASSERT_TRUE(CalcCircleParam(P(0, 5), P(5, 0), P(0, -5), t2));
  EXPECT_NEAR(t2, -2 * t1, 1e-12);
  // The centre lies at B + T (D - B) on the bisector of P2P3.
  TPointDouble b, d;
  CalcSquareByDiagonal(P(5, 0), P(0, -5), b, d);
  EXPECT_NEAR(b.X + t1 * (d.X - b.X), 0, 1e-12);
  EXPECT_NEAR(b.Y + t1 * (d.Y - b.Y), 0, 1e-12);
  EXPECT_FALSE(CalcCircleParam(P(0, 0), P(1, 1), P(2, 2), t2));
  EXPECT_EQ(t2, 0);
}

TEST(GeomUnit, TriangleSectionByLevel) {
  const TXYZ v1{0, 0, 0}, v2{10, 0, 10}, v3{0, 10, 20};
  TPointDouble p1, p2;
  ASSERT_TRUE(CalcTriangleSection(v1, v2, v3, p1, p2, 10));
  // One end at the vertex of height 10, the other halfway from 0 to 20.
  EXPECT_DOUBLE_EQ(p1.X, 10);
  EXPECT_DOUBLE_EQ(p1.Y, 0);
  EXPECT_DOUBLE_EQ(p2.X, 0);
  EXPECT_DOUBLE_EQ(p2.Y, 5);
  EXPECT_FALSE(CalcTriangleSection(v1, v2, v3, p1, p2, 25));
  EXPECT_EQ(p1.X, 0);
  ASSERT_TRUE(CalcTriangleSection(v1, v2, v3, p1, p2, 5));
  EXPECT_DOUBLE_EQ(p1.X, 5);
  EXPECT_DOUBLE_EQ(p1.Y, 0);
  EXPECT_DOUBLE_EQ(p2.X, 0);
  EXPECT_DOUBLE_EQ(p2.Y, 2.5);
  // Only the lowest vertex at the level: its two edges meet the level there.
  ASSERT_TRUE(CalcTriangleSection(v1, v2, v3, p1, p2, 0));
  EXPECT_EQ(p1.X, 0);
  EXPECT_EQ(p2.X, 0);
  EXPECT_EQ(p2.Y, 0);
  // A flat edge at the level gives no crossing of its own.
  ASSERT_TRUE(CalcTriangleSection(TXYZ{0, 0, 5}, TXYZ{10, 0, 5}, TXYZ{0, 10, 20}, p1, p2, 5));
  EXPECT_DOUBLE_EQ(p1.X, 0);
  EXPECT_DOUBLE_EQ(p2.X, 10);
}

TEST(GeomUnit, BoundingBoxes) {
  const TGabarit g{0, 0, 10, 10};
  struct Case {
    TGabarit other;
    bool overlap, strictlyInside;
  } const cases[] = {
      {{10, 10, 20, 20}, true, false},  // corner contact counts
      {{11, 0, 20, 10}, false, false},
      {{2, 2, 8, 8}, true, true},
      {{0, 2, 8, 8}, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsCrossGabarits(g, c.other), c.overlap);
    EXPECT_EQ(IsOverlapGabarits(g, c.other), c.overlap);
    EXPECT_EQ(IsGabaritStrictlyInside(g, c.other), c.strictlyInside);
  }
  EXPECT_FALSE(IsCrossGabarits(g, TGabarit{11, 0, 20, 10}));
  EXPECT_TRUE(IsCrossGabaritsEps(g, TGabarit{11, 0, 20, 10}, 0.1));
  EXPECT_FALSE(IsCrossGabaritsEps(g, TGabarit{11, 0, 20, 10}, 0.05));
  EXPECT_TRUE(IsPointInGabarit(g, 10, 0));
  EXPECT_FALSE(IsPointInGabarit(g, 10.1, 0));
  TGabarit n;
  ASSERT_TRUE(CopyGabarit(TGabarit{5, 6, 1, 2}, n));
  EXPECT_EQ(n.Xmin, 1);
  EXPECT_EQ(n.Ymin, 2);
  EXPECT_EQ(n.Xmax, 5);
  EXPECT_EQ(n.Ymax, 6);
  ASSERT_TRUE(RectToGabarit(TRect{10, 20, 0, 5}, n));
  EXPECT_EQ(n.Xmin, 0);
  EXPECT_EQ(n.Ymin, 5);
  EXPECT_EQ(n.Xmax, 10);
  EXPECT_EQ(n.Ymax, 20);
  CalcGabarit2Points(P(3, -1), P(1, 4), n);
  EXPECT_EQ(n.Xmin, 1);
  EXPECT_EQ(n.Ymin, -1);
  EXPECT_EQ(n.Xmax, 3);
  EXPECT_EQ(n.Ymax, 4);
}

}  // namespace
