// Heights from georeferenced DEMs, single cells at map points, raster
// corners, triangles scanned into rasters and the flood fill.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../vector/scratch.h"
#include "geokern/api/raster.h"
#include "library_exports.h"
#include "raster_writer.h"

namespace {

using base::VERTEX;
using smalltest::Scratch;

// A georeferenced raster of w x h cells of the given size over bound.
std::string MakeGeoRaster(const Scratch& dir, const std::string& name, int32_t w, int32_t h, int32_t cell = 2,
                          BOUND bound = {10, 20, 30, 40}) {
  // The corners file takes the name up to its first dot, so "dem.raster" gets "dem.corners" beside
  // it. The checks here are EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  const std::string p = dir / name;
  EXPECT_TRUE(CreateRaster(p.c_str(), w, h, 16, 16, cell, 0));
  EXPECT_TRUE(WriteRasterBound((dir / (name.substr(0, name.find('.')) + ".corners")).c_str(), w, h, &bound));
  return p;
}

// Holds one reference to an opened raster for the length of a test. r is null when the opening
// failed, so a test checks it before it calls Map, Put or At, which use it unchecked.
struct Dem {
  ITransformedRaster* r;
  explicit Dem(const std::string& path, bool readOnly = false) : r(OpenTransformedRaster(path.c_str(), readOnly, false)) {
    if (r) r->AddRef();
  }
  ~Dem() {
    if (r) r->Release();
  }
  // Turns a column and row into a map position through the raster's own georeference, so tests can
  // state points in cells whatever the bound is.
  VERTEX Map(double col, double row) const {
    VERTEX p{col, row}, m{};
    EXPECT_TRUE(r->ColRow2XY(&m, &p, 1));
    return m;
  }
  // For 2-byte cells alone, since it hands over the address of an int16_t. A failed ASSERT leaves
  // Put, not the test that called it.
  void Put(int32_t col, int32_t row, int16_t v) const { ASSERT_TRUE(r->SetPixel(col, row, &v)); }
  void FillAll(int16_t v) const {
    for (int32_t row = 0; row < r->GetImageHeight(); ++row)
      for (int32_t col = 0; col < r->GetImageWidth(); ++col) Put(col, row, v);
  }
  int16_t At(int32_t col, int32_t row) const {
    // A start value that no test here writes, so a failed read does not pass for a height.
    int16_t v = -32768;
    EXPECT_TRUE(r->GetPixel(col, row, &v));
    return v;
  }
};

TEST(DemHeight, BilinearWithNoDataRules) {
  Scratch dir;
  const std::string p = MakeGeoRaster(dir, "dem.raster", 8, 6);
  Dem d(p);
  ASSERT_NE(d.r, nullptr);
  // The cells are (2,2), (3,2), (2,3), (3,3), and the point halfway between them weighs all four
  // alike. The wanted values follow from mixing along the rows first: 9999 or more is no data and
  // leaves its row to the other cell, and 9998 counts as 0. So 100, 200 over 9999, 300 gives 150
  // and 300, then 225; 9998, 200 over two empty cells gives 100.
  struct Case {
    int16_t cells[4];
    double want;
  } cases[] = {{{100, 200, 9999, 300}, 225}, {{9998, 9998, 9998, 9998}, 0}, {{9999, 9999, 9999, 9999}, 9999},
               {{0, 100, 200, 300}, 150},     {{9998, 200, 9999, 9999}, 100}, {{12000, 50, 9999, 9999}, 50}};
  for (const Case& c : cases) {
    d.Put(2, 2, c.cells[0]);
    d.Put(3, 2, c.cells[1]);
    d.Put(2, 3, c.cells[2]);
    d.Put(3, 3, c.cells[3]);
    const VERTEX m = d.Map(2.5, 2.5);
    EXPECT_NEAR(DemHeight(d.r, m.x, m.y), c.want, 1e-9) << c.cells[0];
  }
  // Blocks wholly outside, and points no raster can address.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first two points lie outside by column alone, the third by row. The wrapped check below
  // starts at index 2 for that reason, as a column outside comes round to the other side.
  const VERTEX out[] = {d.Map(-3, 0), d.Map(8.5, 2), d.Map(0, 6.5), d.Map(1e15, 1e15), {nan, 0}, {1e300, -1e300}};
  for (const VERTEX& m : out) EXPECT_EQ(DemHeight(d.r, m.x, m.y), 9999);
  // Wrapped, only rows outside are.
  for (size_t i = 2; i < std::size(out); ++i) EXPECT_EQ(WrappedDemHeight(d.r, out[i].x, out[i].y), 9999) << i;
  EXPECT_EQ(DemHeight(nullptr, 0, 0), 9999);
  // The last column mixes with the first.
  for (int32_t c = 0; c < 8; ++c) {
    // Rows 0 and 1 get the same values, 0 to 70 by column, so the results below depend on the mix
    // of columns alone.
    d.Put(c, 0, int16_t(c * 10));
    d.Put(c, 1, int16_t(c * 10));
  }
  const VERTEX last = d.Map(7.25, 0);
  // Column 7.25 lies a quarter of the way from column 7 (70) to column 0 (0), which gives 52.5.
  EXPECT_NEAR(WrappedDemHeight(d.r, last.x, last.y), 0.75 * 70 + 0.25 * 0, 1e-9);
  const VERTEX inner = d.Map(3.5, 0);
  EXPECT_NEAR(WrappedDemHeight(d.r, inner.x, inner.y), 35, 1e-9);
  const VERTEX around = d.Map(-0.5, 0);
  // Column -0.5 lies between column 7 (70) and column 0 (0), halfway, hence 35 again.
  EXPECT_NEAR(WrappedDemHeight(d.r, around.x, around.y), 35, 1e-9);
}

// Rasters whose cells are not 2 bytes hold no heights: neither function
// reads them (a 6-byte cell read as four 2-byte ones would overrun).
TEST(DemHeight, OtherCellSizesGiveNoHeight) {
  Scratch dir;
  for (int32_t cell : {1, 3, 4, 6, 8}) {
    const std::string p = MakeGeoRaster(dir, "c" + std::to_string(cell) + ".raster", 8, 6, cell);
    Dem d(p);
    ASSERT_NE(d.r, nullptr) << cell;
    // Bytes of 1 make any two of them read as an int16_t give 257, so a height wrongly read from
    // these cells would differ from 9999.
    std::vector<uint8_t> ones(size_t(8) * 6 * size_t(cell), 1);
    ASSERT_TRUE(d.r->SetPixelBlock(0, 0, 8, 6, ones.data())) << cell;
    // The second point lies between the last column and the first, to take the wrapped function
    // across the seam as well.
    const VERTEX m = d.Map(2.5, 2.5), last = d.Map(7.5, 1);
    EXPECT_EQ(DemHeight(d.r, m.x, m.y), 9999) << cell;
    EXPECT_EQ(WrappedDemHeight(d.r, m.x, m.y), 9999) << cell;
    EXPECT_EQ(WrappedDemHeight(d.r, last.x, last.y), 9999) << cell;
  }
}

TEST(DemHeight, OpenDemRefusals) {
  Scratch dir;
  const std::string good = MakeGeoRaster(dir, "good.raster", 4, 4);
  ITransformedRaster* d = OpenDem(good.c_str());
  ASSERT_NE(d, nullptr);
  // As in Dem, the reference is taken after the opening; CloseDem then stands in the place of
  // Release.
  d->AddRef();
  CloseDem(d);
  CloseDem(nullptr);
  const std::string bytes = MakeGeoRaster(dir, "bytes.raster", 4, 4, 1);
  EXPECT_EQ(OpenDem(bytes.c_str()), nullptr);
  // Made by CreateRaster alone, with 2-byte cells but no corners file, so the lack of a
  // georeference is what OpenDem refuses.
  const std::string plain = dir / "plain.raster";
  ASSERT_TRUE(CreateRaster(plain.c_str(), 4, 4, 4, 4, 2, 0));
  EXPECT_EQ(OpenDem(plain.c_str()), nullptr);
  EXPECT_EQ(OpenDem((dir / "none.raster").c_str()), nullptr);
}

TEST(DemCells, SingleCellsCornersAndTransform) {
  Scratch dir;
  Dem d(MakeGeoRaster(dir, "c.raster", 10, 5));
  ASSERT_NE(d.r, nullptr);
  // The point goes to the nearest whole column and row: 3.4 to 3 and 1.6 to 2. Cutting off the
  // fraction would give row 1 and fail the check of cell (3, 2).
  const VERTEX m = d.Map(3.4, 1.6);
  const int16_t v = 321;
  ASSERT_TRUE(SetTransformedRasterValue(d.r, m.x, m.y, &v));
  EXPECT_EQ(d.At(3, 2), 321);
  int16_t got = 0;
  ASSERT_TRUE(GetTransformedRasterValue(&got, d.r, m.x, m.y));
  EXPECT_EQ(got, 321);
  EXPECT_FALSE(GetTransformedRasterValue(&got, d.r, 1e300, 1e300));
  EXPECT_FALSE(SetTransformedRasterValue(d.r, std::nan(""), 0, &v));

  VERTEX map[4], px[4];
  ASSERT_TRUE(GetTransformationVectors(map, px, d.r));
  // Index 2 is the corner opposite index 0, at the full width and height (10, 5), one past the
  // last cell. These two corners are enough for the boundary check below.
  EXPECT_EQ(px[2].x, 10);
  EXPECT_EQ(px[2].y, 5);
  const VERTEX wantFar = d.Map(10, 5);
  EXPECT_NEAR(map[2].x, wantFar.x, 1e-9);
  VERTEX origin;
  ASSERT_TRUE(GetRasterOrigin(&origin, d.r));
  EXPECT_NEAR(origin.x, d.Map(0, 0).x, 1e-9);
  BOUND b;
  ASSERT_TRUE(GetRasterBoundary(&b, d.r));
  EXPECT_NEAR(b.minx, std::min(map[0].x, map[2].x), 1e-9);
  EXPECT_NEAR(b.maxy, std::max(map[0].y, map[2].y), 1e-9);
  ITransform* t = GetRasterTransform(d.r);
  ASSERT_NE(t, nullptr);
  t->AddRef();
  const VERTEX q{6.5, 2.5};
  VERTEX tm;
  ASSERT_TRUE(t->Forward(&tm, &q, 1));
  EXPECT_NEAR(tm.x, d.Map(6.5, 2.5).x, 1e-9);
  EXPECT_NEAR(tm.y, d.Map(6.5, 2.5).y, 1e-9);
  t->Release();
  // Without a georeference there are no corners.
  const std::string plain = dir / "plain.raster";
  ASSERT_TRUE(CreateRaster(plain.c_str(), 4, 4, 4, 4, 2, 0));
  Dem bare(plain);
  ASSERT_NE(bare.r, nullptr);
  EXPECT_FALSE(GetTransformationVectors(map, px, bare.r));
  EXPECT_EQ(GetRasterTransform(bare.r), nullptr);
}

// A linear surface, which interpolation over a triangle reproduces at every point inside, so each
// cell's value can be worked out without the triangle. Over the rasters used here it stays above
// 0, which leaves -1 free to mark cells not written.
double Plane(double col, double row) { return 100 + 3 * col - 2 * row; }

TEST(DemTriangles, PlaneAtCellCentres) {
  Scratch dir;
  Dem d(MakeGeoRaster(dir, "t.raster", 40, 30));
  ASSERT_NE(d.r, nullptr);
  d.FillAll(-1);
  const VERTEX tri[3] = {d.Map(2.2, 3.1), d.Map(35.7, 8.4), d.Map(12.3, 27.9)};
  const double vals[3] = {Plane(2.2, 3.1), Plane(35.7, 8.4), Plane(12.3, 27.9)};
  const VERTEX bound[2] = {d.Map(0, 0), d.Map(40, 30)};
  int reserved = 0;
  ASSERT_TRUE(RasterizeTriangleBounded(d.r, &reserved, 0, 0, bound, tri, vals));
  int written = 0;
  for (int32_t r = 0; r < 30; ++r)
    for (int32_t c = 0; c < 40; ++c) {
      const int16_t v = d.At(c, r);
      if (v == -1) continue;
      ++written;
      // Values are taken at cell centres, where the plane is 100.5 + 3c - 2r, an exact half. The
      // check thus depends on halves going up: cell (10, 10) has 110.5 and must hold 111.
      EXPECT_EQ(v, int16_t(std::floor(Plane(c + 0.5, r + 0.5) + 0.5))) << c << "," << r;
    }
  EXPECT_GT(written, 250);  // about half of 33.5 x 24.8 cells
  EXPECT_LT(written, 480);

  // A triangle outside the bound writes nothing.
  const VERTEX small[2] = {d.Map(0, 0), d.Map(1, 1)};
  const VERTEX far[3] = {d.Map(20, 20), d.Map(25, 20), d.Map(20, 25)};
  d.FillAll(-1);
  EXPECT_FALSE(RasterizeTriangleBounded(d.r, &reserved, 0, 0, small, far, vals));
  EXPECT_FALSE(RasterizeTriangleBoundedMod(d.r, nullptr, 0, 0, small, far, vals));
  // The bound covers this triangle, so the null second argument alone makes the call fail. The Mod
  // function is given null there and accepts it.
  EXPECT_FALSE(RasterizeTriangleBounded(d.r, nullptr, 0, 0, bound, far, vals));
  // Far and non-finite positions end at once.
  const VERTEX huge[3] = {d.Map(-1e12, -1e12), d.Map(1e12, -1e12), d.Map(0, 1e12)};
  EXPECT_TRUE(RasterizeTriangleBounded(d.r, &reserved, 0, 0, bound, huge, vals));
  const VERTEX wide[2] = {d.Map(-1e12, -1e12), d.Map(1e12, 1e12)};
  EXPECT_TRUE(RasterizeTriangleBoundedMod(d.r, nullptr, 0, 0, wide, huge, vals));
  const VERTEX bad[3] = {{std::nan(""), 0}, tri[1], tri[2]};
  EXPECT_FALSE(RasterizeTriangleBounded(d.r, &reserved, 0, 0, bound, bad, vals));
  EXPECT_FALSE(RasterizeTriangleBoundedMod(d.r, nullptr, 0, 0, nullptr, bad, vals));
  // The cells were set to -1 before the refused calls. The corner values lie between about 81 and
  // 190, so a cell the huge triangle covers cannot come out as -1.
  for (int32_t r = 0; r < 30; r += 7) EXPECT_NE(d.At(5, r), -1);  // the huge triangle covers the image
}

TEST(DemTriangles, FloatCellsHoldThePlane) {
  Scratch dir;
  Dem d(MakeGeoRaster(dir, "f.raster", 20, 20, 4));
  ASSERT_NE(d.r, nullptr);
  // FillAll writes 2-byte values, so 4-byte cells need a float of their own to be filled with.
  const float none = -1;
  for (int32_t r = 0; r < 20; ++r)
    for (int32_t c = 0; c < 20; ++c) ASSERT_TRUE(d.r->SetPixel(c, r, &none));
  const VERTEX tri[3] = {d.Map(1.3, 1.1), d.Map(18.6, 2.2), d.Map(4.4, 18.9)};
  const double vals[3] = {Plane(1.3, 1.1), Plane(18.6, 2.2), Plane(4.4, 18.9)};
  const VERTEX bound[2] = {d.Map(0, 0), d.Map(20, 20)};
  int reserved = 0;
  ASSERT_TRUE(RasterizeTriangleBounded(d.r, &reserved, 0, 0, bound, tri, vals));
  int written = 0;
  for (int32_t r = 0; r < 20; ++r)
    for (int32_t c = 0; c < 20; ++c) {
      float v;
      ASSERT_TRUE(d.r->GetPixel(c, r, &v));
      if (v == -1) continue;
      ++written;
      EXPECT_NEAR(v, Plane(c + 0.5, r + 0.5), 1e-3) << c << "," << r;
    }
  // The triangle's area is about 152 cells; the limit leaves room for how its edges are treated.
  EXPECT_GT(written, 100);
}

TEST(DemTriangles, ModInterpolatesAllThreeVertices) {
  Scratch dir;
  Dem d(MakeGeoRaster(dir, "m.raster", 30, 30));
  ASSERT_NE(d.r, nullptr);
  d.FillAll(-1);
  const VERTEX tri[3] = {d.Map(2, 2), d.Map(26, 5), d.Map(8, 25)};
  const double vals[3] = {Plane(2, 2), Plane(26, 5), Plane(8, 25)};
  // A null bound sets no limit beyond the raster itself.
  ASSERT_TRUE(RasterizeTriangleBoundedMod(d.r, nullptr, 0, 0, nullptr, tri, vals));
  EXPECT_EQ(d.At(2, 2), int16_t(Plane(2, 2)));
  EXPECT_EQ(d.At(26, 5), int16_t(Plane(26, 5)));
  EXPECT_EQ(d.At(8, 25), int16_t(Plane(8, 25)));
  int written = 0;
  for (int32_t r = 0; r < 30; ++r)
    for (int32_t c = 0; c < 30; ++c)
      if (d.At(c, r) != -1) {
        ++written;
        // Unlike the bounded function, this one samples at whole columns and rows, not at centres.
        // The plane is a whole number there, such as 102 at (2, 2), so the corner cells hold their
        // vertex values exactly.
        EXPECT_EQ(d.At(c, r), int16_t(std::floor(Plane(c, r) + 0.5))) << c << "," << r;
      }
  EXPECT_GT(written, 180);
}

// A raster in memory that counts the writes of each cell, and can refuse
// them.
class CountingDem final : public IRaster {
 public:
  // writes_ takes its size from cells_, so cells_ must stay declared before it.
  CountingDem(int32_t w, int32_t h, int16_t v) : w_(w), h_(h), cells_(size_t(w) * h, v), writes_(cells_.size()) {}
  // No count is kept: the object lives on the test's stack and a Release must not delete it.
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  int32_t GetImageWidth() override { return w_; }
  int32_t GetImageHeight() override { return h_; }
  int32_t GetTileWidth() override { return w_; }
  int32_t GetTileHeight() override { return h_; }
  int32_t GetCellSize() override { return 2; }
  int64_t GetFileSize() override { return 0; }
  bool GetPixel(int32_t c, int32_t r, void* v) override {
    if (c < 0 || r < 0 || c >= w_ || r >= h_) return false;
    std::memcpy(v, &cells_[Index(c, r)], 2);
    return true;
  }
  bool SetPixel(int32_t c, int32_t r, const void* v) override {
    if (c < 0 || r < 0 || c >= w_ || r >= h_) return false;
    // Counted before the refusal, so an attempt that is refused counts too.
    ++writes_[Index(c, r)];
    if (refuse_) return false;
    std::memcpy(&cells_[Index(c, r)], v, 2);
    return true;
  }
  // Block and tile access fail, so a fill can work on this raster through single cells alone.
  bool GetPixelBlock(int32_t, int32_t, int32_t, int32_t, void*) override { return false; }
  bool SetPixelBlock(int32_t, int32_t, int32_t, int32_t, const void*) override { return false; }
  void* GetTile(int32_t, int32_t) override { return nullptr; }
  IRaster* Fork(bool) override { return nullptr; }

