// The small cases of the triangulation: three points, a square, points on a
// line, coincident and crossing constraint points, stops, the busy guard,
// the grid bound of a thin box, and the records.
#include <gtest/gtest.h>

#include "landscribe/kernel/ProgressUnit.h"
#include "tin_fixture.h"

using namespace tin_test;

namespace {

// Each node is shifted by at most 1.48 in x and 1.26 in y, which breaks up the regular squares but
// keeps the nodes in order at the step of 10 used here. Node i = 1, j = 0 lands at (10.74, 0.21)
// with height 1. A failed ASSERT_TRUE leaves just this helper; the calling test goes on.
void AddGrid(TTriangle& t, int n, double step) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      ASSERT_TRUE(t.AddPoint(i * step + 0.37 * ((i * 7 + j * 3) % 5), j * step + 0.21 * ((i + j * 5) % 7), i + j));
}

// Point 3 lies at squared distance 5 from point 1 and point 2 at 100, so the first edge joins 1
// and 3. Directed from 3 to 1 it has point 2 on the left: (0-1)*(0-2) - (0-2)*(10-1) = 20, against
// -20 the other way.
TEST(TriangleCases, ThreePointsGiveOneTriangleFromPointOneAndItsNearest) {
  TTriangle t;
  ASSERT_TRUE(t.AddPoint(0, 0, 1));
  ASSERT_TRUE(t.AddPoint(10, 0, 2));
  ASSERT_TRUE(t.AddPoint(1, 2, 3));
  int32_t cross = -1;
  ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
  EXPECT_EQ(cross, 0);
  const TSpisEdges* e = t.GetSpisEdges();
  ASSERT_EQ(e->NumbEdges, 3);
  // Point 1 and its nearest (point 3), directed so that point 2 is on the left.
  EXPECT_EQ(+e->Edges[0].N1, 3);
  EXPECT_EQ(+e->Edges[0].N2, 1);
  EXPECT_EQ(+e->Edges[0].NLeft, 2);
  const TSpisTriangles* tr = t.FormAndGetSpisTriangles();
  ASSERT_NE(tr, nullptr);
  ASSERT_EQ(tr->NumbTri, 1);
  EXPECT_EQ(+tr->Tri[0].N1, 1);
  EXPECT_EQ(+tr->Tri[0].N2, 2);
  EXPECT_EQ(+tr->Tri[0].N3, 3);
  // Triangles are numbered from 1, so with one in the list both 0 and 2 are out of range. The
  // pointer obtained earlier sees the count drop: the list is changed in place.
  EXPECT_FALSE(t.DelTriangle(0));
  EXPECT_FALSE(t.DelTriangle(2));
  EXPECT_TRUE(t.DelTriangle(1));
  EXPECT_EQ(tr->NumbTri, 0);
}

TEST(TriangleCases, ClassicVariantOnThreePoints) {
  TTriangle t;
  EXPECT_FALSE(t.TriangleClassic(nullptr));
  ASSERT_TRUE(t.AddPoint(0, 0, 1));
  ASSERT_TRUE(t.AddPoint(10, 0, 2));
  ASSERT_TRUE(t.AddPoint(1, 2, 3));
  ASSERT_TRUE(t.TriangleClassic(nullptr));
  EXPECT_EQ(t.GetSpisEdges()->NumbEdges, 3);
  const TSpisTriangles* tr = t.FormAndGetSpisTriangles();
  ASSERT_NE(tr, nullptr);
  EXPECT_EQ(tr->NumbTri, 1);
}

