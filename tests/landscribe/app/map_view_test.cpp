// The view of the map window: fits, zoom limits, the raster steps, history
// and the status read-outs.
#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/raster_standins.h"
#include "landscribe/raster/raster_test_util.h"
#include "landscribe/raster/window/MyRastr.h"
#include "map_window_fixture.h"
#include "platform/gdi/canvas.h"

using namespace mwtest;

namespace {
constexpr gdi::Color kRed = 0x0000FF, kGrey = kMapBackground;
}

// A map 1000 m wide and 500 m high fits a 1020 x 1020 paint box at one
// pixel per metre, its north-west corner at (10, 10), filling the upper
// half.
TEST_F(MapWindowTest, FitPutsTheMapTenPixelsFromTheCorner) {
  AddStyle("30000000", 3, "x 0 3 2 255 Solid 1 255 Solid");
  WriteMap("a.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, {0, 0, 500, 1000});
  ASSERT_EQ(Open({Path("a.sf")}), 1);
  EXPECT_DOUBLE_EQ(KisxB, 1.0);
  // The scale the transform gives: 999 pixels span the 1000 m width, 499
  // the 500 m height.
  EXPECT_NEAR(KtekB, 0.998, 1e-9);
  EXPECT_EQ(Px(10, 10), kRed);
  EXPECT_EQ(Px(9, 10), kGrey);
  EXPECT_EQ(Px(10, 9), kGrey);
  EXPECT_EQ(Px(1008, 508), kRed);
  EXPECT_EQ(Px(1011, 300), kGrey);
  EXPECT_EQ(Px(500, 512), kGrey);
  EXPECT_EQ(Project.KoefBackBuf.Current, 1);  // the pass pushed its view
}

// Frames that give no finite positive scale, and a paint box under its
// margins, report the fit's message and leave the view as it was.
TEST_F(MapWindowTest, FitWithoutAScaleReportsAndKeepsTheView) {
  WriteMap("a.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, {0, 0, 500, 1000});
  ASSERT_EQ(Open({Path("a.sf")}), 1);
  const double k = KtekB;
  const KoefAfType before = Project.KoefGaussScr;
  ASSERT_TRUE(ResizeViewBuffers(15, 15));
  FitMapToWindow(1);
  ASSERT_FALSE(answers_.Questions().empty());
  EXPECT_EQ(answers_.Questions().back().text, kFitFailedText);
  EXPECT_EQ(KtekB, k);
  EXPECT_EQ(std::memcmp(&before, &Project.KoefGaussScr, sizeof before), 0);
  ASSERT_TRUE(ResizeViewBuffers(1020, 1020));
  Project.ElProject[1].GabaritGauss = TGabarit{5, 5, 5, 9};
  FitMapToWindow(1);
  EXPECT_EQ(KtekB, k);
  EXPECT_TRUE(std::isfinite(KisxB) && KisxB > 0);
}

// Maps whose frame is flat or whose Gauss unit is unknown do not open.
TEST_F(MapWindowTest, DegenerateFramesDoNotOpen) {
  WriteMap("flat.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, {0, 0, 0, 1000});
  WriteMap("unit.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, {0, 0, 500, 1000}, 0, 0);
  EXPECT_EQ(Open({Path("flat.sf"), Path("unit.sf")}), 0);
  TGabarit g;
  EXPECT_FALSE(UnionMapExtents(g));
}

// Decimetres and centimetres of the Gauss frame come out in metres.
TEST_F(MapWindowTest, ExtentsInMetresWhateverTheUnit) {
  WriteMap("dm.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, {100, 200, 500, 1000}, 0, 2);
  WriteMap("cm.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, {0, 0, 700, 800}, 0, 3);
  ASSERT_EQ(Open({Path("dm.sf"), Path("cm.sf")}), 2);
  TGabarit g;
  ASSERT_TRUE(GetMapExtents(1, g));
  EXPECT_DOUBLE_EQ(g.Xmin, 100);
  EXPECT_DOUBLE_EQ(g.Ymax, 1000);
  ASSERT_TRUE(UnionMapExtents(g));
  EXPECT_DOUBLE_EQ(g.Xmax, 700);
  EXPECT_DOUBLE_EQ(g.Ymin, 0);
}

// Raster zoom steps: 1 -> -2 out, -2 -> 1 in, -4 -> -2 in.
TEST(RasterSteps, ClickStepsFollowTheRules) {
  struct {
    int32_t from;
    bool in;
    int32_t to;
  } rows[] = {{1, false, -2}, {-2, true, 1}, {-4, true, -2}, {-2, false, -4}, {2, true, 4}, {4, false, 2}};
  for (const auto& r : rows) {
    RastrScale = r.from;
    if (r.in)
      StepRasterIn(2.0);
    else
      StepRasterOut(2.0);
    EXPECT_EQ(RastrScale, r.to) << r.from << (r.in ? " in" : " out");
  }
  RastrScale = 3;
  EXPECT_DOUBLE_EQ(QuantiseZoomIn(1.4), 4.0 / 3);
  EXPECT_DOUBLE_EQ(QuantiseZoomOut(2.0), 1.5);
  RastrScale = 1;
}

// Degrees, minutes and seconds as the status bar writes them.
TEST(StatusBar, LatitudeInDegreesMinutesSeconds) {
  EXPECT_EQ(FormatDegMinSec(55.5), " 55° 30'  0.0\"");
  EXPECT_EQ(FormatDegMinSec(37.25), " 37° 15'  0.0\"");
}

// The history keeps five views; the back command restores the one before
// and leaves it to the next pass to record it again.
TEST_F(MapWindowTest, HistoryKeepsFiveViewsAndGoesBack) {
  WriteMap("a.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, {0, 0, 500, 1000});
  ASSERT_EQ(Open({Path("a.sf")}), 1);
  const double k1 = KtekB;
  ASSERT_TRUE(ZoomToRect(TZoomButton::Left, TRect{500, 250, 500, 250}, true));
  EXPECT_NEAR(KtekB, 2 * k1, 0.01);
  const double k2 = KtekB;
  EXPECT_EQ(Project.KoefBackBuf.Current, 2);
  for (int i = 0; i < 5; ++i) RedrawMap();
  EXPECT_EQ(Project.KoefBackBuf.Current, 5);
  RestorePrevView();
  EXPECT_EQ(Project.KoefBackBuf.Current, 3);
  EXPECT_EQ(KtekB, k2);
  Project.KoefBackBuf.Current = 1;
  const double now = KtekB;
  RestorePrevView();
  EXPECT_EQ(KtekB, now);
}

// A drag under 10 pixels changes nothing; a zoom beyond the limits neither.
TEST_F(MapWindowTest, SmallDragsAndZoomsPastTheLimitsChangeNothing) {
  WriteMap("a.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, {0, 0, 500, 1000});
  ASSERT_EQ(Open({Path("a.sf")}), 1);
  const double k = KtekB;
  EXPECT_FALSE(ZoomToRect(TZoomButton::Left, TRect{100, 100, 108, 150}, true));
  EXPECT_EQ(KtekB, k);
  ZoomToExtents(TGabarit{0, 0, 0.001, 0.001});
  EXPECT_EQ(KtekB, k);
}

// Status panels: with one map the map is named wherever the cursor is.
TEST_F(MapWindowTest, StatusNamesTheOnlyMap) {
  WriteMap("only.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, {6100000, 7400000, 6100500, 7401000});
  ASSERT_EQ(Open({Path("only.sf")}), 1);
  std::string p[6];
  ASSERT_TRUE(StatusTexts(2000, 2000, p));
  EXPECT_EQ(p[0], "only");
  EXPECT_EQ(p[1], "Kув.=  1.0");
  EXPECT_EQ(p[2].rfind("Xг=", 0), 0u);
  EXPECT_EQ(p[3].rfind("B= ", 0), 0u);
}

// A raster view whose georeference gives no transform is detected: the
// view keeps its transform and nothing is redrawn.
TEST_F(MapWindowTest, FailedRasterViewFitIsDetected) {
  WriteMap("a.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, {0, 0, 500, 1000});
  ASSERT_EQ(Open({Path("a.sf")}), 1);
  const KoefAfType before = Project.KoefGaussScr;
  const int32_t views = Project.KoefBackBuf.Current;
  standin::TCalls calls;
  auto* raster = new standin::TStandInRaster(calls);
  raster->AddRef();
  CurrRaster = raster;
  RastrMode = true;
  EXPECT_FALSE(CalcRasterViewCoefs());
  EXPECT_FALSE(RedrawWithRasters());
  EXPECT_EQ(std::memcmp(&before, &Project.KoefGaussScr, sizeof before), 0);
  EXPECT_EQ(Project.KoefBackBuf.Current, views);
  RastrMode = false;
  ReleaseInterface(CurrRaster);
  EXPECT_EQ(calls.Destroyed, 1);
}

// The line being created or edited is drawn over a copy of the picture:
// XOR segments, or coloured with the edit colour; the rubber band starts at
// its last vertex; the picture itself is left alone.
TEST_F(MapWindowTest, EditedLineOverThePicture) {
  WriteMap("a.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, {0, 0, 500, 1000});
  ASSERT_EQ(Open({Path("a.sf")}), 1);
  TPolyPolyLineM line;
  EXPECT_FALSE(DrawEditedLine(true, line, Project.KoefGaussScr));
  const TPointDouble pts[3] = {{250, 100}, {250, 500}, {100, 500}};
  ASSERT_TRUE(line.AddSubObj(pts, 3));
  const auto Sx = [](double Y) { return int(std::lround(10 + Y * 0.999)); };
  const auto Sy = [](double X) { return int(std::lround(10 + (500 - X) * 0.998)); };
  CreateLineKind = 0;
  ASSERT_TRUE(DrawEditedLine(true, line, Project.KoefGaussScr));
  EXPECT_EQ(OverlayBitmap->Pixel(Sx(300), Sy(250)), kMapBackground ^ 0xAAAAAA);
  EXPECT_EQ(RubberSegment, (gdi::Rect{Sx(500), Sy(100), Sx(500), Sy(100)}));
  ASSERT_TRUE(DrawEditedLine(false, line, Project.KoefGaussScr));
  EXPECT_EQ(OverlayBitmap->Pixel(Sx(300), Sy(250)), EditLineColor);
  EXPECT_EQ(Px(Sx(300), Sy(250)), kMapBackground);
  line.Clear();
  EXPECT_FALSE(DrawEditLineOverlay(line, false));
}

namespace {
// A raster of one value for every cell, cells of Size bytes.
class TOneValueRaster final : public ITransformedRaster {
 public:
  TOneValueRaster(int32_t Size, const void* Value) : size_(Size) { std::memcpy(value_, Value, size_t(Size)); }
  int32_t AddRef() override { return ++ref_; }
  int32_t Release() override { return --ref_; }
  int32_t GetImageWidth() override { return 100; }
  int32_t GetImageHeight() override { return 100; }
  int32_t GetTileWidth() override { return 100; }
  int32_t GetTileHeight() override { return 100; }
  int32_t GetCellSize() override { return size_; }
  int64_t GetFileSize() override { return 0; }
  bool GetPixel(int32_t, int32_t, void* v) override {
    std::memcpy(v, value_, size_t(size_));
    return true;
  }
  bool SetPixel(int32_t, int32_t, const void*) override { return false; }
  bool GetPixelBlock(int32_t, int32_t, int32_t, int32_t, void*) override { return false; }
  bool SetPixelBlock(int32_t, int32_t, int32_t, int32_t, const void*) override { return false; }
  void* GetTile(int32_t, int32_t) override { return nullptr; }
  IRaster* Fork(bool) override { return nullptr; }
  bool ColRow2XY(base::VERTEX*, const base::VERTEX*, int32_t) override { return false; }
  bool XY2ColRow(base::VERTEX*, const base::VERTEX*, int32_t) override { return false; }
  bool IsReady() override { return true; }
  bool Reload() override { return false; }

 private:
  int32_t size_;
  uint8_t value_[8] = {};
  int32_t ref_ = 0;
};
}  // namespace

// In raster mode the status panel shows the step, the raster pixel and its
// value by cell size.
TEST(StatusBar, RasterPixelReadOut) {
  const uint8_t b1 = 200, b3[3] = {1, 2, 3};
  const int16_t z2 = -42;
  const float z4 = 151.257f;
  TOneValueRaster r1(1, &b1), r2(2, &z2), r3(3, b3), r4(4, &z4);
  XRastrBeg = YRastrBeg = 0;
  RastrScale = 1;
  const std::pair<ITransformedRaster*, const char*> rows[] = {
      {&r1, "M=1; Xp=7; Yp=9; Ярк=200"},
      {&r2, "M=1; Xp=7; Yp=9; Z=-42"},
      {&r3, "M=1; Xp=7; Yp=9; 1:2:3"},
      {&r4, "M=1; Xp=7; Yp=9; Z=151.26"},
  };
  for (const auto& [raster, text] : rows) {
    CurrRaster = raster;
    EXPECT_EQ(RasterReadOut(7, 9), text);
  }
  CurrRaster = nullptr;
}

// A map in degrees reads its latitude and longitude straight, its plane
// values through the projection; a plane map reads degrees through the
// inverse.
TEST_F(MapWindowTest, StatusReadsDegrees) {
  WriteMap("deg.sf", {Obj("30000000", '3', Box(55.45, 37.4, 55.55, 37.6))}, {55.45, 37.4, 55.55, 37.6});
  ASSERT_EQ(Open({Path("deg.sf")}), 1);
  EXPECT_FALSE(MetricCoords);
  double x, y;
  TransPointAf(Project.KoefGaussScr, 55.5, 37.5, x, y);
  std::string p[6];
  ASSERT_TRUE(StatusTexts(int(std::lround(x)), int(std::lround(y)), p));
  EXPECT_NEAR(CursorB, 55.5, 0.001);
  EXPECT_NEAR(CursorL, 37.5, 0.001);
  EXPECT_EQ(p[3].rfind("B= 55° 2", 0) == 0 || p[3].rfind("B= 55° 30'", 0) == 0, true) << p[3];
  EXPECT_EQ(p[2].rfind("Xг= 615", 0), 0u) << p[2];  // about 6150 km north, in zone 7
  EXPECT_NE(p[2].find("Yг= 7405"), std::string::npos) << p[2];

  WriteMap("plane.sf", {Obj("30000000", '3', Box(0, 0, 500, 1000))}, {6150000, 7400000, 6150500, 7401000});
  ASSERT_EQ(Open({Path("plane.sf")}), 1);
  EXPECT_TRUE(MetricCoords);
  ASSERT_TRUE(StatusTexts(500, 200, p));
  EXPECT_NEAR(CursorB, 55.5, 0.1);
  EXPECT_NEAR(CursorL, 37.43, 0.01);  // 99.5 km west of zone 7's meridian, 39 degrees
}

// A map in degrees over a ".raster" whose ".corners" keep longitude first,
// opened the way the raster menu opens it: the map's frame lies on the
// raster's corners, the status reads latitude as B, and the "all" fit and
// the centring keep the two together.
TEST_F(MapWindowTest, DegreeMapLiesOnItsRaster) {
  AddStyle("30000000", 3, "x 0 3 2 255 Solid 1 255 Solid");
  WriteMap("deg.sf", {Obj("30000000", '3', Box(55.4, 37.4, 55.6, 37.6))}, {55.4, 37.4, 55.6, 37.6});
  ASSERT_EQ(Open({Path("deg.sf")}), 1);
  const std::string raster = Path("under.raster");
  const uint8_t kCell = 90;
  ASSERT_TRUE(rtest::WriteRaster(raster, 3, 300, 200, [&](uint32_t, uint32_t, uint8_t* p) {
    p[0] = p[1] = p[2] = kCell;
  }));
  // 37.4 .. 37.7 E from column 0 to 300, 55.6 .. 55.4 N from row 0 to 200:
  // the map covers its western two thirds.
  ASSERT_TRUE(rtest::WriteCorners(raster, 300, 200, 37.4, 55.6, 0.001));
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{raster}));
  XRastrBeg = YRastrBeg = 0;
  RastrScale = 1;
  RastrMode = true;
  // The fit of the map moves the raster layer under it: the map's 200 x 200
  // raster pixels fill the window at the largest step of a power of two
  // that lets them (4), its north-west corner within a step of (10, 10).
  FitMapToWindow(1);
  EXPECT_EQ(RastrScale, 4);
  EXPECT_EQ(XRastrBeg, -2);
  EXPECT_EQ(YRastrBeg, -2);
  {
    double x, y;
    TransPointAf(Project.KoefGaussScr, 55.6, 37.4, x, y);
    EXPECT_NEAR(x, 8, 1e-6);
    EXPECT_NEAR(y, 8, 1e-6);
    TransPointAf(Project.KoefGaussScr, 55.4, 37.6, x, y);
    EXPECT_NEAR(x, 808, 1e-6);
    EXPECT_NEAR(y, 808, 1e-6);
    EXPECT_EQ(Px(100, 100), kRed);
    EXPECT_EQ(Px(900, 100), gdi::Color(kCell * 0x010101));
    // The zoom factor says how large that is against the map's own fit:
    // 800 pixels of the 1000 the window's margins leave.
    EXPECT_NEAR(ZoomFactor, 0.8, 1e-9);
  }

  // The raster layer's origin at raster pixel (0, 0), one screen pixel a
  // raster pixel: raster pixel (c, r) is screen pixel (c, r), and the map's
  // corners go there.
  RastrScale = 1;
  XRastrBeg = YRastrBeg = 0;
  RedrawMap();
  const struct {
    double B, L, x, y;
  } corners[] = {{55.6, 37.4, 0, 0}, {55.6, 37.6, 200, 0}, {55.4, 37.4, 0, 200}, {55.4, 37.6, 200, 200}};
  for (const auto& c : corners) {
    double x, y;
    TransPointAf(Project.KoefGaussScr, c.B, c.L, x, y);
    EXPECT_NEAR(x, c.x, 1e-6) << c.B << " " << c.L;
    EXPECT_NEAR(y, c.y, 1e-6) << c.B << " " << c.L;
    TransPointAf(Project.ElProject[1].KoefLocScr, c.B, c.L, x, y);
    EXPECT_NEAR(x, c.x, 1e-6) << c.B << " " << c.L;
    EXPECT_NEAR(y, c.y, 1e-6) << c.B << " " << c.L;
  }
  // The area is drawn over its part of the raster, the rest of the raster
  // shows beside it.
  for (const auto& [x, y] : {std::pair{2, 2}, {197, 2}, {2, 197}, {197, 197}, {100, 100}})
    EXPECT_EQ(Px(x, y), kRed) << x << " " << y;
  EXPECT_EQ(Px(250, 100), gdi::Color(kCell * 0x010101));
  EXPECT_EQ(Px(305, 100), kGrey);
  {
    gdi::Bitmap shot(320, 220);
    ASSERT_TRUE(shot.canvas().BitBlt(0, 0, 320, 220, BackBuffer->canvas(), BufOffsetX, BufOffsetY, gdi::SRCCOPY));
    ASSERT_TRUE(shot.SaveToPngFile(sys::TempDir() + "/ls_degree_map_on_raster.png"));
  }
  std::string p[6];
  ASSERT_TRUE(StatusTexts(50, 150, p));
  EXPECT_NEAR(CursorB, 55.45, 1e-6);
  EXPECT_NEAR(CursorL, 37.45, 1e-6);
  EXPECT_EQ(p[3].rfind("B= 55° 27'", 0), 0u) << p[3];

  // The point centred lands in the middle of the window; the fit of all
  // keeps the map on the raster.
  CenterViewOn(true, 55.5, 37.5);
  double x, y;
  TransPointAf(Project.KoefGaussScr, 55.5, 37.5, x, y);
  EXPECT_NEAR(x, ViewWidth / 2.0, 1.0);
  EXPECT_NEAR(y, ViewHeight / 2.0, 1.0);
  FitAllToWindow();
  for (const auto& c : corners) {
    base::VERTEX px{0, 0};
    const base::VERTEX m{c.B, c.L};
    ASSERT_TRUE(CurrRaster->XY2ColRow(&px, &m, 1));
    const double k = RastrScale > 0 ? RastrScale : 1.0 / -RastrScale;
    TransPointAf(Project.KoefGaussScr, c.B, c.L, x, y);
    EXPECT_NEAR(x, (px.x - XRastrBeg) * k, 1e-6) << c.B << " " << c.L;
    EXPECT_NEAR(y, (px.y - YRastrBeg) * k, 1e-6) << c.B << " " << c.L;
  }
  ReleaseOpenRasters();
  RastrMode = false;
  XRastrBeg = YRastrBeg = 0;
  RastrScale = 1;
}
