// Joints between links: the search (through an index, the same joints in
// the same order as comparing every pair), the clean-up and the runs of
// point numbers on an area link.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "landscribe/hydro/GidroUnit.h"

namespace {

TLinkExt* AddLine(TGroupLinkExt& g, std::vector<TPointDouble> pts, int loc = 2) {
  TLinkExt* l = g.AddEmptyLink();
  EXPECT_EQ(l->SetMetric(pts.data(), int32_t(pts.size())), !pts.empty());
  l->LinkData.Loc = uint8_t(loc);
  l->CalcGabarit();
  return l;
}

struct TJoint {
  int32_t Link, Self, Out;
  bool operator==(const TJoint&) const = default;
};

std::vector<TJoint> Joints(const TLinkExt& l) {
  std::vector<TJoint> v;
  for (int j = 1; j <= l.CountLinks(); ++j) v.push_back({l.GetLink(j), l.GetPointSelf(j), l.GetPointOut(j)});
  return v;
}

// Every pair of links with overlapping stored extents, every pair of their
// points, in order: the joint search as it reads without an index.
void PlainJoints(TGroupLinkExt& g, double eps) {
  auto count = [](const TLinkExt& l) { return IsAreaLoc(l.LinkData.Loc) && l.IsLocked() ? l.CountXY() - 1 : l.CountXY(); };
  for (int a = 1; a <= g.Count; ++a)
    for (int b = a + 1; b <= g.Count; ++b) {
      TLinkExt &A = *g.Link(a), &B = *g.Link(b);
      const TGabarit ga = A.GetGabarit(), gb = B.GetGabarit();
      if (ga.Xmin > gb.Xmax || gb.Xmin > ga.Xmax || ga.Ymin > gb.Ymax || gb.Ymin > ga.Ymax) continue;
      for (int i = 1; i <= count(A); ++i)
        for (int j = 1; j <= count(B); ++j) {
          const double dx = A.GetXY(i).X - B.GetXY(j).X, dy = A.GetXY(i).Y - B.GetXY(j).Y;
          if (dx * dx + dy * dy > eps * eps) continue;
          A.AddLink(b, i, j);
          B.AddLink(a, j, i);
        }
    }
}

TEST(LinkJoints, EndToEndLinksGetOneJointEach) {
  TGroupLinkExt g;
  AddLine(g, {{0, 0}, {1, 0}, {2, 0}});
  AddLine(g, {{2, 0}, {3, 1}});
  AddLine(g, {{50, 50}, {51, 50}});  // far away: no candidate
  EXPECT_TRUE(FindLinkJoints(1, g, true, 0.001));
  EXPECT_EQ(Joints(*g.Link(1)), (std::vector<TJoint>{{2, 3, 1}}));
  EXPECT_EQ(Joints(*g.Link(2)), (std::vector<TJoint>{{1, 1, 3}}));
  EXPECT_EQ(g.Link(3)->CountLinks(), 0);
  EXPECT_FALSE(FindLinkJoints(3, g, true, 0.001));  // no later link
  EXPECT_FALSE(FindLinkJoints(4, g, false, 0.001));
}

TEST(LinkJoints, ClosedAreaLeavesOutItsRepeatedPoint) {
  TGroupLinkExt g;
  AddLine(g, {{0, 0}, {0, 4}, {4, 4}, {0, 0}}, 3);
  AddLine(g, {{0, 0}, {-3, -3}});
  FindAllLinkJoints(g, 0.5);
  EXPECT_EQ(Joints(*g.Link(1)), (std::vector<TJoint>{{2, 1, 1}}));  // not at point 4 as well
}

TEST(LinkJoints, IndexedSearchGivesThePlainJointsInOrder) {
  uint32_t s = 7;
  auto rnd = [&s] { return (s = s * 1664525u + 1013904223u) >> 8; };
  for (int round = 0; round < 5; ++round) {
    TGroupLinkExt a, b;
    for (int i = 0; i < 60; ++i) {
      std::vector<TPointDouble> pts;
      double x = rnd() % 200, y = rnd() % 200;
      const int n = 2 + int(rnd() % 6);
      for (int k = 0; k < n; ++k) {
        pts.push_back({x, y});
        x += int(rnd() % 21) - 10;
        y += int(rnd() % 21) - 10;
      }
      const int loc = i % 7 == 0 ? 3 : 2;
      if (loc == 3) pts.push_back(pts.front());
      AddLine(a, pts, loc);
      AddLine(b, pts, loc);
    }
    a.Link(3)->LinkData.Gabarit = TGabarit{-1e308, -1e308, 1e308, 1e308};  // a stale, wide extent
    b.Link(3)->LinkData.Gabarit = a.Link(3)->LinkData.Gabarit;
    FindAllLinkJoints(a, 3);
    PlainJoints(b, 3);
    int total = 0;
    for (int i = 1; i <= a.Count; ++i) {
      EXPECT_EQ(Joints(*a.Link(i)), Joints(*b.Link(i))) << "round " << round << " link " << i;
      total += a.Link(i)->CountLinks();
    }
    EXPECT_GT(total, 20);
  }
}

TEST(LinkJoints, SharedStretchKeepsItsEndJoints) {
  TGroupLinkExt g;
  // Link 1 runs along y = 0 from x = 0 to 9; link 2 shares x = 2..7 (six
  // points) and leaves on both sides.
  std::vector<TPointDouble> p1, p2{{2, -5}};
  for (int x = 0; x <= 9; ++x) p1.push_back({double(x), 0});
  for (int x = 2; x <= 7; ++x) p2.push_back({double(x), 0});
  p2.push_back({7, 5});
  AddLine(g, p1);
  AddLine(g, p2);
  FindAllLinkJoints(g, 0.01);
  ASSERT_EQ(g.Link(1)->CountLinks(), 6);
  EXPECT_TRUE(CleanLinkJoints(g, 1));
  EXPECT_TRUE(CleanLinkJoints(g, 2));
  EXPECT_EQ(Joints(*g.Link(1)), (std::vector<TJoint>{{2, 3, 2}, {2, 8, 7}}));
  EXPECT_EQ(Joints(*g.Link(2)), (std::vector<TJoint>{{1, 2, 3}, {1, 7, 8}}));
}

TEST(LinkJoints, RepeatedJointIsKeptOnce) {
  TGroupLinkExt g;
  AddLine(g, {{0, 0}, {1, 0}, {2, 0}});
  AddLine(g, {{2, 0}, {3, 0}});
  g.Link(1)->AddLink(2, 3, 1);
  g.Link(1)->AddLink(2, 3, 1);
  g.Link(1)->AddLink(2, 3, 1);
  EXPECT_TRUE(CleanLinkJoints(g, 1));
  EXPECT_EQ(Joints(*g.Link(1)), (std::vector<TJoint>{{2, 3, 1}}));
  TGroupLinkExt empty;
  AddLine(empty, {});
  EXPECT_FALSE(CleanLinkJoints(empty, 1));  // no point
}

TEST(LinkJoints, RunThroughTheClosingPointIsOneRun) {
  // A closed area (points 1 = 9) whose points 7, 8, 1, 2, 3 lie on link 2.
  TGroupLinkExt g;
  AddLine(g, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {2, 3}, {3, 2}, {2, -2}, {1, -1}, {0, 0}}, 3);
  AddLine(g, {{2, -2}, {1, -1}, {0, 0}, {0, 1}, {0, 2}, {-1, 4}});
  FindAllLinkJoints(g, 0.01);
  ASSERT_EQ(g.Link(1)->CountLinks(), 5);
  EXPECT_TRUE(CleanLinkJoints(g, 1));
  EXPECT_EQ(Joints(*g.Link(1)), (std::vector<TJoint>{{2, 7, 1}, {2, 3, 5}}));
}

