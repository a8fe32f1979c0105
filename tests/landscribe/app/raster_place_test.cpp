// A raster opened under a map that lies elsewhere on it: the main window's
// open shows map 1 fitted to the window over its part of the raster, "All"
// shows the map and the whole raster, and once the raster is closed - from
// either window - the map window draws the map without it. A raster in
// other coordinates than the map's (degrees under metres) is shown whole.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "landscribe/raster/raster_test_util.h"
#include "landscribe/raster/window/MyRastr.h"
#include "mouse_tools_fixture.h"
#include "platform/gdi/canvas.h"

namespace mwtest {
namespace {

constexpr gdi::Color kArea = 0x0000FF, kRasterColour = 0x5A3C1E;  // red; (30, 60, 90)

class RasterPlaceTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    MakeWindow(MyRastrForm);
    pow2_ = RastrScalePow2;
    RastrScalePow2 = true;
    AddStyle("30000000", 3, "x 0 3 2 255 Solid 1 255 Solid");
    // The map: 500 m square, its south-west corner at the plane's origin.
    map_ = WriteMap("m.sf", {Obj("30000000", '3', Box(100, 100, 400, 400))}, TFrame{0, 0, 500, 500});
    OpenWithView({map_}, 1.0);
  }
  void TearDown() override {
    if (MyRastrForm != nullptr) MyRastrForm->CloseRastersClick();
    RastrMode = false;
    RastrScalePow2 = pow2_;
    XRastrBeg = YRastrBeg = 0;
    RastrScale = 1;
    MouseToolsTest::TearDown();
  }
  // A raster of one colour, W x H cells of Cell units, its cell (0, 0) at
  // easting East and northing North.
  std::string Raster(const std::string& Name, uint32_t W, uint32_t H, double East, double North, double Cell) {
    const std::string p = Path(Name);
    EXPECT_TRUE(
        rtest::WriteRaster(p, 3, W, H, [](uint32_t, uint32_t, uint8_t* px) { px[0] = 30, px[1] = 60, px[2] = 90; }));
    EXPECT_TRUE(rtest::WriteCorners(p, W, H, East, North, Cell));
    return p;
  }
  // The screen point of a plane point.
  static std::pair<double, double> At(double X, double Y) {
    double x = 0, y = 0;
    TransPointAf(Project.KoefGaussScr, X, Y, x, y);
    return {x, y};
  }
  int RasterPixels() const { return Count(kRasterColour, 0, 0, ViewWidth, ViewHeight); }

  std::string map_;
  bool pow2_ = true;
};

TEST_F(RasterPlaceTest, TheMapIsFittedOnARasterThatReachesFarBeyondIt) {
  // 400 x 300 cells of 5 m from easting -1500 and northing 1000: the map
  // covers columns 300 .. 400 and rows 100 .. 200, far from the raster's
  // corner.
  const std::string r = Raster("wide.raster", 400, 300, -1500, 1000, 5);
  answers_.AnswerOpen({r});
  form_->OpenRastr->Click();
  ASSERT_TRUE(RastrMode);
  ASSERT_EQ(RastrProject.CountRastrs, 1);
  // The map's 100 x 100 cells fill the window at the largest step of a
  // power of two: its north-west corner within a step of (10, 10).
  const int32_t room = std::min(ViewWidth, ViewHeight) - 20;
  int32_t step = 1;
  while (step * 2 * 100 <= room) step *= 2;
  EXPECT_EQ(RastrScale, step);
  const auto nw = At(500, 0), se = At(0, 500);
  EXPECT_NEAR(nw.first, 10, step);
  EXPECT_NEAR(nw.second, 10, step);
  EXPECT_NEAR(se.first - nw.first, 100.0 * step, 1e-6);
  EXPECT_NEAR(se.second - nw.second, 100.0 * step, 1e-6);
  // Against the map's own fit, which fills the room the margins leave.
  EXPECT_NEAR(ZoomFactor, 100.0 * step / room, 1e-9);
  // The map's area over its part of the raster, the raster round it.
  const int mx = int((nw.first + se.first) / 2), my = int((nw.second + se.second) / 2);
  EXPECT_EQ(Px(mx, my), kArea);
  EXPECT_EQ(Px(int(nw.first) + 2, int(nw.second) + 2), kRasterColour);  // outside the area, inside the map
  EXPECT_GT(RasterPixels(), 1000);
  {
    gdi::Bitmap shot(ViewWidth, ViewHeight);
    ASSERT_TRUE(
        shot.canvas().BitBlt(0, 0, ViewWidth, ViewHeight, BackBuffer->canvas(), BufOffsetX, BufOffsetY, gdi::SRCCOPY));
    ASSERT_TRUE(shot.SaveToPngFile(sys::TempDir() + "/ls_map_fitted_on_raster.png"));
  }

  // "All": the map and the whole raster, the raster's corner at (10, 10).
  form_->FitIn->Click();
  // The whole raster fits the window with its margins, and would not at
  // the next larger step.
  const int32_t s = RastrScale;
  const double k = s > 0 ? s : 1.0 / -s;
  EXPECT_LE(400 * k, ViewWidth - 20);
  EXPECT_LE(300 * k, ViewHeight - 20);
  EXPECT_TRUE(800 * k > ViewWidth - 20 || 600 * k > ViewHeight - 20) << s;
  const auto corner = At(1000, -1500);
  EXPECT_NEAR(corner.first, 10, std::max(1.0, k));
  EXPECT_NEAR(corner.second, 10, std::max(1.0, k));
  const auto m = At(250, 250);
  EXPECT_EQ(Px(int(m.first), int(m.second)), kArea);
  EXPECT_EQ(Px(int(corner.first + 3 * k), int(corner.second + 3 * k)), kRasterColour);
  EXPECT_EQ(Px(int(corner.first + 400 * k + 3), int(corner.second + 3 * k)), kMapBackground);

  // Closed in the raster window: at the next tick the map window draws the
  // map alone, where it was.
  RedrawState = 1;
  MyRastrForm->MainMenu1->Items().Find("Закрыть")->Click();
  EXPECT_FALSE(RastrMode);
  EXPECT_EQ(RedrawState, 0);
  FirstTick = false;  // the start-up step is behind
  Tick();
  EXPECT_EQ(RasterPixels(), 0);
  EXPECT_EQ(Px(int(m.first), int(m.second)), kArea);
  EXPECT_EQ(Px(int(corner.first + 3 * k), int(corner.second + 3 * k)), kMapBackground);

  // Opened and closed in the main window: drawn without it at once.
  answers_.AnswerOpen({r});
  form_->OpenRastr->Click();
  ASSERT_TRUE(RastrMode);
  EXPECT_GT(RasterPixels(), 1000);
  form_->CloseRastr->Click();
  EXPECT_FALSE(RastrMode);
  EXPECT_EQ(RasterPixels(), 0);
  EXPECT_EQ(Count(kArea, 0, 0, ViewWidth, ViewHeight) > 1000, true);
}

