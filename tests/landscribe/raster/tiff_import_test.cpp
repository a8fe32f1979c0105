// The TIFF file object and the TIFF import: the written layout, TIFFs that
// GDAL writes (stripped, tiled, compressed; palette, 16-bit, RGB) imported
// to GDAL's pixels with ".corners" at pixel centres, the GeoTIFF and side-
// file georeference, refusals that leave no file, and damaged files.
#include <gtest/gtest.h>


#include <cmath>
#include <cstring>

#include "geokern/api/coords.h"
#include "image_test_util.h"
#include "landscribe/raster/Rastr_API.h"
#include "landscribe/raster/georef/SideFiles.h"
#include "landscribe/raster/import/FreeRead.h"
#include "landscribe/raster/import/ImportRasters.h"
#include "landscribe/raster/tiff/ImportTiff.h"
#include "landscribe/raster/tiff/TiffFile.h"
#include "landscribe/mapstore/SF_Types.h"
#include "raster_window_fixture.h"
#include "robust_mutate.h"
#include "tiff_test_util.h"
#include "outside_tools.h"

namespace {

using ttest::Bytes16;
using ttest::Bytes32;
using ttest::BytesD;

std::vector<std::vector<double>> Corners(const std::string& file) {
  std::vector<std::vector<double>> rows;
  ICoords* c = CreateCoords(CornersName(file).c_str(), 4);
  if (c == nullptr) return rows;
  c->AddRef();
  for (int32_t r = 0; r < c->GetRowCount(); ++r) rows.emplace_back(c->GetRow(r), c->GetRow(r) + 4);
  c->Release();
  return rows;
}

class TiffImportTest : public rtest::RasterWindowTest {
 protected:
  static void ExpectSamePixels(const std::string& raster, const std::string& image) {
    itest::ExpectSamePixels(raster, image);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string p = Path(name);
    EXPECT_TRUE(sys::WriteWholeFile(p, bytes));
    return p;
  }
  // Runs the import expecting a refusal with Message and no file made.
  void ExpectRefused(const std::string& file, const std::string& message) {
    answers_->AnswerMessage(ui::mrOk);
    EXPECT_FALSE(ImportTiff(file, true)) << file;
    ASSERT_EQ(answers_->Questions().size(), 1u) << file;
    EXPECT_EQ(answers_->Questions()[0].text, message) << file;
    EXPECT_FALSE(sys::FileExists(ChangeFileExt(file, ".importing.frm"))) << file;
    EXPECT_FALSE(sys::FileExists(ChangeFileExt(file, ".corners"))) << file;
    answers_ = std::make_unique<ui::ScriptedInteraction>();
  }
};

TEST(TiffWriter, FixedLayoutEntriesAndGeoData) {
  char tmpl[] = "/tmp/ls_tiffw_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string p = std::string(tmpl) + "/w.tif";
  for (const bool scale : {true, false}) {
    TTIFF_File t;
    ASSERT_TRUE(t.New(p));
    THdrTIFF h;
    h.Compression = 1, h.RGB_type = 1, h.SamplesPerPixel = 1, h.BitsPerSample = 8;
    h.LengthX = 3, h.LengthY = 2, h.RowsPerStrip = 2, h.NumbStripByteCounts = 6, h.ResolutionUnit = 2;
    h.XResolution = 300, h.YResolution = 150;
    if (scale) h.GeoScales = {2, 3, 1};
    h.TiePoints.Count = 3;
    h.TiePoints.pTiePoints = {0, 0, 0, 10, 20, 0, 1, 0, 0, 12, 20, 0, 0, 1, 0, 10, 17, 0};
    h.GeoKeys.CountBlocks = 1;
    h.GeoKeys.GeoKeyHdr = {1, 1, 0, 1};
    h.GeoKeys.pGeoKeyBlocks = {1024, 0, 1, 2};
    ASSERT_TRUE(t.SetTiffHdr(&h));
    const uint8_t rows[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(t.WriteTiffBlock(1, 5, 3, rows));  // only 2 rows lie inside
    t.Close();
    std::string b;
    ASSERT_TRUE(sys::ReadWholeFile(p, b));
    auto U16 = [&](size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); };
    auto U32 = [&](size_t at) { return uint32_t(U16(at)) | uint32_t(U16(at + 2)) << 16; };
    const uint32_t n = scale ? 16 : 15;
    EXPECT_EQ(U16(8), n);
    EXPECT_EQ(U32(10 + 12 * n), 0u);  // no next directory
    EXPECT_EQ(U32(14 + 12 * n), 300u);
    EXPECT_EQ(U32(18 + 12 * n), 1u);
    EXPECT_EQ(U32(22 + 12 * n), 150u);
    EXPECT_EQ(b.size(), 100006u);
    EXPECT_EQ(b.substr(100000), std::string("\1\2\3\4\5\6", 6));
    double tie[18];
    std::memcpy(tie, &b[10024], sizeof(tie));
    EXPECT_EQ(tie[15], 10);
    EXPECT_EQ(U16(10024 + 144), 1u);      // key directory version
    EXPECT_EQ(U16(10024 + 144 + 8), 1024u);
    // It reads back as written.
    TTIFF_File r;
    ASSERT_TRUE(r.Open(p));
    pHdrTiff rh = nullptr;
    ASSERT_TRUE(r.GetTiffHdr(rh));
    EXPECT_EQ(rh->TiePoints.Count, 3u);
    EXPECT_EQ(rh->GeoScales.ScaleY, scale ? 3 : 0);
    EXPECT_EQ(rh->GeoKeys.CountBlocks, 1u);
    uint8_t* line = nullptr;
    ASSERT_TRUE(r.GetTiffLine(2, line));
    EXPECT_EQ(line[2], 6);
    EXPECT_FALSE(r.GetTiffLine(3, line));
  }
  // GeoTIFF data that would reach the strip is refused.
  TTIFF_File t;
  ASSERT_TRUE(t.New(p));
  THdrTIFF h;
  h.LengthX = h.LengthY = 1;
  h.TiePoints.Count = 2000;
  h.TiePoints.pTiePoints.assign(12000, 0);
  h.GeoKeys.CountBlocks = 1;
  h.GeoKeys.pGeoKeyBlocks = {1024, 0, 1, 2};
  EXPECT_FALSE(t.SetTiffHdr(&h));
  std::system(("rm -rf " + std::string(tmpl)).c_str());
}

// GDAL writes a source image in several layouts; each imports to the
// source's pixels, the palette to its colours, the georeference to pixel
// centres.
TEST_F(TiffImportTest, WhatGdalWritesImportsToGdalValues) {
  ASSERT_TRUE(outside::Installed("gdal_translate"));
  const int W = 37, H = 23;
  const struct {
    const char* name;
    int bits;
    bool palette;
  } sources[] = {{"pal", 8, true}, {"u16", 16, false}, {"rgb", 24, false}};
  const struct {
    const char* name;
    const char* options;
  } layouts[] = {{"strip", ""},
                 {"strip5", "-co BLOCKYSIZE=5"},
                 {"tiled", "-co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=16"},
                 {"deflate_tiled", "-co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=16 -co COMPRESS=DEFLATE"},
                 {"lzw", "-co COMPRESS=LZW"}};
  for (const auto& s : sources) {
    const std::string src = Path(std::string(s.name) + "_src.tif");
    ASSERT_TRUE(itest::Save(itest::MakeBitmap(W, H, s.bits, s.palette), src, FIF_TIFF));
    for (const auto& l : layouts) {
      const std::string out = Path(std::string(s.name) + "_" + l.name + ".tif");
      const std::string cmd = std::string("gdal_translate -q ") + l.options +
                              " -a_srs EPSG:32637 -a_ullr 500000 6000000 500370 5999770 '" + src + "' '" + out +
                              "' >/dev/null 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      ASSERT_TRUE(ImportTiff(out, true)) << out << " " << (answers_->Questions().empty() ? "" : answers_->Questions()[0].text);
      const std::string frm = ChangeFileExt(out, ".frm");
      ExpectSamePixels(frm, src);
      const auto rows = Corners(frm);
      ASSERT_EQ(rows.size(), 3u) << out;
      // Northing first, pixel centres: 10 m pixels from (500000, 6000000).
      EXPECT_NEAR(rows[0][0], 5999995, 1e-6);
      EXPECT_NEAR(rows[0][1], 500005, 1e-6);
      EXPECT_NEAR(rows[1][1], 500005 + 10.0 * (W - 1), 1e-6);
      EXPECT_EQ(rows[1][2], W - 1);
      EXPECT_NEAR(rows[2][0], 5999995 - 10.0 * (H - 1), 1e-6);
      EXPECT_EQ(rows[2][3], H - 1);
      if (s.palette) {
        IPaletteEx* pal = LoadPalette(ChangeFileExt(out, ".palette").c_str());
        ASSERT_NE(pal, nullptr) << out;
        pal->AddRef();
        PALETTERGB c{};
        ASSERT_TRUE(pal->GetValue(&c, 200));
        EXPECT_EQ(c.r, 255 - 200);
        EXPECT_EQ(c.g, 100);
        EXPECT_EQ(c.b, 200 ^ 0x5A);
        pal->Release();
      }
    }
  }
  EXPECT_TRUE(answers_->Questions().empty());
}

// GDAL writes a single band interleaved by band with PlanarConfig 2 (as the
// SRTM hillshades come): one sample a pixel is stored alike either way, so
// the file imports to the source's pixels; three samples so stay refused.
TEST_F(TiffImportTest, SingleBandWrittenByBandImportsToGdalValues) {
  ASSERT_TRUE(outside::Installed("gdal_translate"));
  const int W = 29, H = 17;
  const struct {
    const char* name;
    int bits;
    bool palette;
  } sources[] = {{"pal", 8, true}, {"u16", 16, false}};
  const char* const layouts[] = {"", "-co TILED=YES -co BLOCKXSIZE=16 -co BLOCKYSIZE=16", "-co COMPRESS=DEFLATE"};
  for (const auto& s : sources) {
    const std::string src = Path(std::string(s.name) + "_bsrc.tif");
    ASSERT_TRUE(itest::Save(itest::MakeBitmap(W, H, s.bits, s.palette), src, FIF_TIFF));
    for (size_t l = 0; l < std::size(layouts); ++l) {
      const std::string out = Path(std::string(s.name) + "_band" + std::to_string(l) + ".tif");
      const std::string cmd = std::string("gdal_translate -q -co INTERLEAVE=BAND ") + layouts[l] + " '" + src +
                              "' '" + out + "' >/dev/null 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      TTIFF_File t;
      ASSERT_TRUE(t.Open(out));
      pHdrTiff h = nullptr;
      ASSERT_TRUE(t.GetTiffHdr(h));
      ASSERT_EQ(h->PlanarConfig, 2) << out;  // what the import meets
      t.Close();
      ASSERT_TRUE(ImportTiff(out, true)) << out << " "
                                         << (answers_->Questions().empty() ? "" : answers_->Questions()[0].text);
      ExpectSamePixels(ChangeFileExt(out, ".frm"), src);
    }
  }
  EXPECT_TRUE(answers_->Questions().empty());
  const std::string rgb = Path("rgb_bsrc.tif"), out = Path("rgb_band.tif");
  ASSERT_TRUE(itest::Save(itest::MakeBitmap(W, H, 24, false), rgb, FIF_TIFF));
  ASSERT_EQ(std::system(("gdal_translate -q -co INTERLEAVE=BAND '" + rgb + "' '" + out + "'").c_str()), 0);
  ExpectRefused(out, "PlanarConfig  > 1");
}

// Larger than one frame each way, in many strips: frames cut from bands of
// rows, the right and bottom frames padded.
TEST_F(TiffImportTest, SeveralFramesFromManyStrips) {
  for (int bits : {8, 16, 24}) {
    const std::string f = Path("frames" + std::to_string(bits) + ".tif");
    ASSERT_TRUE(itest::Save(itest::MakeBitmap(1100, 1030, bits), f, FIF_TIFF));
    ASSERT_TRUE(ImportTiff(f, true)) << bits;
    ExpectSamePixels(ChangeFileExt(f, ".frm"), f);
  }
}

TEST_F(TiffImportTest, ScaleAndTiePointsGiveCornersAtPixelCentres) {
  // The scale-10 example: first row 5999995, 500005, 0, 0.
  const std::string a = Write("a.tif", itest::GeoTiffBytes(5, 4, {10, 10, 0}, {0, 0, 0, 500000, 6000000, 0}));
  ASSERT_TRUE(ImportTiff(a, true));
  auto rows = Corners(a);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<double>{5999995, 500005, 0, 0}));
  EXPECT_EQ(rows[1], (std::vector<double>{5999995, 500045, 4, 0}));
  EXPECT_EQ(rows[2], (std::vector<double>{5999965, 500005, 0, 3}));
  ExpectSamePixels(ChangeFileExt(a, ".frm"), a);

  // Pixel is point: tie points name pixel centres, nothing is added.
  const std::string keysPoint = Bytes16({1, 1, 0, 1, 1025, 0, 1, 2});
  auto e = ttest::Basic(5, 4, 1, 8, 1);
  e.push_back({33550, ttest::kDouble, 3, BytesD({10, 10, 0})});
  e.push_back({33922, ttest::kDouble, 6, BytesD({0, 0, 0, 500000, 6000000, 0})});
  e.push_back({34735, ttest::kShort, 8, keysPoint});
  const std::string b = Write("b.tif", ttest::BuildTiff(e, std::string(20, '\7')));
  ASSERT_TRUE(ImportTiff(b, true));
  rows = Corners(b);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::vector<double>{6000000, 500000, 0, 0}));

  // Tie points without a scale: each one a row, half a pixel back under
  // pixel is area, as they are under pixel is point.
  for (const bool point : {false, true}) {
    auto f = ttest::Basic(5, 4, 1, 8, 1);
    f.push_back({33922, ttest::kDouble, 18, BytesD({0, 0, 0, 100, 200, 0, 5, 0, 0, 150, 200, 0, 0, 4, 0, 100, 160, 0})});
    if (point) f.push_back({34735, ttest::kShort, 8, keysPoint});
    const std::string c = Write(point ? "cp.tif" : "ca.tif", ttest::BuildTiff(f, std::string(20, '\7')));
    ASSERT_TRUE(ImportTiff(c, true));
    rows = Corners(c);
    ASSERT_EQ(rows.size(), 3u);
    const double h = point ? 0 : 0.5;
    EXPECT_EQ(rows[1], (std::vector<double>{200, 150, 5 - h, 0 - h}));
    EXPECT_EQ(rows[2], (std::vector<double>{160, 100, 0 - h, 4 - h}));
  }
  // Exactly one scale zero: no ".corners".
  auto g = ttest::Basic(5, 4, 1, 8, 1);
  g.push_back({33550, ttest::kDouble, 3, BytesD({10, 0, 0})});
  g.push_back({33922, ttest::kDouble, 6, BytesD({0, 0, 0, 500000, 6000000, 0})});
  const std::string d = Write("d.tif", ttest::BuildTiff(g, std::string(20, '\7')));
  ASSERT_TRUE(ImportTiff(d, true));
  EXPECT_FALSE(sys::FileExists(CornersName(d)));
  EXPECT_TRUE(answers_->Questions().empty());

  // A table that cannot be written (a folder of its name) fails the import
  // with the file named, and no unplaced raster is left.
  const std::string blocked = Write("t.tif", itest::GeoTiffBytes(5, 4, {10, 10, 0}, {0, 0, 0, 500000, 6000000, 0}));
  ASSERT_TRUE(sys::CreateDir(CornersName(blocked)));
  answers_->AnswerMessage(ui::mrOk);
  EXPECT_FALSE(ImportTiff(blocked, true));
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_EQ(answers_->Questions()[0].text, "Не могу записать файл " + CornersName(blocked));
  EXPECT_FALSE(sys::FileExists(ChangeFileExt(blocked, ".frm")));
}