TEST(SplitPointRuns, RunsOnAnAreaLink) {
  TLinkExt closed;  // 11 points, point 11 repeats point 1
  for (int i = 1; i <= 10; ++i) closed.SetXY(i, {double(i), double(i * i)});
  closed.SetXY(11, closed.GetXY(1));
  closed.LinkData.Loc = 3;
  struct Case {
    std::vector<int32_t> points;
    int32_t result;
    std::vector<int32_t> runs;
  };
  const Case cases[] = {
      {{1, 2, 10, 11}, 1, {10, 2}},
      {{3, 4, 7}, 2, {3, 4, 7, 7}},
      {{7, 3, 4}, 2, {3, 4, 7, 7}},           // sorted first
      {{1, 2, 10}, 1, {10, 2}},               // 10 is the last distinct point
      {{5, 6}, 1, {5, 6}},
      {{10, 1}, 1, {10, 1}},                  // two numbers round the closing point
      {{4, 8}, 0, {}},
      {{2, 3, 3, 4, 9}, 2, {2, 4, 9, 9}},     // repeats follow
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 1, {1, 11}},
      {{5}, 0, {}},
  };
  for (const Case& c : cases) {
    TIntCont pts, runs;
    for (int32_t v : c.points) pts.AddVal(v);
    runs.AddVal(99);
    EXPECT_EQ(SplitPointRuns(closed, pts, runs), c.result) << c.points.size();
    std::vector<int32_t> got;
    for (int i = 1; i <= runs.Count(); ++i) got.push_back(runs.GetValue(i));
    EXPECT_EQ(got, c.runs) << c.points.front();
  }
  // An open area link without its last point listed: no run past its end.
  TLinkExt open;
  for (int i = 1; i <= 8; ++i) open.SetXY(i, {double(i), 0});
  open.LinkData.Loc = 9;
  TIntCont pts, runs;
  for (int32_t v : {1, 2, 6}) pts.AddVal(v);
  EXPECT_EQ(SplitPointRuns(open, pts, runs), 2);
  EXPECT_EQ(runs.GetValue(1), 1);
  EXPECT_EQ(runs.GetValue(4), 6);
  for (int32_t v : {7, 8}) pts.AddVal(v);
  EXPECT_EQ(SplitPointRuns(open, pts, runs), 1);  // 6, 7, 8, 1, 2
  EXPECT_EQ(runs.GetValue(1), 6);
  EXPECT_EQ(runs.GetValue(2), 2);
  open.LinkData.Loc = 2;
  EXPECT_EQ(SplitPointRuns(open, pts, runs), 0);
  EXPECT_EQ(runs.Count(), 0);
}

}  // namespace