// The four corners lie on one circle, so either diagonal is valid. The checks use the count, the
// area and the shared side, and leave the choice of diagonal open.
TEST(TriangleCases, SquareWithTiesGivesTwoTriangles) {
  TTriangle t;
  ASSERT_TRUE(t.AddPoint(0, 0, 0));
  ASSERT_TRUE(t.AddPoint(1, 0, 0));
  ASSERT_TRUE(t.AddPoint(1, 1, 0));
  ASSERT_TRUE(t.AddPoint(0, 1, 0));
  int32_t cross = 0;
  ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
  const TNetStats s = CheckNet(t);
  EXPECT_EQ(s.Triangles, 2);
  EXPECT_DOUBLE_EQ(s.Area, 1.0);
  EXPECT_EQ(s.BadEdges, 0);
}

TEST(TriangleCases, PointsOnALine) {
  struct Case {
    double dx, dy;
    bool result;
  };
  // The first two lines span a box with no height or no width, and the build fails. The third
  // spans 5 by 2.5, so it succeeds but leaves one edge, with -1 for the missing left point, and a
  // null triangle list.
  for (const Case& c : {Case{1, 0, false}, Case{0, 1, false}, Case{1, 0.5, true}}) {
    TTriangle t;
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(t.AddPoint(i * c.dx, i * c.dy, i));
    int32_t cross = 0;
    EXPECT_EQ(t.TriangleFrame(cross, nullptr), c.result) << c.dx << " " << c.dy;
    if (!c.result) continue;
    ASSERT_EQ(t.GetSpisEdges()->NumbEdges, 1);
    EXPECT_EQ(+t.GetSpisEdges()->Edges[0].NLeft, -1);
    EXPECT_EQ(t.FormAndGetSpisTriangles(), nullptr);
  }
}

TEST(TriangleCases, CoincidentPointsLeaveOne) {
  TTriangle t;
  ASSERT_TRUE(t.AddPoint(3, 1, 1));
  ASSERT_TRUE(t.AddPoint(0, 10, 1));
  ASSERT_TRUE(t.AddPoint(10, 0, 2));
  ASSERT_TRUE(t.AddPoint(3, 1, 2));
  int32_t cross = 0;
  ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
  EXPECT_EQ(t.CountDbl, 1);
  EXPECT_EQ(CheckNet(t).Triangles, 1);
}

// Zero of either sign is one position, in x as in y.
TEST(TriangleCases, CoincidentPointsAtZeroOfEitherSignLeaveOne) {
  struct TCase {
    double x1, y1, x2, y2;
  };
  // 0.0 and -0.0 compare equal but differ in their sign bit, so a comparison of raw bytes would
  // keep both points.
  for (const TCase& c : {TCase{0.0, 4, -0.0, 4}, TCase{4, -0.0, 4, 0.0}, TCase{-0.0, -0.0, 0.0, 0.0}}) {
    TTriangle t;
    ASSERT_TRUE(t.AddPoint(c.x1, c.y1, 1));
    ASSERT_TRUE(t.AddPoint(10, 10, 2));
    ASSERT_TRUE(t.AddPoint(-7, 9, 3));
    ASSERT_TRUE(t.AddPoint(c.x2, c.y2, 4));
    int32_t cross = 0;
    ASSERT_TRUE(t.TriangleFrame(cross, nullptr)) << c.x2 << " " << c.y2;
    EXPECT_EQ(t.CountDbl, 1) << c.x2 << " " << c.y2;
    EXPECT_EQ(CheckNet(t).Triangles, 1) << c.x2 << " " << c.y2;
  }
}