TEST_F(TiffImportTest, WithoutGeoTagsTheWorldFileGivesCorners) {
  const std::string a = Write("plain.tif", ttest::BuildTiff(ttest::Basic(6, 5, 1, 8, 1), std::string(30, '\1')));
  ASSERT_TRUE(sys::WriteWholeFile(Path("plain.tfw"), "2\r\n0\r\n0\r\n-2\r\n1001\r\n2001\r\n"));
  ASSERT_TRUE(ImportTiff(a, true));
  const auto rows = Corners(a);
  ASSERT_EQ(rows.size(), 4u);
  // Swapped for the ".frm": northing first; the world file's (0, 0) is the
  // centre of pixel (0, 0).
  EXPECT_EQ(rows[0], (std::vector<double>{2001, 1001, 0, 0}));
  EXPECT_EQ(rows[2], (std::vector<double>{2001 - 2000, 1001 + 2000, 1000, 1000}));
}

// Imported through the command, the world file deleted, imported again:
// the earlier ".corners" goes with it.
TEST_F(TiffImportTest, ReimportAfterTheWorldFileIsDeletedLeavesNoCorners) {
  const std::string a = Write("scan.tif", ttest::BuildTiff(ttest::Basic(6, 5, 1, 8, 1), std::string(30, '\1')));
  ASSERT_TRUE(sys::WriteWholeFile(Path("scan.tfw"), "2\r\n0\r\n0\r\n-2\r\n1001\r\n2001\r\n"));
  answers_->AnswerOpen({a});
  ImportTIFF1Click();
  ASSERT_TRUE(sys::FileExists(CornersName(a)));
  ASSERT_TRUE(sys::DeleteFile(Path("scan.tfw")));
  answers_->AnswerOpen({a});
  ImportTIFF1Click();
  EXPECT_TRUE(sys::FileExists(Path("scan.frm")));
  EXPECT_FALSE(sys::FileExists(CornersName(a)));
  EXPECT_EQ(answers_->Questions().size(), 2u);  // the two file choices, no message
}

