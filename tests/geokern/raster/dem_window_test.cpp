// DemHeight keeps the tile of its last block between calls. The heights it
// reads through that window must be those a freshly opened DEM reads and
// those the cells give by hand, whatever happened in between: walks across
// tile borders and the image's edges, cells written through another handle,
// a view that moved, a georeference reloaded, a DEM closed and another opened.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../vector/scratch.h"
#include "geokern/api/raster.h"

namespace {

using base::VERTEX;
using smalltest::Scratch;

constexpr int32_t kTile = 16;

// A DEM's cells as written, and its file.
struct DemFile {
  std::string path;
  int32_t w, h;
  std::vector<int16_t> cells;

  DemFile(const Scratch& dir, const std::string& name, int32_t width, int32_t height, int16_t shift,
          BOUND bound = {10, 20, 30, 40})
      : path(dir / (name + ".raster")), w(width), h(height), cells(size_t(width) * size_t(height)) {
    EXPECT_TRUE(CreateRaster(path.c_str(), w, h, kTile, kTile, 2, 0));
    WriteBound(dir / (name + ".corners"), bound);
    for (int64_t r = 0; r < h; ++r)
      for (int64_t c = 0; c < w; ++c) {
        int16_t v = int16_t((c * 7 + r * 13) % 500 + shift);
        if ((c * 5 + r * 3) % 23 == 0) v = 9999;
        if ((c + r * 2) % 19 == 0) v = 9998;
        if ((c * 3 + r) % 41 == 0) v = 12000;  // above 9998: no data as well
        cells[size_t(r * w + c)] = v;
      }
    Write(0, 0, w, h);
  }
  void WriteBound(const std::string& corners, BOUND bound) const {
    EXPECT_TRUE(WriteRasterBound(corners.c_str(), w, h, &bound));
  }
  // Stores cells [c0, c0 + cw) x [r0, r0 + rh) through a handle of its own.
  void Write(int32_t c0, int32_t r0, int32_t cw, int32_t rh) const {
    IRaster* out = OpenRaster(path.c_str(), 1, 0);
    ASSERT_NE(out, nullptr);
    out->AddRef();
    std::vector<int16_t> block;
    for (int64_t r = r0; r < r0 + rh; ++r)
      for (int64_t c = c0; c < c0 + cw; ++c) block.push_back(cells[size_t(r * w + c)]);
    EXPECT_TRUE(out->SetPixelBlock(c0, r0, cw, rh, block.data()));
    out->Release();
  }
  // The height at raster position q worked out from the cells: 9998 counts
  // as 0, above it no data, outside the image no data.
  double ByHand(VERTEX q) const {
    auto at = [&](double c, double r) -> double {
      return c < 0 || r < 0 || c >= w || r >= h ? 9999 : cells[size_t(int64_t(r) * w + int64_t(c))];
    };
    auto mix = [](double a, double b, double f) {
      if (a == 9998) a = 0;
      if (b == 9998) b = 0;
      if (a > 9998) return b;
      if (b > 9998) return a;
      return (1 - f) * a + f * b;
    };
    const double c = std::floor(q.x), r = std::floor(q.y), fx = q.x - c, fy = q.y - r;
    if (c < -1 || r < -1 || c >= w || r >= h) return 9999;
    return mix(mix(at(c, r), at(c + 1, r), fx), mix(at(c, r + 1), at(c + 1, r + 1), fx), fy);
  }
};

// A DEM handle released at the end of the scope.
struct Held {
  ITransformedRaster* r;
  explicit Held(ITransformedRaster* raster) : r(raster) {
    if (r) r->AddRef();
  }
  ~Held() { CloseDem(r); }
  VERTEX Map(double col, double row) const {
    const VERTEX p{col, row};
    VERTEX m{};
    EXPECT_TRUE(r->ColRow2XY(&m, &p, 1));
    return m;
  }
  VERTEX Position(VERTEX m) const {
    VERTEX q{};
    EXPECT_TRUE(r->XY2ColRow(&q, &m, 1));
    return q;
  }
};

// The heights, plain and wrapped, a DEM opened for this one point gives.
std::pair<double, double> Fresh(const std::string& path, VERTEX m) {
  Held d(OpenDem(path.c_str()));
  EXPECT_NE(d.r, nullptr);
  if (!d.r) return {-1, -1};
  return {DemHeight(d.r, m.x, m.y), WrappedDemHeight(d.r, m.x, m.y)};
}

// DemHeight through `kept` at map point m against the cells and, unless
// told not to, against a fresh DEM, WrappedDemHeight too.
void ExpectSame(const Held& kept, const DemFile& f, VERTEX m, const std::string& where, bool fresh = true) {
  const double h = DemHeight(kept.r, m.x, m.y);
  if (fresh) {
    const auto [plain, wrapped] = Fresh(f.path, m);
    EXPECT_EQ(h, plain) << where;
    EXPECT_EQ(WrappedDemHeight(kept.r, m.x, m.y), wrapped) << where;
  }
  EXPECT_NEAR(h, f.ByHand(kept.Position(m)), 1e-9) << where;
}

TEST(DemHeightWindow, WalksAcrossTileBordersAndImageEdges) {
  Scratch dir;
  const DemFile f(dir, "walk", 100, 70, 0);  // the last tile column and row are partial
  Held kept(OpenDem(f.path.c_str()));
  ASSERT_NE(kept.r, nullptr);
  int heights = 0;
  auto walk = [&](VERTEX from, VERTEX to, int steps, const char* name) {
    for (int i = 0; i <= steps; ++i) {
      const double t = double(i) / steps;
      const VERTEX q{from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)};
      const VERTEX m = kept.Map(q.x, q.y);
      // A DEM opened for every third point only: opening is what takes the time.
      ExpectSame(kept, f, m, std::string(name) + " at " + std::to_string(q.x) + "," + std::to_string(q.y),
                 i % 3 == 0);
      heights += DemHeight(kept.r, m.x, m.y) != 9999;
    }
  };
  // Along rows inside a tile row, on and beside its borders and the image's,
  // both ways; down columns the same; and slanted across many tiles.
  for (double row : {-1.5, -0.6, 0.2, 14.99, 15.0, 15.5, 16.0, 31.3, 63.9, 68.5, 69.0, 69.3, 70.2}) {
    walk({-2.5, row}, {101.5, row}, 283, "east");
    walk({101.5, row}, {-2.5, row}, 283, "west");
  }
  for (double col : {-0.6, 0.2, 15.5, 47.99, 95.7, 98.5, 99.4}) walk({col, -2.5}, {col, 72.5}, 205, "south");
  walk({-3, -3}, {103, 73}, 377, "slant");
  walk({103, -3}, {-3, 73}, 377, "back slant");
  EXPECT_GT(heights, 5000);  // most of the walks lie on the DEM
}

