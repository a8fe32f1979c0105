#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/Intersect.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SpisokUnit.h"

namespace {

using Pts = std::vector<TPointDouble>;

void AddLine(TIntersect& in, const std::vector<Pts>& parts, int32_t group, int32_t id) {
  Pts all;
  std::vector<int32_t> counts;
  for (const Pts& p : parts) {
    all.insert(all.end(), p.begin(), p.end());
    counts.push_back(int32_t(p.size()));
  }
  ASSERT_TRUE(in.AddLine(all.data(), counts.data(), int32_t(counts.size()), 0, group, id));
}

std::vector<TPointDouble> Crossings(TIntersect& in) {
  std::vector<TPointDouble> out;
  for (int i = 1; i <= in.GetSpisCross().Count(); ++i) out.push_back(in.GetSpisCross().GetVal(i));
  return out;
}

std::string Key(const TPointDouble& P) {
  char buf[64];
  char* e = std::to_chars(buf, buf + 30, P.X, std::chars_format::general, 15).ptr;
  *e++ = '_';
  e = std::to_chars(e, buf + sizeof buf, P.Y, std::chars_format::general, 15).ptr;
  return std::string(buf, e);
}

TEST(Intersect, XShapeGivesOneCrossingWithTheEndVertices) {
  TIntersect in;
  AddLine(in, {{{0, 0}, {10, 10}}}, 1, 7);
  AddLine(in, {{{0, 10}, {10, 0}}}, 2, 9);
  ASSERT_TRUE(in.VerifyCrossMod(0, false, nullptr));
  ASSERT_EQ(in.GetSpisCross().Count(), 1);
  EXPECT_DOUBLE_EQ(in.GetSpisCross().GetVal(1).X, 5);
  EXPECT_DOUBLE_EQ(in.GetSpisCross().GetVal(1).Y, 5);
  EXPECT_EQ(in.GetSpisCrossLoc1().GetValue(1), 2);
  EXPECT_EQ(in.GetSpisCrossLoc2().GetValue(1), 2);
  EXPECT_EQ(in.GetSpisCrossInd1().GetValue(1), 2);
  EXPECT_EQ(in.GetSpisCrossInd2().GetValue(1), 4);
  EXPECT_EQ(in.GetSpisCrossID1().GetVal(1).X, 1);
  EXPECT_EQ(in.GetSpisCrossID1().GetVal(1).Y, 7);
  EXPECT_EQ(in.GetSpisCrossID2().GetVal(1).X, 2);
  EXPECT_EQ(in.GetSpisCrossID2().GetVal(1).Y, 9);
  // Only self-crossings: none.
  ASSERT_TRUE(in.VerifyCrossMod(1, false, nullptr));
  EXPECT_EQ(in.GetSpisCross().Count(), 0);
}

TEST(Intersect, LinesAndEdgesAreStoredAsTheTriangulationReadsThem) {
  TIntersect in;
  // A closed square reuses its first point for the closing edge.
  AddLine(in, {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}}, 3, 0);
  AddLine(in, {{{20, 20}}, {{30, 30}, {40, 40}}}, 3, 0);  // a one-point part is skipped
  EXPECT_EQ(in.CountPoints(), 6);
  EXPECT_EQ(in.CountEdges(), 5);
  const TIntersect::EdgeRec* closing = in.GetEdge(4);
  ASSERT_NE(closing, nullptr);
  EXPECT_EQ(+closing->N1, 4);
  EXPECT_EQ(+closing->N2, 1);
  EXPECT_EQ(+closing->NRight, 1);
  EXPECT_EQ(+in.GetEdge(2)->NRight, 0);
  EXPECT_EQ(+closing->NumbLine, 3);
  EXPECT_EQ(TIntersect::EdgeLineID(*closing), 1);
  EXPECT_EQ(TIntersect::EdgeLineID(*in.GetEdge(5)), 2);
  EXPECT_EQ(+in.GetPoint(6)->NumbLine, 3);  // vertex 3 of the second line
  EXPECT_EQ(in.GetEdge(6), nullptr);
  EXPECT_FALSE(in.AddLine(nullptr, nullptr, 1, 0, 1, 1));
  const TPointDouble p{1, 1};
  const int32_t c = 1;
  EXPECT_FALSE(in.AddLine(&p, &c, 0, 0, 1, 1));
}

