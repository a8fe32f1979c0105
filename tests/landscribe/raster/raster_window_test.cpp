// The raster window: opening lists of rasters into the table, drawing them
// in raster 1's grid, the zoom and pan rules, the read-out, palette fitting,
// the pyramid histogram and closing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "landscribe/mapview/view/MapView.h"
#include "platform/ui/synthetic.h"
#include "raster_window_fixture.h"

namespace {

using rtest::RasterWindowTest;

constexpr gdi::Color kRed = 0x0000FF, kBlue = 0xFF0000, kGrey = 0xC0C0C0;

TEST_F(RasterWindowTest, TwoGeoreferencedOneWithoutOpenTwoDrawnInOneGrid) {
  const std::string r1 = Rgb("r1.raster", 200, 150, 255, 0, 0, true);
  const std::string r3 = Rgb("plain.raster", 60, 60, 0, 255, 0, false);
  const std::string r2 = Rgb("r2.raster", 50, 40, 0, 0, 255, true, 1030, 1980);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{r1, r3, r2}));
  const TRastrProject& rp = RastrProject;
  ASSERT_EQ(rp.CountRastrs, 2);
  EXPECT_EQ(rp.ElRastrs[1].FileName, r1);
  EXPECT_EQ(rp.ElRastrs[2].FileName, r2);
  EXPECT_EQ(rp.ElRastrs[2].XrastrBeg, 30);
  EXPECT_EQ(rp.ElRastrs[2].YrastrBeg, 20);
  EXPECT_EQ(rp.ElRastrs[1].Width, 200);
  EXPECT_TRUE(rp.ElRastrs[2].FlagPriv);
  EXPECT_FALSE(rp.ElRastrs[1].FlagFrm);
  EXPECT_EQ(rp.BegXmin, 0);
  EXPECT_EQ(rp.AllRastrsWidth, 201);
  EXPECT_EQ(rp.AllRastrsHeight, 151);
  EXPECT_TRUE(MyRastrForm->SpeedButtonUnion->Enabled());
  EXPECT_NE(CurrRaster, nullptr);
  EXPECT_EQ(MyRastrForm->Caption(), r1 + "...");
  EXPECT_TRUE(answers_->Questions().empty());  // skipped silently

  const gdi::Bitmap& b = *MyRastrForm->RastrBackBuffer;
  EXPECT_EQ(b.Pixel(5, 5), kRed);
  EXPECT_EQ(b.Pixel(30, 20), kBlue);   // raster 2 over raster 1 at its offset
  EXPECT_EQ(b.Pixel(79, 59), kBlue);
  EXPECT_EQ(b.Pixel(80, 60), kRed);
  EXPECT_EQ(b.Pixel(29, 19), kRed);
  EXPECT_EQ(b.Pixel(250, 100), kGrey);  // outside both
  EXPECT_EQ(b.Pixel(100, 200), kGrey);
  EXPECT_EQ(MyRastrForm->StatusBar1->PanelText(0), "Масштаб = 1");
  gdi::Bitmap shot;
  ASSERT_TRUE(MyRastrForm->RenderTo(shot));
  EXPECT_TRUE(shot.SaveToPngFile("/tmp/h47_raster_window.png"));
  // The window itself shows the same below its menu and tool bar.
  int y0 = 0;
  while (y0 < shot.Height() && shot.Pixel(5, y0) != kRed) ++y0;
  ASSERT_LT(y0, 100);
  EXPECT_EQ(y0, shot.Height() - MyRastrForm->StatusBar1->Height() - MyRastrForm->PaintBox1->Height());
  EXPECT_EQ(shot.Pixel(35, y0 + 25), kBlue);
  EXPECT_EQ(shot.Pixel(29, y0 + 19), kRed);
  EXPECT_EQ(shot.Pixel(250, y0 + 100), kGrey);
  EXPECT_EQ(shot.Pixel(199, y0 + 149), kRed);
  EXPECT_EQ(shot.Pixel(200, y0 + 150), kGrey);
}