TEST(TriangleCases, CoincidentPointKeepsTheLinePoint) {
  TTriangle t;
  ASSERT_TRUE(t.AddPoint(5, 5, 100));  // free point on the line's vertex
  ASSERT_TRUE(t.AddPoint(0, 10, 1));
  ASSERT_TRUE(t.AddPoint(10, 0, 2));
  ASSERT_TRUE(t.AddPoint(10, 10, 3));
  const TPointDouble line[3] = {{0, 0}, {5, 5}, {2, 9}};
  const int32_t parts[1] = {3};
  ASSERT_TRUE(t.AddLine(line, parts, 1, 50));
  int32_t cross = 0;
  ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
  // The dropped point may be counted as coincident or as lying on an edge, so only the sum is
  // fixed.
  EXPECT_EQ(t.CountDbl + t.CountPointOnEdge, 1);
  const TSpisPoints* sp = t.GetSpisPoints();
  EXPECT_EQ(+sp->Point[0].Tag, 0);  // the free point went
  int live55 = 0;
  for (int32_t k = 0; k < sp->NumbPoints; ++k)
    if (sp->Point[k].Tag > 0 && sp->Point[k].X == 5 && sp->Point[k].Y == 5) {
      ++live55;
      EXPECT_GT(+sp->Point[k].NumbLine, 0);
      EXPECT_EQ(+sp->Point[k].H, 50);
    }
  EXPECT_EQ(live55, 1);
  const TNetStats s = CheckNet(t);
  EXPECT_EQ(s.BadEdges, 0);
  EXPECT_NEAR(s.Area, PolyArea(Hull(LivePoints(t))), 1e-9);
}

TEST(TriangleCases, FreePointOnAConstraintEdgeIsRemoved) {
  TTriangle t;
  ASSERT_TRUE(t.AddPoint(5, 5, 1));  // on the segment (0,0)-(10,10)
  ASSERT_TRUE(t.AddPoint(0, 10, 1));
  ASSERT_TRUE(t.AddPoint(10, 0, 1));
  const TPointDouble line[2] = {{0, 0}, {10, 10}};
  const int32_t parts[1] = {2};
  ASSERT_TRUE(t.AddLine(line, parts, 1, 7));
  int32_t cross = 0;
  ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
  EXPECT_EQ(t.CountPointOnEdge, 1);
  EXPECT_EQ(t.OtladSpis.GetValue(1), 1);
  EXPECT_EQ(CheckNet(t).Triangles, 2);
}

