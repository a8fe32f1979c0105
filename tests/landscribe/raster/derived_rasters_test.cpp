// Derived rasters: names, the carried head, the side files and the five
// tile-wise operations, on rasters written by the program's own writer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "geokern/api/coords.h"
#include "geokern/api/raster.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/raster/process/DerivedRasters.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "platform/ui/interaction.h"
#include "raster_test_util.h"

namespace {

// Fixture of the derived-raster tests: each one runs in its own temporary folder with a scripted
// interaction in place of the user, so a message a command shows is recorded in answers_ and can
// be counted. A test writes a small input with Grey or rtest::WriteRaster, adds a head or side
// files where they matter, runs one command, then opens the result by its derived name and
// compares it with the formula G or with the input.
class DerivedRasters : public rtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ui::SetInteraction(&answers_);
  }
  // The global interaction is taken away first: it points into this fixture, and would dangle once
  // the fixture is destroyed.
  void TearDown() override {
    ui::SetInteraction(nullptr);
    TempDirTest::TearDown();
  }
  // Grey of input pixel (c, r).
  static uint8_t G(uint32_t c, uint32_t r) { return uint8_t(c * 7 + r * 13 + 1); }
  // Writes a 1-byte raster holding G and returns its path. G wraps at 256: pixel (20, 14) gives
  // 140 + 182 + 1 = 323, stored as 67. As 7 and 13 are odd, a shift along one axis by fewer than
  // 256 pixels changes every value.
  std::string Grey(const std::string& name, uint32_t w, uint32_t h, uint32_t tile = 1024) {
    const std::string p = Path(name);
    // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function returning
    // void.
    EXPECT_TRUE(rtest::WriteRaster(p, 1, w, h, [](uint32_t c, uint32_t r, uint8_t* px) { *px = G(c, r); }, tile));
    return p;
  }
  // Sets the user part of a raster's head.
  static void SetHead(const std::string& p, double xres, double yres, int32_t sist) {
    THeadRastr h{};
    // The head is read before it is changed, so the fields the writer filled stay as they are.
    // Both calls must report the full 264 bytes.
    ASSERT_EQ(ReadRasterHead(p.c_str(), &h, 264), 264);
    h.XResolution = xres;
    h.YResolution = yres;
    h.SistCoord = sist;
    // Four bytes, so the terminating zero goes along and the text can be compared as a C string.
    std::memcpy(h.Context, "ctx", 4);
    ASSERT_EQ(WriteRasterHead(p.c_str(), &h, 264), 264);
  }
  static THeadRastr Head(const std::string& p) {
    THeadRastr h{};
    EXPECT_EQ(ReadRasterHead(p.c_str(), &h, 264), 264);
    return h;
  }
  // The whole image as one row-major byte vector, tile borders gone, so rasters of different tile
  // sizes can be compared directly. The caller must have checked that r opened.
  static std::vector<uint8_t> Read(IRaster* r) {
    const int32_t w = r->GetImageWidth(), h = r->GetImageHeight(), cs = r->GetCellSize();
    std::vector<uint8_t> v(size_t(w) * size_t(h) * size_t(cs));
    EXPECT_TRUE(r->GetPixelBlock(0, 0, w, h, v.data()));
    return v;
  }
  ui::ScriptedInteraction answers_;
};

TEST_F(DerivedRasters, NamesAndSideFiles) {
  // The suffix goes before the extension. The folder has a dot of its own, so for the second name,
  // which has no extension, the last dot of the whole path must not be taken.
  EXPECT_EQ(DerivedRasterName("/a/b.c/x.frm", "_rgb"), "/a/b.c/x_rgb.frm");
  EXPECT_EQ(DerivedRasterName("/a/b.c/x", "_tile"), "/a/b.c/x_tile");
  const std::string a = Path("a.raster"), b = Path("b.raster");
  ASSERT_TRUE(sys::WriteWholeFile(Path("a.corners"), "c"));
  ASSERT_TRUE(sys::WriteWholeFile(Path("a.palette"), "p"));
  // What a run cut off left beside the name goes when the next build starts.
  ASSERT_TRUE(sys::WriteWholeFile(Path("b$new.corners"), "left"));
  {
    // The build works under "b$new" and only Place gives the files their final names. The inner
    // block ends the builder's life before the results are looked at.
    TRasterResultBuild build(b);
    EXPECT_EQ(build.Work(), Path("b$new.raster"));
    EXPECT_FALSE(sys::FileExists(Path("b$new.corners")));
    EXPECT_TRUE(build.CopySides(true, true, true, ""));  // no source: nothing
    EXPECT_TRUE(build.CopySides(false, true, true, a));  // no histogram to copy; no corners asked
    // The builder deals with files, not pixels, so one letter is enough for a raster to be placed.
    ASSERT_TRUE(sys::WriteWholeFile(build.Work(), "r"));
    ASSERT_TRUE(build.Place());
  }
  EXPECT_FALSE(sys::FileExists(Path("b.corners")));
  EXPECT_FALSE(sys::FileExists(Path("b.histogramm")));
  std::string t;
  ASSERT_TRUE(sys::ReadWholeFile(Path("b.palette"), t));
  EXPECT_EQ(t, "p");
  // The side file was moved with the raster, not copied: nothing of the working name may stay.
  EXPECT_FALSE(sys::FileExists(Path("b$new.palette")));
}