TEST_F(RasterWindowTest, ALoneRasterWithoutGeoreferenceOpens) {
  const std::string p = Rgb("plain.raster", 60, 40, 0, 255, 0, false);
  MyRastrForm->SpeedButtonUnion->SetEnabled(false);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  EXPECT_EQ(RastrProject.CountRastrs, 1);
  EXPECT_FALSE(MyRastrForm->SpeedButtonUnion->Enabled());
  EXPECT_EQ(MyRastrForm->Caption(), p + "...");
  EXPECT_EQ(MyRastrForm->RastrBackBuffer->Pixel(10, 10), gdi::Color(0x00FF00));
  const std::string text = MyRastrForm->ReadOutText(3, 4);
  EXPECT_EQ(text, "Scale = 1   Xp = 3   Yp = 4   R = 0   G = 255   B = 0");
}

TEST_F(RasterWindowTest, UnreadableFileIsReportedAndTheOthersOpen) {
  const std::string bad = Path("bad.raster");
  ASSERT_TRUE(sys::WriteWholeFile(bad, "not a raster at all"));
  const std::string r1 = Rgb("r1.raster", 20, 20, 255, 0, 0, true);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{bad, r1}));
  EXPECT_EQ(RastrProject.CountRastrs, 1);
  EXPECT_EQ(RastrProject.ElRastrs[1].FileName, r1);
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_EQ(answers_->Questions()[0].text, "Не могу открыть растр!!!");
  EXPECT_EQ(answers_->Questions()[0].kind, ui::MsgKind::Error);
  // Nothing that opens: false, the table empty.
  EXPECT_FALSE(OpenRasterList(std::vector<std::string>{bad}));
  EXPECT_EQ(RastrProject.CountRastrs, 0);
  EXPECT_FALSE(OpenRasterList(std::vector<std::string>{}));
}

TEST_F(RasterWindowTest, MoreThanOneHundredFilesOpenTheFirstHundred) {
  const std::string r = Rgb("r.raster", 8, 8, 1, 2, 3, true);
  std::vector<std::string> names(101, r);
  ASSERT_TRUE(OpenRasterList(names));
  EXPECT_EQ(RastrProject.CountRastrs, 100);
  ASSERT_EQ(answers_->Questions().size(), 1u);
  EXPECT_EQ(answers_->Questions()[0].text, kTooManyRasters);
}

TEST_F(RasterWindowTest, FrameExtensionsAreExactAndNonGeographic) {
  // A ".frm" keeps map X in the first column of its ".corners".
  const std::string frm = Rgb("f.frm", 10, 10, 9, 9, 9, true);
  const std::string upper = Rgb("g.FRM", 10, 10, 9, 9, 9, true);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{frm, upper}));
  ASSERT_EQ(RastrProject.CountRastrs, 2);
  EXPECT_TRUE(RastrProject.ElRastrs[1].FlagFrm);
  EXPECT_FALSE(RastrProject.ElRastrs[2].FlagFrm);
  base::VERTEX in{0, 0}, a{}, b{};
  ASSERT_TRUE(RastrProject.ElRastrs[1].FRaster->ColRow2XY(&a, &in, 1));
  ASSERT_TRUE(RastrProject.ElRastrs[2].FRaster->ColRow2XY(&b, &in, 1));
  EXPECT_DOUBLE_EQ(a.x, 1000);  // first column as X
  EXPECT_DOUBLE_EQ(b.x, 2000);  // geographic: second column as X
}

TEST_F(RasterWindowTest, ZoomStepRules) {
  struct Case {
    int32_t from, plus, minus;
  } keys[] = {{1, 2, -2}, {-2, 1, -4}, {-8, -4, -16}, {4, 8, 2}, {2, 4, 1}, {-3, 1, -6}, {2048, 2048, 1024},
              {-2048, -1024, -2048}, {0, 1, 1}, {-1, 1, -2}};
  for (const Case& c : keys) {
    EXPECT_EQ(RastrKeyZoomIn(c.from), c.plus) << c.from;
    EXPECT_EQ(RastrKeyZoomOut(c.from), c.minus) << c.from;
  }
  int32_t z = 1;
  for (int i = 0; i < 20; ++i) z = RastrKeyZoomIn(z);
  EXPECT_EQ(z, 2048);
  for (int i = 0; i < 40; ++i) z = RastrKeyZoomOut(z);
  EXPECT_EQ(z, -2048);
  struct Rect {
    int32_t from;
    bool in;
    int32_t rw, rh;
    bool pow2;
    int32_t to;
  } rects[] = {
      {1, true, 200, 150, true, 4},    {-8, true, 200, 150, true, -2},  {-2, true, 200, 150, true, 2},
      {1, false, 200, 150, true, -4},  {2, false, 400, 300, false, 1},  {1, true, 300, 150, false, 3},
      {1, true, 300, 150, true, 4},    {4, false, 200, 150, true, 1},   {1, true, 8, 8, false, 75},    {1, true, 8, 8, true, 64},
  };
  for (const Rect& r : rects)
    EXPECT_EQ(RastrRectZoomStep(r.from, r.in, 800, 600, r.rw, r.rh, r.pow2), r.to) << r.from << " " << r.rw;
}

