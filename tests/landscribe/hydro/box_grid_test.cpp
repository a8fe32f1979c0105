// The box index gives what comparing every box gives, in ascending order.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "landscribe/hydro/HydroIndex.h"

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

}  // namespace
