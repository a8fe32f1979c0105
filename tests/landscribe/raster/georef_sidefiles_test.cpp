// Georeference side files: world files both ways, ".txt" corner
// descriptions, ".map" calibration files, GeoTIFF tags (made by FreeImage
// and by GDAL) and the swap of a ".corners" file's map values.
#include <gtest/gtest.h>

#include <cstdlib>

#include "geokern/api/coords.h"
#include "image_test_util.h"
#include "landscribe/raster/georef/RefPoints.h"
#include "landscribe/raster/georef/SideFiles.h"
#include "platform/sys/file.h"
#include "raster_test_util.h"
#include "outside_tools.h"

namespace {

using Rows = std::vector<std::vector<double>>;

// Reads the ".corners" that belongs to a file name, of the image or of its world file, as rows of
// four numbers: two map values, then pixel column and row. An absent file gives no rows.
Rows ReadCorners(const std::string& fileName) {
  Rows out;
  ICoords* c = CreateCoords(CornersName(fileName).c_str(), 4);
  if (c == nullptr) return out;
  for (int32_t r = 0; r < c->GetRowCount(); ++r) {
    std::vector<double> row;
    for (int k = 0; k < 4; ++k) row.push_back(c->GetValue(r, k));
    out.push_back(row);
  }
  // The object is held by a plain pointer here, so it is released by hand once its values are
  // copied.
  c->Release();
  return out;
}

// The four points of a reader, map values to 1e-9.
void ExpectPoints(const TPointsPriv& p, const TPointPriv (&want)[4]) {
  // A fatal failure leaves only this helper, and the calling test goes on.
  ASSERT_EQ(p.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    TPointPriv q;
    // Points are numbered from 1, the expected ones from 0.
    ASSERT_TRUE(p.GetPoint(i + 1, q));
    EXPECT_NEAR(q.Xmap, want[i].Xmap, 1e-9) << i;
    EXPECT_NEAR(q.Ymap, want[i].Ymap, 1e-9) << i;
    // Pixel positions are compared exactly; only map values pass through arithmetic that may
    // round.
    EXPECT_EQ(q.Xr, want[i].Xr) << i;
    EXPECT_EQ(q.Yr, want[i].Yr) << i;
  }
}

class SideFilesTest : public rtest::TempDirTest {};

TEST_F(SideFilesTest, WorldFileToCornersSwapsForFrameRasters) {
  const std::string img = Path("a.jpg"), wf = Path("a.jgw");
  // Steps of 10 and -10 with the origin at 500000, 6000000. No a.jpg is ever written: the corners
  // come from the world file alone.
  ASSERT_TRUE(sys::WriteWholeFile(wf, "10\r\n0\r\n0\r\n-10\r\n500000\r\n6000000\r\n"));
  ASSERT_TRUE(WorldFileToCorners(wf, true));
  // The points stand at pixels 0 and 1000 whatever the image's size. For row 1000 the northing is
  // 6000000 - 10 * 1000 = 5990000, and the swap puts it before the easting.
  const Rows want = {{6000000, 500000, 0, 0},
                     {5990000, 500000, 0, 1000},
                     {5990000, 510000, 1000, 1000},
                     {6000000, 510000, 1000, 0}};
  EXPECT_EQ(ReadCorners(img), want);
  // Without the swap the source's order stays.
  ASSERT_TRUE(WorldFileToCorners(wf, false));
  // The second run replaces the ".corners" of the first; the same point now has its easting first.
  EXPECT_EQ(ReadCorners(img)[1], (std::vector<double>{500000, 5990000, 0, 1000}));
}

TEST_F(SideFilesTest, WorldFileLinesAndNumbersAreChecked) {
  // Six numbers, one a line, with LF, CR LF or CR as the line end. One final line end is allowed,
  // but an empty line after it counts as a seventh and is refused.
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"1\n2\n3\n4\n5\n6", true},
      {"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", true},  // the last line's end is no seventh line
      {"1\r2\r3\r4\r5\r6\r", true},
      {"1\n2\n3\n4\n5\n", false},
      {"1\n2\n3\n4\n5\n6\n7\n", false},
      {"1\n2\n3\n4\n5\n6\n\n", false},
      {"1\n2\n3\nx\n5\n6\n", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string wf = Path("b.tfw");
    // the case before may have made none
    (void)sys::DeleteFile(Path("b.corners"));
    ASSERT_TRUE(sys::WriteWholeFile(wf, c.text));
    KoefAfType k{};
    EXPECT_EQ(ReadWorldFile(wf, k), c.ok);
    // Reader and converter must agree on each text, and a refused one must leave no ".corners"
    // behind.
    EXPECT_EQ(WorldFileToCorners(wf, false), c.ok);
    EXPECT_EQ(sys::FileExists(Path("b.corners")), c.ok);
  }
  KoefAfType k{};
  EXPECT_FALSE(ReadWorldFile(Path("missing.tfw"), k));
}

