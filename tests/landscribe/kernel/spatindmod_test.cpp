#include "landscribe/kernel/SpatIndMod.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "landscribe/kernel/PolyMetric.h"

#include "test_shapes.h"

namespace {

std::vector<int32_t> ToVec(const TIntCont& c) {
  std::vector<int32_t> v;
  for (int32_t i = 1; i <= c.Count(); ++i) v.push_back(c.GetValue(i));
  return v;
}

// An independent model of the grid: the frame of each point, and the point
// numbers of a block of frames read row by row, columns ascending, points in
// filing order.
struct GridModel {
  const TSpatIndMod& ind;
  std::vector<TPointDouble> pts;
  int32_t nx = 0, ny = 0;
  std::vector<int32_t> frameOfPoint;          // 0-based frame of point k+1
  std::vector<std::vector<int32_t>> byFrame;  // point numbers, ascending

  GridModel(const TSpatIndMod& i, std::vector<TPointDouble> p) : ind(i), pts(std::move(p)) {
    int32_t s;
    EXPECT_TRUE(i.GetCountFrames(s, nx, ny));
    for (const auto& q : pts) {
      int32_t ix, iy;
      Frame(q.X, q.Y, ix, iy);
      frameOfPoint.push_back(ix - 1 + (iy - 1) * nx);
    }
    byFrame.resize(size_t(nx) * size_t(ny));
    for (size_t k = 0; k < pts.size(); ++k) byFrame[size_t(frameOfPoint[k])].push_back(int32_t(k + 1));
  }
  static int32_t Cell(double v, double lo, double size, int32_t n) {
    double t = std::trunc((v - lo) / size) + 1;
    return int32_t(std::clamp(t, 1.0, double(n)));
  }
  void Frame(double x, double y, int32_t& ix, int32_t& iy) const {
    ix = Cell(x, ind.Gabarit().Xmin, ind.FrameSizeX(), nx);
    iy = Cell(y, ind.Gabarit().Ymin, ind.FrameSizeY(), ny);
  }
  std::vector<int32_t> Block(int32_t x1, int32_t x2, int32_t y1, int32_t y2) const {
    x1 = std::max(1, x1), x2 = std::min(nx, x2), y1 = std::max(1, y1), y2 = std::min(ny, y2);
    std::vector<int32_t> out;
    for (int32_t iy = y1; iy <= y2; ++iy)
      for (int32_t ix = x1; ix <= x2; ++ix)
        for (int32_t k : byFrame[size_t(ix - 1 + (iy - 1) * nx)]) out.push_back(k);
    return out;
  }
};

std::vector<TPointDouble> RandomPoints(int n, uint32_t seed, double w, double h) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dx(1000, 1000 + w), dy(-500, -500 + h);
  std::vector<TPointDouble> p;
  for (int i = 0; i < n; ++i) p.push_back({dx(rng), dy(rng)});
  return p;
}

void Fill(TSpatIndMod& ind, const std::vector<TPointDouble>& pts) {
  ind.SetMemForPoints(uint32_t(pts.size()));
  for (size_t k = 0; k < pts.size(); ++k) ASSERT_TRUE(ind.AddPoint(pts[k], int32_t(k + 1), 7));
}