TEST(DemHeightWindow, NoStaleHeights) {
  Scratch dir;
  DemFile f(dir, "dem", 100, 70, 0);
  Held kept(OpenDem(f.path.c_str()));
  ASSERT_NE(kept.r, nullptr);
  const VERTEX inTile = kept.Map(20.3, 20.6), nextTile = kept.Map(33.2, 20.6);

  // Cells written through another handle, in the tile kept and beside it.
  ExpectSame(kept, f, inTile, "before the write");
  for (int16_t v : {int16_t(777), int16_t(9998), int16_t(9999), int16_t(-40)}) {
    for (int32_t r = 18; r < 24; ++r)
      for (int32_t c = 18; c < 36; ++c) f.cells[size_t(r * f.w + c)] = int16_t(v + c - r);
    f.Write(18, 18, 18, 6);
    ExpectSame(kept, f, inTile, "written " + std::to_string(v));
    ExpectSame(kept, f, nextTile, "written beside " + std::to_string(v));
  }

  // Written through the very handle that keeps the window.
  {
    Held own(OpenTransformedRaster(f.path.c_str(), false, false));
    ASSERT_NE(own.r, nullptr);
    const VERTEX m = own.Map(40.5, 50.5);
    ExpectSame(own, f, m, "own before");
    const int16_t v = 1234;
    ASSERT_TRUE(own.r->SetPixel(40, 50, &v));
    f.cells[size_t(50 * f.w + 40)] = v;
    ExpectSame(own, f, m, "own after");
  }

  // A new georeference: the same map point is now another cell.
  ExpectSame(kept, f, inTile, "before the reload");
  f.WriteBound(dir / "dem.corners", {13, 21, 33, 41});
  ASSERT_TRUE(kept.r->Reload());
  ExpectSame(kept, f, inTile, "reloaded");
  EXPECT_NE(kept.Position(inTile).x, 20.3);

  // Closed, and another DEM opened: only its cells are read.
  const DemFile other(dir, "other", 100, 70, 1000);
  CloseDem(kept.r);
  kept.r = OpenDem(other.path.c_str());
  ASSERT_NE(kept.r, nullptr);
  kept.r->AddRef();
  for (double col : {20.3, 33.2, 70.1}) ExpectSame(kept, other, kept.Map(col, 20.6), "other");
}

// A view much smaller than the file moves at nearly every point when they
// alternate between its first and last rows; the window must follow it, also
// when the view is moved by another call between two heights.
TEST(DemHeightWindow, FollowsAMovingView) {
  Scratch dir;
  const DemFile f(dir, "big", 600, 1000, 0);  // 1.2 megabytes of cells, a view of 1
  Held small(OpenTransformedRaster(f.path.c_str(), true, false));
  ASSERT_NE(small.r, nullptr);
  for (int i = 0; i < 40; ++i) {
    const double col = 3.3 + i * 14.7, row = i % 2 ? 990.4 : 4.6 + i;
    ExpectSame(small, f, small.Map(col, row), "alternating " + std::to_string(i));
    // Both rows again, the view moved away by the tile read in between.
    ASSERT_NE(small.r->GetTile(i % 38, i % 2 ? 0 : 60), nullptr);
    ExpectSame(small, f, small.Map(col + 0.5, row), "after a far tile " + std::to_string(i));
  }
}

}  // namespace
