// Sampling at fractional positions: the raster routines on rasters written
// by the program's own writer, the buffer routines on exactly sized blocks
// (a read past a block is caught by the address sanitizer).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/process/RasterSampling.h"
#include "raster_test_util.h"

namespace {

constexpr int16_t kOcean = 9998, kUndef = 9999;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

class RasterSampling : public rtest::TempDirTest {
 protected:
  // A W x H raster of Bpp bytes: cell (c, r) from Value.
  IRaster* Make(int bpp, uint32_t w, uint32_t h, const std::function<void(uint32_t, uint32_t, uint8_t*)>& value) {
    const std::string p = Path(('r' + std::to_string(serial_++)).append(".raster"));
    EXPECT_TRUE(rtest::WriteRaster(p, bpp, w, h, value, 16));
    raster_.Reset(OpenRaster(p.c_str(), 1, 1));
    EXPECT_TRUE(raster_);
    return raster_.Get();
  }
  TRef<IRaster> raster_;
  int serial_ = 0;
};

// Grey of cell (c, r) of the 4 x 3 test raster.
uint8_t Grey(uint32_t c, uint32_t r) { return uint8_t(10 * c + 100 * r); }

TEST_F(RasterSampling, GreyPositionsFromTheFirstToTheLastPixel) {
  IRaster* r = Make(1, 4, 3, [](uint32_t c, uint32_t w, uint8_t* p) { *p = Grey(c, w); });
  std::vector<uint8_t> buf(12);
  for (uint32_t k = 0; k < 12; ++k) buf[k] = Grey(k % 4, k / 4);
  const struct {
    double x, y;
    bool ok;
    int value;
  } cases[] = {
      {0, 0, true, 0},          // the first column and row are pixels like the others
      {2, 1, true, 120},        // integer position: exactly that pixel
      {0.5, 0, true, 5},        // between 0 and 10
      {0.25, 0.5, true, 52},    // 1.25 + 37.5 + 13.75 = 52.5: halves to even
      {3, 2, true, 230},        // the last pixel
      {2.5, 2, true, 225},      // last row: the row itself stands in below
      {3, 1.5, true, 180},      // last column: the column itself stands in on the right
      {3.5, 0, false, 0},       // past the last column
      {0, 2.25, false, 0},      // past the last row
      {-0.01, 0, false, 0},
      {kNaN, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    uint8_t v = 77;
    EXPECT_EQ(GetRasterValInterp8(r, c.x, c.y, v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : 0);
    uint8_t b = 77;
    // The block counts from 1.
    EXPECT_EQ(GetBufValInterp8(buf.data(), 4, 3, c.x + 1, c.y + 1, b), c.ok);
    EXPECT_EQ(b, v);
  }
}

TEST_F(RasterSampling, HalvesGoToTheEvenNeighbour) {
  const struct {
    uint8_t a, b;
    int value;
  } cases[] = {{2, 3, 2}, {3, 4, 4}, {4, 5, 4}, {254, 255, 254}};
  for (const auto& c : cases) {
    const uint8_t buf[2] = {c.a, c.b};
    uint8_t v = 0;
    ASSERT_TRUE(GetBufValInterp8(buf, 2, 1, 1.5, 1, v));
    EXPECT_EQ(v, c.value) << int(c.a);
    const int16_t hb[2] = {int16_t(c.a + 120), int16_t(c.b + 120)};
    int16_t h = 0;
    ASSERT_TRUE(GetBufValInterp16(reinterpret_cast<const uint8_t*>(hb), 2, 1, 1.5, 1, kOcean, kUndef, h));
    EXPECT_EQ(h, c.value + 120);
  }
}

TEST_F(RasterSampling, HeightsWithOceanAndUndefinedCells) {
  const struct {
    int16_t p[4];  // p00, p10, p01, p11
    double x, y;   // inside the 2 x 2 raster
    int16_t raster, buffer;
  } cases[] = {
      {{kOcean, kOcean, kOcean, kOcean}, 0.5, 0.5, kOcean, kOcean},
      {{kOcean, kOcean, kOcean, 12}, 0.5, 0.5, 3, 3},             // ocean counts as 0
      {{100, 200, 300, kUndef}, 0.6, 0.2, 200, 100},              // nearest pixel / the truncated cell
      {{100, 200, 300, kUndef}, 0.2, 0.7, 300, 100},
      {{122, 123, 122, 123}, 0.5, 0.5, 122, 122},                 // 122.5
      {{123, 124, 123, 124}, 0.5, 0.5, 124, 124},                 // 123.5
      {{-20, -10, -20, -10}, 0.5, 0, -15, -15},
      {{32767, 32767, 32767, 32767}, 0.3, 0.3, 32767, 32767},
      {{100, 200, 300, 400}, 1, 1, 400, 400},                     // the last pixel: its own value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p[0] << " " << c.p[3] << " at " << c.x << ", " << c.y);
    IRaster* r = Make(2, 2, 2, [&](uint32_t col, uint32_t row, uint8_t* px) { std::memcpy(px, &c.p[col + 2 * row], 2); });
    int16_t v = 1;
    ASSERT_TRUE(GetRasterValInterp16(r, c.x, c.y, kOcean, kUndef, v));
    EXPECT_EQ(v, c.raster);
    std::vector<uint8_t> buf(8);
    std::memcpy(buf.data(), c.p, 8);
    ASSERT_TRUE(GetBufValInterp16(buf.data(), 2, 2, c.x + 1, c.y + 1, kOcean, kUndef, v));
    EXPECT_EQ(v, c.buffer);
  }
  IRaster* r = Make(2, 2, 2, [](uint32_t, uint32_t, uint8_t* px) { px[0] = px[1] = 0; });
  int16_t v = 5;
  EXPECT_FALSE(GetRasterValInterp16(r, 1.5, 0, kOcean, kUndef, v));
  EXPECT_EQ(v, 0);
  uint8_t g = 5;
  EXPECT_FALSE(GetRasterValInterp8(r, 0, 0, g));  // a grey routine refuses a DEM
}

TEST_F(RasterSampling, RgbKeepsTheByteOrderAndTakesTheLastRow) {
  // Cell (c, r) = (10c, 20r, 200 - c - r).
  auto cell = [](uint32_t c, uint32_t r, uint8_t* p) {
    p[0] = uint8_t(10 * c), p[1] = uint8_t(20 * r), p[2] = uint8_t(200 - c - r);
  };
  IRaster* r = Make(3, 3, 2, cell);
  std::vector<uint8_t> buf(18);
  for (uint32_t k = 0; k < 6; ++k) cell(k % 3, k / 3, &buf[3 * k]);
  const struct {
    double x, y;
    bool ok;
    uint8_t b1, b2, b3;
  } cases[] = {
      {0, 0, true, 0, 0, 200},
      {1.5, 0.5, true, 15, 10, 198},  // 198.0
      {1.5, 1, true, 15, 20, 198},    // 197.5 to even
      {2, 1, true, 20, 20, 197},      // the last pixel
      {2.5, 1, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    uint8_t a = 9, b = 9, d = 9;
    EXPECT_EQ(GetRasterRGBInterp(r, c.x, c.y, a, b, d), c.ok);
    EXPECT_EQ(a, c.b1);
    EXPECT_EQ(b, c.b2);
    EXPECT_EQ(d, c.b3);
    EXPECT_EQ(GetBufRGBInterp(buf.data(), 3, 2, c.x + 1, c.y + 1, a, b, d), c.ok);
    EXPECT_EQ(a, c.b1);
    EXPECT_EQ(b, c.b2);
    EXPECT_EQ(d, c.b3);
  }
}

TEST_F(RasterSampling, PaletteIndexIsTheNearestColourOfTheMix) {
  const PALETTERGB colours[4] = {{0, 0, 0}, {255, 255, 255}, {128, 128, 128}, {250, 0, 0}};
  TRef<IPaletteEx> pal(BuildPaletteRgb(colours, 4));
  ASSERT_TRUE(pal);
  // Indices: row 0 = 0, 1; row 1 = 3, 7 (7 lies beyond the palette: black).
  const uint8_t idx[4] = {0, 1, 3, 7};
  IRaster* r = Make(1, 2, 2, [&](uint32_t c, uint32_t w, uint8_t* p) { *p = idx[c + 2 * w]; });
  const struct {
    double x, y;
    int index;
  } cases[] = {
      {0, 0, 0}, {1, 0, 1}, {0, 1, 3},
      {0.5, 0, 2},   // black and white mix to grey 128 (127.5 to even)
      {0.1, 0, 0},   // nearly black
      {0, 0.9, 3},   // nearly the red
      {1, 1, 0},     // an index beyond the palette reads as black
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    uint8_t v = 99;
    ASSERT_TRUE(GetRasterPalInterp(r, pal.Get(), c.x, c.y, v));
    EXPECT_EQ(v, c.index);
    ASSERT_TRUE(GetBufPalInterp(idx, 2, 2, pal.Get(), c.x + 1, c.y + 1, v));
    EXPECT_EQ(v, c.index);
  }
  TRef<IPaletteEx> empty(BuildPaletteRgb(nullptr, 0));
  uint8_t v = 9;
  ASSERT_TRUE(GetBufPalInterp(idx, 2, 2, empty.Get(), 1.5, 1, v));
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(GetBufPalInterp(idx, 2, 2, nullptr, 1, 1, v));
}

// Positions next to the end of a heap block of exactly its size: every
// routine stays inside (the sanitizer would stop a read past it).
TEST_F(RasterSampling, BufferReadsStayInsideTheirBlock) {
  for (int w = 1; w <= 3; ++w)
    for (int h = 1; h <= 3; ++h) {
      std::vector<uint8_t> b1(size_t(w * h), 7), b2(size_t(w * h) * 2, 0), b3(size_t(w * h) * 3, 5);
      TRef<IPaletteEx> pal(BuildPaletteRgb(nullptr, 8));
      for (double x : {double(w), w - 0.5, w + 0.0}) {
        for (double y : {double(h), h - 0.25}) {
          if (x < 1 || y < 1) continue;
          uint8_t v, a, b, c;
          int16_t z;
          EXPECT_TRUE(GetBufValInterp8(b1.data(), w, h, x, y, v));
          EXPECT_EQ(v, 7);
          EXPECT_TRUE(GetBufPalInterp(b1.data(), w, h, pal.Get(), x, y, v));
          EXPECT_TRUE(GetBufValInterp16(b2.data(), w, h, x, y, kOcean, kUndef, z));
          EXPECT_EQ(z, 0);
          EXPECT_TRUE(GetBufRGBInterp(b3.data(), w, h, x, y, a, b, c));
          EXPECT_EQ(c, 5);
        }
      }
      uint8_t v;
      EXPECT_FALSE(GetBufValInterp8(b1.data(), w, h, w + 0.01, 1, v));
      EXPECT_FALSE(GetBufValInterp8(b1.data(), w, h, 1, h + 0.01, v));
      EXPECT_FALSE(GetBufValInterp8(b1.data(), w, h, 0.99, 1, v));
    }
}

}  // namespace