TEST_F(SideFilesTest, WrittenWorldFileReadsBack) {
  // The values have few decimal digits, so the 15 that get written bring them back, while the two
  // tiny ones need the exponent.
  const KoefAfType k{0.25, -1.5e-7, 412345.125, 2.5e-7, -0.25, 6123456.875};
  const std::string wf = Path("c.pgw");
  ASSERT_TRUE(WriteWorldFile(wf, k));
  std::string text;
  ASSERT_TRUE(sys::ReadWholeFile(wf, text));
  // Each line is 25 bytes: 23 characters and CR LF. Negative values are as wide as positive ones,
  // their minus standing where the others have a blank.
  EXPECT_EQ(text.size(), 6u * 25);
  EXPECT_EQ(text.substr(0, 25), " 2.50000000000000E-0001\r\n");
  KoefAfType back{};
  ASSERT_TRUE(ReadWorldFile(wf, back));
  EXPECT_DOUBLE_EQ(back.a, k.a);
  EXPECT_DOUBLE_EQ(back.b, k.b);
  EXPECT_DOUBLE_EQ(back.c, k.c);
  EXPECT_DOUBLE_EQ(back.d, k.d);
  EXPECT_DOUBLE_EQ(back.e, k.e);
  EXPECT_DOUBLE_EQ(back.f, k.f);
}

TEST(SideFiles, WorldFileNames) {
  // The first and last letters of the extension and a "w": "jpeg" and "jpg" both give "jgw". A
  // name without extension has no world file, even when its folder has a dot.
  const std::pair<const char*, const char*> cases[] = {
      {"/d/x.tif", "/d/x.tfw"}, {"/d/x.jpg", "/d/x.jgw"}, {"/d/x.png", "/d/x.pgw"},
      {"/d/x.bmp", "/d/x.bpw"}, {"/d/x.jpeg", "/d/x.jgw"}, {"/d/x.tiff", "/d/x.tfw"},
      {"/d.e/x", ""},
  };
  for (auto [img, wf] : cases) EXPECT_EQ(WorldFileName(img), wf) << img;
}