TEST_F(DerivedRasters, TileSizeCopiesPixelsHeadAndSideFiles) {
  const std::string in = Grey("t.raster", 1500, 1000);
  SetHead(in, 2.5, 3.5, 2);
  ASSERT_TRUE(rtest::WriteCorners(in, 1500, 1000, 100, 200, 1));
  // The source is cut at column 1024, the result at column 1200 and row 700, so the first result
  // tile gathers pixels from two source tiles.
  ASSERT_TRUE(ChangeRasterTileSize(in, 1200, 700));
  const std::string out = Path("t_tile.raster");
  TRef<IRaster> r(OpenRaster(out.c_str(), 10, 1)), s(OpenRaster(in.c_str(), 10, 1));
  ASSERT_TRUE(r && s);
  EXPECT_EQ(r->GetTileWidth(), 1200);
  EXPECT_EQ(r->GetTileHeight(), 700);
  EXPECT_EQ(Read(r.Get()), Read(s.Get()));
  const THeadRastr h = Head(out);
  EXPECT_EQ(h.XResolution, 2.5);
  EXPECT_EQ(h.SistCoord, 2);
  EXPECT_STREQ(h.Context, "ctx");
  EXPECT_TRUE(sys::FileExists(Path("t_tile.corners")));
}

TEST_F(DerivedRasters, RotationPutsTheImageAtTheRightEdge) {
  const std::string in = Grey("rot.raster", 1500, 1000);
  ASSERT_TRUE(rtest::WriteCorners(in, 1500, 1000, 100, 200, 1));
  ASSERT_TRUE(RotateRaster90(in));
  const std::string out = Path("rot_Rot.frm");
  TRef<IRaster> r(OpenRaster(out.c_str(), 10, 1));
  ASSERT_TRUE(r);
  // The size is in whole tiles: 1500 x 1000 fills 2 x 1 tiles of 1024, which turned are 1 x 2, so
  // 1024 x 2048.
  ASSERT_EQ(r->GetImageWidth(), 1024);
  ASSERT_EQ(r->GetImageHeight(), 2048);
  // The pixels have moved, so the source's reference points no longer fit and are not carried
  // over.
  EXPECT_FALSE(sys::FileExists(Path("rot_Rot.corners")));
  const std::vector<uint8_t> v = Read(r.Get());
  // Result (x, y) holds input (y, 1023 - x): 24 zero columns, then the
  // turned image in rows 0 .. 1499.
  int64_t wrong = 0;
  for (int32_t y = 0; y < 1500; ++y)
    for (int32_t x = 0; x < 1024; ++x) {
      // Column 24 takes input row 999, the last one, and column 1023 takes row 0. Columns 0 to 23
      // would need rows 1000 to 1023, which the input lacks.
      const uint8_t want = x < 24 ? 0 : G(uint32_t(y), uint32_t(1023 - x));
      // Mismatches are counted and checked once, so a wrong turn gives one failure and not a
      // million.
      wrong += v[size_t(y) * 1024 + size_t(x)] != want;
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(v[0 * 1024 + 1023], G(0, 0));     // the input's top-left at the top-right
  EXPECT_EQ(v[1499 * 1024 + 24], G(1499, 999));
}

TEST_F(DerivedRasters, RotationRefusesTilesThatAreNotSquare) {
  const std::string in = Path("ns.raster");
  TRastrFile f;
  // Tiles of 256 x 128: turned by 90 degrees they would be 128 x 256 and no longer fit the tile
  // grid.
  ASSERT_TRUE(f.NewRastr(in, 1, true, nullptr, 300, 200, 256, 128));
  ASSERT_TRUE(f.Close());
  EXPECT_FALSE(RotateRaster90(in));
  EXPECT_FALSE(sys::FileExists(Path("ns_Rot.frm")));
  ASSERT_EQ(answers_.Questions().size(), 1u);
}

TEST_F(DerivedRasters, ReductionTakesTheTopLeftPixelOfEachGroup) {
  const std::string in = Grey("red.raster", 1001, 1001);
  SetHead(in, 10, 20, 1);
  ASSERT_TRUE(rtest::WriteCorners(in, 1001, 1001, 100, 200, 1));
  const std::string out = Path("red_half.raster");
  ASSERT_TRUE(ReduceRasterInt(in, out, 2, true));
  TRef<IRaster> r(OpenRaster(out.c_str(), 10, 1));
  ASSERT_TRUE(r);
  // 1001 / 2 rounds down to 500, so the input's last column and row have no pixel in the result.
  ASSERT_EQ(r->GetImageWidth(), 500);
  ASSERT_EQ(r->GetImageHeight(), 500);
  uint8_t v = 0;
  ASSERT_TRUE(r->GetPixel(10, 7, &v));
  EXPECT_EQ(v, G(20, 14));
  ASSERT_TRUE(r->GetPixel(499, 499, &v));
  // The last result pixel comes from 499 * 2 = 998, still inside the input.
  EXPECT_EQ(v, G(998, 998));
  const THeadRastr h = Head(out);
  // The head's resolutions are divided by the factor: 10 / 2 and 20 / 2.
  EXPECT_EQ(h.XResolution, 5);
  EXPECT_EQ(h.YResolution, 10);
  TRef<ICoords> c(CreateCoords(Path("red_half.corners").c_str(), 4));
  ASSERT_TRUE(c);
  ASSERT_EQ(c->GetRowCount(), 4);
  // Columns 2 and 3 of a ".corners" row are pixel positions, 0 and 1 map values. The position
  // keeps its half pixel although the image is 500 wide; rounding it would shift the georeference.
  EXPECT_DOUBLE_EQ(c->GetValue(3, 2), 500.5);  // 1001 / 2
  EXPECT_DOUBLE_EQ(c->GetValue(3, 0), 100 + 1001);  // map values stay
}

TEST_F(DerivedRasters, ResizeMovesReferencePointsAndScalesTheHead) {
  const std::string in = Grey("rs.raster", 1000, 1000);
  SetHead(in, 1, 2, 1);
  // Reference points at columns 0 and 99 (and rows), map one unit a pixel.
  ASSERT_TRUE(sys::WriteWholeFile(Path("rs.corners"), "0 0 0 0\r\n99 0 99 0\r\n0 -99 0 99\r\n99 -99 99 99\r\n"));
  const std::string out = Path("rs_resize.raster");
  ASSERT_TRUE(ResizeRasterFloat(in, out, 1.2, 1.2));
  TRef<IRaster> r(OpenRaster(out.c_str(), 10, 1));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->GetImageWidth(), 1200);
  EXPECT_EQ(r->GetImageHeight(), 1200);
  const THeadRastr h = Head(out);
  // Multiplied by the enlargement, 2 * 1.2 = 2.4 for the other axis, in line with the reduction,
  // where a factor of 2 halves them.
  EXPECT_DOUBLE_EQ(h.XResolution, 1.2);
  EXPECT_DOUBLE_EQ(h.YResolution, 2.4);
  TRef<ICoords> c(CreateCoords(Path("rs_resize.corners").c_str(), 4));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetValue(0, 2), 0);
  // A position x moves to (x + 1) k - 1: (99 + 1) * 1.2 - 1 = 119. The point at 0 stays at 0,
  // where the same rule would give 0.2.
  EXPECT_NEAR(c->GetValue(1, 2), 119, 1e-9);
  EXPECT_NEAR(c->GetValue(3, 3), 119, 1e-9);
  // Result pixel 119 lies on input pixel 99 through the new georeference.
  uint8_t v = 0;
  ASSERT_TRUE(r->GetPixel(119, 119, &v));
  EXPECT_EQ(v, G(99, 99));
}