TEST_F(RasterWindowTest, KeysZoomAndPan) {
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{Rgb("r.raster", 100, 100, 255, 0, 0, true)}));
  const int32_t H = MyRastrForm->PaintBox1->Height(), W = MyRastrForm->PaintBox1->Width();
  const int32_t thirdH = int32_t(std::nearbyint(H / 3.0)), thirdW = int32_t(std::nearbyint(W / 3.0));
  uint16_t key = ui::VK_ADD;
  MyRastrForm->FormKeyDown(key, 0);
  EXPECT_EQ(RastrWinZoom, 2);
  EXPECT_EQ(MyRastrForm->StatusBar1->PanelText(0), "Масштаб = 2");
  key = ui::VK_UP;
  MyRastrForm->FormKeyDown(key, 0);
  EXPECT_EQ(RastrWinRow, -(thirdH / 2));
  RastrWinRow = 0;
  RastrWinZoom = -4;
  key = ui::VK_UP;
  MyRastrForm->FormKeyDown(key, 0);
  EXPECT_EQ(RastrWinRow, -4 * thirdH);
  key = ui::VK_RIGHT;
  MyRastrForm->FormKeyDown(key, ui::ssCtrl);
  EXPECT_EQ(RastrWinCol, 4 * int32_t(std::nearbyint(W * 2.0 / 3.0)));
  key = ui::VK_LEFT;
  MyRastrForm->FormKeyDown(key, ui::ssCtrl | ui::ssShift);  // not exactly Ctrl: one third
  EXPECT_EQ(RastrWinCol, 4 * int32_t(std::nearbyint(W * 2.0 / 3.0)) - 4 * thirdW);
  // Through the toolkit as well.
  RastrWinZoom = 1;
  ASSERT_TRUE(ui::SendKey(*MyRastrForm, ui::VK_SUBTRACT));
  EXPECT_EQ(RastrWinZoom, -2);
}

TEST_F(RasterWindowTest, MouseZoomsByClickAndRectangleAndPansByDrag) {
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{Rgb("r.raster", 2000, 2000, 255, 0, 0, true)}));
  ui::PaintBox& pb = *MyRastrForm->PaintBox1;
  const int32_t W = pb.Width(), H = pb.Height();
  // A quarter rectangle at step 1: step 4 with its corner at the window's.
  ui::SendMouseDown(pb, ui::MouseButton::Left, 100, 80);
  ui::SendMouseMove(pb, 100 + W / 4, 80 + H / 4, ui::ssLeft);
  ui::SendMouseUp(pb, ui::MouseButton::Left, 100 + W / 4, 80 + H / 4);
  EXPECT_EQ(RastrWinZoom, 4);
  EXPECT_EQ(RastrWinCol, 100);
  EXPECT_EQ(RastrWinRow, 80);
  // A rectangle of 5 x 5 changes nothing.
  ui::SendMouseDown(pb, ui::MouseButton::Left, 10, 10);
  ui::SendMouseUp(pb, ui::MouseButton::Left, 15, 15);
  EXPECT_EQ(RastrWinZoom, 4);
  // A click at step 1 gives step 2 with the clicked pixel in the centre.
  RastrWinZoom = 1;
  RastrWinCol = RastrWinRow = 0;
  ui::SendMouseDown(pb, ui::MouseButton::Left, 300, 200);
  ui::SendMouseUp(pb, ui::MouseButton::Left, 300, 200);
  EXPECT_EQ(RastrWinZoom, 2);
  // The origin is the rounded raster position of (x - W / 4, y - H / 4): the
  // centre is off by at most one pixel for odd sizes.
  EXPECT_EQ(RastrWinCol, int32_t(std::nearbyint(300 - W / 4.0)));
  EXPECT_EQ(RastrWinRow, int32_t(std::nearbyint(200 - H / 4.0)));
  EXPECT_NEAR(RastrScreenToRaster(RastrWinCol, W / 2, 2), 300, 1);
  EXPECT_NEAR(RastrScreenToRaster(RastrWinRow, H / 2, 2), 200, 1);
  // Drag with the move tool at step 2: 40 screen pixels are 20 raster pixels.
  MyRastrForm->SpeedButtonMove->Click();
  ASSERT_TRUE(MyRastrForm->SpeedButtonMove->Down());
  const int32_t col = RastrWinCol, row = RastrWinRow;
  ui::SendMouseDown(pb, ui::MouseButton::Left, 200, 200);
  ui::SendMouseMove(pb, 240, 180, ui::ssLeft);
  // The preview shows the old picture shifted, grey where it left.
  EXPECT_EQ(MyRastrForm->RastrDragBuffer->Pixel(10, H - 5), kGrey);
  EXPECT_EQ(MyRastrForm->RastrDragBuffer->Pixel(45, 5), kRed);
  ui::SendMouseUp(pb, ui::MouseButton::Left, 240, 180);
  EXPECT_EQ(RastrWinCol, col - 20);
  EXPECT_EQ(RastrWinRow, row + 10);
  // The read-out follows the cursor.
  ui::SendMouseMove(pb, 10, 12);
  EXPECT_EQ(MyRastrForm->StatusBar1->PanelText(1).rfind("Scale = 2   Xp = " + std::to_string(RastrWinCol + 5) +
                                                        "   Yp = " + std::to_string(RastrWinRow + 6) + "   Xmap = ",
                                                    0),
            0u)
      << MyRastrForm->StatusBar1->PanelText(1);
}