TEST_F(SideFilesTest, TxtCornerDescription) {
  const std::string img = Path("t.png");
  //            13 characters       18 characters
  ASSERT_TRUE(sys::WriteWholeFile(Path("t.txt"), "Pixel corners: 10, 20, 410, 320\r\n"
                                                 "Corners (D M S):  55 30 0 | 37 0 0 | 56 0 0 | 38 15 36\r\n"));
  TPointsPriv p;
  ASSERT_TRUE(ReadTxtGeoref(img, p));
  ASSERT_EQ(p.Count(), 4);
  // Degrees, minutes and seconds become decimal degrees: 55 30 0 is 55 + 30/60 = 55.5, and 38 15
  // 36 is 38 + 15/60 + 36/3600 = 38.26.
  const double D1 = 55.5, D2 = 37, D3 = 56, D4 = 38.26;
  // The first and third angles go with pixel rows 320 and 20, the second and fourth with columns
  // 10 and 410. The points run down the left side and back up the right.
  const TPointPriv want[4] = {{D3, D2, 10, 20}, {D1, D2, 10, 320}, {D1, D4, 410, 320}, {D3, D4, 410, 20}};
  ExpectPoints(p, want);
  ASSERT_TRUE(TxtGeorefToCorners(img, true));
  // With the swap the second map value, D2, comes first.
  EXPECT_NEAR(ReadCorners(img)[0][0], D2, 1e-9);

  const char* bad[] = {
      "pixel corners: 10, 20, 410, 320\nCorners (D M S):  55 30 0 37 0 0 56 0 0 38 15 36\n",  // not "Pix"
      "Pixel\nCorners (D M S):  55 30 0 37 0 0 56 0 0 38 15 36\n",                            // short line
      "Pixel corners: 10, 20, 410\nCorners (D M S):  55 30 0 37 0 0 56 0 0 38 15 36\n",        // three numbers
      "Pixel corners: 10, 20, 410, 320\nCorners\n",                                             // short line 2
      "Pixel corners: 10, 20, 410, 320\nCorners (D M S):  55 30 0 37 0 0 56 0 0 38 15 3x\n",   // not a number
      "Pixel corners: 10, 20, 410, 320\n",                                                      // no line 2
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    // the case before may have made none
    (void)sys::DeleteFile(Path("t.corners"));
    ASSERT_TRUE(sys::WriteWholeFile(Path("t.txt"), text));
    // p still has the points of the good read above, so only the return value tells that the text
    // was refused.
    EXPECT_FALSE(ReadTxtGeoref(img, p));
    EXPECT_FALSE(TxtGeorefToCorners(img, false));
    EXPECT_FALSE(sys::FileExists(Path("t.corners")));
  }
}

// Text of a calibration file with the given number of points: point i lies at pixel (100 i, 10 i)
// and at 30.5 + i by 60.25 - i degrees. All pixel lines come before the first map line.
std::string OziMap(int points) {
  std::string s = "OziExplorer Map Data File Version 2.2\r\nimage\r\nimage.png\r\n1 ,Map Code,\r\nWGS 84,,\r\n";
  for (int i = 1; i <= points; ++i)
    s += "MMPXY," + std::to_string(i) + "," + std::to_string(i * 100) + "," + std::to_string(i * 10) + "\r\n";
  for (int i = 1; i <= points; ++i)
    s += "MMPLL," + std::to_string(i) + ",  " + std::to_string(30 + i) + ".500000,  " + std::to_string(60 - i) +
         ".250000\r\n";
  return s + "MM1B,4.9\r\n";
}

TEST_F(SideFilesTest, OziCalibration) {
  const std::string img = Path("o.png");
  ASSERT_TRUE(sys::WriteWholeFile(Path("o.map"), OziMap(4)));
  TPointsPriv p;
  ASSERT_TRUE(ReadMapCalibration(img, p));
  ASSERT_EQ(p.Count(), 4);
  for (int i = 1; i <= 4; ++i) {
    TPointPriv q;
    ASSERT_TRUE(p.GetPoint(i, q));
    EXPECT_EQ(q.Xr, i * 100);
    EXPECT_EQ(q.Yr, i * 10);
    // Halves and quarters are exact in binary, so the values can be compared without a tolerance.
    EXPECT_EQ(q.Xmap, 30 + i + 0.5);
    EXPECT_EQ(q.Ymap, 60 - i + 0.25);
  }
  ASSERT_TRUE(MapCalibrationToCorners(img, true));
  // Point 1 read as 31.5 by 59.25, written with its map values swapped.
  EXPECT_EQ(ReadCorners(img)[0], (std::vector<double>{59.25, 31.5, 100, 10}));

  std::string noNumber = OziMap(4);
  // "MMPLL,2," has 8 characters and two blanks follow, so offset 10 is the start of "32", which
  // becomes "3q".
  noNumber.replace(noNumber.find("MMPLL,2,") + 10, 2, "3q");
  const std::string bad[] = {
      OziMap(3),                          // a map line would be read as a pixel
      OziMap(5).substr(0, 300),           // lines missing
      "Ozx" + OziMap(4).substr(3),        // not a calibration file
      noNumber,                           // text that is no number
      "OziExplorer\r\nMMPXY,1,\r\n",      // short lines
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    // the case before may have made none
    (void)sys::DeleteFile(Path("o.corners"));
    ASSERT_TRUE(sys::WriteWholeFile(Path("o.map"), text));
    EXPECT_FALSE(ReadMapCalibration(img, p));
    EXPECT_FALSE(MapCalibrationToCorners(img, false));
    EXPECT_FALSE(sys::FileExists(Path("o.corners")));
  }
  // With no ".map" beside the image the reader fails as it does on a bad one.
  ASSERT_TRUE(sys::DeleteFile(Path("o.map")));
  EXPECT_FALSE(ReadMapCalibration(img, p));
}