TEST(Intersect, SelfCrossingsOfOneLine) {
  struct Case {
    const char* name;
    Pts line;
    std::vector<TPointDouble> want;
  };
  const Case cases[] = {
      {"closed square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, {}},
      {"doubling back", {{0, 0}, {10, 10}, {4, 4}, {4, 20}}, {{4, 4}}},
      {"figure eight", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, {{5, 5}}},
  };
  for (const Case& c : cases) {
    TIntersect in;
    AddLine(in, {c.line}, 1, 1);
    ASSERT_TRUE(in.VerifyCrossMod(1, false, nullptr)) << c.name;
    const auto got = Crossings(in);
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_DOUBLE_EQ(got[i].X, c.want[i].X) << c.name;
      EXPECT_DOUBLE_EQ(got[i].Y, c.want[i].Y) << c.name;
    }
  }
}

TEST(Intersect, TouchingLines) {
  struct Case {
    const char* name;
    Pts a, b;
    std::vector<TPointDouble> want;
  };
  const Case cases[] = {
      {"end to end", {{0, 0}, {5, 5}}, {{5, 5}, {10, 0}}, {}},
      {"T junction", {{0, 0}, {10, 0}}, {{5, 5}, {5, 0}}, {{5, 0}}},
      {"identical segments", {{0, 0}, {10, 3}}, {{0, 0}, {10, 3}}, {{0, 0}}},
      {"reversed segments", {{0, 0}, {10, 3}}, {{10, 3}, {0, 0}}, {{0, 0}}},
  };
  for (const Case& c : cases) {
    TIntersect in;
    AddLine(in, {c.a}, 1, 1);
    AddLine(in, {c.b}, 1, 2);
    ASSERT_TRUE(in.VerifyCrossMod(2, false, nullptr)) << c.name;
    const auto got = Crossings(in);
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_DOUBLE_EQ(got[i].X, c.want[i].X) << c.name;
      EXPECT_DOUBLE_EQ(got[i].Y, c.want[i].Y) << c.name;
    }
  }
}

TEST(Intersect, PartsFollowingEachOtherAreExaminedInFull) {
  // The last edge of part 1 and the first edge of part 2 are numbered one
  // after the other but share no vertex: their crossing counts.
  TIntersect in;
  AddLine(in, {{{0, 0}, {10, 10}}, {{0, 10}, {10, 0}}}, 1, 1);
  ASSERT_TRUE(in.VerifyCrossMod(1, false, nullptr));
  ASSERT_EQ(in.GetSpisCross().Count(), 1);
  ASSERT_TRUE(in.SortCrossForInsert(1, 1));
  ASSERT_EQ(in.GetSpisCrossSort().Count(), 2);
  EXPECT_EQ(in.GetSpisCrossIndSort().GetValue(1), 4);
  EXPECT_EQ(in.GetSpisCrossIndSort().GetValue(2), 2);
}

TEST(Intersect, FailureLeavesNoStaleResults) {
  TIntersect in;
  AddLine(in, {{{0, 0}, {10, 10}}}, 1, 1);
  AddLine(in, {{{0, 10}, {10, 0}}}, 1, 2);
  TSpisok spis;
  ASSERT_TRUE(in.VerifyCrossMod(0, false, &spis));
  ASSERT_EQ(in.GetSpisCross().Count(), 1);
  ASSERT_EQ(spis.Count(), 1);
  ASSERT_TRUE(in.SortCrossForInsert(1, 1));
  // The same finder, now with every vertex on Y = 5: no area, no result.
  in.Clear();
  AddLine(in, {{{0, 5}, {10, 5}}}, 1, 1);
  AddLine(in, {{{3, 5}, {20, 5}}}, 1, 2);
  EXPECT_FALSE(in.VerifyCrossMod(0, false, &spis));
  EXPECT_EQ(in.GetSpisCross().Count(), 0);
  EXPECT_EQ(in.GetSpisCrossID1().Count(), 0);
  EXPECT_EQ(in.GetSpisCrossLoc2().Count(), 0);
  EXPECT_EQ(in.GetSpisCrossSort().Count(), 0);
  EXPECT_EQ(spis.Count(), 0);
  EXPECT_FALSE(in.SortCrossForInsert(1, 1));
  TIntersect empty;
  EXPECT_FALSE(empty.VerifyCrossMod(0, false, nullptr));
}

