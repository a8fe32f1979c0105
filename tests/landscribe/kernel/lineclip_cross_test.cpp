// A line cut by an area, and a set of metrics crossed with each other and
// noded.
#include <gtest/gtest.h>

#include <vector>

#include "landscribe/kernel/CrossPolyPolygon.h"

namespace {

using Line = std::vector<TPointDouble>;

void Square(TPolyMetric& m, double x0, double y0, double x1, double y1) {
  m.ClearAll();
  const TPointDouble p[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  ASSERT_TRUE(m.AddSubObj(p, 5));
}

// Pieces of the results: per result, per part, its points.
std::vector<std::vector<Line>> Clip(TCrossPolyPolygonM& cp, const TPolyMetric& area, const std::vector<Line>& parts) {
  TPolyMetric line;
  for (const Line& l : parts) EXPECT_TRUE(line.AddSubObj(l.data(), static_cast<int>(l.size())));
  cp.ClearAll();
  EXPECT_TRUE(cp.SetIsxMetric(area));
  EXPECT_TRUE(cp.SetProMetric(line));
  EXPECT_TRUE(cp.LineInsideIsxPolygon());
  std::vector<std::vector<Line>> out;
  for (int i = 1; i <= cp.Results().Count(); ++i) {
    TAttrMetric* m = cp.Results().GetVal(i);
    std::vector<Line> r;
    for (int k = 1; k <= m->CountPoly(); ++k) {
      Line l;
      const TPointAttr* p = m->GetPointerToSubObj(k);
      for (int j = 0; j < m->GetArrCountVal(k); ++j) l.push_back(TPointDouble{p[j].X, p[j].Y});
      r.push_back(l);
    }
    out.push_back(r);
  }
  return out;
}

void ExpectLine(const Line& got, const Line& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_DOUBLE_EQ(+got[i].X, +want[i].X) << i;
    EXPECT_DOUBLE_EQ(+got[i].Y, +want[i].Y) << i;
  }
}

TEST(LineClip, PiecesInsideTheArea) {
  TCrossPolyPolygonM cp;
  TPolyMetric sq;
  Square(sq, 0, 0, 10, 10);
  // A straight line through the square: the segment between the crossings.
  auto r = Clip(cp, sq, {{{-5, 5}, {15, 5}}});
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].size(), 1u);
  ExpectLine(r[0][0], {{0, 5}, {10, 5}});

  // In and out twice: two results, each along the line's direction.
  r = Clip(cp, sq, {{{-5, 2}, {5, 2}, {5, 20}, {7, 20}, {7, 8}, {20, 8}}});
  ASSERT_EQ(r.size(), 2u);
  ExpectLine(r[0][0], {{0, 2}, {5, 2}, {5, 10}});
  ExpectLine(r[1][0], {{7, 10}, {7, 8}, {10, 8}});

  // A line of two parts, each crossing: one result with two parts.
  r = Clip(cp, sq, {{{-1, 1}, {11, 1}}, {{-1, 9}, {11, 9}}});
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].size(), 2u);
  ExpectLine(r[0][0], {{0, 1}, {10, 1}});
  ExpectLine(r[0][1], {{0, 9}, {10, 9}});

  // Along an edge: the border counts as inside.
  r = Clip(cp, sq, {{{-3, 0}, {4, 0}}});
  ASSERT_EQ(r.size(), 1u);
  ExpectLine(r[0][0], {{0, 0}, {4, 0}});

  // Outside: no result, and still success.
  r = Clip(cp, sq, {{{20, 20}, {30, 30}}});
  EXPECT_TRUE(r.empty());

  // A zigzag through a corner and across an edge: the lone corner point is
  // no piece; the crossings go into the area's edge in order along it.
  r = Clip(cp, sq, {{{-1, 1}, {1, -1}, {3, 1}, {5, -1}}});
  ASSERT_EQ(r.size(), 1u);
  ExpectLine(r[0][0], {{2, 0}, {3, 1}, {4, 0}});
  const double xs[] = {0, 2, 4, 10};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_DOUBLE_EQ(+cp.Isx().GetMetricVal(i).X, xs[i - 1]);
    EXPECT_DOUBLE_EQ(+cp.Isx().GetMetricVal(i).Y, 0.0);
  }
}