// The map fitted over a raster whose cells need a little more than one a
// screen pixel is shown at the raster's step of two cells a pixel, about
// half its own fit, and the zoom factor in the status bar says so.
TEST_F(RasterPlaceTest, TheZoomFactorShownAgreesWithTheViewOverARaster) {
  const auto width = [] { return At(0, 500).first - At(0, 0).first; };  // the map's, on the screen
  // The zoom factor the status bar shows with the cursor over the map.
  const auto shown = [this] {
    ui::SendMouseMove(*form_->PaintBox, 100, 100);
    const std::string t = form_->StatusBar1->PanelText(1);
    const size_t eq = t.find('=');
    EXPECT_NE(eq, std::string::npos) << t;
    double v = -1;
    std::istringstream(t.substr(eq + 1)) >> v;
    return v;
  };
  FitMapToWindow(1);
  const double fitted = width();
  EXPECT_EQ(shown(), 1.0);
  // Cells of which the map's 500 m take 1.05 times the room the window
  // gives it.
  const int32_t room = std::min(ViewWidth, ViewHeight) - 20;
  const double cell = 500.0 / (room * 1.05);
  const uint32_t cells = uint32_t(std::ceil(500 / cell)) + 2;
  answers_.AnswerOpen({Raster("fine.raster", cells, cells, 0, 500, cell)});
  form_->OpenRastr->Click();
  ASSERT_TRUE(RastrMode);
  EXPECT_EQ(RastrScale, -2);
  const double ratio = width() / fitted;
  EXPECT_NEAR(ratio, 1.05 / 2, 0.01);
  EXPECT_NEAR(ZoomFactor, ratio, 0.005);  // the fit itself draws its last pixel one short
  EXPECT_NEAR(shown(), ratio, 0.05 + 1e-9);
}

// A raster in degrees under a map in metres of a Gauss-Krueger zone lies
// nowhere near it, and the map lies nowhere on the raster's grid: the raster
// is shown whole from its corner, and "All" shows it so as well.
TEST_F(RasterPlaceTest, ARasterInOtherCoordinatesIsShownWhole) {
  ASSERT_TRUE(CloseAllMaps());
  const std::string gk = WriteMap("gk.sf", {Obj("30000000", '3', Box(6160100, 7500100, 6160400, 7500400))},
                                  TFrame{6160000, 7500000, 6160500, 7500500});
  OpenWithView({gk}, 1.0, 20 - 7500000, 540 + 6160000);
  const std::string r = Raster("degrees.raster", 300, 200, 37.4, 55.6, 0.001);
  answers_.AnswerOpen({r});
  form_->OpenRastr->Click();
  ASSERT_TRUE(RastrMode);
  EXPECT_EQ(XRastrBeg, 0);
  EXPECT_EQ(YRastrBeg, 0);
  EXPECT_EQ(RastrScale, 1);
  EXPECT_EQ(Px(5, 5), kRasterColour);
  EXPECT_EQ(Px(299, 199), kRasterColour);
  EXPECT_EQ(Px(301, 100), kMapBackground);
  EXPECT_EQ(Messages(kFitFailedText), 0u);
  RastrScale = 4;
  XRastrBeg = YRastrBeg = 50;
  form_->FitIn->Click();
  EXPECT_EQ(XRastrBeg, 0);
  EXPECT_EQ(YRastrBeg, 0);
  EXPECT_EQ(RastrScale, 1);
  EXPECT_EQ(Px(5, 5), kRasterColour);
}

}  // namespace
}  // namespace mwtest