TEST(Intersect, ThreeLinesThroughOnePointGiveItToEveryLine) {
  TIntersect in;
  AddLine(in, {{{0, 0}, {10, 10}}}, 1, 1);
  AddLine(in, {{{0, 10}, {10, 0}}}, 1, 2);
  AddLine(in, {{{5, 0}, {5, 10}}}, 1, 3);
  TSpisok spis;
  ASSERT_TRUE(in.VerifyCrossMod(0, false, &spis));
  EXPECT_EQ(spis.Count(), 1);  // one place to show
  for (int line = 1; line <= 3; ++line) {
    ASSERT_TRUE(in.SortCrossForInsert(1, line)) << line;
    ASSERT_EQ(in.GetSpisCrossSort().Count(), 1) << line;
    EXPECT_DOUBLE_EQ(in.GetSpisCrossSort().GetVal(1).X, 5);
    EXPECT_DOUBLE_EQ(in.GetSpisCrossSort().GetVal(1).Y, 5);
    EXPECT_EQ(in.GetSpisCrossIndSort().GetValue(1), 2);
  }
  // The consuming form hands each line its point once as well.
  for (int line = 3; line >= 1; --line) {
    ASSERT_TRUE(in.SortCrossForInsertWithDel(1, line)) << line;
    ASSERT_EQ(in.GetSpisCrossSort().Count(), 1) << line;
  }
  EXPECT_FALSE(in.SortCrossForInsertWithDel(1, 2));
  EXPECT_EQ(in.GetSpisCrossID1().Count(), 0);
}

TEST(Intersect, SortedCrossingsGoInAlongTheLine) {
  TIntersect in;
  // Line 1: edge 1 along X = 0 from Y 0 to 10, edge 2 along Y = 10. The
  // crossing lines have identifiers of their own (same identifiers are one
  // line, whatever the group).
  AddLine(in, {{{0, 0}, {0, 10}, {10, 10}}}, 1, 1);
  AddLine(in, {{{-1, 2}, {1, 2}}}, 2, 11);
  AddLine(in, {{{-1, 8}, {1, 8}}}, 2, 12);
  AddLine(in, {{{-1, 5}, {1, 5}}}, 2, 13);
  AddLine(in, {{{4, 9}, {4, 11}}}, 2, 14);
  ASSERT_TRUE(in.VerifyCrossMod(2, false, nullptr));
  ASSERT_EQ(in.GetSpisCross().Count(), 4);
  ASSERT_TRUE(in.SortCrossForInsert(1, 1));
  const TDoubleDoubleCont& s = in.GetSpisCrossSort();
  ASSERT_EQ(s.Count(), 4);
  const Pts wantPts{{4, 10}, {0, 8}, {0, 5}, {0, 2}};
  const int wantInd[] = {3, 2, 2, 2};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(s.GetVal(i).X, wantPts[i - 1].X) << i;
    EXPECT_EQ(s.GetVal(i).Y, wantPts[i - 1].Y) << i;
    EXPECT_EQ(in.GetSpisCrossIndSort().GetValue(i), wantInd[i - 1]) << i;
  }
  // Inserting them in this order puts the crossings in their order along
  // the line.
  TPolyMetric m;
  const Pts line{{0, 0}, {0, 10}, {10, 10}};
  const int32_t cnt = 3;
  ASSERT_TRUE(m.SetMetric(line.data(), &cnt, 1));
  for (int i = 1; i <= s.Count(); ++i) ASSERT_TRUE(m.InsertPoint(in.GetSpisCrossIndSort().GetValue(i), s.GetVal(i)));
  const Pts want{{0, 0}, {0, 2}, {0, 5}, {0, 8}, {0, 10}, {4, 10}, {10, 10}};
  ASSERT_EQ(m.CountPoints(), 7);
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(m.GetMetricVal(i).X, want[i - 1].X) << i;
    EXPECT_EQ(m.GetMetricVal(i).Y, want[i - 1].Y) << i;
  }
}