TEST_F(TiffImportTest, RefusalsInOrderLeaveNoFileAndKeepAnEarlierRaster) {
  const auto Grey = [](std::vector<ttest::Entry> extra, uint16_t spp = 1, uint16_t bits = 8, size_t pixels = 0) {
    auto e = ttest::Basic(4, 3, spp, bits, spp == 3 ? 2 : 1);
    for (auto& x : extra) e.push_back(x);
    return ttest::BuildTiff(e, std::string(pixels != 0 ? pixels : size_t(12 * spp * bits / 8), '\5'));
  };
  std::string mm = Grey({});
  mm[0] = mm[1] = 'M';
  std::string big = Grey({});
  big[2] = 43;
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"mm.tif", mm, kNotTiff},
      {"bigtiff.tif", big, kNotTiff},
      {"text.tif", "not a tiff at all", kNotTiff},
      {"thr.tif", Grey({{263, ttest::kShort, 1, Bytes16({2})}, {284, ttest::kShort, 1, Bytes16({2})}}),
       "Thresholding <> 1"},
      // PlanarConfig 2: refused for three samples, taken for one
      // (SingleBandWrittenByBandImportsToGdalValues, on files GDAL writes).
      {"spp.tif",
       Grey({{277, ttest::kShort, 1, Bytes16({2})}, {258, ttest::kShort, 2, Bytes16({8, 8})},
             {279, ttest::kLong, 1, Bytes32({24})}},
            1, 8, 24),
       "SamplesPerPixel <> 1,3"},
      {"bits4.tif", Grey({{258, ttest::kShort, 1, Bytes16({4})}}), "BitsPerSample <> 8, 16"},
      {"rgb16.tif", Grey({}, 3, 16), kCantCreateFile},
  };
  for (const auto& c : cases) {
    const std::string f = Write(c.name, c.bytes);
    const std::string frm = ChangeFileExt(f, ".frm");
    ASSERT_TRUE(sys::WriteWholeFile(frm, "earlier"));
    ExpectRefused(f, c.message);
    std::string kept;
    ASSERT_TRUE(sys::ReadWholeFile(frm, kept));
    EXPECT_EQ(kept, "earlier") << c.name;
  }
}

