/*
 * Tests the frame grid of TSpatInd by rebuilding its contents in a separate model and comparing
 * query results entry for entry, order included. Points or lines are staged first, then a build
 * call files them into frames, and queries answer from those frames. The model borrows the built
 * grid's extent and frame sizes, so it is made after the build and filled in the same filing
 * order. Repeating a query in the same frame with the same expansion leaves the output alone, so
 * tests clear that memo with ClearFlagsBuf before a query that must fill its lists. Smaller tests
 * cover refused builds, numbering and runs of vertices.
 */
#include "landscribe/kernel/SpatInd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "landscribe/kernel/PolyMetric.h"

#include "test_shapes.h"

namespace {

using Pair = std::pair<int32_t, int32_t>;  // (index1, index2)

// An independent model of the filed grid: the entries of each frame in
// filing order, read back block by block.
struct EntryModel {
  // Frame counts, the lower corner of the extent and the size of one frame, all read from the
  // index under test. Only the assignment of entries to frames is modelled independently.
  int32_t nx = 0, ny = 0;
  double x0 = 0, y0 = 0, fx = 0, fy = 0;
  // One list per frame, stored row by row: with nx = 50, frame (3, 2) is at 3 - 1 + (2 - 1) * 50 =
  // 52.
  std::vector<std::vector<Pair>> frames;

  // Needs an index whose frames are already built. The lists start empty, and each test pushes its
  // entries in the order it expects the index to have filed them.
  explicit EntryModel(const TSpatInd& ind) {
    int32_t s;
    EXPECT_TRUE(ind.GetCountFrames(s, nx, ny));
    x0 = ind.Gabarit().Xmin, y0 = ind.Gabarit().Ymin;
    fx = ind.FrameSizeX(), fy = ind.FrameSizeY();
    frames.resize(size_t(nx) * size_t(ny));
  }
  // Gives a 1-based frame number. Clamping before the conversion keeps far-off values within
  // int32_t and puts the upper border in the last frame: with lo 0, size 2 and n 5, the value 10
  // gives 6 and becomes 5, while -3 becomes 1.
  static int32_t Cell(double v, double lo, double size, int32_t n) {
    double c = std::clamp((v - lo) / size + 1, 1.0, double(n));
    return int32_t(std::trunc(c));
  }
  void Frame(double x, double y, int32_t& ix, int32_t& iy) const {
    ix = Cell(x, x0, fx, nx);
    iy = Cell(y, y0, fy, ny);
  }
  // Takes 1-based frame numbers and does not check them; Frame delivers numbers already in range.
  std::vector<Pair>& At(int32_t ix, int32_t iy) { return frames[size_t(ix - 1 + (iy - 1) * nx)]; }
  // Both ends are inclusive and are cut to the grid, so callers may pass a block widened past its
  // edge. Columns run fastest, and this order is part of what the tests compare.
  std::vector<Pair> Block(int32_t x1, int32_t x2, int32_t y1, int32_t y2) const {
    x1 = std::max(1, x1), x2 = std::min(nx, x2), y1 = std::max(1, y1), y2 = std::min(ny, y2);
    std::vector<Pair> out;
    for (int32_t iy = y1; iy <= y2; ++iy)
      for (int32_t ix = x1; ix <= x2; ++ix)
        for (const Pair& p : frames[size_t(ix - 1 + (iy - 1) * nx)]) out.push_back(p);
    return out;
  }
};

// Joins two parallel lists, vertex numbers in the first and line numbers in the second, into the
// model's pair form.
std::vector<Pair> Pairs(const TIntCont& a, const TIntCont& b) {
  EXPECT_EQ(a.Count(), b.Count());
  std::vector<Pair> v;
  for (int32_t i = 1; i <= a.Count(); ++i) v.emplace_back(a.GetValue(i), b.GetValue(i));
  return v;
}

std::vector<Pair> Pairs(const TIntIntCont& c) {
  std::vector<Pair> v;
  for (int32_t i = 1; i <= c.Count(); ++i) v.emplace_back(c.GetVal(i).X, c.GetVal(i).Y);
  return v;
}

// Does the closed segment AB meet the closed rectangle? (Liang-Barsky.)
bool SegmentMeetsRect(TPointDouble A, TPointDouble B, double x0, double y0, double x1, double y1) {
  double t0 = 0, t1 = 1, dx = B.X - A.X, dy = B.Y - A.Y;
  // Each side of the rectangle gives a condition t * p <= q on the position t along AB, where t =
  // 0 is A and t = 1 is B. The loop narrows [t0, t1] to the part that meets all four.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {A.X - x0, x1 - A.X, A.Y - y0, y1 - A.Y};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side, so no t can change the outcome: it is either outside
    // for its whole length or not limited by this side. This also avoids a division by zero.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
    } else {
      double r = q[i] / p[i];
      if (p[i] < 0) t0 = std::max(t0, r);
      else t1 = std::min(t1, r);
    }
  }
  // Equality counts as meeting, so touching a border or a corner is enough. That matters for edges
  // that run along a frame border.
  return t0 <= t1;
}