// --- The grid against every pair of edges ----------------------------------

struct RefEdge {
  TPointDouble a, b;
  int32_t line, num, n1, n2;
  bool endFlag;
};

bool Same(const TPointDouble& p, const TPointDouble& q) { return p.X == q.X && p.Y == q.Y; }

// Edges as the finder builds them; point numbers only tell neighbours apart.
std::vector<RefEdge> BuildEdges(const std::vector<Pts>& lines) {
  std::vector<RefEdge> edges;
  int32_t pointNo = 0;
  for (size_t l = 0; l < lines.size(); ++l) {
    const Pts& p = lines[l];
    const int32_t n = int32_t(p.size());
    const int32_t first = ++pointNo;
    int32_t prev = first;
    for (int32_t j = 2; j <= n; ++j) {
      const bool closing = j == n && Same(p[j - 1], p[0]);
      const int32_t cur = closing ? first : ++pointNo;
      edges.push_back({p[j - 2], p[j - 1], int32_t(l + 1), int32_t(edges.size() + 1), prev, cur, j == 2 || j == n});
      prev = cur;
    }
  }
  return edges;
}

std::set<std::pair<int32_t, std::string>> Reference(const std::vector<RefEdge>& edges) {
  std::set<std::pair<int32_t, std::string>> out;
  std::vector<size_t> order(edges.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto xmin = [&](size_t i) { return std::min(+edges[i].a.X, +edges[i].b.X); };
  auto xmax = [&](size_t i) { return std::max(+edges[i].a.X, +edges[i].b.X); };
  std::sort(order.begin(), order.end(), [&](size_t i, size_t j) { return xmin(i) < xmin(j); });
  for (size_t oi = 0; oi < order.size(); ++oi) {
    for (size_t oj = oi + 1; oj < order.size() && xmin(order[oj]) <= xmax(order[oi]); ++oj) {
      const RefEdge& e1 = edges[std::min(order[oi], order[oj])];
      const RefEdge& e2 = edges[std::max(order[oi], order[oj])];
      if (std::max(+e1.a.Y, +e1.b.Y) < std::min(+e2.a.Y, +e2.b.Y) ||
          std::min(+e1.a.Y, +e1.b.Y) > std::max(+e2.a.Y, +e2.b.Y))
        continue;
      std::vector<TPointDouble> hits;
      auto on = [](const TPointDouble& p, const RefEdge& e, int lo) {
        const int c = ClassifyPointSegment(p.X, p.Y, e.a.X, e.a.Y, e.b.X, e.b.Y);
        return c >= 5 && c <= lo;
      };
      if ((Same(e1.a, e2.a) && Same(e1.b, e2.b)) || (Same(e1.a, e2.b) && Same(e1.b, e2.a))) {
        hits.push_back(e1.a);
      } else if (e1.endFlag && e2.endFlag &&
                 (Same(e1.a, e2.a) || Same(e1.b, e2.b) || Same(e1.a, e2.b) || Same(e1.b, e2.a))) {
      } else if (e1.line == e2.line && e2.num - e1.num == 1 && e1.n2 == e2.n1) {
        if (on(e1.a, e2, 5)) hits.push_back(e1.a);
        else if (on(e1.b, e2, 5)) hits.push_back(e1.b);
        else if (on(e2.a, e1, 5)) hits.push_back(e2.a);
        else if (on(e2.b, e1, 5)) hits.push_back(e2.b);
      } else {
        if (on(e1.a, e2, 7)) hits.push_back(e1.a);
        if (on(e1.b, e2, 7)) hits.push_back(e1.b);
        if (on(e2.a, e1, 7)) hits.push_back(e2.a);
        if (on(e2.b, e1, 7)) hits.push_back(e2.b);
        TPointDouble P;
        if (hits.empty() && CrossSegments(e1.a, e1.b, e2.a, e2.b, P)) hits.push_back(P);
      }
      for (const TPointDouble& P : hits) {
        out.insert({e1.line, Key(P)});
        out.insert({e2.line, Key(P)});
      }
    }
  }
  return out;
}

TEST(Intersect, GridFindsWhatEveryPairGives) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> pos(0, 1000), step(-40, 40);
  std::uniform_int_distribution<int> len(2, 12);
  std::vector<Pts> lines;
  for (int l = 0; l < 1000; ++l) {
    Pts p{{pos(rng), pos(rng)}};
    const int n = len(rng);
    for (int i = 1; i < n; ++i) p.push_back({p.back().X + step(rng), p.back().Y + step(rng)});
    if (l % 50 == 0) p.push_back(p.front());  // some closed ones
    lines.push_back(p);
  }
  // Long slanting lines pass through many frames of their blocks.
  lines.push_back({{0, 3}, {1000, 997}});
  lines.push_back({{5, 1000}, {990, 20}, {1000, 500}});
  lines.push_back({{300, 0}, {310, 1000}});
  // Three lines through one point, lines meeting end to end, a T junction,
  // a line ending on another's vertex and an overlap.
  lines.push_back({{490, 490}, {510, 510}});
  lines.push_back({{490, 510}, {510, 490}});
  lines.push_back({{500, 480}, {500, 500}, {500, 520}});
  lines.push_back({{100, 100}, {200, 150}});
  lines.push_back({{200, 150}, {300, 100}});
  lines.push_back({{150, 300}, {150, 125}});
  lines.push_back({{680, 700}, {700, 700}, {720, 700}, {740, 720}, {760, 720}});
  lines.push_back({{720, 650}, {720, 700}});
  lines.push_back({{800, 800}, {820, 800}});
  lines.push_back({{810, 800}, {830, 800}});

  TIntersect in;
  for (size_t l = 0; l < lines.size(); ++l) AddLine(in, {lines[l]}, 1, int32_t(l + 1));
  ASSERT_TRUE(in.VerifyCrossMod(0, false, nullptr));
  EXPECT_GT(in.FramesX() * in.FramesY(), 100);

  std::set<std::pair<int32_t, std::string>> got;
  std::set<std::pair<int32_t, std::string>> seen;
  for (int i = 1; i <= in.GetSpisCross().Count(); ++i) {
    const std::string k = Key(in.GetSpisCross().GetVal(i));
    const int32_t l1 = int32_t(in.GetSpisCrossID1().GetVal(i).Y), l2 = int32_t(in.GetSpisCrossID2().GetVal(i).Y);
    // A record always brings the point to a line that lacked it.
    EXPECT_TRUE(!got.count({l1, k}) || !got.count({l2, k})) << k;
    got.insert({l1, k});
    got.insert({l2, k});
  }
  const auto want = Reference(BuildEdges(lines));
  EXPECT_GT(want.size(), 500u);
  EXPECT_EQ(got, want);
  const int32_t n = int32_t(lines.size());
  for (int32_t l = n - 9; l <= n - 7; ++l) EXPECT_TRUE(got.count({l, Key({500, 500})})) << l;
  EXPECT_FALSE(got.count({n - 6, Key({200, 150})}));
  EXPECT_TRUE(got.count({n - 4, Key({150, 125})}));
  EXPECT_TRUE(got.count({n - 6, Key({150, 125})}));
  EXPECT_TRUE(got.count({n - 2, Key({720, 700})}));
  EXPECT_TRUE(got.count({n, Key({810, 800})}));
  EXPECT_TRUE(got.count({n - 1, Key({820, 800})}));
}

