// The sample symbol libraries: written, read back by the four library
// classes, and every entry drawn on one sheet kept as a test artefact
// (artefacts/symbol_sheet.png beside the test programs).
#include <gtest/gtest.h>

#include <cstdlib>

#include "landscribe/mapview/symbols/AreaFills.h"
#include "landscribe/mapview/symbols/LineStyles.h"
#include "landscribe/mapview/symbols/RasterSigns.h"
#include "landscribe/mapview/symbols/SampleSymbols.h"
#include "landscribe/mapview/symbols/VectorSigns.h"
#include "symbol_test_util.h"

namespace {

constexpr int kCellW = 330, kCellH = 64, kDrawW = 118, kColumns = 4;

std::string ArtefactPath(const std::string& name) {
  const char* bin = std::getenv("LS_BIN_DIR");
  std::string dir = bin ? std::string(bin) + "/../artefacts" : sys::TempDir() + "/ls_artefacts";
  EXPECT_TRUE(sys::CreateDir(dir) || sys::DirectoryExists(dir)) << dir;
  return dir + "/" + name;
}

TEST(SampleSymbols, EveryEntryOpensAndDrawsOnTheSheet) {
  const std::string base = symtest::ScratchPath("Landscribe");
  std::vector<TSampleSymbol> entries;
  ASSERT_TRUE(WriteSampleSymbolLibraries(base, &entries));
  TZCR raster;
  TZCV vector;
  TZCL lines;
  TZCP fills;
  ASSERT_TRUE(raster.OpenRFile(base + ".pgm"));
  ASSERT_TRUE(vector.OpenVFile(base + ".vgm"));
  ASSERT_TRUE(lines.OpenLFile(base + ".lin"));
  ASSERT_TRUE(fills.OpenPFile(base + ".plg"));
  int32_t counts[4] = {};
  for (const TSampleSymbol& e : entries) {
    const int lib = e.Library == ".pgm" ? 0 : e.Library == ".vgm" ? 1 : e.Library == ".lin" ? 2 : 3;
    EXPECT_EQ(++counts[lib], e.Number) << e.Library;
    EXPECT_FALSE(e.What.empty());
  }
  EXPECT_EQ(raster.Count(), counts[0]);
  EXPECT_EQ(vector.Count(), counts[1]);
  EXPECT_EQ(lines.Count(), counts[2]);
  EXPECT_EQ(fills.Count(), counts[3]);

  const int rows = (int(entries.size()) + kColumns - 1) / kColumns;
  gdi::Bitmap sheet = symtest::WhiteBitmap(kColumns * kCellW, rows * kCellH);
  gdi::Canvas& c = sheet.canvas();
  c.brush.style = gdi::BrushStyle::Clear;
  for (size_t i = 0; i < entries.size(); ++i) {
    const TSampleSymbol& e = entries[i];
    const int x0 = int(i % kColumns) * kCellW, y0 = int(i / kColumns) * kCellH;
    const int cx = x0 + kDrawW / 2, cy = y0 + kCellH / 2;
    const uint16_t nom = uint16_t(e.Number);
    if (e.Library == ".pgm") {
      raster.DrawRZnVCL(c, nom, cx, cy);
    } else if (e.Library == ".vgm") {
      vector.DrawVZn(c.Handle(), nom, cx, cy, 1.5f, 1.5f, 0, true, false);
      if (e.What.find("45") != std::string::npos) {  // the ellipse turned as well
        vector.DrawVZn(c.Handle(), nom, cx - 36, cy, 1.0f, 1.0f, 45, true, false);
        vector.DrawVZn(c.Handle(), nom, cx + 40, cy, 1.0f, 1.0f, 90, true, false);
      }
    } else if (e.Library == ".lin") {
      const gdi::Point line[] = {{x0 + 8, y0 + 50}, {x0 + 40, y0 + 14}, {x0 + 76, y0 + 48}, {x0 + 110, y0 + 18}};
      lines.DrawLine(c.Handle(), nom, line, 4, false);
    } else {
      const gdi::Point pts[] = {{x0 + 6, y0 + 6},   {x0 + 112, y0 + 10}, {x0 + 104, y0 + 58}, {x0 + 10, y0 + 54},
                                {x0 + 48, y0 + 24}, {x0 + 70, y0 + 24},  {x0 + 70, y0 + 40},  {x0 + 48, y0 + 40}};
      const int32_t n[] = {4, 4};
      fills.DrawPoly(c.Handle(), nom, pts, n, 2, false);
    }
    c.Flush();
    int drawn = 0;
    for (int y = y0; y < y0 + kCellH; ++y)
      for (int x = x0; x < x0 + kDrawW; ++x) drawn += sheet.Pixel(x, y) != gdi::clWhite;
    EXPECT_GT(drawn, 8) << e.Library << " " << e.Number;
    c.font = gdi::Font{"Arial", 11};
    c.bkMode = gdi::BkMode::Transparent;
    const std::string label = e.Library + " " + std::to_string(e.Number) + ": " + e.What;
    c.TextRect({x0 + kDrawW + 4, y0 + 2, x0 + kCellW - 4, y0 + kCellH - 2}, x0 + kDrawW + 4, y0 + 4,
               label.substr(0, 60));
    if (label.size() > 60)
      c.TextRect({x0 + kDrawW + 4, y0 + 2, x0 + kCellW - 4, y0 + kCellH - 2}, x0 + kDrawW + 4, y0 + 20,
                 label.substr(60, 60));
    c.pen = gdi::Pen{gdi::clSilver, 1};
    c.brush.style = gdi::BrushStyle::Clear;
    c.Rectangle(x0, y0, x0 + kCellW + 1, y0 + kCellH + 1);
  }
  EXPECT_TRUE(sheet.SaveToPngFile(ArtefactPath("symbol_sheet.png")));
}

}  // namespace
