// The pixel chain of line tracing and the neighbourhood and search
// primitives, on small rasters drawn by code.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "geokern/api/indices.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/raster/RasterWorkObjects.h"
#include "landscribe/raster/trace/TraceSearch.h"

namespace {

// A Width x Height raster of background with line pixels (1-based).
struct SearchImg {
  int32_t W, H;
  std::vector<uint8_t> px;
  SearchImg(int32_t w, int32_t h) : W(w), H(h), px(size_t(w) * size_t(h), 255) {}
  void Set(int32_t x, int32_t y) { px[size_t(y - 1) * size_t(W) + size_t(x - 1)] = 0; }
  void HLine(int32_t x1, int32_t x2, int32_t y) {
    for (int32_t x = x1; x <= x2; ++x) Set(x, y);
  }
  void VLine(int32_t x, int32_t y1, int32_t y2) {
    for (int32_t y = y1; y <= y2; ++y) Set(x, y);
  }
  const uint8_t* D() const { return px.data(); }
};

TPixelTrace Pix(int32_t X, int32_t Y) {
  TPixelTrace p{};
  p.X = X;
  p.Y = Y;
  return p;
}

TEST(TraceChain, AddsOncePerPixelAndKeepsVisitedPixelsForTheNextStep) {
  TTraceObj t;
  ASSERT_NE(t.IdIndex(), nullptr);
  EXPECT_TRUE(t.IsNewTrace());
  EXPECT_TRUE(t.AddValue(Pix(3, 4)));
  EXPECT_FALSE(t.AddValue(Pix(3, 4)));
  EXPECT_EQ(t.Count(), 1);
  EXPECT_TRUE(t.AddValue(Pix(4, 3)));  // the key tells column from row
  int32_t ind = -1;
  ASSERT_TRUE(t.IsXYPresent(TPoint{4, 3}, ind));
  EXPECT_EQ(ind, 2);
  EXPECT_EQ(TTraceObj::PixelKey(3, 4), (int64_t(4) << 32) | 3);

  t.ClearForContinueTrace();
  EXPECT_EQ(t.Count(), 0);
  EXPECT_FALSE(t.AddValue(Pix(3, 4)));  // still visited
  EXPECT_FALSE(t.IsNewTrace());
  t.ClearForNewTrace();
  EXPECT_TRUE(t.IsNewTrace());
  EXPECT_TRUE(t.AddValueToIndex(TPoint{7, 8}));
  EXPECT_FALSE(t.AddValueToIndex(TPoint{7, 8}));
  EXPECT_FALSE(t.IsNewTrace());  // no record, but a visited pixel
  ASSERT_TRUE(t.IsXYPresent(TPoint{7, 8}, ind));
  EXPECT_EQ(ind, 0);
  EXPECT_EQ(t.Count(), 0);
}

TEST(TraceChain, SetGetAndCopyToMetric) {
  TTraceObj t;
  TPolyMetric m;
  ASSERT_TRUE(m.AddSubObj(std::vector<TPointDouble>{{1, 1}, {2, 2}}.data(), 2));
  t.CopyToPolyMetric(&m);
  EXPECT_EQ(m.CountPoints(), 0);
  t.CopyToPolyMetric(nullptr);
  t.SetValue(3, Pix(5, 6));
  EXPECT_EQ(t.Count(), 3);
  TPixelTrace g = Pix(-1, -1);
  ASSERT_TRUE(t.GetValue(1, g));
  EXPECT_EQ(g.X, 0);  // the gap is zero-filled
  g = Pix(-1, -1);
  EXPECT_FALSE(t.GetValue(4, g));
  EXPECT_EQ(g.X, -1);
  int32_t ind = 0;
  ASSERT_TRUE(t.IsXYPresent(TPoint{5, 6}, ind));
  EXPECT_EQ(ind, 3);
  TTraceObj one;
  ASSERT_TRUE(one.AddValue(Pix(9, 2)));
  one.CopyToPolyMetric(&m);
  ASSERT_EQ(m.CountPoints(), 1);
  EXPECT_EQ(m.CountPoly(), 1);
  EXPECT_EQ(m.GetMetricVal(1).X, 9);
  EXPECT_EQ(m.GetMetricVal(1).Y, 2);
}

// The chain answers from a bit set of the visited pixels beside its index:
// random adds, marks and stores of pixels around tile corners, at negative
// and extreme columns and rows, through both clears, must answer as a
// plain map of pixel to record number does.
TEST(TraceChain, AgreesWithAPlainMapOfVisitedPixels) {
  std::mt19937 rng(115);
  const int32_t corners[][2] = {
      {0, 0}, {31, 32}, {-33, 64}, {INT32_MAX - 3, INT32_MIN + 2}, {INT32_MIN, INT32_MAX - 4}, {1000, -1000}};
  std::uniform_int_distribution<int> corner(0, 5), off(-4, 4), op(0, 19);
  TTraceObj t;
  std::map<std::pair<int32_t, int32_t>, int32_t> model;
  std::vector<TPointDouble> records;
  for (int step = 0; step < 20000; ++step) {
    const auto& c = corners[corner(rng)];
    const int32_t x = int32_t(int64_t(c[0]) + off(rng)), y = int32_t(int64_t(c[1]) + off(rng));
    const auto key = std::make_pair(x, y);
    const bool known = model.count(key) != 0;
    const int o = op(rng);
    if (o < 10) {
      ASSERT_EQ(t.AddValue(Pix(x, y)), !known);
      if (!known) model[key] = int32_t(records.size()) + 1, records.push_back({double(x), double(y)});
    } else if (o < 14) {
      ASSERT_EQ(t.AddValueToIndex(TPoint{x, y}), !known);
      if (!known) model[key] = 0;
    } else if (o < 16) {
      const int32_t ind = int32_t(records.size()) + 1;
      t.SetValue(ind, Pix(x, y));
      records.push_back({double(x), double(y)});
      if (!known) model[key] = ind;  // an indexed pixel keeps its number
    } else if (o == 16 && step % 7 == 0) {
      t.ClearForContinueTrace();
      records.clear();
    } else if (o == 17 && step % 11 == 0) {
      t.ClearForNewTrace();
      records.clear();
      model.clear();
    }
    for (int k = 0; k < 4; ++k) {
      const int32_t qx = int32_t(int64_t(x) + off(rng) / 2), qy = int32_t(int64_t(y) + off(rng) / 2);
      const auto it = model.find(std::make_pair(qx, qy));
      int32_t ind = -1;
      ASSERT_EQ(t.IsXYPresent(TPoint{qx, qy}, ind), it != model.end()) << qx << " " << qy;
      ASSERT_EQ(t.IsXYPresent(qx, qy), it != model.end());
      EXPECT_EQ(ind, it == model.end() ? 0 : it->second);
    }
    ASSERT_EQ(CountII64(t.IdIndex()), int32_t(model.size()));
    ASSERT_EQ(t.IsNewTrace(), model.empty());
  }
  TPolyMetric m;
  t.CopyToPolyMetric(&m);
  ASSERT_EQ(m.CountPoints(), int32_t(records.size()));
  for (int32_t i = 1; i <= m.CountPoints(); ++i) {
    EXPECT_EQ(m.GetMetricVal(i).X, records[size_t(i - 1)].X);
    EXPECT_EQ(m.GetMetricVal(i).Y, records[size_t(i - 1)].Y);
  }
}

// A long walk only logs its pixels; the index gets them when asked, in
// several steps of the same line and across a record-only overwrite. The
// pixels run over several blocks of the log, in rows of a wide raster; the
// first step is long enough for its records to move to a large block.
TEST(TraceChain, LongWalksReachTheIndexWhenAsked) {
  TTraceObj t;
  const int32_t n = 300000, row = 700;
  auto at = [&](int32_t k) { return TPoint{1 + k % row, 1 + k / row}; };
  std::vector<int32_t> want(size_t(n) + 1, -1);  // pixel k's record number, 0 for a mark
  for (int32_t k = 0; k < n / 2; ++k) {
    if (k % 1000 == 7) {
      ASSERT_TRUE(t.AddValueToIndex(at(k)));
      want[size_t(k)] = 0;
    } else {
      ASSERT_TRUE(t.AddValue(Pix(at(k).X, at(k).Y)));
      want[size_t(k)] = t.Count();
    }
  }
  EXPECT_EQ(t.CountVisited(), n / 2);
  EXPECT_FALSE(t.IsNewTrace());
  for (int32_t k = 0, i = 0; k < n / 2; ++k) {
    if (want[size_t(k)] == 0) continue;
    ASSERT_EQ(++i, want[size_t(k)]);
    ASSERT_EQ(t.Rec(i).X, at(k).X) << i;
    ASSERT_EQ(t.Rec(i).Y, at(k).Y) << i;
  }
  t.ClearForContinueTrace();  // records gone before the index was ever read
  EXPECT_EQ(t.CountVisited(), n / 2);
  for (int32_t k = n / 2; k < n; ++k) {
    ASSERT_TRUE(t.AddValue(Pix(at(k).X, at(k).Y)));
    want[size_t(k)] = t.Count();
  }
  t.SetValue(3, Pix(at(n).X, at(n).Y));  // a new pixel under an old record number
  want[size_t(n)] = 3;
  EXPECT_FALSE(t.AddValue(Pix(at(10).X, at(10).Y)));
  EXPECT_FALSE(t.AddValueToIndex(at(n)));
  ASSERT_EQ(CountII64(t.IdIndex()), n + 1);
  for (int32_t k = 0; k <= n; ++k) {
    int32_t ind = -1;
    ASSERT_TRUE(t.IsXYPresent(at(k), ind)) << k;
    ASSERT_EQ(ind, want[size_t(k)]) << k;
  }
  int32_t ind = -1;
  EXPECT_FALSE(t.IsXYPresent(TPoint{row + 1, 1}, ind));
  // Marks made after the index was filled join it too.
  ASSERT_TRUE(t.AddValue(Pix(-5, -5)));
  ASSERT_TRUE(t.IsXYPresent(TPoint{-5, -5}, ind));
  EXPECT_EQ(ind, t.Count());
  EXPECT_EQ(t.CountVisited(), n + 2);
  t.ClearForNewTrace();
  EXPECT_TRUE(t.IsNewTrace());
  EXPECT_EQ(t.CountVisited(), 0);
  EXPECT_EQ(CountII64(t.IdIndex()), 0);
  EXPECT_FALSE(t.IsXYPresent(at(5), ind));
}

TEST(TraceNeighbours, SlotsAtTheCornerAndAnswersOfNextPixel) {
  SearchImg im(5, 5);
  im.Set(1, 1);
  im.Set(2, 2);
  TPixelTrace p;
  ASSERT_TRUE(BuildPixelTrace(1, 1, im.D(), p, im.H, im.W));
  const int8_t dx[3] = {1, 0, 1}, dy[3] = {0, 1, 1};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(p.dX[i], dx[i]);
    EXPECT_EQ(p.dY[i], dy[i]);
  }
  for (int i = 3; i < 8; ++i) {
    EXPECT_EQ(p.Closed[i], 1);
    EXPECT_EQ(p.dX[i], 0);
    EXPECT_EQ(p.dY[i], 0);
  }
  EXPECT_EQ(CountOpenNeighbours(p), 1);  // (2, 2) only
  int32_t x = 0, y = 0;
  EXPECT_EQ(NextTracePixel(p, x, y), 0);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 2);
  CloseNeighbourAt(2, 2, p);
  EXPECT_EQ(NextTracePixel(p, x, y), 1);  // its only line neighbour closed: a line end
  SearchImg lone(3, 3);
  lone.Set(2, 2);
  ASSERT_TRUE(BuildPixelTrace(2, 2, lone.D(), p, 3, 3));
  EXPECT_EQ(NextTracePixel(p, x, y), 2);
  lone.Set(1, 1);
  lone.Set(3, 3);
  ASSERT_TRUE(BuildPixelTrace(2, 2, lone.D(), p, 3, 3));
  CloseNeighbourAt(1, 1, p);
  CloseNeighbourAt(3, 3, p);
  EXPECT_EQ(NextTracePixel(p, x, y), 2);
  EXPECT_FALSE(BuildPixelTrace(0, 1, lone.D(), p, 3, 3));
  EXPECT_FALSE(BuildPixelTrace(1, 1, nullptr, p, 3, 3));
}