// Room reserved ahead (enough, too little, none, refused sizes) leaves every
// result as the lists grown line by line give it.
TEST(Intersect, RoomReservedAheadChangesNoResult) {
  std::mt19937 rng(4242);
  std::uniform_real_distribution<double> pos(0, 500), step(-30, 30);
  std::vector<Pts> lines;
  int64_t total = 0;
  for (int l = 0; l < 300; ++l) {
    Pts p{{pos(rng), pos(rng)}};
    for (int i = 1; i < 8; ++i) p.push_back({p.back().X + step(rng), p.back().Y + step(rng)});
    total += int64_t(p.size());
    lines.push_back(p);
  }
  auto run = [&](int64_t reserve, bool twice) {
    TIntersect in;
    in.ReserveForPoints(reserve);
    for (size_t l = 0; l < lines.size(); ++l) {
      AddLine(in, {lines[l]}, l % 2 ? 1 : 2, int32_t(l + 1));
      if (twice && l == lines.size() / 2) in.ReserveForPoints(reserve);
    }
    EXPECT_TRUE(in.VerifyCrossMod(2, false, nullptr));
    std::vector<double> r{double(in.CountPoints()), double(in.CountEdges())};
    for (int i = 1; i <= in.GetSpisCross().Count(); ++i)
      for (const TPointDouble& v : {in.GetSpisCross().GetVal(i), in.GetSpisCrossID1().GetVal(i),
                                    in.GetSpisCrossID2().GetVal(i)})
        r.insert(r.end(), {v.X, v.Y});
    for (TIntCont* c : {&in.GetSpisCrossInd1(), &in.GetSpisCrossInd2(), &in.GetSpisCrossLoc1(), &in.GetSpisCrossLoc2()})
      for (int i = 1; i <= c->Count(); ++i) r.push_back(c->GetValue(i));
    return r;
  };
  const std::vector<double> plain = run(0, false);
  EXPECT_GT(plain.size(), 200u);
  for (const int64_t reserve : {total, total / 3, int64_t(1), int64_t(-5), int64_t(INT32_MAX) + 10})
    for (const bool twice : {false, true}) EXPECT_EQ(run(reserve, twice), plain) << reserve << " " << twice;
}