TEST_F(RasterWindowTest, DemReadOutAndHistogramFromItsSmallestLevel) {
  const std::string dem = Dem("dem.raster", 64, 64, [](uint32_t c, uint32_t r) { return int16_t(int(c) - int(r) * 3); });
  // A ".raster0016" level, 4 x 4, whose heights differ from the raster's so
  // that the histogram shows which one it came from.
  Dem("dem.raster0016", 4, 4, [](uint32_t, uint32_t) { return int16_t(500); }, false);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{dem}));
  ASSERT_TRUE(sys::FileExists(Path("dem.histogramm")));
  IDemHistogramm* h = CreateDemHistogramm();
  h->AddRef();
  ASSERT_TRUE(h->Load(Path("dem.histogramm").c_str()));
  EXPECT_EQ(h->GetMin(), 500);
  EXPECT_EQ(h->GetMax(), 500);
  h->Release();
  EXPECT_NE(RastrProject.ElRastrs[1].FPalette, nullptr);
  EXPECT_FALSE(RastrProject.ElRastrs[1].FlagPalette);
  EXPECT_TRUE(RastrProject.ElRastrs[1].FlagPiramid);
  const std::string t = MyRastrForm->ReadOutText(2, 10);
  EXPECT_NE(t.find("   Z = -28"), std::string::npos) << t;
  EXPECT_NE(t.find("   Xmap = 1990.000000   Ymap = 1002.000000"), std::string::npos) << t;
  // Outside the image the value reads 0.
  EXPECT_NE(MyRastrForm->ReadOutText(700, 10).find("   Z = 0"), std::string::npos);
  // Without any level the histogram comes from the whole raster.
  const std::string flat = Dem("flat.raster", 16, 16, [](uint32_t, uint32_t) { return int16_t(-7); });
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{flat}));
  EXPECT_TRUE(sys::FileExists(Path("flat.histogramm")));
  EXPECT_FALSE(BuildPyramidHistogram(flat));
}