TEST(TraceNeighbours, TakeKeepNearestAndTowardsTheCursor) {
  SearchImg im(9, 9);
  im.HLine(2, 8, 5);  // (4, 5) and (6, 5) are the open neighbours of (5, 5)
  TPixelTrace p;
  ASSERT_TRUE(BuildPixelTrace(5, 5, im.D(), p, 9, 9));
  TPixelTrace q = p;
  ASSERT_TRUE(CloseNeighbourTowardsBack(8, 4, q));  // cursor right: the left one closes
  int32_t x, y;
  NextTracePixel(q, x, y);
  EXPECT_EQ(x, 6);
  q = p;
  ASSERT_TRUE(CloseNeighbourTowardsBack(1, 6, q));
  NextTracePixel(q, x, y);
  EXPECT_EQ(x, 4);
  q = p;
  TPoint xy{};
  ASSERT_TRUE(TakeOpenNeighbour(2, q, xy));
  EXPECT_EQ(xy.X, 6);
  EXPECT_FALSE(TakeOpenNeighbour(2, q, xy));
  EXPECT_FALSE(CloseNeighbourNearest(0, 0, q));  // one open slot left
  q = p;
  ASSERT_TRUE(KeepOnlyNeighbour(1, q));  // (4, 4): background, opened as asked
  EXPECT_EQ(q.Closed[0], 0);
  EXPECT_EQ(CountOpenNeighbours(q), 0);
  EXPECT_FALSE(KeepOnlyNeighbour(9, q));
}