// Offsets and counts past the end: no crash, a refusal, no file.
TEST_F(TiffImportTest, BrokenTiffsAreRefused) {
  const auto Tiff = [](std::vector<ttest::Entry> extra, uint32_t pixels = 12) {
    auto e = ttest::Basic(4, 3, 1, 8, 1);
    for (auto& x : extra)
      for (auto& y : e)
        if (y.tag == x.tag) y = x;
    for (auto& x : extra)
      if (std::none_of(e.begin(), e.end(), [&](auto& y) { return y.tag == x.tag; })) e.push_back(x);
    return ttest::BuildTiff(e, std::string(pixels, '\5'));
  };
  std::string cut = Tiff({});
  cut.resize(8 + 2 + 12 * 3);
  std::string tiles = Tiff({{322, ttest::kLong, 1, Bytes32({16})},
                            {323, ttest::kLong, 1, Bytes32({16})},
                            {324, ttest::kLong, 1, Bytes32({40})}},
                           100);  // the tile runs past the end
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"cut.tif", cut, kNotTiff},
      {"strip_past.tif", Tiff({{273, ttest::kLong, 1, Bytes32({0x7FFFFFF0})}}), kNotTiff},
      {"strips_many.tif", Tiff({{273, ttest::kLong, 0x40000000, Bytes32({60, 0})}}), kNotTiff},
      {"counts_many.tif", Tiff({{279, ttest::kLong, 0xFFFFFFF0, Bytes32({60, 0})}}), kNotTiff},
      {"colormap_past.tif",
       Tiff({{262, ttest::kShort, 1, Bytes16({3})}, {320, ttest::kShort, 768, Bytes32({0x10000, 0})}}), kNotTiff},
      {"ties_past.tif", Tiff({{33922, ttest::kDouble, 600000, BytesD({0, 0, 0, 1, 2, 0})}}), kNotTiff},
      {"keys_past.tif", Tiff({{34735, ttest::kShort, 4000, Bytes16({1, 1, 0, 1, 1024, 0, 1, 2})}}), kNotTiff},
      {"tile_past.tif", tiles, kTiffReadError},
  };
  for (const auto& c : cases) ExpectRefused(Write(c.name, c.bytes), c.message);
}