// 10,000 random points, with some exactly on frame borders and at the
// extreme corners: every query kind against the model and against plain
// geometry.
TEST(SpatIndMod, EveryQueryMatchesBruteForceOnTenThousandPoints) {
  auto pts = RandomPoints(10000, 11, 5000, 3000);
  // Two corners fix the extent, so that points moved onto borders stay
  // inside it.
  pts[9998] = {1000, -500};
  pts[9999] = {6000, 2500};
  TSpatIndMod ind;
  Fill(ind, pts);
  ASSERT_TRUE(ind.FormFrames(10));
  // Move some points onto frame borders and the extent's corners and build
  // again, so that borders are exercised with the final grid sizes.
  TGabarit g = ind.Gabarit();
  double fx = ind.FrameSizeX(), fy = ind.FrameSizeY();
  for (int k = 0; k < 300; ++k) {
    pts[size_t(k)].X = g.Xmin + fx * (k % 40);
    if (k % 3 == 0) pts[size_t(k)].Y = g.Ymin + fy * (k % 25);
  }
  TDoubleDoubleCont* inner = nullptr;
  ASSERT_TRUE(ind.GetPointerToPoints(inner));
  for (size_t k = 0; k < pts.size(); ++k) inner->SetVal(int32_t(k + 1), pts[k]);
  ASSERT_TRUE(ind.FormFrames(10));
  ASSERT_EQ(ind.Gabarit().Xmin, g.Xmin);
  GridModel m(ind, pts);
  ASSERT_GT(m.nx, 10);
  ASSERT_GT(m.ny, 10);

  // Every point is filed once.
  TIntCont all;
  ASSERT_TRUE(ind.GetIndOnFrame(1, 1, 100000, all));
  auto v = ToVec(all);
  std::sort(v.begin(), v.end());
  ASSERT_EQ(v.size(), pts.size());
  for (size_t k = 0; k < v.size(); ++k) ASSERT_EQ(v[k], int32_t(k + 1));

  std::mt19937 rng(5);
  std::uniform_real_distribution<double> ux(g.Xmin - 200, g.Xmax + 200), uy(g.Ymin - 200, g.Ymax + 200);
  std::uniform_int_distribution<int> ue(-1, 2);
  double minFrame = std::min(fx, fy);
  for (int q = 0; q < 150; ++q) {
    double x = ux(rng), y = uy(rng), x2 = ux(rng), y2 = uy(rng);
    if (q % 10 == 0) x = g.Xmin + fx * (q % 7);  // on a column border
    if (q % 13 == 0) x2 = x;                      // straight along Y
    if (q % 17 == 0) y2 = y;                      // straight along X
    int e = ue(rng), E = std::max(0, e);
    int32_t ix, iy, jx, jy;
    m.Frame(x, y, ix, iy);
    m.Frame(x2, y2, jx, jy);
    TIntCont out;
    ind.ClearFlagsBuf();
    ASSERT_TRUE(ind.GetPointsInd(x, y, e, out));
    ASSERT_EQ(ToVec(out), m.Block(ix - E, ix + E, iy - E, iy + E)) << q;

    // Box query: the model's block, and it holds every point in the box.
    TGabarit box{std::min(x, x2), std::min(y, y2), std::min(x, x2) + 300, std::min(y, y2) + 200};
    ASSERT_TRUE(ind.GetPointsIndInGabarit(box, e, out));
    int32_t ax, ay, bx, by;
    m.Frame(box.Xmin, box.Ymin, ax, ay);
    m.Frame(box.Xmax, box.Ymax, bx, by);
    auto got = ToVec(out);
    ASSERT_EQ(got, m.Block(ax - E, bx + E, ay - E, by + E)) << q;
    std::vector<char> in(pts.size() + 1, 0);
    for (int32_t k : got) in[size_t(k)] = 1;
    for (size_t k = 0; k < pts.size(); ++k) {
      if (pts[k].X >= box.Xmin && pts[k].X <= box.Xmax && pts[k].Y >= box.Ymin && pts[k].Y <= box.Ymax) {
        ASSERT_TRUE(in[k + 1]) << "point " << k + 1 << " in the box was missed";
      }
    }

    // Segment: the square block around both ends.
    ASSERT_TRUE(ind.GetPointsIndOnVector(x, y, x2, y2, e, out));
    const testshapes::FrameBlock sq = testshapes::SquareFrameBlock(ix, iy, jx, jy);
    ASSERT_EQ(ToVec(out), m.Block(sq.x1 - E, sq.x2 + E, sq.y1 - E, sq.y2 + E)) << q;

    // Forward search from (x, y) to (x2, y2).
    ASSERT_TRUE(ind.GetPointsIndForw(x, y, x2, y2, e, out));
    int32_t fx1 = x2 - x <= 0 ? jx - E : jx, fx2 = x2 - x >= 0 ? jx + E : jx;
    int32_t fy1 = y2 - y <= 0 ? jy - E : jy, fy2 = y2 - y >= 0 ? jy + E : jy;
    ASSERT_EQ(ToVec(out), m.Block(fx1, fx2, fy1, fy2)) << q;

    // Nearest: the first of the block's nearest points; and where the true
    // nearest point lies within a frame size, the block of expansion 1
    // finds it.
    auto blk = m.Block(ix - E, ix + E, iy - E, iy + E);
    int32_t best = 0;
    double bd = 0;
    for (int32_t k : blk) {
      double d = std::pow(pts[size_t(k - 1)].X - x, 2) + std::pow(pts[size_t(k - 1)].Y - y, 2);
      if (best == 0 || d < bd) best = k, bd = d;
    }
    int32_t nearest = -1;
    ASSERT_EQ(ind.GetNearestIndex(x, y, e, nearest), best != 0);
    ASSERT_EQ(nearest, best) << q;
    TDoubleIntCont arr;
    ASSERT_EQ(ind.GetArrNearestIndexes(x, y, e, arr), !blk.empty());
    ASSERT_EQ(arr.Count(), int32_t(blk.size()));
    for (int32_t i = 2; i <= arr.Count(); ++i) {
      double a = arr.GetVal(i - 1).ValDouble, b = arr.GetVal(i).ValDouble;
      ASSERT_LE(a, b);
    }
    if (!blk.empty()) {
      double first = arr.GetVal(1).ValDouble;
      ASSERT_DOUBLE_EQ(first, std::sqrt(bd));
    }

    double global = 1e300;
    for (const auto& p : pts) global = std::min(global, std::hypot(p.X - x, p.Y - y));
    if (global <= minFrame && ind.GetNearestIndex(x, y, 1, nearest)) {
      const auto& p = pts[size_t(nearest - 1)];
      ASSERT_DOUBLE_EQ(std::hypot(p.X - x, p.Y - y), global) << q;
    }
  }
}