TEST_F(RasterWindowTest, FitDemPaletteToTheView) {
  const std::string dem = Dem("dem.raster", 300, 300, [](uint32_t c, uint32_t) { return int16_t(c); });
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{dem}));
  IPalette* before = RastrProject.ElRastrs[1].FPalette;
  EXPECT_TRUE(MyRastrForm->RastrBackBuffer->SaveToPngFile("/tmp/h47_dem_before_fit.png"));
  RastrWinCol = 100;
  ASSERT_TRUE(MyRastrForm->FitDemPaletteToView());
  EXPECT_NE(RastrProject.ElRastrs[1].FPalette, before);
  // The visible heights 100..299 span the grey range: the left column of
  // the view is dark, the right edge of the raster light.
  const gdi::Bitmap& b = *MyRastrForm->RastrBackBuffer;
  const int lo = b.Pixel(0, 5) & 0xFF, hi = b.Pixel(199, 5) & 0xFF;
  EXPECT_LT(lo, 30);
  EXPECT_GT(hi, 220);
  EXPECT_EQ(b.Pixel(250, 5), kGrey);
  EXPECT_TRUE(b.SaveToPngFile("/tmp/h47_dem_after_fit.png"));
  // Beyond 100,000,000 bytes of visible cells: refused, nothing redrawn.
  RastrWinZoom = -2048;
  EXPECT_FALSE(MyRastrForm->FitDemPaletteToView());
  // Space runs it; an RGB raster has nothing to fit.
  RastrWinZoom = 1;
  uint16_t key = ui::VK_SPACE;
  MyRastrForm->FormKeyDown(key, 0);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{Rgb("c.raster", 10, 10, 1, 2, 3, true)}));
  EXPECT_FALSE(MyRastrForm->FitDemPaletteToView());
}

TEST_F(RasterWindowTest, CloseReleasesTheSlotsAndUnionNeedsAMap) {
  const std::string r = Rgb("r.raster", 10, 10, 1, 2, 3, true);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{r, r}));
  RastrMode = true;
  MyRastrForm->CloseRastersClick();
  EXPECT_EQ(RastrProject.CountRastrs, 0);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(RastrProject.ElRastrs[i].FRaster, nullptr);
    EXPECT_EQ(RastrProject.ElRastrs[i].RasterView, nullptr);
  }
  EXPECT_EQ(CurrRaster, nullptr);
  EXPECT_FALSE(RastrMode);
  EXPECT_EQ(MyRastrForm->RastrBackBuffer->Pixel(3, 3), kGrey);
  // Union without an open map does nothing.
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{r}));
  ASSERT_EQ(Project.Count, 0);
  MyRastrForm->SpeedButtonUnionClick();
  EXPECT_FALSE(RastrMode);
  // The mouse does nothing with an empty table.
  MyRastrForm->CloseRastersClick();
  RastrWinZoom = 1;
  ui::SendMouseDown(*MyRastrForm->PaintBox1, ui::MouseButton::Left, 30, 30);
  ui::SendMouseUp(*MyRastrForm->PaintBox1, ui::MouseButton::Left, 30, 30);
  EXPECT_EQ(RastrWinZoom, 1);
}

TEST_F(RasterWindowTest, OpenCommandTakesEveryChosenFile) {
  const std::string a = Rgb("a.raster", 10, 10, 1, 2, 3, true);
  const std::string b = Rgb("b.raster", 10, 10, 1, 2, 3, true);
  answers_->AnswerOpen({a, b});
  MyRastrForm->SpeedButtonOpen->Click();
  ASSERT_FALSE(answers_->Questions().empty());
  EXPECT_EQ(answers_->Questions()[0].text, "Открыть растр");
  EXPECT_EQ(RastrProject.CountRastrs, 2);
  answers_->CancelNext("open");
  MyRastrForm->OpenPyramClick();
  EXPECT_EQ(RastrProject.CountRastrs, 2);
}

}  // namespace

#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/app/MapList.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/raster/window/RastrParamForm.h"

namespace {

// With a map open the union hands the rasters to the map window: raster
// mode on, the raster window closed, map 1 fitted to the map window.
TEST_F(RasterWindowTest, UnionWithAnOpenMap) {
  TZClassification cls;
  MainClassifier = &cls;
  ASSERT_TRUE(ResizeViewBuffers(400, 300));
  TSfRawWriter w;
  ASSERT_TRUE(w.Create(Path("m.sf"), true));
  TSfRawObject o;
  o.Code = "12345678";
  o.Loc = 2;
  o.Points = {TXYZ{1000, 2000, 0}, TXYZ{1100, 2100, 0}};
  w.Add(o);
  BaseSFType& h = w.Header();
  h.GaussUnit = 1;
  h.RectGaussD = TFrameDouble{1100, 2000, 1100, 2100, 1000, 2100, 1000, 2000};
  h.AngleLocD = h.RectGaussD;
  h.GabaritList = TGabarit{1000, 2000, 1100, 2100};
  ASSERT_TRUE(w.Finish());
  std::vector<std::string> maps{Path("m.sf")};
  ASSERT_EQ(OpenMapList(maps), 1);
  ASSERT_EQ(Project.Count, 1);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{Rgb("r.raster", 10, 10, 1, 2, 3, true)}));
  MyRastrForm->Show();
  KtekB = 0;
  RastrMode = false;
  MyRastrForm->SpeedButtonUnionClick();
  EXPECT_TRUE(RastrMode);
  EXPECT_FALSE(MyRastrForm->Visible());
  EXPECT_GT(KtekB, 0);
  EXPECT_EQ(RastrProject.CountRastrs, 1);  // the rasters stay open
  EXPECT_TRUE(CloseAllMaps());
  MainClassifier = nullptr;
  RastrMode = false;
}