// 10,000 points of 500 random lines: GetPoints, segment and box queries
// against the model.
TEST(SpatInd, PointQueriesMatchBruteForceOnTenThousandPoints) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> ux(0, 8000), uy(0, 4000), step(-30, 30);
  std::vector<TPointDouble> pts;
  std::vector<Pair> tags;
  TSpatInd ind;
  for (int line = 1; line <= 500; ++line) {
    std::vector<TPointDouble> l;
    TPointDouble p{ux(rng), uy(rng)};
    for (int i = 0; i < 20; ++i) {
      l.push_back(p);
      p.X = std::clamp(p.X + step(rng), 0.0, 8000.0);
      p.Y = std::clamp(p.Y + step(rng), 0.0, 4000.0);
    }
    if (line == 1) l[0] = {0, 0};
    if (line == 2) l[0] = {8000, 4000};
    // A line number of 0 asks for the next automatic one, which must match the loop counter used
    // in the tags.
    ASSERT_TRUE(ind.AddLine(20, l.data(), 0));
    for (int i = 0; i < 20; ++i) {
      pts.push_back(l[size_t(i)]);
      tags.emplace_back(i + 1, line);
    }
  }
  EXPECT_EQ(ind.Index2Max(), 500);
  ASSERT_TRUE(ind.FormFrames(10, true));
  EXPECT_EQ(ind.CountStaged(), 0);
  EntryModel m(ind);
  ASSERT_GE(m.nx, 50);
  ASSERT_GE(m.ny, 50);
  // The points go into the model in the order they were staged, because the order inside a frame
  // is compared too.
  for (size_t k = 0; k < pts.size(); ++k) {
    int32_t ix, iy;
    m.Frame(pts[k].X, pts[k].Y, ix, iy);
    m.At(ix, iy).push_back(tags[k]);
  }
  // A point exactly at Xmax is in the last column.
  int32_t ix, iy;
  m.Frame(8000, 0, ix, iy);
  EXPECT_EQ(ix, m.nx);

  std::uniform_real_distribution<double> qx(-100, 8100), qy(-100, 4100);
  std::uniform_int_distribution<int> ue(-1, 2);
  for (int q = 0; q < 200; ++q) {
    double x = qx(rng), y = qy(rng), x2 = qx(rng), y2 = qy(rng);
    if (q % 9 == 0) x = m.x0 + m.fx * (q % 50);  // on a column border
    if (q % 4 == 1) {  // near frame sides, for the runs with Eps
      // The point lies 0.05 of a frame past one column border and, in Y, 0.03 short of the next
      // row border. Both are within the 0.1 passed to GetObjMinMax.
      x = m.x0 + m.fx * (q % 40 + 0.05);
      y = m.y0 + m.fy * (q % 30 + 0.97);
    }
    // An expansion of -1 acts as 0 in the block queries, hence E. In GetObjMinMax a negative value
    // instead adds a neighbouring frame when the point is close to their common side.
    int e = ue(rng), E = std::max(0, e);
    int32_t jx, jy;
    m.Frame(x, y, ix, iy);
    m.Frame(x2, y2, jx, jy);
    TIntCont i1, i2;
    ind.ClearFlagsBuf();
    ASSERT_TRUE(ind.GetPoints(x, y, e, i1, i2));
    ASSERT_EQ(Pairs(i1, i2), m.Block(ix - E, ix + E, iy - E, iy + E)) << q;

    ASSERT_TRUE(ind.GetPointsOnVector(x, y, x2, y2, e, i1, i2));
    const testshapes::FrameBlock sq = testshapes::SquareFrameBlock(ix, iy, jx, jy);
    ASSERT_EQ(Pairs(i1, i2), m.Block(sq.x1 - E, sq.x2 + E, sq.y1 - E, sq.y2 + E)) << q;

    // Runs of vertices: the model's entries of the block, grouped by line
    // (descending) and cut where vertex numbers jump by more than one.
    {
      int32_t bx1 = ix - E, bx2 = ix + E, by1 = iy - E, by2 = iy + E;
      if (e < 0) {
        // The fractional position keeps the distance to the frame sides that Cell throws away. At
        // 4.05 the frame is 4 and column 3 joins, since 0.05 <= 0.1; at 4.97 column 5 joins.
        // Positions outside the extent are held between 1 and nx + 0.999, and Block cuts off any
        // column this adds beyond the grid.
        double fxp = std::min(std::max((x - m.x0) / m.fx + 1, 1.0), m.nx + 0.999);
        double fyp = std::min(std::max((y - m.y0) / m.fy + 1, 1.0), m.ny + 0.999);
        if (fxp - ix <= 0.1) --bx1;
        if (ix + 1 - fxp <= 0.1) ++bx2;
        if (fyp - iy <= 0.1) --by1;
        if (iy + 1 - fyp <= 0.1) ++by2;
      }
      auto entries = m.Block(bx1, bx2, by1, by2);
      std::sort(entries.begin(), entries.end(), [](const Pair& a, const Pair& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
      });
      std::vector<std::tuple<int, int, int>> expect, got;
      for (size_t i = 0; i < entries.size(); ++i) {
        // A repeated vertex number differs by 0 and therefore stays in the run. Vertices 3, 4, 4,
        // 5, 9 give the runs 3..5 and 9..9.
        if (i == 0 || entries[i].second != entries[i - 1].second || entries[i].first - entries[i - 1].first > 1)
          expect.emplace_back(entries[i].second, entries[i].first, entries[i].first);
        else
          std::get<2>(expect.back()) = entries[i].first;
      }
      T3IntCont runs;
      ind.ClearFlagsBuf();
      // The return value tells whether the block held any entry, unlike GetPoints, which is
      // expected to succeed on empty frames as well.
      ASSERT_EQ(ind.GetObjMinMax(x, y, e, runs, 0.1), !entries.empty());
      for (int i = 1; i <= runs.Count(); ++i) got.emplace_back(runs.GetVal(i).Int1, runs.GetVal(i).Int2, runs.GetVal(i).Int3);
      ASSERT_EQ(got, expect) << q;
    }

    TGabarit box{std::min(x, x2), std::min(y, y2), std::min(x, x2) + 250, std::min(y, y2) + 400};
    TIntIntCont i12;
    ASSERT_TRUE(ind.GetPointsInGabaritM(box, e, i12));
    int32_t ax, ay, bx, by;
    m.Frame(box.Xmin, box.Ymin, ax, ay);
    m.Frame(box.Xmax, box.Ymax, bx, by);
    auto got = Pairs(i12);
    ASSERT_EQ(got, m.Block(ax - E, bx + E, ay - E, by + E)) << q;
    // A box query returns whole frames, so it may include points outside the box. What must hold
    // is that no point inside the box is missing.
    std::set<Pair> in(got.begin(), got.end());
    for (size_t k = 0; k < pts.size(); ++k) {
      if (pts[k].X >= box.Xmin && pts[k].X <= box.Xmax && pts[k].Y >= box.Ymin && pts[k].Y <= box.Ymax) {
        ASSERT_TRUE(in.count(tags[k])) << "a point in the box was missed";
      }
    }
  }

  // DelGroup removes a line from every frame and keeps the rest in order.
  ASSERT_TRUE(ind.DelGroup(7));
  for (auto& f : m.frames) f.erase(std::remove_if(f.begin(), f.end(), [](const Pair& p) { return p.second == 7; }), f.end());
  TIntCont i1, i2;
  ind.ClearFlagsBuf();
  // The expansion is large enough to take in the whole grid from its middle, so one query compares
  // all frames after the deletion.
  ASSERT_TRUE(ind.GetPoints(4000, 2000, 1000, i1, i2));
  EXPECT_EQ(Pairs(i1, i2), m.Block(1, m.nx, 1, m.ny));
  EXPECT_EQ(i1.Count(), 10000 - 20);
}