  size_t Index(int32_t c, int32_t r) const { return size_t(r) * size_t(w_) + size_t(c); }
  int32_t w_, h_;
  std::vector<int16_t> cells_;
  std::vector<int> writes_;
  bool refuse_ = false;
};

TEST(DemFill, FourNeighboursEachCellOnce) {
  CountingDem small(2, 2, 5);
  // Index 3 is cell (1, 1), the one of another value, which the fill must leave at 7.
  small.cells_[3] = 7;
  const int16_t one = 1;
  ASSERT_TRUE(FillRaster(&small, 0, 0, &one));
  EXPECT_EQ(small.cells_, (std::vector<int16_t>{1, 1, 1, 7}));
  // A seed already holding the value writes nothing.
  CountingDem same(3, 3, 1);
  ASSERT_TRUE(FillRaster(&same, 1, 1, &one));
  EXPECT_EQ(same.writes_, std::vector<int>(9, 0));
  // A large region with a wall: each cell of the region written once.
  CountingDem big(2000, 2000, 0);
  // The wall in column 1000 stops at row 1989, and the right half can be reached from (0, 0) just
  // through the ten rows below it.
  for (int32_t r = 0; r < 1990; ++r) big.cells_[big.Index(1000, r)] = 3;
  const int16_t nine = 9;
  ASSERT_TRUE(FillRaster(&big, 0, 0, &nine));
  int64_t filled = 0;
  for (size_t i = 0; i < big.cells_.size(); ++i) {
    if (big.cells_[i] == 9) ++filled;
    ASSERT_LE(big.writes_[i], 1) << i;
  }
  // All 4,000,000 cells but the 1990 of the wall, so 3,998,010.
  EXPECT_EQ(filled, int64_t(2000) * 2000 - 1990);
  // Writes that do not stick end the fill.
  CountingDem stuck(50, 50, 4);
  stuck.refuse_ = true;
  // A refused cell keeps its old value and still looks unfilled, so the fill has to stop at the
  // failed write and report it.
  EXPECT_FALSE(FillRaster(&stuck, 10, 10, &one));
  EXPECT_FALSE(FillRaster(nullptr, 0, 0, &one));
  EXPECT_FALSE(FillRaster(&small, 5, 5, &one));
}

TEST(DemFill, ReadOnlyTileRasterStops) {
  Scratch dir;
  const std::string p = dir / "r.raster";
  ASSERT_TRUE(CreateRaster(p.c_str(), 20, 20, 8, 8, 2, 0));
  IRaster* r = OpenRaster(p.c_str(), 1, 1);
  ASSERT_NE(r, nullptr);
  r->AddRef();
  const int16_t one = 1;
  // The same stop as with refused writes in memory, here on a tiled raster opened from a file.
  EXPECT_FALSE(FillRaster(r, 3, 3, &one));
  r->Release();
}

TEST(DemExports, FoundUnderBothNames) {
  // The names are given as text, so a function renamed or dropped from the exports shows up when
  // this test runs, not when it is compiled.
  libtest::ExpectExportedUnderBothNames({"OpenDem", "CloseDem", "DemHeight", "WrappedDemHeight",
                                         "SetTransformedRasterValue", "GetTransformedRasterValue",
                                         "GetTransformationVectors", "GetRasterOrigin", "GetRasterBoundary",
                                         "GetRasterTransform", "RasterizeTriangleBounded",
                                         "RasterizeTriangleBoundedMod", "FillRaster"});
}

}  // namespace