// A long thin strip: the frames are capped along X, so each holds many
// edges and its pairs come from the sweep; lines that double back along
// their own edge, run along one another and cross at shared points are
// mixed in.
TEST(Intersect, CrowdedFramesFindWhatEveryPairGives) {
  std::mt19937 rng(777);
  std::uniform_real_distribution<double> px(0, 200000), py(0, 40), sx(-40, 40), sy(-8, 8);
  std::uniform_int_distribution<int> len(2, 12);
  std::vector<Pts> lines;
  for (int l = 0; l < 6000; ++l) {
    Pts p{{px(rng), py(rng)}};
    const int n = len(rng);
    for (int i = 1; i < n; ++i) p.push_back({p.back().X + sx(rng), p.back().Y + sy(rng)});
    if (l % 7 == 0) p.push_back({(p[0].X + p[1].X) / 2, (p[0].Y + p[1].Y) / 2});
    if (l % 11 == 0) p.insert(p.begin() + 1, {p[0].X + 0.5 * (p[1].X - p[0].X), p[0].Y + 0.5 * (p[1].Y - p[0].Y)});
    if (l % 13 == 0) p.push_back({p[p.size() - 2].X + 0.25 * (p.back().X - p[p.size() - 2].X),
                                  p[p.size() - 2].Y + 0.25 * (p.back().Y - p[p.size() - 2].Y)});
    if (l % 50 == 0) p.push_back(p.front());
    lines.push_back(p);
  }
  lines.push_back({{1000, 10}, {1020, 30}});
  lines.push_back({{1000, 30}, {1020, 10}});
  lines.push_back({{1010, 0}, {1010, 20}, {1010, 40}});
  TIntersect in;
  for (size_t l = 0; l < lines.size(); ++l) AddLine(in, {lines[l]}, 1, int32_t(l + 1));
  ASSERT_TRUE(in.VerifyCrossMod(0, false, nullptr));
  EXPECT_EQ(in.FramesX(), 1000);
  std::set<std::pair<int32_t, std::string>> got;
  for (int i = 1; i <= in.GetSpisCross().Count(); ++i) {
    const std::string k = Key(in.GetSpisCross().GetVal(i));
    got.insert({int32_t(in.GetSpisCrossID1().GetVal(i).Y), k});
    got.insert({int32_t(in.GetSpisCrossID2().GetVal(i).Y), k});
  }
  const auto want = Reference(BuildEdges(lines));
  EXPECT_GT(want.size(), 2000u);
  EXPECT_EQ(got, want);
  const int32_t n = int32_t(lines.size());
  for (int32_t l = n - 2; l <= n; ++l) EXPECT_TRUE(got.count({l, Key({1010, 20})})) << l;
}