TEST(TriangleCases, CrossingLinesShareAVertex) {
  TTriangle t;
  const TPointDouble l1[2] = {{0, 0}, {10, 10}};
  const TPointDouble l2[2] = {{0, 10}, {10, 0}};
  const int32_t parts[1] = {2};
  ASSERT_TRUE(t.AddLine(l1, parts, 1, 1));
  ASSERT_TRUE(t.AddLine(l2, parts, 1, 2));
  int32_t cross = -1;
  ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
  EXPECT_EQ(cross, 1);  // found and made a vertex
  const TSpisPoints* sp = t.GetSpisPoints();
  int at = 0;
  for (int32_t k = 0; k < sp->NumbPoints; ++k)
    if (sp->Point[k].Tag > 0 && sp->Point[k].X == 5 && sp->Point[k].Y == 5) ++at;
  EXPECT_EQ(at, 1);
  const TNetStats s = CheckNet(t);
  // The new vertex at (5, 5) joins the four line ends, one triangle per quarter. Each line of
  // length 14.14 is then covered by two sides of 7.07, which CheckConstraints adds up.
  EXPECT_EQ(s.Triangles, 4);
  EXPECT_EQ(s.BadEdges, 0);
  EXPECT_EQ(CheckConstraints(t, s, {{{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}}), 0);
}

TEST(TriangleCases, StrictModeRefusesCrossings) {
  TTriangle t;
  // In the order GetParam uses, the last three values are noEq, verify and ignore, so this turns
  // verify on. The build now fails on the lines of the test above, while cross still reports the
  // one crossing.
  ASSERT_TRUE(t.SetParam(20, 1, false, true, false));
  const TPointDouble l1[2] = {{0, 0}, {10, 10}};
  const TPointDouble l2[2] = {{0, 10}, {10, 0}};
  const int32_t parts[1] = {2};
  ASSERT_TRUE(t.AddLine(l1, parts, 1, 1));
  ASSERT_TRUE(t.AddLine(l2, parts, 1, 2));
  int32_t cross = 0;
  EXPECT_FALSE(t.TriangleFrame(cross, nullptr));
  EXPECT_EQ(cross, 1);
}

TEST(TriangleCases, StopEndsWithinAHundredEdges) {
  TTriangle t;
  AddGrid(t, 40, 10);
  TestProgress pr;
  pr.stop = true;
  int32_t cross = 0;
  EXPECT_FALSE(t.TriangleFrame(cross, &pr));
  // The flag is set before the start, so NumbActEdge may get no further than 100 in a network of
  // 1600 points. Edges made up to then stay in the list.
  EXPECT_LE(t.GetSpisEdges()->NumbActEdge, 100);
  EXPECT_GT(t.GetSpisEdges()->NumbEdges, 2);
  // Progress reaches 100 on a full run.
  TTriangle u;
  AddGrid(u, 40, 10);
  TestProgress pr2;
  ASSERT_TRUE(u.TriangleFrame(cross, &pr2));
  EXPECT_GT(pr2.calls, 10);
  EXPECT_LE(pr2.pos, 100);
}

TEST(TriangleCases, BusyObjectRefusesASecondOperation) {
  TTriangle t;
  AddGrid(t, 30, 10);
  TestProgress pr;
  int refused = 0, tried = 0;
  // The callback runs from SetPosition, in the middle of the outer TriangleFrame, and tries five
  // operations on the same object. The inner TriangleFrame gets no progress sink, so it cannot
  // come back here.
  pr.onPosition = [&] {
    ++tried;
    int32_t c = 0;
    double h = 0;
    refused += !t.ClearSpisPoints();
    refused += !t.ClearSpisEdges();
    refused += !t.TriangleFrame(c, nullptr);
    refused += !t.AddPoint(1, 1, 1);
    refused += !t.GetH(50, 50, h);
  };
  int32_t cross = 0;
  ASSERT_TRUE(t.TriangleFrame(cross, &pr));
  // Without at least one callback the next comparison would be 0 == 0 and prove nothing.
  ASSERT_GT(tried, 0);
  EXPECT_EQ(refused, 5 * tried);
  EXPECT_FALSE(t.Busy());
  const TNetStats s = CheckNet(t);
  EXPECT_EQ(s.BadEdges, 0);
  EXPECT_NEAR(s.Area, PolyArea(Hull(LivePoints(t))), 1e-9 * s.Area);
}

// The points alternate between y = 0 and y = 0.0001 over a width of 980001. The grid may not have
// more cells than the 50 points; NfrX is widened to 64 bits first so that the product cannot
// overflow. The area is only about 96 from coordinates near a million, hence the looser tolerance.
TEST(TriangleCases, ThinBoxGridIsBoundedByThePoints) {
  TTriangle t;
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(t.AddPoint(i * 20000.0 + (i % 3), (i % 2) * 1e-4, i));
  int32_t cross = 0;
  ASSERT_TRUE(t.TriangleFrame(cross, nullptr));
  EXPECT_LE(int64_t{t.NfrX} * t.NfrY, 50);
  const TNetStats s = CheckNet(t);
  EXPECT_EQ(s.BadEdges, 0);
  EXPECT_NEAR(s.Area, PolyArea(Hull(LivePoints(t))), 1e-6 * s.Area);
}

TEST(TriangleCases, NoPointOrNoAreaGivesFalse) {
  TTriangle t;
  int32_t cross = 0;
  EXPECT_FALSE(t.TriangleFrame(cross, nullptr));
  ASSERT_TRUE(t.AddPoint(1, 1, 1));
  ASSERT_TRUE(t.AddPoint(1, 1, 1));
  ASSERT_TRUE(t.AddPoint(1, 1, 1));
  EXPECT_FALSE(t.TriangleFrame(cross, nullptr));
}

TEST(TriangleCases, StatBasics) {
  TStat s;
  TArrInt hist{};
  double sr, sg, mn, mx;
  EXPECT_FALSE(s.GetStat(sr, sg, mn, mx, hist));
  EXPECT_FALSE(s.InitHist(0, 1, 1));
  ASSERT_TRUE(s.InitHist(0, 10, 10));
  // With ten sections of width 1, 2.5 and 2.6 share section 2. The value 20 is clamped just for
  // the histogram: the maximum stays 20 and the mean is 35.59 / 5 = 7.118.
  for (double v : {0.5, 2.5, 2.6, 9.99, 20.0}) s.AddVal(v);
  ASSERT_TRUE(s.GetStat(sr, sg, mn, mx, hist));
  EXPECT_DOUBLE_EQ(sr, (0.5 + 2.5 + 2.6 + 9.99 + 20) / 5);
  EXPECT_EQ(sg, 0);
  EXPECT_EQ(mn, 0.5);
  EXPECT_EQ(mx, 20.0);
  EXPECT_EQ(hist[0], 1);
  EXPECT_EQ(hist[2], 2);
  EXPECT_EQ(hist[9], 2);  // 9.99 and 20 clamped into the last section
}

}  // namespace