TEST_F(DerivedRasters, ResizeWithoutCornersFillsTheWholeResult) {
  const std::string in = Path("flat.raster");
  ASSERT_TRUE(rtest::WriteRaster(in, 2, 300, 200, [](uint32_t, uint32_t, uint8_t* p) {
    const int16_t z = 345;
    std::memcpy(p, &z, 2);
  }));
  const std::string out = Path("flat_resize.raster");
  // A different factor for each axis, 300 * 1.5 = 450 and 200 * 0.5 = 100, so mixed-up axes show
  // in the size. With one height everywhere, any cell left unfilled shows too.
  ASSERT_TRUE(ResizeRasterFloat(in, out, 1.5, 0.5));
  TRef<IRaster> r(OpenRaster(out.c_str(), 10, 1));
  ASSERT_TRUE(r);
  ASSERT_EQ(r->GetImageWidth(), 450);
  ASSERT_EQ(r->GetImageHeight(), 100);
  const std::vector<uint8_t> v = Read(r.Get());
  int64_t other = 0;
  for (size_t k = 0; k < v.size(); k += 2) {
    int16_t z;
    std::memcpy(&z, &v[k], 2);
    other += z != 345;
  }
  EXPECT_EQ(other, 0);
}

TEST_F(DerivedRasters, PaletteToRgbStoresRedGreenBlue) {
  const std::string in = Path("pal.raster");
  // Values 0 to 3 against a palette of three colours, so value 3 has no entry. Tiles of 16 leave
  // partly filled ones at the edges of 40 x 30.
  ASSERT_TRUE(rtest::WriteRaster(in, 1, 40, 30, [](uint32_t c, uint32_t, uint8_t* p) { *p = uint8_t(c % 4); }, 16));
  const PALETTERGB colours[3] = {{10, 20, 30}, {200, 100, 50}, {1, 2, 3}};
  ASSERT_TRUE(SavePaletteRgb(Path("pal.palette").c_str(), colours, 3));
  ASSERT_TRUE(rtest::WriteCorners(in, 40, 30, 0, 0, 1));
  ASSERT_TRUE(PaletteRasterToRgb(in));
  TRef<IRaster> r(OpenRaster(Path("pal_rgb.raster").c_str(), 10, 1));
  ASSERT_TRUE(r);
  ASSERT_EQ(r->GetCellSize(), 3);
  const struct {
    int32_t col;
    uint8_t rgb[3];
  } cases[] = {{0, {10, 20, 30}}, {1, {200, 100, 50}}, {2, {1, 2, 3}}, {3, {0, 0, 0}}};  // 3 lies beyond
  for (const auto& c : cases) {
    // Filled with 9 beforehand, so a read that leaves the buffer alone is not taken for black.
    uint8_t px[3] = {9, 9, 9};
    ASSERT_TRUE(r->GetPixel(c.col, 5, px));
    EXPECT_EQ(std::vector<uint8_t>(px, px + 3), std::vector<uint8_t>(c.rgb, c.rgb + 3)) << c.col;
  }
  // Pixels keep their places, so the georeference is carried. The palette is not, as the result
  // holds colours and no indices.
  EXPECT_TRUE(sys::FileExists(Path("pal_rgb.corners")));
  EXPECT_FALSE(sys::FileExists(Path("pal_rgb.palette")));

  const std::string dem = Path("dem.raster");
  // Two bytes a pixel: even with a palette beside it, such a raster is refused.
  ASSERT_TRUE(rtest::WriteRaster(dem, 2, 10, 10, [](uint32_t, uint32_t, uint8_t* p) { p[0] = p[1] = 0; }));
  ASSERT_TRUE(SavePaletteRgb(Path("dem.palette").c_str(), colours, 3));
  EXPECT_FALSE(PaletteRasterToRgb(dem));
  EXPECT_FALSE(sys::FileExists(Path("dem_rgb.raster")));
}

TEST_F(DerivedRasters, ASecondCommandIsRefusedWhileOneRuns) {
  const std::string in = Grey("busy.raster", 64, 64, 16);
  // The test itself holds the guard and so plays the running command; the second one must be
  // refused before it makes any file.
  TRasterCommandGuard held;
  ASSERT_TRUE(held.Taken());
  EXPECT_FALSE(ChangeRasterTileSize(in, 32, 32));
  EXPECT_FALSE(sys::FileExists(Path("busy_tile.raster")));
  ASSERT_EQ(answers_.Questions().size(), 1u);
  EXPECT_EQ(answers_.Questions()[0].text, kRasterCommandBusy);
}

}  // namespace
