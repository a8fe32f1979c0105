// The raster window and its dialogs made once for the window tests, with
// the program-wide objects, answers through a scripted Interaction and a
// scratch folder of rasters.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "landscribe/raster/colorsep/CDivUnit.h"
#include "landscribe/raster/dialogs/RastrDialogs.h"
#include "landscribe/raster/dialogs/RastrInfo.h"
#include "landscribe/raster/dialogs/TableRastr.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/gdi/bitmap.h"
#include "platform/ui/interaction.h"
#include "platform/ui/ui_test_app.h"
#include "raster_test_util.h"

namespace rtest {

class RasterWindowTest : public TempDirTest {
 protected:
  static void SetUpTestSuite() {
    uitest::App();
    // The work objects are made again when a test before has freed them
    // (making them keeps those that exist).
    CreateGlobalObjects();
    static bool made = false;
    if (!made) {
      ui::SetMonitorsForTest({});
      CreateCDivObj();
      CreateParamDialogs();
      CreateRasterDialogs();
      MyRastrForm = new TMyRastrForm;
      made = true;
    }
  }
  void SetUp() override {
    TempDirTest::SetUp();
    answers_ = std::make_unique<ui::ScriptedInteraction>();
    MyRastrForm->CloseRastersClick();
    MyRastrForm->SpeedButtonZoomIn->SetDown(true);
    RastrWinCol = RastrWinRow = 0;
    RastrWinZoom = 1;
  }
  void TearDown() override {
    MyRastrForm->CloseRastersClick();
    // Palettes stay in their slots until reused or the exit; the tests
    // release them as the exit does.
    for (TElRastrs& e : RastrProject.ElRastrs) ReleaseInterface(e.FPalette);
    ReleaseInterface(OrigPalette);  // the copy opening raster 1 takes
    answers_.reset();
    TempDirTest::TearDown();
  }

  // An RGB raster of one colour with a ".corners" file placing its pixel
  // (0, 0) at map (x0, y0), one unit per pixel.
  std::string Rgb(const std::string& name, uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b, bool corners,
                  double x0 = 1000, double y0 = 2000) {
    std::string p = Path(name);
    EXPECT_TRUE(WriteRaster(p, 3, w, h, [=](uint32_t, uint32_t, uint8_t* px) { px[0] = r, px[1] = g, px[2] = b; }));
    if (corners) {
      EXPECT_TRUE(WriteCorners(p, w, h, x0, y0, 1));
    }
    return p;
  }
  // A DEM of 2-byte heights: value(col, row).
  std::string Dem(const std::string& name, uint32_t w, uint32_t h, const std::function<int16_t(uint32_t, uint32_t)>& v,
                  bool corners = true) {
    std::string p = Path(name);
    EXPECT_TRUE(WriteRaster(p, 2, w, h, [&](uint32_t c, uint32_t r, uint8_t* px) {
      int16_t z = v(c, r);
      std::memcpy(px, &z, 2);
    }));
    if (corners) {
      EXPECT_TRUE(WriteCorners(p, w, h, 1000, 2000, 1));
    }
    return p;
  }

  std::unique_ptr<ui::ScriptedInteraction> answers_;
};

}  // namespace rtest
