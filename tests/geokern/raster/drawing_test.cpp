// Raster windows drawn into offscreen bitmaps at every kind of zoom: which
// raster pixel each target pixel shows, what stays untouched, what is read,
// colours by cell size and palette, and the window geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "draw_fixture.h"
#include "geokern/raster/view/dibsection.h"
#include "geokern/vector/scratch.h"

namespace {

using drawtest::CountingRaster;
using drawtest::Grey;
using drawtest::kMarker;
using drawtest::Target;
using rtest::Held;

// Neither side is a multiple of the tile size 32: the last tile column holds 24 columns and the
// last tile row 26 rows, so every full drawing also crosses partial tiles.
constexpr int32_t kW = 120, kH = 90;
// The sum wraps at 256. A step of one column changes the grey by 7 and a step of one row by 13, so
// a pixel taken from a neighbouring cell shows up as a wrong colour.
uint8_t Cell(int32_t col, int32_t row) { return uint8_t(col * 7 + row * 13 + 5); }

// Each test gets a scratch directory and a grey file of its own. Members are initialised in order
// of declaration, so dir has to stay before path, which is built from it.
struct Fixture {
  smalltest::Scratch dir;
  std::string path = dir / "grey.rst";
  Fixture() {
    EXPECT_TRUE(drawtest::MakeRaster(path, kW, kH, 32, 1, [](int32_t c, int32_t r, int32_t) { return Cell(c, r); }));
  }
};

// The raster pixel a window pixel shows at a zoom.
int64_t Shown(int32_t origin, int32_t x, int32_t zoom) {
  // Magnified: zoom window pixels in a row share one cell. At origin -3 and zoom 3 the first
  // covered pixel is x = 9, giving -3 + 9 / 3 = column 0.
  if (zoom >= 2) return origin + x / zoom;
  // Reduced: the origin is divided first, so shown cells lie on multiples of the step. Origin 10
  // at zoom -4 gives 10 / 4 = 2, and pixel 0 shows column 8, not 10. A negative origin truncates
  // towards zero: -5 at zoom -2 becomes -2, so column 0 appears at x = 2.
  if (zoom <= -2) return (int64_t(origin / -zoom) + x) * -zoom;
  return int64_t(origin) + x;
}

TEST(Raster2Dc, WindowsAtEveryZoom) {
  struct Row {
    const char* name;
    int32_t col, row, zoom, width, height;
    int32_t x0, y0, w, h;  // the part that reaches the target
  };
  // A reduction counts whole steps only. For "reduced 4" the image has 120 / 4 = 30 and 90 / 4 =
  // 22 steps; the origin skips 10 / 4 = 2 and 6 / 4 = 1 of them, which leaves 28 x 21. Rows 88 and
  // 89 are a partial step and are not shown.
  const Row rows[] = {
      {"left of the image", -10, 0, 1, 40, 30, 10, 0, 30, 30},
      {"zoom 0 as 1", 5, 7, 0, 40, 30, 0, 0, 40, 30},
      {"zoom -1 as 1", 5, 7, -1, 40, 30, 0, 0, 40, 30},
      {"magnified 4", 0, 0, 4, 100, 100, 0, 0, 100, 100},
      {"magnified 3 from above left", -3, -2, 3, 50, 40, 9, 6, 41, 34},
      {"reduced 4", 10, 6, -4, 40, 30, 0, 0, 28, 21},
      {"reduced 2 from the left", -5, 0, -2, 70, 50, 2, 0, 60, 45},
      {"past the corner", 100, 80, 1, 40, 30, 0, 0, 20, 10},
  };
  Fixture f;
  Held<IRaster> r(OpenRaster(f.path.c_str(), 1, 1));
  ASSERT_TRUE(r);
  // A margin on all sides makes writes outside the window visible, and an offset other than 0
  // tells window coordinates from target coordinates.
  constexpr int32_t kAt = 3;  // the window's place in the target
  for (const Row& c : rows) {
    SCOPED_TRACE(c.name);
    int32_t x0, y0, w, h;
    ASSERT_TRUE(VisibleRect(r.p, c.col, c.row, c.zoom, c.width, c.height, &x0, &y0, &w, &h));
    EXPECT_EQ(std::vector<int32_t>({x0, y0, w, h}), std::vector<int32_t>({c.x0, c.y0, c.w, c.h}));
    Target t(c.width + 2 * kAt, c.height + 2 * kAt);
    ASSERT_TRUE(Raster2Dc(t.dc(), kAt, kAt, c.width, c.height, r.p, c.col, c.row, c.zoom, nullptr, gdi::SRCCOPY));
    int wrong = 0;
    // Window coordinates starting at -kAt, so the margin is compared too and has to hold the
    // marker still.
    for (int32_t y = -kAt; y < c.height + kAt; ++y)
      for (int32_t x = -kAt; x < c.width + kAt; ++x) {
        const bool covered = x >= c.x0 && x < c.x0 + c.w && y >= c.y0 && y < c.y0 + c.h;
        // The marker's three channels differ, so no grey cell can be mistaken for an untouched
        // pixel. Shown is asked for covered pixels only, where its result lies inside the image.
        const gdi::Color want =
            covered ? Grey(Cell(int32_t(Shown(c.col, x, c.zoom)), int32_t(Shown(c.row, y, c.zoom)))) : kMarker;
        wrong += t.At(x + kAt, y + kAt) != want;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Raster2Dc, ReadsOnlyWhatTheZoomNeeds) {
  Fixture f;
  Held<IRaster> inner(OpenRaster(f.path.c_str(), 1, 1));
  ASSERT_TRUE(inner);
  CountingRaster r(inner.p);
  Target t(100, 100);
  // 100 target pixels at zoom 4 show 100 / 4 = 25 cells each way, so a single block of 25 x 25 is
  // enough.
  ASSERT_TRUE(Raster2Dc(t.dc(), 0, 0, 100, 100, &r, 0, 0, 4, nullptr, gdi::SRCCOPY));
  EXPECT_EQ(r.blocks, std::vector<std::vector<int32_t>>({{0, 0, 25, 25}}));

  // A reduction gets each tile once and starts at a multiple of the zoom.
  r.blocks.clear();
  ASSERT_TRUE(Raster2Dc(t.dc(), 0, 0, 40, 30, &r, 10, 0, -4, nullptr, gdi::SRCCOPY));
  // Reductions read through GetTile and not through GetPixelBlock, which is why the two are
  // counted apart.
  EXPECT_TRUE(r.blocks.empty());
  // The set drops repeated tiles; equal sizes therefore mean that no tile was fetched twice.
  EXPECT_EQ(std::set<std::vector<int32_t>>(r.tiles.begin(), r.tiles.end()).size(), r.tiles.size());
  EXPECT_EQ(r.tiles.size(), 12u);  // 4 x 3 tiles of 32 hold the image
  EXPECT_EQ(t.At(0, 0), Grey(Cell(8, 0)));

  // Every 64th pixel of the first tile column and row: the tiles between are not read.
  r.tiles.clear();
  // The output pixels show columns and rows 0 and 64, and 64 / 32 is tile 2. The expected list
  // also fixes the order, row by row. The temporary buffer lives until the end of the full
  // expression, so the pointer is valid during the call.
  ASSERT_TRUE(RasterDownScale(std::vector<uint8_t>(8).data(), 2, 2, &r, 0, 0, -64));
  EXPECT_EQ(r.tiles, std::vector<std::vector<int32_t>>({{0, 0}, {2, 0}, {0, 2}, {2, 2}}));
}

// Records the 2-byte cells of every row it colours.
class RecordingPalette final : public IPalette {
 public:
  // The counts are fixed because the object lives on the test's stack; a Release that deleted it
  // would free memory that is not on the heap.
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  int32_t ToRgb(void* dest, const void* src, int32_t srcSize, int32_t srcCount) override {
    const auto* in = static_cast<const int16_t*>(src);
    // One entry per call, copied because the source row belongs to the caller. The cells are read
    // as 2-byte values whatever srcSize says, so this palette suits 2-byte rasters only.
    cells.emplace_back(in, in + srcCount);
    std::memset(dest, 0x77, size_t(srcCount) * 3);
    return srcSize == 2 ? srcCount : 0;
  }
  int32_t Size() override { return 65536; }
  bool SetValue(int32_t, const PALETTERGB*) override { return false; }
  bool GetValue(PALETTERGB*, int32_t) override { return false; }
  std::vector<std::vector<int16_t>> cells;
};

TEST(Raster2Dc, WindowPastTheBottomKeepsNoData) {
  smalltest::Scratch dir;
  const std::string path = dir / "dem.rst";
  // The low byte is column + row and the high byte 0. The largest sum is 29 + 19 = 48, so no cell
  // of the image can look like 9999.
  ASSERT_TRUE(drawtest::MakeRaster(path, 30, 20, 16, 2,
                                   [](int32_t c, int32_t r, int32_t b) { return uint8_t(b == 0 ? c + r : 0); }));
  Held<IRaster> r(OpenRaster(path.c_str(), 1, 1));
  RecordingPalette palette;
  Target t(10, 10);
  ASSERT_TRUE(Raster2Dc(t.dc(), 0, 0, 10, 10, r.p, 5, 15, 1, &palette, gdi::SRCCOPY));
  // The palette is called once for each of the 10 window rows, also for the 5 below the image.
  ASSERT_EQ(palette.cells.size(), 10u);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      // The window starts at (5, 15), so its pixel (x, y) is cell 20 + x + y. Of the 20 rows only
      // 15 to 19 are left, hence y < 5; the rest of the buffer has to be 9999, not leftovers of
      // earlier rows.
      EXPECT_EQ(palette.cells[size_t(y)][size_t(x)], y < 5 ? int16_t(20 + x + y) : int16_t(9999)) << x << "," << y;
      // Rows below the image pass through the palette, yet their colours do not reach the target.
      EXPECT_EQ(t.At(x, y), y < 5 ? gdi::RGB(0x77, 0x77, 0x77) : kMarker) << x << "," << y;
    }
}

TEST(Raster2Dc, ColoursByCellSizeAndPalette) {
  smalltest::Scratch dir;
  const std::string rgb = dir / "rgb.rst", flt = dir / "float.rst", wide = dir / "wide.rst", dem = dir / "dem.rst";
  const uint8_t red[3] = {255, 0, 0};
  ASSERT_TRUE(drawtest::MakeRaster(rgb, 4, 4, 4, 3, [&](int32_t, int32_t, int32_t b) { return red[b]; }));
  const float value = 300.7f;  // truncated 300: low byte 44
  ASSERT_TRUE(drawtest::MakeRaster(
      flt, 4, 4, 4, 4, [&](int32_t, int32_t, int32_t b) { return reinterpret_cast<const uint8_t*>(&value)[b]; }));
  ASSERT_TRUE(drawtest::MakeRaster(wide, 4, 4, 4, 5, [](int32_t, int32_t, int32_t) { return uint8_t(9); }));
  // Little-endian bytes 40 and 3 make 3 * 256 + 40 = 808.
  ASSERT_TRUE(drawtest::MakeRaster(dem, 4, 4, 4, 2, [](int32_t, int32_t, int32_t b) { return uint8_t(b ? 3 : 40); }));
  const PALETTERGB one{10, 20, 30};
  Held<IPaletteEx> palette(BuildPaletteRgb(&one, 1));
  struct Row {
    const std::string* path;
    bool withPalette;
    gdi::Color want;
  };
  const Row rows[] = {
      {&rgb, false, gdi::RGB(255, 0, 0)},
      {&rgb, true, gdi::RGB(0, 0, 255)},  // the palette copies the bytes as they are
      {&flt, false, Grey(44)},
      {&flt, true, Grey(192)},  // no 4-byte colours: the bitmap's background
      {&dem, false, Grey(40)},  // 808: its low byte
      {&dem, true, gdi::RGB(10, 20, 30)},
  };
  for (const Row& c : rows) {
    Held<IRaster> r(OpenRaster(c.path->c_str(), 1, 1));
    Target t(4, 4);
    ASSERT_TRUE(Raster2Dc(t.dc(), 0, 0, 4, 4, r.p, 0, 0, 1, c.withPalette ? palette.p : nullptr, gdi::SRCCOPY));
    EXPECT_EQ(t.At(2, 2), c.want) << *c.path << " palette " << c.withPalette;
  }
  // Wide cells need a palette.
  Held<IRaster> r(OpenRaster(wide.c_str(), 1, 1));
  Target t(4, 4);
  EXPECT_FALSE(Raster2Dc(t.dc(), 0, 0, 4, 4, r.p, 0, 0, 1, nullptr, gdi::SRCCOPY));
  EXPECT_TRUE(Raster2Dc(t.dc(), 0, 0, 4, 4, r.p, 0, 0, 1, palette.p, gdi::SRCCOPY));

  // The raster operation reaches the target: XOR with itself gives black.
  Held<IRaster> d(OpenRaster(dem.c_str(), 1, 1));
  // The target already holds the grey that the cell's low byte gives, so the XOR is 40 ^ 40 = 0. A
  // plain copy would leave 40.
  t.bitmap.Fill(Grey(40));
  ASSERT_TRUE(Raster2Dc(t.dc(), 0, 0, 4, 4, d.p, 0, 0, 1, nullptr, gdi::SRCINVERT));
  EXPECT_EQ(t.At(1, 1), Grey(0));
}

TEST(Raster2Dc, RefusedWindows) {
  Fixture f;
  Held<IRaster> r(OpenRaster(f.path.c_str(), 1, 1));
  Target t(10, 10);
  struct Row {
    int32_t width, height, col, row;
  };
  // kW and kH are one past the last column and row. The 5 x 5 window at (-5, -5) ends at cell -1,
  // just before the image. The 50000 x 50000 window is refused for the size asked for, although
  // only 120 x 90 of it would be covered.
  for (const Row& c : {Row{0, 5, 0, 0}, Row{5, -1, 0, 0}, Row{5, 5, kW, 0}, Row{5, 5, 0, kH},
                       Row{5, 5, -5, -5} /* nothing covered */, Row{50000, 50000, 0, 0} /* too large */})
    EXPECT_FALSE(Raster2Dc(t.dc(), 0, 0, c.width, c.height, r.p, c.col, c.row, 1, nullptr, gdi::SRCCOPY))
        << c.width << " " << c.height << " " << c.col << " " << c.row;
  EXPECT_FALSE(Raster2Dc(t.dc(), 0, 0, 5, 5, nullptr, 0, 0, 1, nullptr, gdi::SRCCOPY));
  // A refusal must leave the target as it was; this covers all the calls above at once.
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(t.At(x, y), kMarker);
}

TEST(RasterWindow, Geometry) {
  int32_t x0, y0, w, h;
  // Takes the image size in place of a raster. From column 90 of 100 only 10 columns remain, while
  // 40 of the 50 rows fill the window.
  ASSERT_TRUE(VisibleRect2(100, 50, 90, 0, 1, 40, 40, &x0, &y0, &w, &h));
  EXPECT_EQ(std::vector<int32_t>({x0, y0, w, h}), std::vector<int32_t>({0, 0, 10, 40}));
  EXPECT_FALSE(VisibleRect2(100, 50, -50, 0, 1, 40, 40, &x0, &y0, &w, &h));  // starts right of the window
  EXPECT_FALSE(VisibleRect(nullptr, 0, 0, 1, 10, 10, &x0, &y0, &w, &h));

  // Raster position (column, row) to the map point (1000 + 10 col, 5000 - 10 row).
  const base::VERTEX map[3] = {{1000, 5000}, {2000, 5000}, {1000, 4000}};
  // Three point pairs fix the affine map: 100 columns are 1000 map units to the right and 100 rows
  // are 1000 down.
  const base::VERTEX pixel[3] = {{0, 0}, {100, 0}, {0, 100}};
  Held<ITransform> toMap(CreateAffineTransform(map, pixel, 3));
  ASSERT_TRUE(toMap);
  base::VERTEX out;
  // Reduced by 2, each window pixel steps two cells: column 20 + 3 * 2 = 26, row 30 + 4 * 2 = 38.
  ASSERT_TRUE(RasterWindow2Map(&out, 3, 4, 20, 30, -2, toMap.p));
  EXPECT_NEAR(out.x, 1000 + 10 * 26, 1e-6);
  EXPECT_NEAR(out.y, 5000 - 10 * 38, 1e-6);
  // Magnified by 4, the division drops the rest: column 20 + 9 / 4 = 22, row 30 + 5 / 4 = 31.
  ASSERT_TRUE(RasterWindow2Map(&out, 9, 5, 20, 30, 4, toMap.p));
  EXPECT_NEAR(out.x, 1000 + 10 * 22, 1e-6);
  EXPECT_NEAR(out.y, 5000 - 10 * 31, 1e-6);
  EXPECT_FALSE(RasterWindow2Map(&out, 3, 4, 20, 30, 0, toMap.p));
  EXPECT_FALSE(RasterWindow2Map(&out, 3, 4, 20, 30, 1, nullptr));

  // Map points back to the window's pixels.
  for (int32_t zoom : {1, -2, 4}) {
    Held<ITransform> toWindow(CreateMap2RasterWindowAffineTransform(toMap.p, 20, 30, zoom));
    ASSERT_TRUE(toWindow) << zoom;
    // RasterWindow2Map loses the place inside a magnified cell, and the way back lands on the
    // cell's middle. Only the pixel zoom / 2 into a cell returns to itself: at zoom 4, x = 2 * 4 +
    // 2 = 10 goes to column 22 and back to 10. At zoom 1 and -2 nothing is lost and no half is
    // added.
    const int32_t x = 2 * std::abs(zoom) + (zoom > 1 ? zoom / 2 : 0),
                  y = 6 * std::abs(zoom) + (zoom > 1 ? zoom / 2 : 0);
    ASSERT_TRUE(RasterWindow2Map(&out, x, y, 20, 30, zoom, toMap.p));
    base::VERTEX back;
    ASSERT_TRUE(toWindow->Forward(&back, &out, 1));
    EXPECT_NEAR(back.x, x, 1e-6) << zoom;
    EXPECT_NEAR(back.y, y, 1e-6) << zoom;
  }
  EXPECT_EQ(CreateMap2RasterWindowAffineTransform(toMap.p, 0, 0, 0), nullptr);
  EXPECT_EQ(CreateMap2RasterWindowAffineTransform(nullptr, 0, 0, 1), nullptr);
}

TEST(DibSection, RowsResizeAndFailures) {
  Target t(4, 4);
  mt::TDibSection dib(5, 3, t.dc());
  EXPECT_EQ(dib.Stride(), 16);  // 15 bytes rounded up to a multiple of 4
  EXPECT_EQ(dib.Row(-1), nullptr);
  EXPECT_EQ(dib.Row(3), nullptr);
  // Byte 14 is the last colour byte of the fifth pixel; a new bitmap starts out in grey 192.
  EXPECT_EQ(dib.Row(2)[14], 192);
  // Only the 15 colour bytes are set, not the padding byte at index 15.
  for (int32_t y = 0; y < 3; ++y) std::memset(dib.Row(y), 7, 15);
  dib.Resize(7, 2);
  EXPECT_EQ(dib.Width(), 7);
  EXPECT_EQ(dib.Row(2), nullptr);
  // Resizing keeps the pixels both sizes share. The row grows from 15 to 21 colour bytes: 14 is
  // the last old one, 15 to 20 are the two new pixels, which have to be background even where byte
  // 15 was padding before.
  EXPECT_EQ(dib.Row(1)[14], 7);
  EXPECT_EQ(dib.Row(1)[15], 192);
  EXPECT_EQ(dib.Row(1)[20], 192);

  // Gives the text of the exception, so that a constructor that throws nothing fails the
  // comparison as well.
  auto message = [](auto make) {
    try {
      make();
    } catch (const mt::MtException& e) {
      return e.Message();
    }
    return std::string();
  };
  EXPECT_EQ(message([] { mt::TDibSection(5, 5, nullptr); }), "can't create dc");
  EXPECT_EQ(message([&] { mt::TDibSection(1 << 20, 1 << 20, t.dc()); }), "can't create bitmap");
  EXPECT_EQ(message([&] { mt::TDibSection(0, 5, t.dc()); }), "can't create bitmap");
}

}  // namespace