TEST(TraceSearch, RingsPreferTheAskedKindInRingOrder) {
  SearchImg im(20, 20);
  im.HLine(4, 12, 10);  // ends (4, 10) and (12, 10)
  TPoint r{};
  ASSERT_TRUE(FindTracePixelInRings(8, 10, 5, nullptr, 0, 20, 20, im.D(), r));
  EXPECT_EQ(r.X, 8);  // the point itself qualifies
  ASSERT_TRUE(FindTracePixelInRings(8, 10, 5, nullptr, 1, 20, 20, im.D(), r));
  EXPECT_EQ(r.X, 12);  // middle pixels passed, the right column comes before the left
  EXPECT_FALSE(FindTracePixelInRings(8, 10, 3, nullptr, 1, 20, 20, im.D(), r));
  EXPECT_EQ(r.X, 0);
  ASSERT_TRUE(FindTracePixelInRings(6, 11, 2, nullptr, 1, 20, 20, im.D(), r));
  EXPECT_EQ(r.X, 4);
  TTraceObj visited;
  ASSERT_TRUE(visited.AddValueToIndex(TPoint{8, 10}));
  ASSERT_TRUE(FindTracePixelInRings(8, 10, 1, &visited, 2, 20, 20, im.D(), r));
  EXPECT_EQ(r.X, 9);  // top row empty, then the right column
  EXPECT_FALSE(FindTracePixelInRings(8, 10, 0, nullptr, 0, 20, 20, im.D(), r));
  EXPECT_FALSE(FindTracePixelInRings(21, 10, 3, nullptr, 0, 20, 20, im.D(), r));
  ASSERT_TRUE(FindTracePixelInRings(1, 1, 9, nullptr, 1, 20, 20, im.D(), r));  // clamped at the edge
  EXPECT_EQ(r.X, 4);
}