TEST(SpatIndMod, DegenerateExtentsWidenOrFail) {
  TSpatIndMod ind;
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(ind.AddPoint({double(i), 5}, i + 1, 1));
  ASSERT_TRUE(ind.FormFrames(10));
  EXPECT_DOUBLE_EQ(ind.Gabarit().Ymin, 5 - 49.5);
  EXPECT_DOUBLE_EQ(ind.Gabarit().Ymax, 5 + 49.5);
  EXPECT_DOUBLE_EQ(ind.Gabarit().Xmax, 99);
  int32_t n = 0;
  ASSERT_TRUE(ind.GetNearestIndex(40.2, 5, 0, n));
  EXPECT_EQ(n, 41);

  TSpatIndMod col;  // X constant: X widened
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(col.AddPoint({3, double(i) * 2}, i + 1, 1));
  ASSERT_TRUE(col.FormFrames(5));
  EXPECT_DOUBLE_EQ(col.Gabarit().Xmin, 3 - 49);
  EXPECT_DOUBLE_EQ(col.Gabarit().Xmax, 3 + 49);

  TSpatIndMod same;
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(same.AddPoint({7, 7}, i + 1, 1));
  EXPECT_FALSE(same.FormFrames(10));
  EXPECT_EQ(same.CountFrame(), 0);
  int32_t s, x, y;
  EXPECT_FALSE(same.GetCountFrames(s, x, y));
  TIntCont out;
  out.AddVal(9);
  EXPECT_FALSE(same.GetPointsInd(7, 7, 1, out));
  EXPECT_EQ(out.Count(), 1);  // untouched
  EXPECT_FALSE(same.GetNearestIndex(7, 7, 1, n));
  EXPECT_EQ(n, 0);

  TSpatIndMod empty;
  EXPECT_FALSE(empty.FormFrames(10));
  EXPECT_FALSE(TSpatIndMod().FormFrames(0));
}

// A strip 1e6 long and 1e-6 wide: the first grid would ask for about 1e9
// columns. It is held to the number of points, and queries still answer.
TEST(SpatIndMod, ThinExtentKeepsTheFrameCountBounded) {
  TSpatIndMod ind;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> ux(0, 1e6), uy(0, 1e-6);
  std::vector<TPointDouble> pts;
  for (int i = 0; i < 2000; ++i) pts.push_back({ux(rng), uy(rng)});
  pts.push_back({0, 0});
  pts.push_back({1e6, 1e-6});
  Fill(ind, pts);
  ASSERT_TRUE(ind.FormFrames(1));
  EXPECT_LE(ind.CountFrame(), 2 * int32_t(pts.size()));
  GridModel m(ind, pts);
  int32_t n = 0;
  ASSERT_TRUE(ind.GetNearestIndex(pts[7].X, pts[7].Y, 1, n));
  EXPECT_EQ(n, 8);
  TIntCont out;
  ASSERT_TRUE(ind.GetPointsIndInGabarit(TGabarit{1000, 0, 5000, 1e-6}, 0, out));
  int32_t ax, ay, bx, by;
  m.Frame(1000, 0, ax, ay);
  m.Frame(5000, 1e-6, bx, by);
  EXPECT_EQ(ToVec(out), m.Block(ax, bx, ay, by));
}