// The key of a coordinate is its text in general format with 15
// significant digits in another form: equal keys exactly for equal texts,
// on values near the rounding of the 15th digit, at every magnitude, and on
// zeros of both signs, infinities and NaN.
TEST(Intersect, CoordinateKeysMatchTheirTexts) {
  auto text = [](double v) {
    char b[40];
    return std::string(b, std::to_chars(b, b + sizeof b, v, std::chars_format::general, 15).ptr);
  };
  std::vector<double> vals{0.0, -0.0, 1.0, -1.0, 0.1, 1e-7, 1e-8, 9.99999999999999e21, 1e22, 1e300, -1e-300,
                           5e-324, 123456789012345.0, 1234567890123455.0, 999999999999999.5, 0.30000000000000004,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
  std::mt19937_64 rng(99);
  std::uniform_int_distribution<int> ex(-12, 23);
  std::uniform_int_distribution<int64_t> mant(100000000000000, 999999999999999);
  for (int i = 0; i < 20000; ++i) {
    // Right on and about the half-way points between 15-digit values.
    const double v = (double(mant(rng)) + 0.5) * std::pow(10.0, ex(rng) - 14);
    double w = v;
    for (int k = 0; k < 3; ++k) w = std::nextafter(w, 0.0);
    for (int k = 0; k < 7; ++k, w = std::nextafter(w, 1e308)) vals.push_back(i % 2 ? -w : w);
  }
  std::uniform_real_distribution<double> any(-1e6, 1e6);
  for (int i = 0; i < 20000; ++i) vals.push_back(any(rng));
  for (size_t i = 0; i < vals.size(); ++i) {
    const std::string t = text(vals[i]);
    const uint64_t k = CrossingCoordKey(vals[i]);
    for (size_t j = i + 1; j < std::min(vals.size(), i + 8); ++j)
      ASSERT_EQ(k == CrossingCoordKey(vals[j]), t == text(vals[j])) << t << " / " << text(vals[j]);
  }
}

TEST(Intersect, Exchanges) {
  uint8_t a = 1, b = 2;
  ExchangeByte(a, b);
  EXPECT_EQ(a, 2);
  int32_t i = 3, j = 4;
  ExchangeInt(i, j);
  EXPECT_EQ(i, 4);
  double x = 1.5, y = 2.5;
  ExchangeDouble(x, y);
  EXPECT_EQ(x, 2.5);
  TPointDouble p{1, 2}, q{3, 4};
  ExchangePointDouble(p, q);
  EXPECT_EQ(+p.X, 3);
  EXPECT_EQ(+q.Y, 2);
  std::string s = "a", t = "b";
  ExchangeString(s, t);
  EXPECT_EQ(s, "b");
}

}  // namespace

// The sweep over one line's edges gives the crossings the frames give that
// line alone, each with the same point and edges (order aside), or declines:
// on meanders long enough to crowd the frames, on tangles folding back on
// themselves, on several parts (some going on from the end of the one
// before), on lines running along either axis, and on points exactly on
// other edges and edges laid over each other.
TEST(Intersect, SweepOfOneLineGivesWhatTheFramesGive) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  using Entry = std::tuple<uint64_t, uint64_t, int32_t, int32_t>;
  auto bits = [](double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
  };
  int swept = 0, crossings = 0;
  for (int k = 0; k < 120; ++k) {
    const int kind = k % 5;
    std::vector<Pts> parts(1 + k % 3);
    for (Pts& p : parts) {
      const int n = kind == 0 ? 2000 : 3 + int(u(rng) * 60);
      double x = u(rng) * 50, y = u(rng) * 50, a = u(rng) * 6.3;
      // Parts that go on from where the one before ended.
      if (kind == 4 && &p != &parts[0]) x = (&p)[-1].back().X, y = (&p)[-1].back().Y;
      for (int i = 0; i < n; ++i) {
        if (kind == 0) {
          // A long meander with jitter, along X or along Y.
          const double t = i * 2.0, w = 40 * std::sin(t * 0.01) + 10 * std::sin(t * 0.13) + u(rng) - 0.5;
          p.push_back(k % 2 ? TPointDouble{w, t} : TPointDouble{t, w});
        } else if (kind == 1) {
          // On a coarse lattice: ends on other edges, edges over edges.
          p.push_back(TPointDouble{std::floor(u(rng) * 6), std::floor(u(rng) * 6)});
        } else {
          p.push_back(TPointDouble{x, y});
          a += (u(rng) < 0.2 ? 2.6 + u(rng) * 0.5 : u(rng) - 0.5) * (u(rng) < 0.5 ? 1 : -1);
          const double step = kind == 2 ? 1 + u(rng) * 6 : 0.2 + u(rng) * 20;
          x += step * std::cos(a);
          y += step * std::sin(a);
        }
      }
    }
    Pts all;
    std::vector<int32_t> counts;
    for (const Pts& p : parts) {
      all.insert(all.end(), p.begin(), p.end());
      counts.push_back(int32_t(p.size()));
    }
    TIntersect frames;
    AddLine(frames, parts, 1, 2);
    std::multiset<Entry> want;
    if (frames.VerifyCrossMod(0, true, nullptr))
      for (int i = 1; i <= frames.GetSpisCross().Count(); ++i) {
        const TPointDouble P = frames.GetSpisCross().GetVal(i);
        want.insert(
            {bits(P.X), bits(P.Y), frames.GetSpisCrossLoc1().GetValue(i), frames.GetSpisCrossLoc2().GetValue(i)});
      }
    TIntersect sweep;
    std::vector<TIntersect::TSelfCross> got;
    if (!sweep.LineSelfCrossings(all.data(), counts.data(), int32_t(counts.size()), got)) continue;
    ++swept;
    crossings += int(got.size());
    std::multiset<Entry> have;
    for (const TIntersect::TSelfCross& c : got) have.insert({bits(c.P.X), bits(c.P.Y), c.Loc1, c.Loc2});
    EXPECT_TRUE(have == want) << k << ": " << have.size() << " against " << want.size();
    // The finder's own lists are left alone.
    EXPECT_EQ(sweep.CountPoints(), 0);
  }
  EXPECT_GT(swept, 80);
  EXPECT_GT(crossings, 2000);
}