TEST(TraceSearch, SectorWrapsAroundZero) {
  struct Case {
    double dir;
    int32_t dx, dy;  // the one candidate, from (20, 20)
    bool found;
  } cases[] = {
      {10, -6, -1, true},   // 350 taken as -10
      {10, -1, -2, false},  // about 297: -63, outside -35..55
      {10, -6, 3, true},    // about 27
      {350, -6, 1, true},   // about 9, inside -55..35
      {350, -2, -2, true},  // 315 taken as -45
      {350, -1, 1, false},  // 45
      {180, 3, 0, true},
      {180, 2, 3, false},  // about 124: 56 off
  };
  for (const Case& c : cases) {
    SearchImg im(40, 40);
    im.Set(20 + c.dx, 20 + c.dy);
    TPoint r{};
    EXPECT_EQ(FindTracePixelInSector(20, 20, 6, nullptr, 0, 40, 40, im.D(), 45, c.dir, r), c.found)
        << c.dir << " " << c.dx << " " << c.dy;
  }
  SearchImg self(5, 5);
  self.Set(3, 3);
  TPoint r{};
  EXPECT_FALSE(FindTracePixelInSector(3, 3, 2, nullptr, 0, 5, 5, self.D(), 180, 180, r));
  double a;
  int32_t q;
  TraceDirection(5, 5, 4, 5, a, q);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(q, 1);
  TraceDirection(5, 5, 5, 6, a, q);
  EXPECT_EQ(a, 90);
  TraceDirection(5, 5, 6, 5, a, q);
  EXPECT_EQ(a, 180);
  TraceDirection(5, 5, 5, 4, a, q);
  EXPECT_EQ(a, 270);
  EXPECT_EQ(q, 4);
}

// A T: the main line along row 10 from column 2 to 40, a branch down from
// (20, 11) of Len pixels.
SearchImg TJunction(int32_t Len) {
  SearchImg im(45, 45);
  im.HLine(2, 40, 10);
  im.VLine(20, 11, 10 + Len);
  return im;
}

