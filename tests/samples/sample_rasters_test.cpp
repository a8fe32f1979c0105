// The sample rasters open through the raster library with their
// georeference on the sample sheet, in its own coordinates: they cover its
// frame with a margin, the DEM holds the sheet's relief within the frame and
// nothing beyond it, the picture shows the lakes' water; the palette raster's
// palette has 256 colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geokern/api/raster.h"
#include "landscribe/mapstore/map_fixture.h"
#include "samples/SampleData.h"
#include "samples/SampleSheet.h"

namespace {

struct TOpened {
  ITransformedRaster* R = nullptr;
  explicit TOpened(const std::string& Path) : R(OpenTransformedRaster(Path.c_str(), true, true)) {
    if (R != nullptr) R->AddRef();
  }
  ~TOpened() {
    if (R != nullptr) R->Release();
  }
};

TEST_F(MapDirTest, SampleRastersLieOnTheSheet) {
  ASSERT_TRUE(MakeSampleRasters(dir_));
  const TSampleRasterPlace place = SampleRasterPlace();
  const TSheetCorners sheet = SampleSheetCorners();
  // The frame with its margin, the edges on whole cells.
  for (int k = 0; k < 4; ++k) {
    EXPECT_GE(place.North - sheet.X[k], kSampleRasterMargin);
    if (k < 2) {
      EXPECT_LT(place.North - sheet.X[k], kSampleRasterMargin + 30) << k;  // the north edge bends
    }
    EXPECT_GE(sheet.Y[k] - place.West, kSampleRasterMargin);
    EXPECT_GE(sheet.X[k] - (place.North - place.Height * kSampleRasterCell), kSampleRasterMargin);
    EXPECT_GE(place.West + place.Width * kSampleRasterCell - sheet.Y[k], kSampleRasterMargin);
  }
  EXPECT_EQ(std::fmod(place.North, kSampleRasterCell), 0);
  EXPECT_EQ(std::fmod(place.West, kSampleRasterCell), 0);
  EXPECT_GT(place.Width, 800u);
  EXPECT_GT(place.Height, 1000u);

  const int32_t cells[kSampleRasterCount] = {3, 1, 2};
  for (int32_t i = 0; i < kSampleRasterCount; ++i) {
    SCOPED_TRACE(kSampleRasterNames[i]);
    TOpened r(Path(kSampleRasterNames[i]));
    ASSERT_NE(r.R, nullptr);
    EXPECT_TRUE(r.R->IsReady());
    EXPECT_EQ(r.R->GetCellSize(), cells[i]);
    EXPECT_EQ(r.R->GetImageWidth(), int32_t(place.Width));
    EXPECT_EQ(r.R->GetImageHeight(), int32_t(place.Height));
    // Opened as the raster window opens a ".raster": northing first. Cell
    // positions are the cells' centres; the sheet's corners fall on their
    // cells.
    for (int k = 0; k < 4; ++k) {
      base::VERTEX in{sheet.X[k], sheet.Y[k]}, out{};
      ASSERT_TRUE(r.R->XY2ColRow(&out, &in, 1));
      EXPECT_NEAR(out.x, (sheet.Y[k] - place.West) / kSampleRasterCell - 0.5, 1e-6) << k;
      EXPECT_NEAR(out.y, (place.North - sheet.X[k]) / kSampleRasterCell - 0.5, 1e-6) << k;
    }
    base::VERTEX in{double(place.Width - 1), double(place.Height - 1)}, out{};
    ASSERT_TRUE(r.R->ColRow2XY(&out, &in, 1));
    EXPECT_NEAR(out.x, place.X(place.Height - 1), 1e-6);
    EXPECT_NEAR(out.y, place.Y(place.Width - 1), 1e-6);
  }

  // The DEM: the sheet's height at every cell inside the frame, rounded to
  // the metre; undefined beyond it.
  {
    TOpened dem(Path(kSampleRasterNames[2]));
    ASSERT_NE(dem.R, nullptr);
    int32_t inside = 0, outside = 0;
    for (uint32_t row = 0; row < place.Height; row += 7)
      for (uint32_t col = 0; col < place.Width; col += 7) {
        uint8_t v[2];
        ASSERT_TRUE(dem.R->GetPixel(int32_t(col), int32_t(row), v));
        int16_t z;
        std::memcpy(&z, v, 2);
        const double x = place.X(row), y = place.Y(col);
        if (InsideSampleSheet(x, y)) {
          ++inside;
          ASSERT_NEAR(z, SampleSheetHeight(x, y), 0.5) << col << " " << row;
        } else {
          ++outside;
          ASSERT_EQ(z, kSampleDemUndefined) << col << " " << row;
        }
      }
    EXPECT_GT(inside, 10 * outside / 4);
    EXPECT_GT(outside, 0);
  }
  // The picture: the lakes' water in blue where the sheet is flat at a
  // lake's level, the land in its tints.
  {
    TOpened rgb(Path(kSampleRasterNames[0]));
    ASSERT_NE(rgb.R, nullptr);
    int32_t water = 0, land = 0;
    for (uint32_t row = 1; row + 1 < place.Height; row += 3)
      for (uint32_t col = 1; col + 1 < place.Width; col += 3) {
        const double x = place.X(row), y = place.Y(col);
        if (!InsideSampleSheet(x, y)) continue;
        const double z = SampleSheetHeight(x, y);
        const bool flat =
            z == SampleSheetHeight(x + kSampleRasterCell, y) && z == SampleSheetHeight(x - kSampleRasterCell, y) &&
            z == SampleSheetHeight(x, y + kSampleRasterCell) && z == SampleSheetHeight(x, y - kSampleRasterCell);
        uint8_t v[3];
        ASSERT_TRUE(rgb.R->GetPixel(int32_t(col), int32_t(row), v));
        const bool blue = v[0] == 70 && v[1] == 130 && v[2] == 200;
        ASSERT_EQ(blue, flat) << col << " " << row;
        (flat ? water : land)++;
      }
    EXPECT_GT(water, 100);
    EXPECT_GT(land, 50 * water);
  }
  IPalette* p = LoadPalette(Path("sample_palette.palette").c_str());
  ASSERT_NE(p, nullptr);
  p->AddRef();
  EXPECT_EQ(p->Size(), 256);
  p->Release();
}

}  // namespace