// A write that falls short (the file-size limit) is reported, and the
// partial raster is removed; the batch driver imports each chosen file.
TEST_F(TiffImportTest, ShortWritesAreReportedAndTheBatchImportsEachFile) {
  const std::string a = Path("big.tif");
  ASSERT_TRUE(itest::Save(itest::MakeBitmap(300, 300, 24), a, FIF_TIFF));
  answers_->AnswerMessage(ui::mrOk);
  const bool imported = ttest::UnderFileSizeLimit(150000, [&] { return ImportTiff(a, true); });
  EXPECT_FALSE(imported);
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_EQ(answers_->Questions()[0].text, kCantCreateFile);
  EXPECT_FALSE(sys::FileExists(Path("big.frm")));
  EXPECT_FALSE(sys::FileExists(Path("big.importing.frm")));

  answers_ = std::make_unique<ui::ScriptedInteraction>();
  const std::string b = Path("b1.tif"), c = Path("c1.tif");
  ASSERT_TRUE(itest::Save(itest::MakeBitmap(20, 10, 8, true), b, FIF_TIFF));
  ASSERT_TRUE(itest::Save(itest::MakeBitmap(20, 10, 16), c, FIF_TIFF));
  answers_->AnswerOpen({b, c});
  ImportTIFF1Click();
  ExpectSamePixels(Path("b1.frm"), b);
  ExpectSamePixels(Path("c1.frm"), c);
  EXPECT_TRUE(sys::FileExists(Path("b1.palette")));
  EXPECT_EQ(MyRastrForm->OpenDialog1.FilterIndex, 1);  // restored
}