// Edges are filed in exactly the frames they pass through (frames whose
// rectangle the segment meets), after the points, in filing order.
TEST(SpatInd, EdgesFiledInTheFramesTheyCross) {
  std::mt19937 rng(4);
  std::uniform_real_distribution<double> ux(0, 1000), step(-80, 80);
  TSpatInd ind;
  std::vector<TPointDouble> pts;
  std::vector<Pair> tags;
  for (int line = 1; line <= 60; ++line) {
    TPointDouble p{ux(rng), ux(rng)};
    std::vector<TPointDouble> l;
    for (int i = 0; i < 25; ++i) {
      l.push_back(p);
      p.X = std::clamp(p.X + step(rng), 0.0, 1000.0);
      p.Y = std::clamp(p.Y + step(rng), 0.0, 1000.0);
    }
    ASSERT_TRUE(ind.AddLine(int32_t(l.size()), l.data(), line));
    for (size_t i = 0; i < l.size(); ++i) {
      pts.push_back(l[i]);
      tags.emplace_back(int32_t(i + 1), line);
    }
  }
  ASSERT_TRUE(ind.FormFramesWithEdges(5));
  EntryModel m(ind);
  std::vector<std::pair<int32_t, int32_t>> frameOf;
  for (size_t k = 0; k < pts.size(); ++k) {
    int32_t ix, iy;
    m.Frame(pts[k].X, pts[k].Y, ix, iy);
    frameOf.emplace_back(ix, iy);
    m.At(ix, iy).push_back(tags[k]);
  }
  int32_t slack = 0;
  for (size_t k = 0; k + 1 < pts.size(); ++k) {
    // The last vertex of one line and the first of the next are neighbours in the list but form no
    // edge.
    if (tags[k].second != tags[k + 1].second) continue;
    auto [ax, ay] = frameOf[k];
    auto [bx, by] = frameOf[k + 1];
    // An edge cannot leave the block of frames spanned by its two ends, so only that block is
    // tested.
    for (int32_t iy = std::min(ay, by); iy <= std::max(ay, by); ++iy) {
      for (int32_t ix = std::min(ax, bx); ix <= std::max(ax, bx); ++ix) {
        // An edge within one frame is filed there without the geometric test, which rounding at a
        // border could make fail.
        bool same = ax == bx && ay == by;
        double x0 = m.x0 + (ix - 1) * m.fx, y0 = m.y0 + (iy - 1) * m.fy;
        if (same || SegmentMeetsRect(pts[k], pts[k + 1], x0, y0, x0 + m.fx, y0 + m.fy)) {
          // Both ends are filed for each frame the edge meets, so a frame that already holds a
          // vertex as a point lists it again for each of its edges.
          m.At(ix, iy).push_back(tags[k]);
          m.At(ix, iy).push_back(tags[k + 1]);
        }
      }
    }
    if (frameOf[k] != frameOf[k + 1]) ++slack;
  }
  ASSERT_GT(slack, 100);  // many edges cross frame borders
  for (int32_t iy = 1; iy <= m.ny; ++iy) {
    for (int32_t ix = 1; ix <= m.nx; ++ix) {
      TIntCont i1, i2;
      ind.ClearFlagsBuf();
      // Asking at the centre of a frame with expansion 0 reads exactly that frame, well away from
      // rounding at its borders.
      ASSERT_TRUE(ind.GetPoints(m.x0 + (ix - 0.5) * m.fx, m.y0 + (iy - 0.5) * m.fy, 0, i1, i2));
      ASSERT_EQ(Pairs(i1, i2), m.At(ix, iy)) << ix << "," << iy;
    }
  }
}