TEST(SpatIndMod, RefinementCapsAtAThousandFramesPerAxis) {
  // Clustered points: the first grid leaves crowded frames, and the
  // refinement asks for many more columns than 1000.
  TSpatIndMod ind;
  std::mt19937 rng(9);
  std::normal_distribution<double> nd(0, 1);
  for (int i = 0; i < 5000; ++i) ASSERT_TRUE(ind.AddPoint({nd(rng) * 0.001, nd(rng) * 0.001}, i + 1, 1));
  ASSERT_TRUE(ind.AddPoint({-1000, -1000}, 5001, 1));
  ASSERT_TRUE(ind.AddPoint({1000, 1000}, 5002, 1));
  ASSERT_TRUE(ind.FormFrames(1));
  int32_t s, x, y;
  ASSERT_TRUE(ind.GetCountFrames(s, x, y));
  EXPECT_EQ(x, 1000);
  EXPECT_EQ(y, 1000);
}

TEST(SpatIndMod, MemoAndTies) {
  TSpatIndMod ind;
  // Two points at the same distance from (5, 5): the one filed first wins.
  ASSERT_TRUE(ind.AddPoint({4, 5}, 1, 1));
  ASSERT_TRUE(ind.AddPoint({6, 5}, 2, 1));
  ASSERT_TRUE(ind.AddPoint({0, 0}, 3, 1));
  ASSERT_TRUE(ind.AddPoint({10, 10}, 4, 1));
  ASSERT_TRUE(ind.FormFrames(1));
  int32_t n = 0;
  ASSERT_TRUE(ind.GetNearestIndex(5, 5, 5, n));
  EXPECT_EQ(n, 1);

  // A nearest query sets the memo; GetPointsInd in the same frame with the
  // same expansion leaves its list as it was.
  TIntCont out;
  out.AddVal(-1);
  EXPECT_TRUE(ind.GetPointsInd(5, 5, 5, out));
  EXPECT_EQ(ToVec(out), std::vector<int32_t>{-1});
  ind.ClearFlagsBuf();
  EXPECT_TRUE(ind.GetPointsInd(5, 5, 5, out));
  EXPECT_EQ(out.Count(), 4);

}