TEST(LineClip, HolesAndFailures) {
  TCrossPolyPolygonM cp;
  TPolyMetric area;
  Square(area, 0, 0, 10, 10);
  const TPointDouble hole[] = {{4, 4}, {4, 6}, {6, 6}, {6, 4}, {4, 4}};
  ASSERT_TRUE(area.AddSubObj(hole, 5));
  auto r = Clip(cp, area, {{{-1, 5}, {11, 5}}});
  ASSERT_EQ(r.size(), 2u);
  ExpectLine(r[0][0], {{0, 5}, {4, 5}});
  ExpectLine(r[1][0], {{6, 5}, {10, 5}});
  // An empty source or line fails at once.
  cp.ClearAll();
  EXPECT_FALSE(cp.LineInsideIsxPolygon());
  // Points inserted by the pairwise crossing are ordered along their edges.
  TAttrMetric a, b;
  TPolyMetric pa, pb;
  const TPointDouble la[] = {{0, 0}, {10, 0}};
  const TPointDouble lb[] = {{7, -1}, {7, 1}, {3, 1}, {3, -1}, {5, -1}, {5, 1}};
  ASSERT_TRUE(pa.AddSubObj(la, 2));
  ASSERT_TRUE(pb.AddSubObj(lb, 6));
  ASSERT_TRUE(a.CopyFromPoly(pa));
  ASSERT_TRUE(b.CopyFromPoly(pb));
  int n = 0;
  ASSERT_TRUE(cp.CrossAndInsertIsxProM(a, b, n));
  EXPECT_EQ(n, 3);
  ASSERT_EQ(a.CountPoints(), 5);
  const double want[] = {0, 3, 5, 7, 10};
  for (int i = 1; i <= 5; ++i) EXPECT_DOUBLE_EQ(+a.GetMetricVal(i).X, want[i - 1]);
  EXPECT_EQ(b.CountPoints(), 9);
  TAttrMetric empty;
  EXPECT_FALSE(cp.CrossAndInsertIsxProM(a, empty, n));
  EXPECT_EQ(n, 0);
}

TEST(MultiMetric, CrossingsBecomeVertices) {
  TCrossPolyPolygonM cp;
  ASSERT_TRUE(cp.SetMemForMultiMetric(2));
  // A zigzag whose three edges cross one long line.
  TPolyMetric zig, longLine;
  const TPointDouble z[] = {{1, -1}, {2, 1}, {3, -1}, {4, 1}};
  const TPointDouble l[] = {{0, 0}, {10, 0}};
  ASSERT_TRUE(zig.AddSubObj(z, 4));
  ASSERT_TRUE(longLine.AddSubObj(l, 2));
  ASSERT_TRUE(cp.AddMultiMetric(zig, 1, 7));
  ASSERT_TRUE(cp.AddMultiMetric(longLine, 2, 0));  // record number 0 is numbered by the finder
  int n = 0;
  ASSERT_TRUE(cp.CrossMultiMetric(2, n, nullptr));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(cp.GetSpisCrossMultiMetric()->Count(), 3);
  ASSERT_TRUE(cp.InsertCrossMultiMetric());
  TPolyMetric* ll = cp.GetPointerToMultiMetric()->GetVal(2);
  ASSERT_EQ(ll->CountPoints(), 5);
  const double xs[] = {0, 1.5, 2.5, 3.5, 10};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_DOUBLE_EQ(+ll->GetMetricVal(i).X, xs[i - 1]);
    EXPECT_DOUBLE_EQ(+ll->GetMetricVal(i).Y, 0.0);
  }
  TPolyMetric* zz = cp.GetPointerToMultiMetric()->GetVal(1);
  EXPECT_EQ(zz->CountPoints(), 7);
  EXPECT_DOUBLE_EQ(+zz->GetMetricVal(2).X, 1.5);
  EXPECT_EQ(+cp.NZapCont().GetVal(1).Y, 7);
  // An empty set fails.
  ASSERT_TRUE(cp.SetMemForMultiMetric(0));
  EXPECT_FALSE(cp.CrossMultiMetric(0, n, nullptr));
  EXPECT_FALSE(cp.InsertCrossMultiMetric());
}

}  // namespace
