// Export to GeoTIFF and images, read back by GDAL: the coordinate system
// gdalinfo names (geographic, Gauss-Krüger, UTM), corners at pixel corners,
// GCPs at pixel centres, values of 1-, 2- and 3-byte rasters, the way back
// through our import, the world file of a PNG; and the refusals.
#include <gtest/gtest.h>


#include <cmath>
#include <cstring>

#include "geokern/api/coords.h"
#include "landscribe/mapstore/SF_Types.h"
#include "landscribe/raster/georef/SideFiles.h"
#include "landscribe/raster/process/RasterHandles.h"
#include "landscribe/raster/tiff/ExportRasters.h"
#include "landscribe/raster/tiff/ImportTiff.h"
#include "landscribe/raster/tiff/TiffFile.h"
#include "raster_window_fixture.h"
#include "tiff_test_util.h"
#include "outside_tools.h"

namespace {

// Rows (map X, map Y, column, row) as the raster's ".corners".
void WriteCornerRows(const std::string& raster, const std::vector<std::array<double, 4>>& rows) {
  std::string text;
  for (const auto& r : rows)
    text += sys::FormatG16(r[0]) + " " + sys::FormatG16(r[1]) + " " + sys::FormatG16(r[2]) + " " +
            sys::FormatG16(r[3]) + "\r\n";
  ASSERT_TRUE(sys::WriteWholeFile(CornersName(raster), text));
}

// The numbers after "key": [ in a JSON text, or after each "key": .
std::vector<double> JsonNumbers(const std::string& json, const std::string& key) {
  std::vector<double> out;
  size_t p = 0;
  const std::string k = "\"" + key + "\":";
  while ((p = json.find(k, p)) != std::string::npos) {
    p += k.size();
    while (p < json.size() && (json[p] == ' ' || json[p] == '\n')) ++p;
    if (json[p] == '[') {
      const size_t end = json.find(']', p);
      const char* s = json.c_str() + p + 1;
      char* e = nullptr;
      while (s < json.c_str() + end) {
        const double v = std::strtod(s, &e);
        if (e == s) break;
        out.push_back(v);
        s = e;
        while (*s == ',' || *s == ' ' || *s == '\n') ++s;
      }
      return out;
    }
    out.push_back(std::strtod(json.c_str() + p, nullptr));
  }
  return out;
}

class TiffExportTest : public rtest::RasterWindowTest {
 protected:
  static void SetUpTestSuite() {
    RasterWindowTest::SetUpTestSuite();
    if (ExportGeoTIFFForm == nullptr) ExportGeoTIFFForm = new TExportGeoTIFFForm;
  }
  void SetUp() override {
    RasterWindowTest::SetUp();
    ASSERT_TRUE(outside::Installed("gdal_translate"));
    Options(0, 0, 0, 1, 0, "6");
  }
  static void Options(int model, int tie, int system, int ellipsoid, int projection, const char* zone) {
    ExportGeoTIFFForm->RadioGroup1->SetItemIndex(model);
    ExportGeoTIFFForm->RadioGroup2->SetItemIndex(tie);
    ExportGeoTIFFForm->RadioGroup3->SetItemIndex(system);
    ExportGeoTIFFForm->RadioGroup4->SetItemIndex(ellipsoid);
    ExportGeoTIFFForm->RadioGroup5->SetItemIndex(projection);
    ExportGeoTIFFForm->NumbZone->SetText(zone);
  }
  // Our georeference at pixel position (col, row).
  static base::VERTEX Ours(const std::string& raster, double col, double row) {
    TRef<ITransformedRaster> r(OpenTransformedRaster(raster.c_str(), true, false));
    base::VERTEX v{col, row};
    EXPECT_TRUE(r && r->ColRow2XY(&v, &v, 1));
    return v;
  }
  // The code of the coordinate system gdalinfo prints (of the geotransform
  // or of the GCPs): the last EPSG identifier of its description.
  static std::string Epsg(const std::string& file) {
    const std::string s = ttest::Run("gdalinfo '" + file + "' 2>/dev/null");
    const size_t end = s.find("Data axis to CRS axis mapping");
    const size_t at = s.rfind("ID[\"EPSG\",", end);
    if (end == std::string::npos || at == std::string::npos) return {};
    return "EPSG:" + s.substr(at + 10, s.find(']', at) - at - 10);
  }
  static std::vector<double> Values(const std::string& file, int col, int row) {
    std::vector<double> v;
    const std::string out =
        ttest::Run("gdallocationinfo -valonly '" + file + "' " + std::to_string(col) + " " + std::to_string(row));
    const char* s = out.c_str();
    char* e = nullptr;
    for (double x = std::strtod(s, &e); e != s; x = std::strtod(s, &e)) v.push_back(x), s = e;
    return v;
  }
  static uint16_t Entries(const std::string& tif) {
    std::string b;
    EXPECT_TRUE(sys::ReadWholeFile(tif, b));
    return b.size() > 10 ? uint16_t(uint8_t(b[8]) | uint8_t(b[9]) << 8) : 0;
  }
};

// Geographic, Gauss-Krüger with and without the zone's millions, UTM with
// them: the system gdalinfo names and the corners at pixel corners.
TEST_F(TiffExportTest, GdalNamesTheSystemAndPlacesTheCorners) {
  const struct {
    const char* name;
    int system, ellipsoid, projection;
    const char* zone;
    double x0, y0, cell;  // easting / longitude, northing / latitude of pixel (0, 0)
    const char* epsg;
    double eastShift;     // what GDAL's eastings differ from ours by
  } cases[] = {
      {"geo.frm", 0, 1, 0, "6", 37.5, 55.75, 0.001, "EPSG:4326", 0},
      {"krass.frm", 0, 0, 0, "6", 37.5, 55.75, 0.001, "EPSG:4284", 0},
      {"gk6.frm", 1, 1, 0, "6", 6500123.5, 6200456.25, 2.5, "EPSG:28406", 0},
      // 28466 (Gauss-Kruger 6N, meridian 33, false easting 500,000) is
      // deprecated: GDAL names its replacement, the same system.
      {"gk6n.frm", 1, 1, 0, "6", 500123.5, 6200456.25, 2.5, "EPSG:2496", 0},
      {"utm37.frm", 1, 1, 1, "37", 37400000.25, 6100000.75, 5, "EPSG:32637", -37000000},
      {"utm37n.raster", 1, 1, 1, "37", 400000.25, 6100000.75, 5, "EPSG:32637", 0},
      {"gk7.rlf", 1, 1, 0, "7", 7400000, 6100000, 20, "EPSG:28407", 0},
  };
  const uint32_t W = 40, H = 30;
  for (const auto& c : cases) {
    const std::string f = Path(c.name);
    ASSERT_TRUE(rtest::WriteRaster(f, 1, W, H, [](uint32_t col, uint32_t row, uint8_t* p) { p[0] = uint8_t(col + row); }));
    const bool frm = std::string(c.name).find(".raster") == std::string::npos;  // ".frm", ".rlf"
    std::vector<std::array<double, 4>> rows;
    for (auto [col, row] : {std::pair{0.0, 0.0}, {W - 1.0, 0.0}, {0.0, H - 1.0}, {W - 1.0, H - 1.0}}) {
      const double e = c.x0 + col * c.cell, n = c.y0 - row * c.cell;
      rows.push_back(frm ? std::array<double, 4>{n, e, col, row} : std::array<double, 4>{e, n, col, row});
    }
    WriteCornerRows(f, rows);
    Options(0, 0, c.system, c.ellipsoid, c.projection, c.zone);
    ASSERT_TRUE(ExportTiff(f)) << c.name;
    const std::string tif = ChangeFileExt(f, ".tif");
    EXPECT_EQ(Epsg(tif), c.epsg) << c.name;
    const auto gt = JsonNumbers(ttest::Run("gdalinfo -json '" + tif + "'"), "geoTransform");
    ASSERT_EQ(gt.size(), 6u) << c.name;
    // GDAL's (0, 0) corner is our pixel (-0.5, -0.5); its far corner our
    // (W - 0.5, H - 0.5).
    base::VERTEX ul = Ours(f, -0.5, -0.5), lr = Ours(f, W - 0.5, H - 0.5);
    if (frm) std::swap(ul.x, ul.y), std::swap(lr.x, lr.y);
    const double tol = 1e-6 * std::max(1.0, c.cell * 1000);
    EXPECT_NEAR(gt[0], ul.x + c.eastShift, tol) << c.name;
    EXPECT_NEAR(gt[3], ul.y, tol) << c.name;
    EXPECT_NEAR(gt[0] + W * gt[1], lr.x + c.eastShift, tol) << c.name;
    EXPECT_NEAR(gt[3] + H * gt[5], lr.y, tol) << c.name;
    EXPECT_EQ(gt[2], 0);
    EXPECT_EQ(gt[4], 0);
  }
  EXPECT_TRUE(answers_->Questions().empty());
}

// Every reference point as a GCP, at the pixel's centre.
TEST_F(TiffExportTest, AllPointsBecomeGcpsAtPixelCentres) {
  const std::string f = Path("gcp.frm");
  ASSERT_TRUE(rtest::WriteRaster(f, 2, 20, 10, [](uint32_t, uint32_t, uint8_t* p) { p[0] = 1, p[1] = 0; }));
  // A rotated georeference: allowed with every point.
  WriteCornerRows(f, {{{6000000, 7500000, 0, 0}, {6000010, 7500019, 19, 0}, {5999990, 7500001, 0, 9},
                       {6000000, 7500020, 19, 9}}});
  Options(0, 1, 1, 1, 0, "7");
  ASSERT_TRUE(ExportTiff(f));
  const std::string tif = ChangeFileExt(f, ".tif");
  EXPECT_EQ(Entries(tif), 13 + 2 + 1);  // tie points, keys, SampleFormat
  const std::string json = ttest::Run("gdalinfo -json '" + tif + "'");
  const auto px = JsonNumbers(json, "pixel"), ln = JsonNumbers(json, "line"), x = JsonNumbers(json, "x"),
             y = JsonNumbers(json, "y");
  ASSERT_EQ(px.size(), 4u);
  EXPECT_EQ(px[1], 19.5);
  EXPECT_EQ(ln[2], 9.5);
  EXPECT_EQ(x[1], 7500019);
  EXPECT_EQ(y[1], 6000010);
  EXPECT_EQ(Epsg(tif), "EPSG:28407");
  // Pixel is point writes the positions as they are; GDAL places them at
  // the same pixel centres.
  Options(1, 1, 1, 1, 0, "7");
  ASSERT_TRUE(ExportTiff(f));
  std::string b;
  ASSERT_TRUE(sys::ReadWholeFile(tif, b));
  double tie[12];
  std::memcpy(tie, &b[10024], sizeof(tie));
  EXPECT_EQ(tie[6], 19);
  EXPECT_EQ(JsonNumbers(ttest::Run("gdalinfo -json '" + tif + "'"), "pixel")[1], 19.5);
}

// Rasters of the whole world in degrees, their outer edges on the 180th
// meridians: one GDAL wrote and we imported (0.125-degree cells from -180
// to 180 and from -75 to 75), and ".raster" and ".frm" rasters whose cell
// centres lie on the meridians. Each exports as a geographic GeoTIFF that
// GDAL places where the raster lies.
TEST_F(TiffExportTest, WholeWorldRastersExportInDegrees) {
  const std::string src = Path("world.tif");
  ttest::Run(
      "gdal_create -of GTiff -outsize 2880 1200 -bands 1 -ot Byte -burn 7 -a_srs EPSG:4326 "
      "-a_ullr -180 75 180 -75 '" +
      src + "' 2>&1");
  ASSERT_TRUE(sys::FileExists(src));
  ASSERT_TRUE(ImportTiff(src, true));
  // The export writes its GeoTIFF where the imported one lay.
  ASSERT_TRUE(sys::DeleteFile(src));
  const std::string world = ChangeFileExt(src, ".frm");
  // Cell centres on the meridians: edges half a cell beyond them.
  const auto Raster = [&](const std::string& name, uint32_t w, uint32_t h, double cell) {
    const std::string f = Path(name);
    EXPECT_TRUE(rtest::WriteRaster(f, 1, w, h, [](uint32_t, uint32_t, uint8_t* p) { p[0] = 7; }));
    const bool frm = name.find(".frm") != std::string::npos;
    std::vector<std::array<double, 4>> rows;
    for (auto [col, row] : {std::pair{0.0, 0.0}, {w - 1.0, 0.0}, {0.0, h - 1.0}, {w - 1.0, h - 1.0}}) {
      const double lon = -180 + col * cell, lat = 90 - row * cell;
      rows.push_back(frm ? std::array<double, 4>{lat, lon, col, row} : std::array<double, 4>{lon, lat, col, row});
    }
    WriteCornerRows(f, rows);
    return f;
  };
  const struct {
    std::string file;
    double west, north, cell;
    uint32_t w, h;
    int ellipsoid;
  } cases[] = {
      {world, -180, 75, 0.125, 2880, 1200, 1},
      {Raster("quarter.raster", 1441, 721, 0.25), -180.125, 90.125, 0.25, 1441, 721, 0},
      {Raster("degree.frm", 361, 181, 1), -180.5, 90.5, 1, 361, 181, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Options(0, 0, 0, c.ellipsoid, 0, "6");
    ASSERT_TRUE(ExportTiff(c.file));
    EXPECT_TRUE(answers_->Questions().empty());
    const std::string tif = ChangeFileExt(c.file, ".tif");
    EXPECT_EQ(Epsg(tif), c.ellipsoid == 1 ? "EPSG:4326" : "EPSG:4284");
    const auto gt = JsonNumbers(ttest::Run("gdalinfo -json '" + tif + "'"), "geoTransform");
    ASSERT_EQ(gt.size(), 6u);
    EXPECT_NEAR(gt[0], c.west, 1e-9);
    EXPECT_NEAR(gt[1], c.cell, 1e-12);
    EXPECT_NEAR(gt[3], c.north, 1e-9);
    EXPECT_NEAR(gt[5], -c.cell, 1e-12);
    EXPECT_NEAR(gt[0] + c.w * gt[1], -c.west, 1e-9);
    EXPECT_NEAR(gt[3] + c.h * gt[5], c.north - c.h * c.cell, 1e-9);
    EXPECT_EQ(Values(tif, int(c.w) - 1, int(c.h) - 1), (std::vector<double>{7}));
  }
  // Cell centres beyond the world by more than rounding: not degrees.
  const auto Placed = [&](const std::string& name, const std::vector<std::array<double, 4>>& rows) {
    const std::string f = Path(name);
    EXPECT_TRUE(rtest::WriteRaster(f, 1, 10, 10, [](uint32_t, uint32_t, uint8_t* p) { p[0] = 7; }));
    WriteCornerRows(f, rows);
    return f;
  };
  const std::string east = Placed("east.raster", {{{170, 50, 0, 0}, {180.01, 50, 9, 0}, {170, 32, 0, 9}}});
  const std::string south = Placed("south.frm", {{{-72, 10, 0, 0}, {-72, 19, 9, 0}, {-90.01, 10, 0, 9}}});
  for (const std::string& f : {east, south}) {
    Options(0, 0, 0, 1, 0, "6");
    answers_->AnswerMessage(ui::mrOk);
    EXPECT_FALSE(ExportTiff(f)) << f;
    ASSERT_EQ(answers_->Questions().size(), 1u) << f;
    EXPECT_EQ(answers_->Questions()[0].text, kNotGeographic) << f;
    EXPECT_FALSE(sys::FileExists(ChangeFileExt(f, ".tif"))) << f;
    answers_ = std::make_unique<ui::ScriptedInteraction>();
  }
}

// gdallocationinfo reads our values: bytes, signed heights, red-green-blue.
TEST_F(TiffExportTest, GdalReadsOurValues) {
  const auto Value = [](int bpp, uint32_t c, uint32_t r, uint8_t* p) {
    if (bpp == 2) {
      const int16_t z = int16_t(int(c) * 10 - int(r) * 7 - 5);
      std::memcpy(p, &z, 2);
      return;
    }
    // A cell holds at most three bytes: said in the bound, so that the
    // compiler does not take the loop to run past them.
    for (int k = 0; k < bpp && k < 3; ++k) p[k] = uint8_t(c * 3 + r * 5 + k * 60);
  };
  for (int bpp : {1, 2, 3}) {
    const std::string f = Path("v" + std::to_string(bpp) + ".raster");
    ASSERT_TRUE(rtest::WriteRaster(f, bpp, 50, 35, [&](uint32_t c, uint32_t r, uint8_t* p) { Value(bpp, c, r, p); }));
    ASSERT_TRUE(rtest::WriteCorners(f, 50, 35, 30, 60, 0.01));
    ASSERT_TRUE(ExportTiff(f));
    const std::string tif = ChangeFileExt(f, ".tif");
    for (auto [c, r] : {std::pair{0u, 0u}, {49u, 0u}, {0u, 34u}, {17u, 23u}, {49u, 34u}}) {
      uint8_t p[3];
      Value(bpp, c, r, p);
      const auto v = Values(tif, int(c), int(r));
      ASSERT_EQ(v.size(), size_t(bpp == 3 ? 3 : 1)) << bpp;
      if (bpp == 2) {
        int16_t z;
        std::memcpy(&z, p, 2);
        EXPECT_EQ(v[0], z) << c << " " << r;
      } else {
        for (int k = 0; k < bpp; ++k) EXPECT_EQ(v[size_t(k)], p[k]) << bpp << " " << c << " " << r;
      }
    }
  }
}

// Exported and imported again, the raster keeps its georeference, under
// both raster models and both kinds of tie points.
TEST_F(TiffExportTest, AnExportImportsBackToTheSameGeoreference) {
  const std::string f = Path("round.frm");
  ASSERT_TRUE(rtest::WriteRaster(f, 3, 33, 21, [](uint32_t c, uint32_t r, uint8_t* p) { p[0] = uint8_t(c), p[1] = uint8_t(r), p[2] = 9; }));
  WriteCornerRows(f, {{{6100000, 7400000, 0, 0}, {6100000, 7400320, 32, 0}, {6099800, 7400000, 0, 20},
                       {6099800, 7400320, 32, 20}}});
  for (int model : {0, 1})
    for (int tie : {0, 1}) {
      Options(model, tie, 1, 1, 0, "7");
      ASSERT_TRUE(ExportTiff(f));
      const std::string back = Path("back.tif");
      ASSERT_TRUE(sys::CopyFile(ChangeFileExt(f, ".tif"), back, false));
      ASSERT_TRUE(ImportTiff(back, true));
      const std::string frm = ChangeFileExt(back, ".frm");
      for (auto [c, r] : {std::pair{0.0, 0.0}, {32.0, 0.0}, {0.0, 20.0}, {13.0, 7.0}}) {
        const base::VERTEX a = Ours(f, c, r), b = Ours(frm, c, r);
        EXPECT_NEAR(a.x, b.x, 1e-6) << model << tie << " " << c << " " << r;
        EXPECT_NEAR(a.y, b.y, 1e-6) << model << tie << " " << c << " " << r;
      }
      TRastrFile rf;
      ASSERT_TRUE(rf.Open(frm));
      uint8_t* px = nullptr;
      ASSERT_TRUE(rf.GetPixel(14, 8, px));  // 1-based: pixel (13, 7)
      EXPECT_EQ(px[0], 13);
      EXPECT_EQ(px[1], 7);
      EXPECT_EQ(px[2], 9);
      ASSERT_TRUE(rf.Close());
    }
}

TEST_F(TiffExportTest, RefusalsMakeNoFile) {
  const auto Raster = [&](const std::string& name, uint32_t w, uint32_t h,
                          const std::vector<std::array<double, 4>>& corners) {
    const std::string f = Path(name);
    EXPECT_TRUE(rtest::WriteRaster(f, 1, w, h, [](uint32_t, uint32_t, uint8_t* p) { p[0] = 1; }));
    WriteCornerRows(f, corners);
    return f;
  };
  const std::string rotated = Raster("rot.frm", 20, 10, {{{6000000, 7500000, 0, 0}, {6000010, 7500019, 19, 0},
                                                          {5999990, 7500001, 0, 9}, {6000000, 7500020, 19, 9}}});
  const std::string flipped = Raster("flip.raster", 20, 10, {{{100, 200, 0, 0}, {100, 210, 0, 9}, {120, 200, 19, 0}}});
  const std::string column = Raster("col.raster", 1, 10, {{{100, 200, 0, 0}, {100, 190, 0, 9}, {101, 200, 1, 0}}});
  const std::string farZone = Raster("far.frm", 20, 10, {{{6000000, 8500000, 0, 0}, {6000000, 8500019, 19, 0},
                                                          {5999991, 8500000, 0, 9}}});
  const std::string mixed = Raster("mixed.frm", 20, 10, {{{6000000, 999990, 0, 0}, {6000000, 1000009, 19, 0},
                                                          {5999991, 999990, 0, 9}}});
  const struct {
    std::string file;
    int system, projection;
    const char* zone;
    std::string message;
  } cases[] = {
      {rotated, 0, 0, "6", kOneTieNeedsNorthUp},      {flipped, 0, 0, "6", kOneTieNeedsNorthUp},
      {column, 0, 0, "6", kTiffTooSmallForScale},     {farZone, 1, 0, "7", kZoneMismatch},
      {farZone, 1, 1, "7", kZoneMismatch},            {mixed, 1, 0, "0", kBadZone},
      {mixed, 1, 0, "1", kZoneMismatch},              {Raster("z1.frm", 20, 10, {{{6000000, 1500000, 0, 0},
                                                          {6000000, 1500019, 19, 0}, {5999991, 1500000, 0, 9}}}),
                                                       1, 0, "1", kBadZone},
  };
  for (const auto& c : cases) {
    Options(0, 0, c.system, 1, c.projection, c.zone);
    answers_->AnswerMessage(ui::mrOk);
    EXPECT_FALSE(ExportTiff(c.file)) << c.file;
    ASSERT_EQ(answers_->Questions().size(), 1u) << c.file;
    EXPECT_EQ(answers_->Questions()[0].text, c.message) << c.file;
    EXPECT_FALSE(sys::FileExists(ChangeFileExt(c.file, ".tif"))) << c.file;
    EXPECT_FALSE(sys::FileExists(ChangeFileExt(c.file, ".exporting.tif"))) << c.file;
    answers_ = std::make_unique<ui::ScriptedInteraction>();
  }
  // Past 4 GiB the strip's count would wrap; past 100000 the tie points
  // would run into the pixels.
  const std::string huge = Path("huge.raster");
  {
    TRastrFile w;
    ASSERT_TRUE(w.NewRastr(huge, 1, false, nullptr, 66000, 66000, 1024, 1024));
    w.CloseNewNoInitRegime();
    ASSERT_TRUE(w.Close());
  }
  ASSERT_TRUE(rtest::WriteCorners(huge, 66000, 66000, 30, 60, 0.0001));
  std::vector<std::array<double, 4>> many;
  for (int k = 0; k < 2100; ++k) {
    const int col = (k * 13) % 20, row = k % 105;
    many.push_back({100.0 + col, 80.0 - row * 0.5, double(col), double(row)});  // degrees
  }
  const std::string manyTies = Raster("many.raster", 20, 105, many);
  const struct {
    std::string file;
    int tie;
    const char* message;
  } more[] = {{huge, 0, kTiffTooLarge}, {manyTies, 1, kTooManyTiePoints}};
  for (const auto& c : more) {
    Options(0, c.tie, 0, 1, 0, "6");
    answers_->AnswerMessage(ui::mrOk);
    EXPECT_FALSE(ExportTiff(c.file)) << c.file;
    ASSERT_EQ(answers_->Questions().size(), 1u) << c.file;
    EXPECT_EQ(answers_->Questions()[0].text, c.message) << c.file;
    EXPECT_FALSE(sys::FileExists(ChangeFileExt(c.file, ".tif"))) << c.file;
    answers_ = std::make_unique<ui::ScriptedInteraction>();
  }
  // A write that falls short is reported and leaves no file.
  const std::string big = Path("short.raster");
  ASSERT_TRUE(rtest::WriteRaster(big, 3, 300, 300, [](uint32_t, uint32_t, uint8_t* p) { p[0] = p[1] = p[2] = 7; }));
  ASSERT_TRUE(rtest::WriteCorners(big, 300, 300, 30, 60, 0.01));
  Options(0, 0, 0, 1, 0, "6");
  answers_->AnswerMessage(ui::mrOk);
  const bool exported = ttest::UnderFileSizeLimit(200000, [&] { return ExportTiff(big); });
  EXPECT_FALSE(exported);
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_EQ(answers_->Questions()[0].text, std::string(kCantSaveImage) + ChangeFileExt(big, ".tif"));
  EXPECT_FALSE(sys::FileExists(ChangeFileExt(big, ".tif")));
  EXPECT_FALSE(sys::FileExists(ChangeFileExt(big, ".exporting.tif")));
  answers_ = std::make_unique<ui::ScriptedInteraction>();

  // Without a georeference nothing happens, without a word.
  const std::string bare = Path("bare.raster");
  ASSERT_TRUE(rtest::WriteRaster(bare, 1, 5, 5, [](uint32_t, uint32_t, uint8_t* p) { p[0] = 1; }));
  EXPECT_FALSE(ExportTiff(bare));
  EXPECT_TRUE(answers_->Questions().empty());
}

// Beside an existing ".tif": the TIFF the raster was imported from is never
// replaced; an earlier export is replaced only when the person says so; a
// raster placed in metres is not written in a geographic system.
TEST_F(TiffExportTest, AnExportBesideAnExistingTifAsksFirst) {
  auto Bytes = [](const std::string& f) {
    std::string b;
    EXPECT_TRUE(sys::ReadWholeFile(f, b));
    return b;
  };
  // X.tif from elsewhere (a scanner's layout), imported to X.frm.
  const std::string src = Path("X.tif");
  ASSERT_TRUE(sys::WriteWholeFile(src, ttest::BuildTiff(ttest::Basic(6, 5, 1, 8, 1), std::string(30, '\3'))));
  ASSERT_TRUE(sys::WriteWholeFile(Path("X.tfw"), "10\r\n0\r\n0\r\n-10\r\n500005\r\n5999995\r\n"));
  ASSERT_TRUE(ImportTiff(src, true));
  const std::string before = Bytes(src);
  Options(0, 0, 1, 1, 0, "7");
  answers_->AnswerMessage(ui::mrOk);
  EXPECT_FALSE(ExportTiff(Path("X.frm")));
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_EQ(answers_->Questions()[0].text, std::string(kSourceKept) + src);
  EXPECT_EQ(Bytes(src), before);
  EXPECT_FALSE(sys::FileExists(Path("X.exporting.tif")));
  answers_ = std::make_unique<ui::ScriptedInteraction>();

  // An export of our own: asked about; No keeps it, OK writes it again.
  const std::string f = Path("r.frm");
  auto Write = [&](uint8_t v) {
    ASSERT_TRUE(rtest::WriteRaster(f, 1, 20, 10, [v](uint32_t, uint32_t, uint8_t* p) { p[0] = v; }));
    WriteCornerRows(f, {{{6000000, 7500000, 0, 0}, {6000000, 7500190, 19, 0}, {5999910, 7500000, 0, 9},
                         {5999910, 7500190, 19, 9}}});
  };
  Write(1);
  ASSERT_TRUE(ExportTiff(f));
  EXPECT_TRUE(answers_->Questions().empty());
  const std::string tif = ChangeFileExt(f, ".tif"), first = Bytes(tif);
  Write(2);
  answers_->AnswerMessage(ui::mrNo);
  EXPECT_FALSE(ExportTiff(f));
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_EQ(answers_->Questions()[0].text, kOverwriteQuestion);
  EXPECT_EQ(answers_->Questions()[0].buttons, ui::MsgButtons::OkNo);
  EXPECT_EQ(Bytes(tif), first);
  answers_->AnswerMessage(ui::mrOk);
  EXPECT_TRUE(ExportTiff(f));
  EXPECT_NE(Bytes(tif), first);
  EXPECT_EQ(Values(tif, 3, 3), (std::vector<double>{2}));
  answers_ = std::make_unique<ui::ScriptedInteraction>();

  // Metres under "Геодезическая": refused before anything is asked or written.
  ASSERT_TRUE(sys::DeleteFile(tif));
  Options(0, 0, 0, 1, 0, "7");
  answers_->AnswerMessage(ui::mrOk);
  EXPECT_FALSE(ExportTiff(f));
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_EQ(answers_->Questions()[0].text, kNotGeographic);
  EXPECT_FALSE(sys::FileExists(tif));
  // The same raster in degrees is written as EPSG:4326.
  WriteCornerRows(f, {{{56, 37, 0, 0}, {56, 37.19, 19, 0}, {55.91, 37, 0, 9}, {55.91, 37.19, 19, 9}}});
  ASSERT_TRUE(ExportTiff(f));
  EXPECT_EQ(Epsg(tif), "EPSG:4326");
}

// The PNG's world file gives GDAL our georeference; heights stay 16-bit
// grey; JPEG and BMP refuse them; an existing image is kept unless the
// person agrees; a failed save is reported.
TEST_F(TiffExportTest, ImagesWithWorldFiles) {
  const std::string f = Path("img.frm");
  ASSERT_TRUE(rtest::WriteRaster(f, 3, 30, 20, [](uint32_t c, uint32_t r, uint8_t* p) { p[0] = uint8_t(c * 8), p[1] = uint8_t(r * 12), p[2] = 77; }));
  WriteCornerRows(f, {{{6000000, 7500000, 0, 0}, {6000000, 7500290, 29, 0}, {5999810, 7500000, 0, 19},
                       {5999810, 7500290, 29, 19}}});
  ASSERT_TRUE(ExportRasterImage(f, 2));
  const std::string png = ChangeFileExt(f, ".PNG");
  ASSERT_TRUE(sys::FileExists(png));
  ASSERT_TRUE(sys::FileExists(ChangeFileExt(f, ".Pgw")));
  const auto gt = JsonNumbers(ttest::Run("gdalinfo -json '" + png + "'"), "geoTransform");
  ASSERT_EQ(gt.size(), 6u);
  EXPECT_NEAR(gt[0], 7500000 - 5, 1e-6);
  EXPECT_NEAR(gt[3], 6000000 + 5, 1e-6);
  EXPECT_NEAR(gt[1], 10, 1e-9);
  EXPECT_NEAR(gt[5], -10, 1e-9);
  EXPECT_EQ(Values(png, 5, 7), (std::vector<double>{40, 84, 77}));

  // An existing image: No keeps it, OK writes it again.
  answers_->AnswerMessage(ui::mrNo);
  EXPECT_FALSE(ExportRasterImage(f, 2));
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_EQ(answers_->Questions()[0].text, kOverwriteQuestion);
  EXPECT_EQ(answers_->Questions()[0].buttons, ui::MsgButtons::OkNo);
  EXPECT_TRUE(answers_->Questions()[0].offered);
  answers_->AnswerMessage(ui::mrOk);
  EXPECT_TRUE(ExportRasterImage(f, 2));

  const std::string dem = Path("dem.raster");
  ASSERT_TRUE(rtest::WriteRaster(dem, 2, 10, 8, [](uint32_t c, uint32_t r, uint8_t* p) {
    const int16_t z = int16_t(int(c) * 100 - int(r) - 5);
    std::memcpy(p, &z, 2);
  }));
  ASSERT_TRUE(rtest::WriteCorners(dem, 10, 8, 30, 60, 0.01));
  for (int type : {1, 3}) {
    answers_ = std::make_unique<ui::ScriptedInteraction>();
    answers_->AnswerMessage(ui::mrOk);
    EXPECT_FALSE(ExportRasterImage(dem, type));
    ASSERT_EQ(answers_->Questions().size(), 1u);
    EXPECT_EQ(answers_->Questions()[0].text, k16BitImageFormats);
  }
  ASSERT_TRUE(ExportRasterImage(dem, 0));
  EXPECT_EQ(Values(ChangeFileExt(dem, ".TIF"), 0, 0), (std::vector<double>{-5}));
  EXPECT_EQ(Values(ChangeFileExt(dem, ".TIF"), 3, 2), (std::vector<double>{293}));
  ASSERT_TRUE(ExportRasterImage(dem, 2));
  EXPECT_EQ(Values(ChangeFileExt(dem, ".PNG"), 3, 2), (std::vector<double>{293}));

  // A folder where the image should go: the save fails and says so.
  const std::string blocked = Path("blocked.raster");
  ASSERT_TRUE(rtest::WriteRaster(blocked, 1, 4, 4, [](uint32_t, uint32_t, uint8_t* p) { p[0] = 1; }));
  ASSERT_TRUE(sys::CreateDir(ChangeFileExt(blocked, ".BMP")));
  answers_ = std::make_unique<ui::ScriptedInteraction>();
  answers_->AnswerMessage(ui::mrOk);
  EXPECT_FALSE(ExportRasterImage(blocked, 3));
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_EQ(answers_->Questions()[0].text.rfind(kCantSaveImage, 0), 0u);

  // A folder where the world file should go: the export fails naming it,
  // and no unplaced image is left.
  const std::string noWorld = Path("noworld.frm");
  ASSERT_TRUE(rtest::WriteRaster(noWorld, 1, 4, 4, [](uint32_t, uint32_t, uint8_t* p) { p[0] = 1; }));
  WriteCornerRows(noWorld, {{{6000000, 7500000, 0, 0}, {6000000, 7500030, 3, 0}, {5999970, 7500000, 0, 3},
                             {5999970, 7500030, 3, 3}}});
  ASSERT_TRUE(sys::CreateDir(ChangeFileExt(noWorld, ".Pgw")));
  answers_ = std::make_unique<ui::ScriptedInteraction>();
  answers_->AnswerMessage(ui::mrOk);
  EXPECT_FALSE(ExportRasterImage(noWorld, 2));
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_EQ(answers_->Questions()[0].text, "Не могу записать файл " + ChangeFileExt(noWorld, ".Pgw"));
  EXPECT_FALSE(sys::FileExists(ChangeFileExt(noWorld, ".PNG")));
}

// The command: rasters chosen, the dialog's type taken, each exported.
TEST_F(TiffExportTest, TheExportCommandTakesTheDialogsType) {
  const std::string a = Rgb("a.raster", 8, 6, 10, 20, 30, true), b = Rgb("b.raster", 8, 6, 40, 50, 60, false);
  answers_->AnswerOpen({a, b});
  answers_->AnswerModal(ui::mrOk, [](ui::Form&) { ExportGeoTIFFForm->RadioGroup6->SetItemIndex(3); });
  MyRastrForm->SpeedButton6->Click();
  EXPECT_TRUE(sys::FileExists(ChangeFileExt(a, ".BMP")));
  EXPECT_TRUE(sys::FileExists(ChangeFileExt(a, ".Bpw")));
  EXPECT_TRUE(sys::FileExists(ChangeFileExt(b, ".BMP")));
  EXPECT_FALSE(sys::FileExists(ChangeFileExt(b, ".Bpw")));  // no georeference
  ExportGeoTIFFForm->RadioGroup6->SetItemIndex(0);
  // The dialog's defaults and its zone switch; a picture to look at.
  TExportGeoTIFFForm form;
  EXPECT_EQ(form.RadioGroup4->ItemIndex(), 1);
  EXPECT_EQ(form.NumbZone->Text(), "6");
  EXPECT_FALSE(form.NumbZone->Enabled());
  form.RadioGroup3->SetItemIndex(1);
  form.RadioGroup3Click();
  EXPECT_TRUE(form.NumbZone->Enabled());
  EXPECT_TRUE(form.RadioGroup5->Enabled());
  gdi::Bitmap shot;
  ASSERT_TRUE(form.RenderTo(shot));
  EXPECT_TRUE(shot.SaveToPngFile("/tmp/h51_export_dialog.png"));
}

}  // namespace
