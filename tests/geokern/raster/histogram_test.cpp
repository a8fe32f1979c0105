// Height histograms from values, from a prepared view and from whole
// rasters; their files; the limited and custom palettes of heights; and a
// DEM drawn the way the program draws it.
#include <gtest/gtest.h>

#include <cmath>

#include "draw_fixture.h"
#include "geokern/raster/rasterfile.h"
#include "geokern/vector/scratch.h"
#include "library_exports.h"
#include "platform/sys/path.h"

namespace {

using rtest::Held;

using Records = std::vector<std::pair<int, long long>>;

// Copies the records in their stored order, so the comparisons below check the order as well as
// the counts. A histogram without records skips the loop and its null pointer is not read.
Records RecordsOf(IDemHistogramm* h) {
  Records out;
  const SHORTHISTORECORD* r = h->GetRecords();
  for (int32_t k = 0; k < h->GetRecordCount(); ++k) out.push_back({int(r[k].height), (long long)(r[k].count)});
  return out;
}

TEST(DemHistogramm, FromValues) {
  Held<IDemHistogramm> h(CreateDemHistogramm());
  ASSERT_TRUE(h);
  // Without any heights the lowest one is reported as the no-data value.
  EXPECT_EQ(h->GetMin(), 9999);
  struct Row {
    std::vector<int16_t> values;
    bool built;
    Records records;
    int lowest, highest;
  };
  // Records are ordered by the height's 16 bits read as unsigned, so negative heights come last:
  // -5 counts as 65531, after 9999. Values from 9998 up are recorded but stay out of the lowest
  // and highest; 9998 on its own makes both 0, as an ocean at height 0. Values that are all 9999
  // give false, yet their record is kept.
  const Row rows[] = {
      {{100, 100, 9998, 9999, -5}, true, {{100, 2}, {9998, 1}, {9999, 1}, {-5, 1}}, -5, 100},
      {{9998}, true, {{9998, 1}}, 0, 0},
      {{9999, 9999}, false, {{9999, 2}}, 9999, 9999},
      {{-1, 12000, 7}, true, {{7, 1}, {12000, 1}, {-1, 1}}, -1, 7},
  };
  for (const Row& c : rows) {
    // The same histogram is built again for each row, so records left over from the row before
    // would show in the comparison.
    EXPECT_EQ(h->BuildFromValues(c.values.data(), int32_t(c.values.size())), c.built);
    EXPECT_EQ(RecordsOf(h.p), c.records);
    EXPECT_EQ(h->GetMin(), c.lowest);
    EXPECT_EQ(h->GetMax(), c.highest);
  }
  // A null pointer fails whatever the count says, and it also empties the histogram of the last
  // row's records.
  EXPECT_FALSE(h->BuildFromValues(nullptr, 3));
  EXPECT_EQ(h->GetRecordCount(), 0);
}

TEST(DemHistogramm, Files) {
  smalltest::Scratch dir;
  Held<IDemHistogramm> h(CreateDemHistogramm());
  // An empty histogram is not saved, and the attempt must not leave a file behind.
  EXPECT_FALSE(h->Save((dir / "empty.h").c_str()));
  EXPECT_FALSE(sys::FileExists(dir / "empty.h"));
  const int16_t values[] = {5, 5, 5, -3, 9999};
  ASSERT_TRUE(h->BuildFromValues(values, 5));
  ASSERT_TRUE(h->Save((dir / "three.h").c_str()));
  std::string bytes;
  ASSERT_TRUE(sys::ReadWholeFile(dir / "three.h", bytes));
  EXPECT_EQ(bytes.size(), 50u);
  EXPECT_EQ(bytes.substr(0, 8), "_hstgrmm");

  Held<IDemHistogramm> back(CreateDemHistogramm());
  ASSERT_TRUE(back->Load((dir / "three.h").c_str()));
  // A loaded histogram has the same unsigned order as a built one, -3 last, and its lowest and
  // highest again leave out 9999.
  EXPECT_EQ(RecordsOf(back.p), Records({{5, 3}, {9999, 1}, {-3, 1}}));
  EXPECT_EQ(back->GetMin(), -3);
  EXPECT_EQ(back->GetMax(), 5);

  // A wrong version keeps what was there; a file shorter than its head says leaves nothing.
  std::string other = bytes;
  other[16] = 3;
  ASSERT_TRUE(sys::WriteWholeFile(dir / "v3.h", other));
  EXPECT_FALSE(back->Load((dir / "v3.h").c_str()));
  // These are the 3 records loaded from three.h: the version is checked before anything is
  // replaced.
  EXPECT_EQ(back->GetRecordCount(), 3);
  // Five of the 50 bytes are cut off the end, so the head is whole but the records are not.
  ASSERT_TRUE(sys::WriteWholeFile(dir / "short.h", bytes.substr(0, 45)));
  EXPECT_FALSE(back->Load((dir / "short.h").c_str()));
  EXPECT_EQ(back->GetRecordCount(), 0);
  EXPECT_FALSE(back->Load((dir / "missing.h").c_str()));
}

// ToRgb writes blue, green, red, so the bytes are turned round for the comparison. Its result is
// the number of cells coloured, here one 2-byte height.
gdi::Color Colour(IPalette* p, int16_t height) {
  uint8_t bgr[3];
  EXPECT_EQ(p->ToRgb(bgr, &height, 2, 1), 1);
  return gdi::RGB(bgr[2], bgr[1], bgr[0]);
}

TEST(DemPalette, LimitedAndCustom) {
  Held<IDemHistogramm> h(CreateDemHistogramm());
  std::vector<int16_t> values;
  for (int16_t v = 100; v <= 110; ++v) values.push_back(v);
  ASSERT_TRUE(h->BuildFromValues(values.data(), int32_t(values.size())));
  // Null stands for a default colour. Here all of them are left to the palette, and the checks
  // below fix what the defaults are.
  Held<IPalette> ramp(DemHisto2LimitedPalette(h.p, 100, nullptr, 110, nullptr, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(ramp);
  EXPECT_EQ(ramp->Size(), 65536);
  // Eleven heights seen once each give an even ramp with the division rounded down: 102 gives 2 *
  // 255 / 10 = 51 and 105 gives 127.
  for (int16_t v = 100; v <= 110; ++v) EXPECT_EQ(Colour(ramp.p, v), drawtest::Grey((v - 100) * 255 / 10)) << v;
  EXPECT_EQ(Colour(ramp.p, 102), drawtest::Grey(51));
  struct Fixed {
    int16_t height;
    gdi::Color colour;
  };
  // The special heights win over the range: 0 is green although it lies below 100, and 12000 has a
  // colour of its own instead of the white for heights above the range. Other heights below the
  // range are black.
  for (const Fixed& f :
       {Fixed{9999, gdi::RGB(255, 0, 0)}, Fixed{9998, gdi::RGB(0, 0, 255)}, Fixed{0, gdi::RGB(0, 255, 0)},
        Fixed{12000, gdi::RGB(128, 0, 255)}, Fixed{99, gdi::RGB(0, 0, 0)}, Fixed{111, gdi::RGB(255, 255, 255)},
        Fixed{-32768, gdi::RGB(0, 0, 0)}})
    EXPECT_EQ(Colour(ramp.p, f.height), f.colour) << f.height;
  uint8_t out[3];
  const uint8_t byte = 5;
  // The palette colours 2-byte heights only; for another cell size it reports 0 cells coloured.
  EXPECT_EQ(ramp->ToRgb(out, &byte, 1, 1), 0);

  // Bounds the wrong way round: one height, black.
  Held<IPalette> one(DemHisto2LimitedPalette(h.p, 110, nullptr, 100, nullptr, nullptr, nullptr, nullptr, nullptr));
  // The range shrinks to the height 100 alone, so 101 already lies above it and is white.
  EXPECT_EQ(Colour(one.p, 100), drawtest::Grey(0));
  EXPECT_EQ(Colour(one.p, 101), drawtest::Grey(255));

  // A span of 500 is equalised by the counts even with 3 heights.
  const int16_t few[] = {10, 10, 10, 200, 480};
  ASSERT_TRUE(h->BuildFromValues(few, 5));
  const PALETTERGB sea{1, 2, 3};
  Held<IPalette> eq(DemHisto2LimitedPalette(h.p, 1, nullptr, 501, nullptr, &sea, nullptr, nullptr, nullptr));
  EXPECT_EQ(Colour(eq.p, 10), drawtest::Grey(0));
  EXPECT_EQ(Colour(eq.p, 150), drawtest::Grey(3 * 255 / 5));
  EXPECT_EQ(Colour(eq.p, 300), drawtest::Grey(4 * 255 / 5));
  // The caller's sea colour takes the place of the default blue.
  EXPECT_EQ(Colour(eq.p, 9998), gdi::RGB(1, 2, 3));

  // Nothing but height 0 in a wide range: nothing to spread, the range is black.
  const int16_t zeros[] = {0, 0, 9999};
  ASSERT_TRUE(h->BuildFromValues(zeros, 3));
  Held<IPalette> dark(DemHisto2LimitedPalette(h.p, -300, nullptr, 300, nullptr, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(dark);
  EXPECT_EQ(Colour(dark.p, 200), drawtest::Grey(0));
  // Height 0 keeps its own colour even inside a range that is otherwise black.
  EXPECT_EQ(Colour(dark.p, 0), gdi::RGB(0, 255, 0));

  // The custom palette: black range for the caller, the zero colour not applied.
  const PALETTERGB zero{9, 9, 9};
  // No histogram is needed, since the caller fills the range from 0 to 50 with SetValue. Heights
  // above it are white from the start.
  Held<IPalette> custom(DemHisto2CustomPalette(nullptr, 0, 50, nullptr, &zero, nullptr, nullptr));
  ASSERT_TRUE(custom);
  EXPECT_EQ(Colour(custom.p, 0), drawtest::Grey(0));
  EXPECT_EQ(Colour(custom.p, 51), drawtest::Grey(255));
  const PALETTERGB mine{7, 8, 9};
  EXPECT_TRUE(custom->SetValue(25, &mine));
  // Indexes run from 0 to 65535, one for each 16-bit pattern of a height. One past the end and a
  // null colour are both refused.
  EXPECT_FALSE(custom->SetValue(65536, &mine));
  EXPECT_FALSE(custom->SetValue(3, nullptr));
  EXPECT_EQ(Colour(custom.p, 25), gdi::RGB(7, 8, 9));
  PALETTERGB got;
  EXPECT_TRUE(custom->GetValue(&got, 65535));  // height -1: below the range
  EXPECT_EQ(got.r + got.g + got.b, 0);
}

TEST(DemHistogramm, WholeRasterCountsOnlyTheImage) {
  smalltest::Scratch dir;
  // 40 x 30 land at 500 .. 539 in tiles of 32: the padding of the edge tiles is no height.
  const std::string path = dir / "dem.rst";
  // Each column has a height of its own, split into its low and high byte: 500 is 1 * 256 + 244.
  ASSERT_TRUE(drawtest::MakeRaster(path, 40, 30, 32, 2, [](int32_t c, int32_t, int32_t b) {
    const int16_t v = int16_t(500 + c);
    return uint8_t(uint16_t(v) >> (8 * b));
  }));
  Held<IRaster> r(OpenRaster(path.c_str(), 1, 1));
  ASSERT_TRUE(BuildRasterHistogramm((dir / "dem.h").c_str(), r.p));
  Held<IDemHistogramm> h(CreateDemHistogramm());
  ASSERT_TRUE(h->Load((dir / "dem.h").c_str()));
  // 40 columns give 40 heights. The second tile column is padded with zeros, and counting those
  // would add a record for height 0 and pull the lowest down to 0.
  EXPECT_EQ(h->GetRecordCount(), 40);
  EXPECT_EQ(h->GetMin(), 500);
  EXPECT_EQ(h->GetMax(), 539);
  // The lowest height comes first, with one cell in each of the 30 rows.
  EXPECT_EQ(RecordsOf(h.p)[0], std::make_pair(500, 30LL));
  // A file that cannot be created and a null raster both make the call fail.
  EXPECT_FALSE(BuildRasterHistogramm((dir / "no/such/dir.h").c_str(), r.p));
  EXPECT_FALSE(BuildRasterHistogramm((dir / "x.h").c_str(), nullptr));
}

// A file larger than its handle's view is counted whole, with a height just
// written through that handle, at two sizes.
TEST(DemHistogramm, RasterLargerThanItsViewCountsAWriteMadeThroughIt) {
  smalltest::Scratch dir;
  // Both widths are multiples of 50, so the heights 1000 to 1049 are equally frequent, and the
  // last column holds 1049 because 399 % 50 and 1499 % 50 are 49.
  struct Case {
    int32_t width, height;
  } cases[] = {{400, 300}, {1500, 1400}};
  for (const Case& c : cases) {
    const std::string path = dir / ("big" + std::to_string(c.width) + ".rst");
    ASSERT_TRUE(drawtest::MakeRaster(path, c.width, c.height, 64, 2, [](int32_t col, int32_t, int32_t b) {
      return uint8_t(uint16_t(1000 + col % 50) >> (8 * b));
    }));
    Held<IRaster> r(OpenRaster(path.c_str(), 0, 0));  // a view of two blocks
    ASSERT_TRUE(r);
    // The test means something only while the view is smaller than the file. The cast relies on
    // OpenRaster handing out a raster::TRaster.
    ASSERT_LT(static_cast<raster::TRaster*>(r.p)->ViewSize(), r->GetFileSize());
    const int16_t seven = 7, eight = 8;
    // The writes go to the last and the first cell, far apart in the file, and the handle stays
    // open: the histogram has to see them without a close in between.
    ASSERT_TRUE(r->SetPixel(c.width - 1, c.height - 1, &seven));  // 1049 before
    ASSERT_TRUE(r->SetPixel(0, 0, &eight));                          // 1000 before
    ASSERT_TRUE(BuildRasterHistogramm((dir / "big.h").c_str(), r.p));
    Held<IDemHistogramm> h(CreateDemHistogramm());
    ASSERT_TRUE(h->Load((dir / "big.h").c_str()));
    // The division comes first and is exact: 400 / 50 * 300 = 2400 and 1500 / 50 * 1400 = 42000.
    const long long column = c.width / 50 * (long long)c.height;  // cells of each height
    // The 50 heights of the pattern plus the written 7 and 8. Each write took one cell from 1000
    // or 1049, so these two are one short.
    EXPECT_EQ(h->GetRecordCount(), 52) << c.width;
    const auto records = RecordsOf(h.p);
    EXPECT_EQ(records[0], std::make_pair(7, 1LL)) << c.width;
    EXPECT_EQ(records[1], std::make_pair(8, 1LL)) << c.width;
    EXPECT_EQ(records[2], std::make_pair(1000, column - 1)) << c.width;
    EXPECT_EQ(records[3], std::make_pair(1001, column)) << c.width;
    EXPECT_EQ(records.back(), std::make_pair(1049, column - 1)) << c.width;
    // The sum finds a tile that was skipped or counted twice, wherever it lies.
    int64_t cells = 0;
    for (const auto& rec : records) cells += rec.second;
    EXPECT_EQ(cells, int64_t(c.width) * c.height) << c.width;
  }
}

// A cone of heights 0 .. 1000 with an undefined corner and an ocean strip,
// drawn as the program draws a DEM: prepare the view, build the histogram
// from the prepared cells, make the limited palette over them, draw.
TEST(DemPalette, ConeDrawnAsTheProgramDoes) {
  smalltest::Scratch dir;
  constexpr int32_t N = 200;
  // The order of the checks matters: the corner and the strip come before the cone. The height
  // falls by 10 for each cell of distance from (100, 90), so from distance 100 on it is 0.
  auto height = [](int32_t c, int32_t r) -> int16_t {
    if (c < 20 && r < 20) return 9999;
    if (r >= N - 15) return 9998;
    const double d = std::hypot(c - 100.0, r - 90.0);
    return int16_t(std::max(0.0, 1000.0 - 10.0 * d));
  };
  const std::string path = dir / "cone.rst";
  ASSERT_TRUE(drawtest::MakeRaster(
      path, N, N, 64, 2, [&](int32_t c, int32_t r, int32_t b) { return uint8_t(uint16_t(height(c, r)) >> (8 * b)); }));
  Held<IRasterView> v(OpenRasterView(path.c_str()));
  ASSERT_TRUE(v);
  drawtest::Target t(N, N);
  // Prepare has to come first, as both the histogram and Draw work on the window it prepared, and
  // BuildFromView must be given the same window.
  ASSERT_TRUE(v->Prepare(t.dc(), N, N, 0, 0, 1));
  Held<IDemHistogramm> h(CreateDemHistogramm());
  ASSERT_TRUE(h->BuildFromView(v.p, N, N, 0, 0, 1));
  // The lowest and highest come from the cone alone: 9998 and 9999 are in the view but do not
  // count. Both then bound the palette.
  EXPECT_EQ(h->GetMin(), 0);
  EXPECT_EQ(h->GetMax(), 1000);
  Held<IPalette> p(
      DemHisto2LimitedPalette(h.p, h->GetMin(), nullptr, h->GetMax(), nullptr, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(v->Draw(t.dc(), 0, 0, p.p, gdi::SRCCOPY));
  // With LS_KEEP_PICTURES set to a directory, the picture is stored there; otherwise this step is
  // skipped.
  if (const char* keep = std::getenv("LS_KEEP_PICTURES")) {
    ASSERT_TRUE(t.bitmap.SaveToPngFile(std::string(keep) + "/cone.png"));
  }

  EXPECT_EQ(t.At(5, 5), gdi::RGB(255, 0, 0));
  EXPECT_EQ(t.At(100, N - 5), gdi::RGB(0, 0, 255));
  // The distance from (100, 90) is about 127, past the foot at 100, and row 170 is still above the
  // strip that begins at 185.
  EXPECT_EQ(t.At(199, 170), gdi::RGB(0, 255, 0));  // height 0 at the foot
  // Grey rings brightening towards the top.
  int last = -1;
  // Towards the top the heights run 200, 300 and so on to 1000. The ramp has to grow strictly
  // between them, and equal channels show that no special colour got in.
  for (int32_t c = 20; c <= 100; c += 10) {
    const gdi::Color g = t.At(c, 90);
    ASSERT_EQ(gdi::GetRValue(g), gdi::GetGValue(g)) << c;
    ASSERT_EQ(gdi::GetGValue(g), gdi::GetBValue(g)) << c;
    EXPECT_GT(gdi::GetRValue(g), last) << c;
    last = gdi::GetRValue(g);
  }
  EXPECT_GE(last, 250);
  // Both points are 30 cells from the top, at height 700.
  EXPECT_EQ(t.At(100 + 30, 90), t.At(100, 90 - 30));  // a ring: the same grey at the same distance

  // The histogram follows the window: the covered part of a window past the image.
  ASSERT_TRUE(v->Prepare(t.dc(), 50, 50, 180, 0, 1));
  ASSERT_TRUE(h->BuildFromView(v.p, 50, 50, 180, 0, 1));
  int64_t cells = 0;
  for (const auto& r : RecordsOf(h.p)) cells += r.second;
  EXPECT_EQ(cells, 20 * 50);
  EXPECT_FALSE(h->BuildFromView(v.p, 40, 50, 180, 0, 1));  // not the prepared size
  EXPECT_FALSE(h->BuildFromView(nullptr, 50, 50, 180, 0, 1));
}

TEST(RasterExports, FoundUnderBothNames) {
  // The names are plain strings, so the compiler does not notice when a function is renamed. Each
  // must match the exported spelling letter for letter, and a new export has to be added here by
  // hand to be checked.
  libtest::ExpectExportedUnderBothNames({"OpenRaster",
                                         "CreateRaster",
                                         "ReadRasterHead",
                                         "WriteRasterHead",
                                         "TileCount",
                                         "RleCompress",
                                         "RleDecompress",
                                         "WriteRasterBound",
                                         "RasterizeLineBounded",
                                         "RasterizeTriangle",
                                         "OpenTransformedRaster",
                                         "CreateAffineTransform",
                                         "CreateAffineTransformFromCooords",
                                         "LoadAffineTransform",
                                         "LoadAffineTransformGeo",
                                         "CreateOrtoTransform",
                                         "LoadOrtoTransform",
                                         "LoadPalette",
                                         "LoadPaletteEx",
                                         "DemHistogramm2Palette",
                                         "BuildPaletteRgb",
                                         "DemValues2Palette",
                                         "SavePalette",
                                         "SavePaletteRgb",
                                         "CreateDemHistogramm",
                                         "BuildRasterHistogramm",
                                         "DemHisto2LimitedPalette",
                                         "DemHisto2CustomPalette",
                                         "Raster2Dc",
                                         "VisibleRect",
                                         "VisibleRect2",
                                         "RasterUpScale",
                                         "RasterDownScale",
                                         "RasterWindow2Map",
                                         "CreateMap2RasterWindowAffineTransform",
                                         "OpenRasterView",
                                         "IsRasterPreviewPresent",
                                         "ReadRasterHeadEx"});
}

}  // namespace
