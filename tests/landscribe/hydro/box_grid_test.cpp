// The box index gives what comparing every box gives, in ascending order;
// the run grid gives the runs the vertex index gives on the same grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "landscribe/hydro/HydroIndex.h"
#include "landscribe/kernel/SpatInd.h"

namespace {

TEST(HydroBoxGrid, FindsWhatAPlainScanFinds) {
  uint32_t s = 3;
  auto rnd = [&s] { return (s = s * 1664525u + 1013904223u) >> 8; };
  struct Shape {
    double w, h;  // box sizes: points, thin lines, a mix
  };
  for (Shape sh : {Shape{0, 0}, Shape{0, 50}, Shape{30, 30}, Shape{500, 0}}) {
    std::vector<TGabarit> boxes;
    for (int i = 0; i < 400; ++i) {
      const double x = rnd() % 1000, y = sh.h == 0 && sh.w == 0 ? 5.0 : double(rnd() % 1000);
      boxes.push_back({x, y, x + (sh.w ? rnd() % int(sh.w) : 0), y + (sh.h ? rnd() % int(sh.h) : 0)});
    }
    boxes.push_back({1, 1, 0, 0});                   // empty: never found by its extent
    boxes.push_back({-1e308, -1e308, 1e308, 1e308});  // unbounded: always a candidate
    THydroBoxGrid grid;
    grid.Build(boxes);
    grid.Remove(7);
    std::vector<int32_t> got;
    for (int q = 0; q < 200; ++q) {
      const double x = double(rnd() % 1100) - 50, y = double(rnd() % 1100) - 50, r = rnd() % 40;
      const TGabarit g{x - r, y - r, x + r, y + r};
      std::vector<int32_t> want;
      for (size_t i = 0; i < boxes.size(); ++i) {
        const TGabarit& b = boxes[i];
        if (i + 1 != 7 && b.Xmin <= g.Xmax && g.Xmin <= b.Xmax && b.Ymin <= g.Ymax && g.Ymin <= b.Ymax)
          want.push_back(int32_t(i) + 1);
      }
      grid.Query(g, got);
      EXPECT_EQ(got, want) << sh.w << " " << sh.h << " query " << q;
    }
  }
  THydroBoxGrid one;
  one.Build({{5, 5, 5, 5}});
  std::vector<int32_t> got;
  one.Query({5, 5, 5, 5}, got);
  EXPECT_EQ(got, std::vector<int32_t>{1});
  one.Query({5.5, 5, 6, 6}, got);
  EXPECT_TRUE(got.empty());
}

// The run grid answers what the vertex index filed with edges answers on the
// same grid, less the lines skipped: lines of short steps that come back
// into frames they left, long edges across many frames, a line on a frame
// side, queries with and without widening, near sides and outside.
TEST(HydroRunGrid, GivesTheRunsOfTheVertexIndex) {
  uint32_t s = 11;
  auto rnd = [&s] { return (s = s * 1664525u + 1013904223u) >> 8; };
  std::vector<std::vector<TPointDouble>> lines;
  for (int l = 0; l < 60; ++l) {
    std::vector<TPointDouble> pts;
    double x = rnd() % 1000, y = rnd() % 1000;
    const int n = 2 + int(rnd() % 80);
    const bool longSteps = l % 7 == 0;
    for (int k = 0; k < n; ++k) {
      pts.push_back({x, y});
      const double step = longSteps ? 400 : 25;
      x = std::clamp(x + (double(rnd() % 2001) / 1000 - 1) * step, 0.0, 1000.0);
      y = std::clamp(y + (double(rnd() % 2001) / 1000 - 1) * step, 0.0, 1000.0);
    }
    lines.push_back(pts);
  }
  lines.push_back({{0, 500}, {1000, 500}, {0, 500.5}});  // along and back
  lines.push_back({{300, 300}});                         // a single point
  for (int32_t ppf : {3, 20}) {
    TSpatInd vertices;
    std::vector<THydroRunGrid::TLine> refs;
    for (size_t l = 0; l < lines.size(); ++l) {
      // Line numbers out of order and with gaps.
      const int32_t id = int32_t((l * 37) % lines.size()) * 2 + 1;
      ASSERT_TRUE(vertices.AddLine(int32_t(lines[l].size()), lines[l].data(), id));
      refs.push_back({id, int32_t(lines[l].size()), lines[l].data()});
    }
    ASSERT_TRUE(vertices.FormFramesWithEdges(ppf));
    THydroRunGrid runs;
    ASSERT_TRUE(runs.Build(refs, ppf));
    int32_t all = 0, nx = 0, ny = 0;
    ASSERT_TRUE(vertices.GetCountFrames(all, nx, ny));
    ASSERT_EQ(std::make_tuple(nx, ny), std::make_tuple(runs.FramesX(), runs.FramesY()));
    std::vector<uint8_t> skip(40, 0);
    for (int32_t id : {3, 9, 21, 39}) skip[size_t(id)] = 1;  // numbers past the end are kept
    for (int q = 0; q < 400; ++q) {
      const double x = double(rnd() % 1200) - 100, y = double(rnd() % 1200) - 100;
      const int32_t e = int32_t(rnd() % 4) - 1;
      T3IntCont want;
      vertices.ClearFlagsBuf();
      const bool any = vertices.GetObjMinMax(x, y, e, want, 0.3);
      std::vector<std::tuple<int, int, int>> expect, got;
      for (int32_t i = 1; any && i <= want.Count(); ++i) {
        const T3Int r = want.GetVal(i);
        if (size_t(r.Int1) >= skip.size() || skip[size_t(r.Int1)] == 0) expect.emplace_back(r.Int1, r.Int2, r.Int3);
      }
      // A query of another widening between two, so that none is
      // answered from the one before.
      std::vector<T3Int> out;
      ASSERT_TRUE(runs.Query(-1e9, -1e9, 1000, 0, skip, out));
      EXPECT_EQ(runs.Query(x, y, e, 0.3, skip, out), !expect.empty());
      for (const T3Int& r : out) got.emplace_back(r.Int1, r.Int2, r.Int3);
      ASSERT_EQ(got, expect) << "ppf " << ppf << " query " << q << " at " << x << " " << y << " e " << e;
    }
    // A query in the frame of the previous one leaves the answer as it was.
    std::vector<T3Int> out;
    std::vector<uint8_t> none;
    ASSERT_TRUE(runs.Query(500, 500, 1, 0, none, out));
    ASSERT_FALSE(out.empty());
    std::vector<T3Int> other;
    EXPECT_TRUE(runs.Query(500.01, 500.01, 1, 0, none, other));
    EXPECT_TRUE(other.empty());
    EXPECT_TRUE(runs.Query(500, 500, 0, 0, none, other));  // another widening
    EXPECT_FALSE(other.empty());
  }
  // Points with no area between them, or none: no grid.
  THydroRunGrid flat;
  std::vector<TPointDouble> row{{0, 1}, {5, 1}, {9, 1}};
  EXPECT_FALSE(flat.Build({{1, 3, row.data()}}, 1));
  EXPECT_FALSE(flat.Build({}, 1));
  std::vector<T3Int> out;
  EXPECT_FALSE(flat.Query(1, 1, 1, 0, {}, out));
}

}  // namespace