TEST_F(SideFilesTest, GeoTiffTagsGivePixelCentres) {
  const int W = 40, H = 30;
  const std::string one = Path("g1.tif"), two = Path("g2.tif");
  // A pixel of 2.5 x 4 units, and one tie point that puts the outer corner of pixel (0, 0) at
  // 500000, 6000000.
  ASSERT_TRUE(sys::WriteWholeFile(one, itest::GeoTiffBytes(W, H, {2.5, 4, 0}, {0, 0, 0, 500000, 6000000, 0})));
  TPointsPriv p;
  ASSERT_TRUE(ReadImageGeoTags(one, p));
  ASSERT_EQ(p.Count(), 4);
  // The points are pixel centres, half a pixel inside the tie point: 500000 + 1.25 and 6000000 -
  // 2. The last column, 39, lies at 500000 + 2.5 * 39.5 = 500098.75.
  const TPointPriv want[4] = {{500001.25, 5999998, 0, 0},
                              {500000 + 2.5 * (W - 0.5), 5999998, W - 1, 0},
                              {500001.25, 6000000 - 4 * (H - 0.5), 0, H - 1},
                              {500000 + 2.5 * (W - 0.5), 6000000 - 4 * (H - 0.5), W - 1, H - 1}};
  ExpectPoints(p, want);
  // Two tie points are refused.
  ASSERT_TRUE(sys::WriteWholeFile(
      two, itest::GeoTiffBytes(W, H, {2.5, 4, 0}, {0, 0, 0, 500000, 6000000, 0, 10, 10, 0, 500025, 5999960, 0})));
  EXPECT_FALSE(ReadImageGeoTags(two, p));
  EXPECT_FALSE(ImageGeoTagsToCorners(two, false));
  EXPECT_FALSE(sys::FileExists(Path("g2.corners")));
  // A scale of two values is refused too.
  ASSERT_TRUE(sys::WriteWholeFile(two, itest::GeoTiffBytes(W, H, {2.5, 4}, {0, 0, 0, 500000, 6000000, 0})));
  EXPECT_FALSE(ReadImageGeoTags(two, p));
  // No tags, no file.
  ASSERT_TRUE(itest::Save(itest::MakeBitmap(W, H, 8), Path("g3.tif"), FIF_TIFF));
  EXPECT_FALSE(ReadImageGeoTags(Path("g3.tif"), p));
  EXPECT_FALSE(ReadImageGeoTags(Path("none.tif"), p));
  // Another kind of image under a TIFF's name, and the tagged file cut to
  // its first bytes, have none either.
  ASSERT_TRUE(itest::Save(itest::MakeBitmap(W, H, 8), Path("g4.tif"), FIF_PNG));
  EXPECT_FALSE(ReadImageGeoTags(Path("g4.tif"), p));
  std::string bytes;
  ASSERT_TRUE(sys::ReadWholeFile(one, bytes));
  // Three bytes are fewer than a TIFF header has, so the reader must stop before it looks for
  // tags.
  ASSERT_TRUE(sys::WriteWholeFile(Path("g5.tif"), bytes.substr(0, 3)));
  EXPECT_FALSE(ReadImageGeoTags(Path("g5.tif"), p));
}