TEST(SpatInd, BuildEdgeCases) {
  TSpatInd flat;  // ten points on a line parallel to X
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(flat.AddPoint({double(i), 3}, i + 1, 1));
  // All points share Y = 3, so the extent has no height and the build is refused.
  EXPECT_FALSE(flat.FormFrames(2, true));
  EXPECT_EQ(flat.CountStaged(), 10);  // a failed build keeps the staging
  TIntCont a, b;
  EXPECT_FALSE(flat.GetPoints(1, 3, 0, a, b));
  T3IntCont out;
  // The entry put in beforehand shows that a refused GetObjMinMax empties its output.
  out.AddVal({1, 1, 1});
  EXPECT_FALSE(flat.GetObjMinMax(1, 3, 0, out, 0.1));
  EXPECT_EQ(out.Count(), 0);
  EXPECT_FALSE(flat.DelGroup(1));
  EXPECT_FALSE(TSpatInd().FormFrames(1, true));
  EXPECT_FALSE(flat.FormFrames(0, true));

  // 2000 points along a long thin strip: at least 50 x 50 frames.
  TSpatInd strip;
  std::mt19937 rng(8);
  std::uniform_real_distribution<double> ux(0, 100000), uy(0, 10);
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(strip.AddPoint({ux(rng), uy(rng)}, i + 1, 1));
  ASSERT_TRUE(strip.FormFrames(20, true));
  int32_t s, nx, ny;
  ASSERT_TRUE(strip.GetCountFrames(s, nx, ny));
  EXPECT_GE(nx, 50);
  EXPECT_GE(ny, 50);

  // Automatic line numbers; any filing starts them again at 1.
  TSpatInd lines;
  TPointDouble l[2] = {{0, 0}, {1, 1}};
  ASSERT_TRUE(lines.AddLine(2, l, 0));
  ASSERT_TRUE(lines.AddLine(2, l, 0));
  ASSERT_TRUE(lines.AddLine(2, l, 5));
  ASSERT_TRUE(lines.AddLine(2, l, 0));
  // The numbers given are 1, 2, 5 and 6: an explicit number moves the automatic count on.
  EXPECT_EQ(lines.Index2Max(), 6);
  EXPECT_FALSE(lines.AddLine(0, l, 0));
  ASSERT_TRUE(lines.FormFrames(1, true));
  ASSERT_TRUE(lines.AddLine(2, l, 0));
  EXPECT_EQ(lines.Index2Max(), 1);

  // Loading a geometry: part k is line k.
  TPolyMetric pm;
  TPointDouble p1[3] = {{0, 0}, {0, 4}, {4, 4}};
  TPointDouble p2[2] = {{1, 1}, {2, 2}};
  ASSERT_TRUE(pm.AddSubObj(p1, 3));
  ASSERT_TRUE(pm.AddSubObj(p2, 2));
  TSpatInd geo;
  ASSERT_TRUE(geo.LoadMetric(pm));
  ASSERT_TRUE(geo.FormFrames(100, true));
  ASSERT_TRUE(geo.GetPoints(1, 1, 10, a, b));
  auto all = Pairs(a, b);
  // The order of the entries depends on how the points fall into frames, which is not the subject
  // here.
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<Pair>{{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}}));
  TPolyMetric none;
  EXPECT_FALSE(geo.LoadMetric(none));

  TDoubleDoubleCont dd;
  TIntCont tags;
  dd.AddVal({0, 0});
  dd.AddVal({5, 5});
  tags.AddVal(3);
  // Two points with a single tag are refused; the tag list must match the points in number.
  EXPECT_FALSE(geo.LoadPointsFromCont(dd, &tags));
  tags.AddVal(4);
  ASSERT_TRUE(geo.LoadPointsFromCont(dd, &tags));
  ASSERT_TRUE(geo.FormFrames(10, true));
  ASSERT_TRUE(geo.GetPoints(0, 0, 10, a, b));
  EXPECT_EQ(Pairs(a, b), (std::vector<Pair>{{1, 3}, {2, 4}}));

  int32_t mnx, mxx, mny, mxy;
  TDoubleDoubleCont xy;
  EXPECT_FALSE(TSpatInd::GetMinMaxXY(xy, mnx, mxx, mny, mxy));
  for (TPointDouble p : {TPointDouble{3, 1}, {1, 5}, {7, 0}, {1, 9}, {7, 9}}) xy.AddVal(p);
  ASSERT_TRUE(TSpatInd::GetMinMaxXY(xy, mnx, mxx, mny, mxy));
  // The results are 1-based positions, not coordinates, and the first of equal values wins: X = 1
  // occurs at points 2 and 4 and gives 2, Y = 9 at points 4 and 5 gives 4.
  EXPECT_EQ(std::vector<int32_t>({mnx, mxx, mny, mxy}), std::vector<int32_t>({2, 3, 3, 4}));
}