// A file larger than what is read ahead at once, its strips stored last
// first: every row, read alone in any order or in runs across strips, is
// the row stored.
TEST_F(TiffImportTest, RowsOfABigFileReadInAnyOrder) {
  constexpr uint32_t kW = 300, kH = 200, kRps = 40, kStrips = kH / kRps, kStrip = kW * 3 * kRps;
  std::string rows;  // row r at r * kW * 3, as the image has them
  for (uint32_t i = 0; i < kW * kH * 3; ++i) rows += char((i * 2654435761u) >> 13);
  auto build = [&](uint32_t PixAt) {
    std::string offsets, counts, pix;
    for (uint32_t k = 0; k < kStrips; ++k) {
      offsets += Bytes32({PixAt + (kStrips - 1 - k) * kStrip});
      counts += Bytes32({kStrip});
    }
    for (uint32_t k = kStrips; k-- > 0;) pix += rows.substr(size_t(k) * kStrip, kStrip);
    auto e = ttest::Basic(kW, kH, 3, 8, 2);
    for (auto& x : e) {
      if (x.tag == 273) x = {273, ttest::kLong, kStrips, offsets};
      if (x.tag == 278) x.data = Bytes32({kRps});
      if (x.tag == 279) x = {279, ttest::kLong, kStrips, counts};
    }
    return ttest::BuildTiff(e, pix);
  };
  // The pixels follow everything else: their place is the size less theirs.
  const std::string bytes = build(uint32_t(build(0).size() - rows.size()));
  ASSERT_GT(bytes.size(), size_t(150000));
  TTIFF_File t;
  ASSERT_TRUE(t.Open(Write("big.tif", bytes)));
  const size_t line = kW * 3;
  auto stored = [&](uint32_t r) { return rows.substr(size_t(r - 1) * line, line); };
  std::vector<uint32_t> order;
  for (uint32_t r = 1; r <= kH; ++r) order.push_back(r);
  for (uint32_t r = kH; r >= 1; --r) order.push_back(r);
  for (uint32_t k = 0; k < kH; ++k) order.push_back(1 + (k * 73) % kH);
  for (uint32_t r : order) {
    uint8_t* buf = nullptr;
    ASSERT_TRUE(t.GetTiffLineRgb(r, buf) && buf) << r;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buf), line), stored(r)) << r;
  }
  struct Run {
    uint32_t first, count;
  } runs[] = {{1, kH}, {35, 10}, {39, 3}, {100, 101}, {200, 1}};
  for (const Run& run : runs) {
    std::string got(size_t(run.count) * line, '\0');
    ASSERT_TRUE(t.GetTiffRowsRgb(run.first, run.count, reinterpret_cast<uint8_t*>(got.data()))) << run.first;
    EXPECT_EQ(got, rows.substr(size_t(run.first - 1) * line, got.size())) << run.first;
  }
  EXPECT_FALSE(t.GetTiffRowsRgb(150, 52, reinterpret_cast<uint8_t*>(std::string(52 * line, '\0').data())));
}

