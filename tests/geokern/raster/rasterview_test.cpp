// Raster views: which files of a raster's family become levels, which level
// serves a zoom, and that a view draws what the full raster would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "draw_fixture.h"
#include "geokern/vector/scratch.h"
#include "platform/sys/path.h"

namespace {

using drawtest::Target;
using rtest::Held;

// A sparse raster of 1-byte cells whose first row starts base, base + 1, ...
void MarkedRaster(const std::string& path, int32_t width, int32_t height, uint8_t base, int32_t bpp = 1) {
  ASSERT_TRUE(CreateRaster(path.c_str(), width, height, 256, 256, bpp, 0));
  Held<IRaster> r(OpenRaster(path.c_str(), 1, 0));
  ASSERT_TRUE(r);
  std::vector<uint8_t> row(size_t(64) * bpp);
  for (int32_t x = 0; x < 64; ++x) row[size_t(x) * bpp] = uint8_t(base + x);
  ASSERT_TRUE(r->SetPixelBlock(0, 0, 64, 1, row.data()));
}

// Converts no cell.
class NoColours final : public IPalette {
 public:
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  int32_t ToRgb(void*, const void*, int32_t, int32_t) override { return 0; }
  int32_t Size() override { return 0; }
  bool SetValue(int32_t, const PALETTERGB*) override { return false; }
  bool GetValue(PALETTERGB*, int32_t) override { return false; }
};

// The first cells of the prepared window.
std::vector<int> FirstCells(IRasterView* v, int n) {
  const auto* cells = static_cast<const uint8_t*>(v->Buffer());
  std::vector<int> out;
  for (int k = 0; k < n; ++k) out.push_back(cells ? cells[k] : -1);
  return out;
}

TEST(RasterView, LevelsServeTheirZooms) {
  smalltest::Scratch dir;
  MarkedRaster(dir / "big.rst", 8000, 6000, 10);
  MarkedRaster(dir / "big.raster0004", 2000, 1500, 100);
  MarkedRaster(dir / "BIG.Raster0016", 500, 375, 200);  // names match case-insensitively
  ASSERT_TRUE(sys::WriteWholeFile(dir / ".big.hidden", std::string(300, '\0')));
  Held<IRasterView> v(OpenRasterView((dir / "big.rst").c_str()));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->CellSize(), 1);
  Target t(8, 4);
  EXPECT_FALSE(v->Draw(t.dc(), 0, 0, nullptr, gdi::SRCCOPY));  // nothing prepared yet
  EXPECT_EQ(v->BufferSize(), 0);
  struct Row {
    int32_t scale;
    std::vector<int> cells;
  };
  const Row rows[] = {
      {-16, {200, 201, 202, 203}},                          // the 1:16 preview at 1:1
      {-32, {200, 202, 204, 206}},                          // the same preview reduced 2
      {-8, {100, 102, 104, 106}},                           // the 1:4 preview reduced 2
      {-4, {100, 101, 102, 103}},  {-6, {10, 16, 22, 28}},  // no preview divides 6: the full raster
      {2, {10, 10, 11, 11}},                                // magnified from the full raster
      {1, {10, 11, 12, 13}},
  };
  for (const Row& c : rows) {
    ASSERT_TRUE(v->Prepare(t.dc(), 8, 4, 0, 0, c.scale)) << c.scale;
    EXPECT_EQ(v->BufferSize(), 32);
    EXPECT_EQ(FirstCells(v.p, 4), c.cells) << c.scale;
    EXPECT_EQ(v->Width(), 8000);
    EXPECT_EQ(v->Height(), 6000);
  }
  // The window's origin is divided too: column 64 of the full raster is column 4 of 1:16.
  ASSERT_TRUE(v->Prepare(t.dc(), 8, 4, 64, 0, -16));
  EXPECT_EQ(FirstCells(v.p, 2), std::vector<int>({204, 205}));
  ASSERT_TRUE(v->PrepareRounded(t.dc(), 8, 4, 0, 0, -15.6));
  EXPECT_EQ(FirstCells(v.p, 2), std::vector<int>({200, 201}));

  // One preparation, drawn twice.
  ASSERT_TRUE(v->Prepare(t.dc(), 8, 4, 0, 0, 1));
  EXPECT_TRUE(v->Draw(t.dc(), 0, 0, nullptr, gdi::SRCCOPY));
  EXPECT_EQ(t.At(3, 0), drawtest::Grey(13));
  const PALETTERGB red{255, 0, 0};
  Held<IPaletteEx> p(BuildPaletteRgb(&red, 1));
  EXPECT_TRUE(v->Draw(t.dc(), 0, 0, p.p, gdi::SRCCOPY));
  EXPECT_EQ(t.At(3, 0), gdi::RGB(255, 0, 0));
  // Cells a palette does not convert show the background, also in a bitmap
  // that held an earlier window of the same size.
  NoColours none;
  ASSERT_TRUE(v->Prepare(t.dc(), 8, 4, 0, 0, 1));
  EXPECT_TRUE(v->Draw(t.dc(), 0, 0, &none, gdi::SRCCOPY));
  EXPECT_EQ(t.At(3, 0), drawtest::Grey(192));