// Where the frames' order could tell in their list, the sweep declines.
TEST(Intersect, SweepOfOneLineDeclinesWhereTheOrderTells) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    Pts line;
  } cases[] = {
      {"closed part", {{0, 0}, {4, 0}, {4, 4}, {0, 0}}},
      {"point not a number", {{0, 0}, {4, 0}, {nan, 4}, {0, 4}}},
      {"point far out", {{0, 0}, {4, 0}, {1e200, 4}, {0, 4}}},
      {"extent of no area", {{0, 0}, {4, 0}, {2, 0}, {6, 0}}},
      // Three edges through one point: one key met by three pairs.
      {"one key twice", {{0, 0}, {2, 2}, {0, 2}, {2, 0}, {1, 3}, {1, -1}}},
      // An end matched to another edge's end only within the tolerance.
      {"ends near", {{0, 0}, {2, 2}, {4, 0}, {2, 2.0000000000001}, {2, 5}}},
  };
  for (const auto& c : cases) {
    TIntersect in;
    std::vector<TIntersect::TSelfCross> got;
    const int32_t n = int32_t(c.line.size());
    EXPECT_FALSE(in.LineSelfCrossings(c.line.data(), &n, 1, got)) << c.what;
  }
  // A line folding back and forth over the whole of the sweep's side: every
  // box meets every other along the sweep, which the frames serve better.
  Pts zigzag;
  for (int i = 0; i < 3000; ++i) zigzag.push_back(TPointDouble{(i % 2) * 100.0, i * 0.01});
  const int32_t zn = int32_t(zigzag.size());
  TIntersect zin;
  std::vector<TIntersect::TSelfCross> zgot;
  EXPECT_FALSE(zin.LineSelfCrossings(zigzag.data(), &zn, 1, zgot));
  // A plain crossing is given; two parts meeting end to start at their end
  // edges are no crossing.
  const Pts x{{0, 0}, {2, 2}, {2, 0}, {0, 2}, {5, 5}, {7, 5}, {9, 6}, {9, 6}, {11, 5}, {13, 5}};
  const int32_t counts[] = {4, 3, 3};
  TIntersect in;
  std::vector<TIntersect::TSelfCross> got;
  ASSERT_TRUE(in.LineSelfCrossings(x.data(), counts, 3, got));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].P.X, 1);
  EXPECT_EQ(got[0].P.Y, 1);
  EXPECT_EQ(got[0].Loc1, 2);
  EXPECT_EQ(got[0].Loc2, 4);
}