TEST_F(TiffImportTest, DamagedTiffsReadOrFailCleanly) {
  auto e = ttest::Basic(9, 7, 3, 8, 2);
  e.push_back({33550, ttest::kDouble, 3, BytesD({10, 10, 0})});
  e.push_back({33922, ttest::kDouble, 6, BytesD({0, 0, 0, 500000, 6000000, 0})});
  e.push_back({34735, ttest::kShort, 8, Bytes16({1, 1, 0, 1, 1025, 0, 1, 2})});
  std::string pix;
  for (int i = 0; i < 9 * 7 * 3; ++i) pix += char(i);
  const std::string valid = ttest::BuildTiff(e, pix);
  std::vector<size_t> fields = {4, 8};
  for (size_t k = 0; k < e.size(); ++k) fields.push_back(10 + 12 * k + 4), fields.push_back(10 + 12 * k + 8);
  const auto cases = robust::Mutations(valid, 0x7115, 400, fields, 500);
  const std::string p = Path("case.tif");
  robust::RunAll(cases, [&](const robust::Case& c) {
    ASSERT_TRUE(sys::WriteWholeFile(p, c.bytes));
    TTIFF_File t;
    if (!t.Open(p)) return;
    pHdrTiff h = nullptr;
    ASSERT_TRUE(t.GetTiffHdr(h));
    uint8_t* buf = nullptr;
    // Either answer is right for a damaged file: only a crash or a
    // sanitizer report is a fault.
    for (uint32_t r = 1; r <= std::min<uint32_t>(h->LengthY, 64); ++r) (void)t.GetTiffLine(r, buf);
    for (uint32_t k = 1; k <= std::min<uint32_t>(h->NumbTileOffset, 64); ++k) (void)t.GetTiffTile(k, buf);
  });
}