TEST(TraceCrossings, PassesOnlyWhenExactlyOneBranchIsAShortFreeEnd) {
  TTraceObj* saved = TraceChain;
  TTraceObj chain;
  TraceChain = &chain;
  struct Case {
    int32_t branch;
    int32_t mainEnd;  // last column of the main line
    bool passes;
  } cases[] = {{8, 40, true}, {14, 40, true}, {20, 40, false}, {8, 26, false}};
  for (const Case& c : cases) {
    chain.ClearForNewTrace();
    SearchImg im = TJunction(c.branch);
    for (int32_t x = c.mainEnd + 1; x <= 40; ++x) im.px[size_t(9) * 45 + size_t(x - 1)] = 255;
    for (int32_t x = 2; x <= 19; ++x) ASSERT_TRUE(chain.AddValue(Pix(x, 10)));
    TPixelTrace p;
    ASSERT_TRUE(BuildPixelTrace(19, 10, im.D(), p, 45, 45));
    CloseNeighbourAt(18, 10, p);
    CloseVisitedNeighbours(&chain, p);
    ASSERT_EQ(CountOpenNeighbours(p), 2);
    TPoint exit{};
    TPixelTrace res;
    EXPECT_EQ(PassCrossing(p, 15, im.D(), exit, res, 45, 45), c.passes) << c.branch << " " << c.mainEnd;
    if (c.passes) {
      EXPECT_EQ(exit.X, 20);
      EXPECT_EQ(exit.Y, 11);
      int32_t x, y;
      ASSERT_EQ(NextTracePixel(res, x, y), 0);
      EXPECT_EQ(x, 21);
      EXPECT_EQ(y, 10);
    }
  }
  TraceChain = saved;
}

TEST(TraceCrossings, MasksAtTheRasterEdgeReadBackground) {
  // A T whose bar lies on row 1: the masks' top row falls outside the
  // raster and must read as background, not as bytes before the buffer.
  SearchImg im(8, 6);
  im.HLine(1, 8, 1);
  im.VLine(4, 2, 6);
  std::vector<uint8_t> exact(im.px);  // a buffer of exactly the raster
  TPoint r{};
  ASSERT_TRUE(FindCrossingNear(4, 1, 0, nullptr, exact.data(), 8, 6, r));
  EXPECT_EQ(r.X, 4);
  EXPECT_EQ(r.Y, 1);
  EXPECT_FALSE(FindCrossingNear(1, 1, 1, nullptr, exact.data(), 8, 6, r));
  SearchImg line(8, 6);
  line.HLine(1, 8, 3);
  EXPECT_FALSE(FindCrossingNear(4, 3, 2, nullptr, line.D(), 8, 6, r));
}

TEST(TraceCrossings, ForcedSideTakesTheRightOrLeftmostBranch) {
  SearchImg im(30, 30);
  im.HLine(2, 10, 15);
  for (int32_t k = 1; k <= 8; ++k) {
    im.Set(10 + k, 15 + k);  // down: a right turn when heading along the columns
    im.Set(10 + k, 15 - k);
  }
  TPixelTrace p;
  ASSERT_TRUE(BuildPixelTrace(10, 15, im.D(), p, 30, 30));
  CloseNeighbourAt(9, 15, p);
  TPixelTrace res;
  int32_t x, y;
  ASSERT_TRUE(ChooseForcedSide(1, 9, 15, res, p));
  NextTracePixel(res, x, y);
  EXPECT_EQ(y, 16);
  ASSERT_TRUE(ChooseForcedSide(2, 9, 15, res, p));
  NextTracePixel(res, x, y);
  EXPECT_EQ(y, 14);
  EXPECT_FALSE(ChooseForcedSide(0, 9, 15, res, p));
  EXPECT_FALSE(ChooseForcedSide(1, 10, 15, res, p));
}

TEST(TraceGaps, EndDirectionAndJump) {
  SearchImg im(40, 20);
  im.HLine(2, 15, 10);
  im.HLine(18, 30, 10);  // two background pixels
  TTraceObj t;
  for (int32_t x = 2; x <= 15; ++x) {
    TPixelTrace p;
    ASSERT_TRUE(BuildPixelTrace(x, 10, im.D(), p, 20, 40));
    ASSERT_TRUE(t.AddValue(p));
  }
  double a = 0;
  ASSERT_TRUE(CalcTraceEndDirection(t, 5, a));
  EXPECT_DOUBLE_EQ(a, 180);
  TPixelTrace res;
  EXPECT_FALSE(JumpTraceGap(t, 2, im.D(), res, 20, 40, 45));
  ASSERT_TRUE(JumpTraceGap(t, 3, im.D(), res, 20, 40, 45));
  EXPECT_EQ(res.X, 18);
  EXPECT_EQ(t.Count(), 15);
  TTraceObj two;
  ASSERT_TRUE(two.AddValue(Pix(1, 1)));
  ASSERT_TRUE(two.AddValue(Pix(2, 1)));
  EXPECT_FALSE(CalcTraceEndDirection(two, 5, a));
}

}  // namespace