// T opens the table view on the raster pixel under the last cursor
// position; the grid dialog is shown from the options menu.
TEST_F(RasterWindowTest, TableKeyAndGridDialog) {
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{Dem("d.raster", 50, 50, [](uint32_t c, uint32_t r) {
    return int16_t(c + 100 * r);
  })}));
  RastrWinZoom = 2;
  ui::SendMouseMove(*MyRastrForm->PaintBox1, 21, 9);
  uint16_t key = 'T';
  MyRastrForm->FormKeyDown(key, 0);
  EXPECT_EQ(TableRastrCol, 11);  // raster pixel (10.5 -> 10, 4.5 -> 4) counted from 1
  EXPECT_EQ(TableRastrRow, 5);
  EXPECT_TRUE(TableRastrForm->Visible());
  EXPECT_EQ(TableRastrForm->Edit1->Text(), "410");
  TableRastrForm->Hide();
  answers_->AnswerModal(ui::mrOk, [](ui::Form& f) {
    EXPECT_EQ(&f, RastrParamForm);
    EXPECT_EQ(RastrParamForm->RadioGroup1->ItemIndex(), 0);
    EXPECT_EQ(RastrParamForm->LabeledEdit1->Text(), "1");
  });
  MyRastrForm->MainMenu1->Items().Find("Отображение сетки...")->Click();
  EXPECT_EQ(answers_->Questions().size(), 1u);
  double v = 0, hz = 0;
  EXPECT_FALSE(RastrParamForm->GridSteps(v, hz));
  RastrParamForm->RadioGroup1->SetItemIndex(1);
  EXPECT_TRUE(RastrParamForm->GridSteps(v, hz));
  EXPECT_EQ(v, 1);
  RastrParamForm->RadioGroup1->SetItemIndex(0);
}

}  // namespace

namespace {

// A palette raster: its ".palette" becomes the slot's palette and the
// current palette, and the colour classes index it; a trace raster beside
// raster 1 is named for line tracing.
TEST_F(RasterWindowTest, PaletteRasterAndTraceRasterName) {
  const std::string p = Path("pal.raster");
  ASSERT_TRUE(rtest::WriteRaster(p, 1, 20, 10, [](uint32_t c, uint32_t, uint8_t* b) { b[0] = uint8_t(c); }));
  ASSERT_TRUE(rtest::WriteCorners(p, 20, 10, 1000, 2000, 1));
  PALETTERGB rgb[256];
  for (int i = 0; i < 256; ++i) rgb[i] = {uint8_t(i), uint8_t(i / 2), uint8_t(255 - i)};
  ASSERT_TRUE(SavePaletteRgb(Path("pal.palette").c_str(), rgb, 256));
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  EXPECT_TRUE(RastrProject.ElRastrs[1].FlagPalette);
  ASSERT_NE(CurrPalette, nullptr);
  EXPECT_EQ(CurrPalette->Size(), 256);
  int32_t ind = -1;
  EXPECT_TRUE(CDivObj->Color_Pal(TRGB{7, 3, 248}, ind));
  EXPECT_EQ(ind, 7);
  // Entry 7 drawn at column 7: blue 248, green 3, red 7.
  EXPECT_EQ(MyRastrForm->RastrBackBuffer->Pixel(7, 3), gdi::RGB(7, 3, 248));
  EXPECT_EQ(TraceRastrName, "");
  Rgb("pal_div_sk.raster", 4, 4, 0, 0, 0, false);
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  EXPECT_EQ(TraceRastrName, Path("pal_div_sk.raster"));
  EXPECT_FALSE(TraceRastrOpened);
}

}  // namespace