// A first directory of eight one-bit samples a pixel, found by the fuzzer:
// the image library asserts (ends the program) on samples it does not
// decode, so such a file is refused before it is handed over.
TEST_F(TiffImportTest, SamplesTheDecoderCannotTakeAreRefusedBeforeIt) {
  const std::string hex =
      "49492a00080000000b000001040001000000080000000101040001000000060000000244010001000000080000008284"
      "030001000000010000000601030000000100000100001101040001000000da0000001501030001000000080000000101"
      "040001000000060000000244010001000000080000008284030001000000010000000601030000000100000100001101"
      "040001000000da0000001501030001000000010000001601040001000000060000001701040001000000000100000001"
      "0000001601040001000000060000001701040001000000300000000e830c00030000009200000082840c000000000000"
      "0000000000000000000000100000000000000080841e410000000060e35641000000000000000000070e151c232a310d"
      "141b222930377e1a21282f363d444b272e353c434a5158343b424950575e6541484f565d646b72";
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  const std::string p = Path("eight.tif");
  ASSERT_TRUE(sys::WriteWholeFile(p, bytes));
  TTIFF_File t;
  EXPECT_FALSE(t.Open(p));
}

}  // namespace

namespace {

// A directory naming the width twice: the first is the width, as the decoder
// reads it, so that the sizes checked before decoding are the decoded ones
// (a later tiny width let a 130-byte file make the decoder ask for 5.7 GB).
TEST_F(TiffImportTest, ATagNamedTwiceCountsOnceAsTheDecoderReadsIt) {
  std::string pix;
  for (int i = 0; i < 30; ++i) pix += char(i * 7);
  std::string bytes = ttest::BuildTiff(ttest::Basic(6, 5, 1, 8, 1), pix);
  // Entries run 256, 257, 258, 259, ...: the compression entry (none is the
  // default) becomes a second width of 3.
  ASSERT_EQ(bytes.substr(10 + 12 * 3, 2), ttest::Bytes16({259}));
  bytes.replace(10 + 12 * 3, 12, ttest::Bytes16({256, ttest::kShort}) + ttest::Bytes32({1}) + ttest::Bytes16({3, 0}));
  {
    TTIFF_File t;
    ASSERT_TRUE(t.Open(Write("twice.tif", bytes)));
    pHdrTiff h = nullptr;
    ASSERT_TRUE(t.GetTiffHdr(h) && h);
    EXPECT_EQ(h->LengthX, 6u);
    uint8_t* row = nullptr;
    ASSERT_TRUE(t.GetTiffLine(2, row));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row), 6), pix.substr(6, 6));
  }
  // The fuzzer's file: a width of 0x44000006 first, then one of 1.
  const uint8_t found[] = {
      0x49, 0x49, 0x2a, 0x00, 0x08, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00,
      0x06, 0x00, 0x00, 0x44, 0x01, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x02, 0x01,
      0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x03, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
      0x01, 0x00, 0x00, 0x00, 0x11, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x11, 0x01,
      0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x7a, 0x00, 0x00, 0x00, 0x15, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
      0x01, 0x00, 0x00, 0x00, 0x16, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x0e, 0x15, 0x1c,
      0x23, 0x2a, 0x31, 0x4d, 0x54, 0x5b, 0x62, 0x69, 0x70, 0x77, 0x7e, 0x85, 0x8c, 0x93, 0x9a, 0xa1, 0xa8, 0xaf,
      0xb6, 0xbd, 0xc4, 0xcb};
  TTIFF_File t;
  EXPECT_FALSE(t.Open(Write("found.tif", std::string(reinterpret_cast<const char*>(found), sizeof(found)))));
}

}  // namespace