TEST_F(SideFilesTest, SwapTwiceRestores) {
  const std::string img = Path("s.frm");
  // Three points, not four: the swap works on the rows the file has.
  ASSERT_TRUE(sys::WriteWholeFile(Path("s.corners"), "1.5 2.25 0 0\n3 4 10 0\n5.125 6 0 10\n"));
  EXPECT_FALSE(SwapCornersXY(Path("missing.frm")));
  ASSERT_TRUE(SwapCornersXY(img));
  EXPECT_EQ(ReadCorners(img)[0], (std::vector<double>{2.25, 1.5, 0, 0}));
  ASSERT_TRUE(SwapCornersXY(img));
  // Exact comparison works because the fractions are binary ones and survive being written with
  // ten decimals.
  const Rows want = {{1.5, 2.25, 0, 0}, {3, 4, 10, 0}, {5.125, 6, 0, 10}};
  EXPECT_EQ(ReadCorners(img), want);
  std::string text;
  ASSERT_TRUE(sys::ReadWholeFile(Path("s.corners"), text));
  // Each number is right-aligned in 20 characters with ten decimals, and a blank follows.
  EXPECT_EQ(text.substr(0, 21), "        1.5000000000 ");
}

// Files from GDAL: the ".corners" map values are the pixel centres of GDAL's
// geotransform (origin plus half a pixel).
TEST_F(SideFilesTest, GdalMadeGeoreferences) {
  // The test fails, and is not skipped, where GDAL's tools are missing.
  ASSERT_TRUE(outside::Installed("gdal_translate"));
  const int W = 64, H = 48;
  const double ulx = 412000, uly = 6123000, px = 2.5, py = 2;
  const std::string src = Path("src.tif");
  ASSERT_TRUE(itest::Save(itest::MakeBitmap(W, H, 24), src, FIF_TIFF));
  auto Run = [&](const std::string& args) {
    const std::string cmd = "gdal_translate -q " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  };
  // The option takes the outer edges of the image, not pixel centres: the right edge is 412000 +
  // 64 * 2.5 = 412160, the lower one 6123000 - 48 * 2 = 6122904.
  const std::string ullr = "-a_ullr " + sys::FormatG16(ulx) + " " + sys::FormatG16(uly) + " " +
                           sys::FormatG16(ulx + W * px) + " " + sys::FormatG16(uly - H * py);
  ASSERT_TRUE(Run("-of GTiff " + ullr + " '" + src + "' '" + Path("geo.tif") + "'"));
  ASSERT_TRUE(Run("-of JPEG -co WORLDFILE=YES " + ullr + " '" + src + "' '" + Path("w.jpg") + "'"));
  // The baseline profile leaves the GeoTIFF tags out, so t.tif has its georeference in the ".tfw"
  // alone.
  ASSERT_TRUE(Run("-of GTiff -co TFW=YES -co PROFILE=BASELINE " + ullr + " '" + src + "' '" + Path("t.tif") + "'"));
  ASSERT_TRUE(sys::FileExists(Path("w.wld")));
  ASSERT_TRUE(sys::FileExists(Path("t.tfw")));

  // Map position of a pixel's centre: (0, 0) gives 412001.25, 6122999.
  auto Centre = [&](double col, double row) {
    return std::pair{ulx + (col + 0.5) * px, uly - (row + 0.5) * py};
  };
  // GeoTIFF tags: the four corner pixels.
  ASSERT_TRUE(ImageGeoTagsToCorners(Path("geo.tif"), false));
  Rows r = ReadCorners(Path("geo.tif"));
  ASSERT_EQ(r.size(), 4u);
  for (const auto& row : r) {
    auto [x, y] = Centre(row[2], row[3]);
    EXPECT_NEAR(row[0], x, 1e-6);
    EXPECT_NEAR(row[1], y, 1e-6);
  }
  // World files: GDAL writes the centre of pixel (0, 0).
  for (const char* wf : {"w.wld", "t.tfw"}) {
    SCOPED_TRACE(wf);
    ASSERT_TRUE(WorldFileToCorners(Path(wf), false));
    r = ReadCorners(Path(wf));
    ASSERT_EQ(r.size(), 4u);
    for (const auto& row : r) {
      // World-file corners lie at pixel 1000, far outside this 64 x 48 image; the formula is
      // linear and holds there too.
      auto [x, y] = Centre(row[2], row[3]);
      EXPECT_NEAR(row[0], x, 1e-6);
      EXPECT_NEAR(row[1], y, 1e-6);
    }
  }
}

}  // namespace