TEST(TriangleCases, RepeatsAndPointsOnLinesAgreeWithACountByHand) {
  // Free points on a coarse lattice (many repeats), horizontal lines with a
  // vertex every 10 units: a free point on a line, at a vertex or between,
  // goes as a point on an edge; of free points repeated elsewhere one stays.
  // Few points per cell compares them in pairs, many sorts each cell.
  for (const int32_t perCell : {20, 400}) {
    TTriangle t;
    int32_t ppf, exp;
    bool noEq, verify, ignore;
    ASSERT_TRUE(t.GetParam(ppf, exp, noEq, verify, ignore));
    ASSERT_TRUE(t.SetParam(perCell, exp, noEq, verify, ignore));
    std::mt19937 g{static_cast<uint32_t>(perCell)};
    std::uniform_int_distribution<int> d(0, 60);
    std::map<std::pair<int, int>, int> free;
    int onLines = 0;
    for (int i = 0; i < 3000; ++i) {
      const int x = d(g), y = d(g);
      ASSERT_TRUE(t.AddPoint(x, y, i));
      // The lines run at y = 5, 15 and so on to 55 over the full x range, so y alone decides that
      // a point is on one. Such points count as points on an edge even when they repeat, and stay
      // out of the free map.
      if (y % 10 == 5) {
        ++onLines;
      } else {
        ++free[{x, y}];
      }
    }
    for (int k = 0; k < 6; ++k) {
      std::vector<TPointDouble> line;
      for (int x = 0; x <= 60; x += 10) line.push_back({double(x), double(10 * k + 5)});
      const int32_t parts[1] = {int32_t(line.size())};
      ASSERT_TRUE(t.AddLine(line.data(), parts, 1, 100 + k));
    }
    int repeats = 0;
    for (const auto& [at, n] : free) repeats += n - 1;
    int32_t cross = 0;
    ASSERT_TRUE(t.TriangleFrame(cross, nullptr)) << perCell;
    EXPECT_EQ(t.CountPointOnEdge, onLines) << perCell;
    EXPECT_EQ(t.CountDbl, repeats) << perCell;
    std::map<std::pair<int, int>, int> live;
    const TSpisPoints* sp = t.GetSpisPoints();
    for (int32_t k = 0; k < sp->NumbPoints; ++k)
      if (sp->Point[k].Tag > 0) ++live[{int(sp->Point[k].X), int(sp->Point[k].Y)}];
    // Six lines with 7 vertices each add 42 positions, none of them shared with a free point that
    // stays.
    EXPECT_EQ(live.size(), free.size() + 6 * 7) << perCell;
    for (const auto& [at, n] : live) EXPECT_EQ(n, 1) << perCell << " " << at.first << " " << at.second;
    EXPECT_EQ(CheckNet(t).BadEdges, 0) << perCell;
  }
}