// The nearest point against the plain reading of the block (its points in
// the block's order, the first one standing unless a nearer one follows),
// where ties abound: a lattice with every point filed twice in shuffled
// order, queried on points, between two and between four of them, far off
// (distances overflow), at infinity and at NaN; then with NaN points filed
// (their distance orders with nothing), and with the lent list shortened
// after the filing.
TEST(SpatIndMod, NearestIsThePlainReadingsFirstNearest) {
  std::vector<TPointDouble> lattice;
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 20; ++j) lattice.push_back({double(i), double(j)});
  std::mt19937 rng(17);
  std::vector<TPointDouble> twice = lattice;
  twice.insert(twice.end(), lattice.begin(), lattice.end());
  std::shuffle(twice.begin(), twice.end(), rng);
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");

  struct Case {
    const char* name;
    std::vector<TPointDouble> extra;  // filed before the lattice
    int32_t keep;                     // points left in the lent list (0: all)
  };
  const Case cases[] = {
      {"lattice", {}, 0},
      // The first point fixes the extent; a NaN point first in its frame
      // stands for a block that starts there.
      {"NaN points", {{0.25, 0.25}, {nan, 5}, {3, nan}, {nan, nan}}, 0},
      {"list shortened", {}, int32_t(twice.size()) - 450},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TPointDouble> pts = c.extra;
    pts.insert(pts.end(), twice.begin(), twice.end());
    TSpatIndMod ind;
    Fill(ind, pts);
    ASSERT_TRUE(ind.FormFrames(3));
    TDoubleDoubleCont* lent = nullptr;
    ASSERT_TRUE(ind.GetPointerToPoints(lent));
    if (c.keep > 0) {
      ASSERT_TRUE(lent->DelPoints(c.keep + 1, lent->Count()));
    }

    std::vector<TPointDouble> places;
    for (int i = -1; i <= 30; i += 3)
      for (int j = -1; j <= 20; j += 2) {
        places.push_back({double(i), double(j)});
        places.push_back({i + 0.5, j + 0.5});
        places.push_back({i + 0.5, double(j)});
        places.push_back({double(i), j - 0.5});
      }
    for (const TPointDouble& far : std::vector<TPointDouble>{{1e200, 1e200}, {-1e300, 7}, {inf, 3}, {-inf, -inf},
                                                             {5, inf}, {nan, 5}, {5, nan}, {nan, nan}, {0, 0}})
      places.push_back(far);
    int tested = 0;
    for (const TPointDouble& q : places)
      for (int32_t e : {0, 1, 2, 4}) {
        TIntCont blk;
        ind.ClearFlagsBuf();
        ASSERT_TRUE(ind.GetPointsInd(q.X, q.Y, e, blk));
        int32_t want = 0;
        double bd = 0;
        for (int32_t k : ToVec(blk)) {
          if (k > lent->Count()) continue;
          const TPointDouble p = lent->GetVal(k);
          const double dx = p.X - q.X, dy = p.Y - q.Y, d = dx * dx + dy * dy;
          if (want == 0 || d < bd) want = k, bd = d;
        }
        int32_t got = -1;
        ASSERT_EQ(ind.GetNearestIndex(q.X, q.Y, e, got), want != 0) << q.X << " " << q.Y << " " << e;
        ASSERT_EQ(got, want) << q.X << " " << q.Y << " " << e;
        ++tested;
      }
    EXPECT_GT(tested, 1000);
  }
}

TEST(SpatIndMod, LinesAndGeometries) {
  TSpatIndMod ind;
  TPointDouble one{1, 2};
  ASSERT_TRUE(ind.AddLine(1, &one, 0));
  TPointDouble line[3] = {{0, 0}, {1, 1}, {2, 0}};
  ASSERT_TRUE(ind.AddLine(3, line, 0));
  ASSERT_TRUE(ind.AddLine(3, line, 10));
  ASSERT_TRUE(ind.AddLine(3, line, 0));
  EXPECT_FALSE(ind.AddLine(0, line, 0));
  TPolyMetric pm;
  ASSERT_TRUE(pm.AddSubObj(line, 3));
  ASSERT_TRUE(pm.AddSubObj(line, 2));
  ASSERT_TRUE(ind.AddPolyMetric(pm, 0));
  TIntCont *i1 = nullptr, *i2 = nullptr;
  ASSERT_TRUE(ind.GetPointerToIndex1(i1));
  ASSERT_TRUE(ind.GetPointerToIndex2(i2));
  EXPECT_EQ(ToVec(*i1), (std::vector<int32_t>{1, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 4, 5}));
  EXPECT_EQ(ToVec(*i2), (std::vector<int32_t>{1, 2, 2, 2, 10, 10, 10, 11, 11, 11, 12, 12, 12, 12, 12}));
  ASSERT_TRUE(ind.FormFrames(2));
  ASSERT_TRUE(ind.AddLine(1, &one, 0));
  EXPECT_EQ(ind.Index2Max(), 1);  // filing restarts the numbering

  TPolyMetric none;
  EXPECT_FALSE(ind.AddPolyMetric(none, 0));

  // A borrowed point list emptied after the filing: the frames still hold
  // numbers, but no query reads past the list.
  ASSERT_TRUE(ind.FormFrames(2));
  TDoubleDoubleCont* pts = nullptr;
  ASSERT_TRUE(ind.GetPointerToPoints(pts));
  pts->Clear();
  int32_t n = -1;
  EXPECT_FALSE(ind.GetNearestIndex(1, 1, 5, n));
  EXPECT_EQ(n, 0);
  TDoubleIntCont arr;
  EXPECT_FALSE(ind.GetArrNearestIndexes(1, 1, 5, arr));
}

}  // namespace
