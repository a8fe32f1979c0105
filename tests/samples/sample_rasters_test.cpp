// The sample rasters open through the raster library with their
// georeference; the palette raster's palette has 256 colours.
#include <gtest/gtest.h>

#include "geokern/api/raster.h"
#include "landscribe/mapstore/map_fixture.h"
#include "samples/SampleData.h"

namespace {

TEST_F(MapDirTest, SampleRastersOpenGeoreferenced) {
  ASSERT_TRUE(MakeSampleRasters(dir_));
  const int32_t cells[kSampleRasterCount] = {3, 1, 2};
  for (int32_t i = 0; i < kSampleRasterCount; ++i) {
    ITransformedRaster* r = OpenTransformedRaster(Path(kSampleRasterNames[i]).c_str(), true, true);
    ASSERT_NE(r, nullptr) << kSampleRasterNames[i];
    r->AddRef();
    EXPECT_TRUE(r->IsReady());
    EXPECT_EQ(r->GetCellSize(), cells[i]);
    EXPECT_EQ(r->GetImageWidth(), 600);
    base::VERTEX in{600, 400}, out{};
    ASSERT_TRUE(r->ColRow2XY(&out, &in, 1));
    EXPECT_NEAR(out.x, 55.4, 1e-9);  // latitude first with the geographic flag
    EXPECT_NEAR(out.y, 37.6, 1e-9);
    r->Release();
  }
  IPalette* p = LoadPalette(Path("sample_palette.palette").c_str());
  ASSERT_NE(p, nullptr);
  p->AddRef();
  EXPECT_EQ(p->Size(), 256);
  p->Release();
}

}  // namespace