  // Refusals leave nothing prepared.
  EXPECT_FALSE(v->Prepare(t.dc(), 0, 4, 0, 0, 1));
  EXPECT_EQ(v->Buffer(), nullptr);
  EXPECT_FALSE(v->Draw(t.dc(), 0, 0, nullptr, gdi::SRCCOPY));
  EXPECT_FALSE(v->Prepare(t.dc(), 8, 4, 8000, 0, 1));
  EXPECT_FALSE(v->Prepare(t.dc(), 50000, 50000, 0, 0, 1));  // no room for the window: refused, not a crash

  // A bitmap that cannot be made is thrown as the view's text.
  std::string thrown;
  try {
    (void)!v->Prepare(nullptr, 8, 4, 0, 0, 1);  // throws: no result comes back
  } catch (const char* text) {
    thrown = text;
  }
  EXPECT_EQ(thrown, "RView. Error while DIBSection resizing");
  EXPECT_EQ(v->BufferSize(), 0);

  EXPECT_TRUE(IsRasterPreviewPresent((dir / "big.rst").c_str()));
}

TEST(RasterView, FilesThatAreNoLevels) {
  smalltest::Scratch dir;
  MarkedRaster(dir / "m.rst", 800, 600, 10);
  EXPECT_FALSE(IsRasterPreviewPresent((dir / "m.rst").c_str()));
  MarkedRaster(dir / "m.raster0004", 200, 100, 100);    // reduced 4 across, 6 down
  MarkedRaster(dir / "m.raster0002", 400, 300, 50, 2);  // another cell size
  MarkedRaster(dir / "m.other", 200, 150, 60);          // the first of two at width 200 ...
  MarkedRaster(dir / "m.raster0016", 200, 150, 70);     // ... so this one is ignored
  // A head that reads but a raster that does not open.
  THeadRastr h{};
  std::memcpy(h.Code, "_raster_", 8);
  h.HeadSize = 264, h.ImageWidth = 100, h.ImageHeight = 75, h.FrameWidth = 64, h.FrameHeight = 64;
  h.BytePerPixel = 1, h.DataOffset = 264, h.FileSize = 264 + 2 * 64 * 64;
  ASSERT_TRUE(sys::WriteWholeFile(dir / "m.raster0008", std::string(reinterpret_cast<const char*>(&h), sizeof h)));
  ASSERT_TRUE(sys::CreateDir(dir / "m.dir"));

  Held<IRasterView> v(OpenRasterView((dir / "m.rst").c_str()));
  ASSERT_TRUE(v);
  Target t(8, 4);
  ASSERT_TRUE(v->Prepare(t.dc(), 8, 4, 0, 0, -8));
  EXPECT_EQ(FirstCells(v.p, 3), std::vector<int>({60, 62, 64}));  // "m.other" at -2
  ASSERT_TRUE(v->Prepare(t.dc(), 8, 4, 0, 0, -2));
  EXPECT_EQ(FirstCells(v.p, 3), std::vector<int>({10, 12, 14}));  // the full raster
  EXPECT_TRUE(IsRasterPreviewPresent((dir / "m.rst").c_str()));

  EXPECT_EQ(OpenRasterView((dir / "none.rst").c_str()), nullptr);
  EXPECT_FALSE(IsRasterPreviewPresent((dir / "none.rst").c_str()));
}