TEST(SpatInd, MemoAndRunsOfVertices) {
  TSpatInd ind;
  // Filler points on two sides of the extent; in the middle, at one place,
  // the vertices 3, 4, 5, 9, 10 of line 7, 1 and 2 of line 2, and 4 twice
  // of line 50.
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(ind.AddPoint({0, 2.0 * i}, 1, 99));
    ASSERT_TRUE(ind.AddPoint({100, 2.0 * i + 1}, 1, 99));
  }
  // The vertices are filed out of order, so the runs come out right only if the query sorts them.
  for (int v : {10, 3, 9, 5, 4}) ASSERT_TRUE(ind.AddPoint({55, 55}, v, 7));
  for (int v : {2, 1}) ASSERT_TRUE(ind.AddPoint({55, 55}, v, 2));
  for (int v : {4, 4}) ASSERT_TRUE(ind.AddPoint({55, 55}, v, 50));
  ASSERT_TRUE(ind.FormFrames(1, true));
  ASSERT_GT(ind.FrameSizeX(), 1);
  // With frames under 20 wide, the frame holding X = 55 and its neighbours stay between 15 and 95,
  // so the filler at 0 and 100 cannot enter the results, even with expansion 1.
  ASSERT_LT(ind.FrameSizeX(), 20);
  T3IntCont out;
  ASSERT_TRUE(ind.GetObjMinMax(55, 55, 0, out, 0));
  std::vector<std::tuple<int, int, int>> got;
  for (int i = 1; i <= out.Count(); ++i) got.emplace_back(out.GetVal(i).Int1, out.GetVal(i).Int2, out.GetVal(i).Int3);
  EXPECT_EQ(got, (std::vector<std::tuple<int, int, int>>{{50, 4, 4}, {7, 3, 5}, {7, 9, 10}, {2, 1, 2}}));

  // Same frame and expansion again: true with the output untouched; the
  // point query shares the memo.
  T3IntCont other;
  EXPECT_TRUE(ind.GetObjMinMax(55.01, 55.01, 0, other, 0));
  EXPECT_EQ(other.Count(), 0);
  TIntCont a, b;
  EXPECT_TRUE(ind.GetPoints(55.02, 55, 0, a, b));
  EXPECT_EQ(a.Count(), 0);
  ind.ClearFlagsBuf();
  EXPECT_TRUE(ind.GetPoints(55.02, 55, 0, a, b));
  EXPECT_EQ(a.Count(), 9);
  EXPECT_TRUE(ind.GetObjMinMax(55, 55, 1, other, 0));  // another expansion
  EXPECT_EQ(other.Count(), 4);
}

}  // namespace