// Previews made by taking every r-th pixel draw what the full raster draws.
TEST(RasterView, DrawsAsTheFullRaster) {
  smalltest::Scratch dir;
  auto cell = [](int32_t c, int32_t r) { return uint8_t(c * 3 + r * 5 + (c * r) % 7); };
  constexpr int32_t W = 512, H = 384;
  ASSERT_TRUE(
      drawtest::MakeRaster(dir / "s.rst", W, H, 64, 1, [&](int32_t c, int32_t r, int32_t) { return cell(c, r); }));
  for (int32_t r : {4, 16}) {
    const std::string name = dir / (r == 4 ? "s.raster0004" : "s.raster0016");
    ASSERT_TRUE(drawtest::MakeRaster(name, W / r, H / r, 64, 1,
                                     [&](int32_t c, int32_t row, int32_t) { return cell(c * r, row * r); }));
  }
  Held<IRasterView> v(OpenRasterView((dir / "s.rst").c_str()));
  Held<IRaster> full(OpenRaster((dir / "s.rst").c_str(), 1, 1));
  ASSERT_TRUE(v && full);
  struct Row {
    int32_t col, row, zoom;
  };
  for (const Row& c : {Row{0, 0, -4}, Row{37, 21, -4}, Row{-50, 13, -8}, Row{100, 90, -16}, Row{0, 0, -32},
                       Row{-300, -200, -64}, Row{19, 7, -12}, Row{5, 9, 3}, Row{-7, 2, 1}}) {
    Target a(60, 40), b(60, 40);
    const bool drawn = v->Raster2Dc(a.dc(), 0, 0, 60, 40, c.col, c.row, c.zoom, nullptr, gdi::SRCCOPY);
    EXPECT_EQ(drawn, Raster2Dc(b.dc(), 0, 0, 60, 40, full.p, c.col, c.row, c.zoom, nullptr, gdi::SRCCOPY));
    int differ = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 60; ++x) differ += a.At(x, y) != b.At(x, y);
    EXPECT_EQ(differ, 0) << c.col << " " << c.row << " " << c.zoom;
  }
}

// A window at one pixel per cell shows no data wherever the image has no
// readable cell: beside the image, in an absent tile, in a tile the file has
// lost under the open view; cells of an earlier window, of this view or of
// one gone before, never show through.
TEST(RasterView, UnreadCellsShowNoData) {
  smalltest::Scratch dir;
  rtest::TRasterLayout s;  // 100 x 70 cells of 2 bytes in 4 x 3 tiles of 32 x 32
  s.table = true;
  s.absent = {5};  // columns 32..63, rows 32..63
  const std::string file = rtest::BuildRaster(s);
  const std::string path = dir.Put("cut.rst", file);
  const std::string whole = dir.Put("whole.rst", file);
  constexpr int32_t kW = 120, kH = 80;
  // The window's cells against the image's, with the tiles that cannot be read.
  auto check = [&](IRasterView* v, int32_t col, int32_t row, const std::set<int64_t>& unreadable,
                   const std::string& what) {
    ASSERT_EQ(v->BufferSize(), kW * kH * 2) << what;
    const auto* cells = static_cast<const uint8_t*>(v->Buffer());
    int wrong = 0;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        const int64_t c = int64_t(col) + x, r = int64_t(row) + y;
        const bool none = c < 0 || r < 0 || c >= s.width || r >= s.height ||
                          unreadable.count(c / s.frameW + r / s.frameH * rtest::TilesAcross(s)) > 0;
        int16_t want = 9999;
        if (!none) {
          const uint8_t bytes[2] = {rtest::CellByte(c, r, 0), rtest::CellByte(c, r, 1)};
          std::memcpy(&want, bytes, 2);
        }
        int16_t got;
        std::memcpy(&got, cells + (int64_t(y) * kW + x) * 2, 2);
        wrong += got != want;
      }
    EXPECT_EQ(wrong, 0) << what;
  };
  Target t(kW, kH);
  {
    Held<IRasterView> v(OpenRasterView(path.c_str()));
    ASSERT_TRUE(v);
    ASSERT_TRUE(v->Prepare(t.dc(), kW, kH, 0, 0, 1));
    check(v.p, 0, 0, {5}, "image at the window's corner");
    // The same buffer, now with the image moved right and down in it.
    ASSERT_TRUE(v->Prepare(t.dc(), kW, kH, -10, -5, 1));
    check(v.p, -10, -5, {5}, "image inside the window");
    // The file loses all but the first 100 bytes of its last tile under the
    // open view: the window's first rows of that tile still read, the others
    // no longer do.
    ASSERT_EQ(truncate(path.c_str(), off_t(file.size() - 32 * 32 * 2 + 100)), 0);
    for (int32_t scale : {1, 0, -1}) {
      ASSERT_TRUE(v->Prepare(t.dc(), kW, kH, -10, -5, scale));
      check(v.p, -10, -5, {5, 11}, "file cut short, scale " + std::to_string(scale));
    }
    ASSERT_TRUE(v->Prepare(t.dc(), kW, kH, 0, 0, 1));
  }
  // A new view takes over the buffer the last one held.
  Held<IRasterView> v(OpenRasterView(whole.c_str()));
  ASSERT_TRUE(v);
  ASSERT_TRUE(v->Prepare(t.dc(), kW, kH, 40, 30, 1));
  check(v.p, 40, 30, {5}, "a new view");
  // A window that reads no tile at all is refused.
  EXPECT_FALSE(v->Prepare(t.dc(), 20, 20, 40, 40, 1));
}

}  // namespace
