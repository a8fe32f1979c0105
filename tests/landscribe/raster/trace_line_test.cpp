// Line tracing as the map window calls it: generated trace rasters with
// their georeference, one trace step after another on the edited line.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/render/RasterLayer.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/raster/RasterWorkObjects.h"
#include "landscribe/raster/trace/TraceLine.h"
#include "landscribe/raster/window/MyRastr.h"
#include "main_window.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"
#include "platform/ui/ui_test_app.h"
#include "raster_test_util.h"

namespace {

constexpr double kE0 = 1000, kN0 = 5000;  // map of the top left corner; 1 map unit a pixel

struct Img {
  int32_t W, H;
  std::vector<uint8_t> px;
  Img(int32_t w, int32_t h) : W(w), H(h), px(size_t(w) * size_t(h), 255) {}
  void Set(int32_t x, int32_t y) { px[size_t(y - 1) * size_t(W) + size_t(x - 1)] = 0; }
  void Clear(int32_t x, int32_t y) { px[size_t(y - 1) * size_t(W) + size_t(x - 1)] = 255; }
  bool Line(int32_t x, int32_t y) const {
    return x >= 1 && y >= 1 && x <= W && y <= H && px[size_t(y - 1) * size_t(W) + size_t(x - 1)] == 0;
  }
  void HLine(int32_t x1, int32_t x2, int32_t y) {
    for (int32_t x = x1; x <= x2; ++x) Set(x, y);
  }
  void VLine(int32_t x, int32_t y1, int32_t y2) {
    for (int32_t y = y1; y <= y2; ++y) Set(x, y);
  }
};

// The centre of pixel (column, row) as a map point (X northing, Y easting).
TPointDouble Centre(double c, double r) { return TPointDouble{kN0 - (r - 0.5), kE0 + (c - 0.5)}; }
// Map point to fractional pixel (column, row), centres at whole numbers.
TPointDouble PixelOf(const TPointDouble& m) { return TPointDouble{m.Y - kE0 + 0.5, kN0 - m.X + 0.5}; }

class TraceLineTest : public rtest::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    saved_ = TraceChain;
    savedLine_ = EditLine;
    TraceChain = new TTraceObj;
    EditLine = new TPolyPolyLineM;
    Project.KoefGaussScr = KoefAfType{0, 1, -kE0, -1, 0, kN0};  // screen = 0-based pixel
    XRastrBeg = 0;
    YRastrBeg = 0;
    RastrScale = 1;
    TraceDropOnStop = 5;
    TraceForcePass = 0;
    TraceCrossGaps = true;
    TraceGapDist = 2;
    TraceGapAngle = 45;
    TraceShow = false;
  }
  void TearDown() override {
    delete TraceChain;
    delete EditLine;
    TraceChain = saved_;
    EditLine = savedLine_;
    FreeTracePixels();
    ReleaseInterface(TraceRaster);
    TraceRastrName.clear();
    TraceRastrOpened = false;
    TraceDropOnStop = 5;
    TraceForcePass = 0;
    TraceCrossGaps = true;
    TraceDelay = 10;
    TraceShow = false;
    CreateMode = CreatingLine = false;
    TempDirTest::TearDown();
  }
  void Load(const Img& im, bool corners = true) {
    const std::string path = Path("map_div_sk.raster");
    ASSERT_TRUE(rtest::WriteRaster(path, 1, uint32_t(im.W), uint32_t(im.H),
                                   [&](uint32_t c, uint32_t r, uint8_t* v) { *v = im.px[r * uint32_t(im.W) + c]; }));
    if (corners) {
      ASSERT_TRUE(rtest::WriteCorners(path, uint32_t(im.W), uint32_t(im.H), kE0, kN0, 1.0));
    }
    TraceRastrName = path;
    TraceRastrOpened = false;
    OpenTraceRaster();
    ASSERT_NE(TracePixels, nullptr);
  }
  void Start(std::vector<TPointDouble> pixels) {
    EditLine->ClearAll();
    for (auto& p : pixels) p = Centre(p.X, p.Y);
    ASSERT_TRUE(EditLine->AddSubObj(pixels.data(), int(pixels.size())));
  }
  // The key F with the cursor on pixel (column, row).
  void Step(int32_t c, int32_t r) { TraceLineStep(c - 1, r - 1, true); }
  TPointDouble LastPixel() const { return PixelOf(EditLine->GetMetricVal(EditLine->CountPoints())); }
  TPointDouble FirstPixel() const { return PixelOf(EditLine->GetMetricVal(1)); }
  // Every vertex within one pixel of a line pixel's centre.
  void ExpectOnLine(const Img& im) const {
    for (int32_t i = 1; i <= EditLine->CountPoints(); ++i) {
      const TPointDouble p = PixelOf(EditLine->GetMetricVal(i));
      bool near = false;
      for (int32_t y = int32_t(std::floor(p.Y)) - 1; y <= int32_t(std::ceil(p.Y)) + 1 && !near; ++y)
        for (int32_t x = int32_t(std::floor(p.X)) - 1; x <= int32_t(std::ceil(p.X)) + 1 && !near; ++x)
          near = im.Line(x, y) && std::hypot(p.X - x, p.Y - y) <= 1.0;
      EXPECT_TRUE(near) << "vertex " << i << " at " << p.X << ", " << p.Y;
    }
  }
  TTraceObj* saved_ = nullptr;
  TPolyPolyLineM* savedLine_ = nullptr;
};

// An octagon ring: a rectangle outline without its corner pixels.
Img Ring() {
  Img im(60, 50);
  im.HLine(11, 49, 10);
  im.HLine(11, 49, 40);
  im.VLine(10, 11, 39);
  im.VLine(50, 11, 39);
  return im;
}

// A line along row 20 forking at column 30 into branches up and down.
void Fork(Img& im) {
  im.HLine(10, 30, 20);
  for (int32_t k = 1; k <= 15; ++k) {
    im.Set(30 + k, 20 + k);
    im.Set(30 + k, 20 - k);
  }
}

TEST_F(TraceLineTest, TableOfRastersWalkedFromTheEditedLine) {
  struct Case {
    const char* name;
    std::function<void(Img&)> draw;
    std::vector<TPointDouble> line;  // pixels of the edited line's vertices
    TPoint cursor;
    int32_t side;
    double endX, endY;  // the pixel the new end lies within 1.5 of
  } cases[] = {
      {"near an end to the other end, 5 points dropped", [](Img& im) { im.HLine(10, 60, 20); }, {{12, 21}}, {0, 0},
       0, 55, 20},
      {"from the middle towards the cursor (right)", [](Img& im) { im.HLine(10, 60, 20); }, {{35, 20}}, {50, 19}, 0,
       55, 20},
      {"from the middle towards the cursor (left)", [](Img& im) { im.HLine(10, 60, 20); }, {{35, 20}}, {20, 22}, 0,
       15, 20},
      {"a gap of 2 straight ahead is jumped",
       [](Img& im) {
         im.HLine(10, 30, 20);
         im.HLine(33, 60, 20);
       },
       {{10, 20}}, {0, 0}, 0, 55, 20},
      {"a gap of 3 stops the walk",
       [](Img& im) {
         im.HLine(10, 30, 20);
         im.HLine(34, 60, 20);
       },
       {{10, 20}}, {0, 0}, 0, 25, 20},
      {"a continuation off the sector stops the walk",
       [](Img& im) {
         im.HLine(10, 30, 20);
         im.HLine(32, 60, 23);
       },
       {{10, 20}}, {0, 0}, 0, 25, 20},
      {"a short free side branch is passed",
       [](Img& im) {
         im.HLine(10, 60, 20);
         im.VLine(35, 21, 30);
       },
       {{10, 20}}, {0, 0}, 0, 55, 20},
      {"a long side branch stops the walk",
       [](Img& im) {
         im.HLine(10, 60, 20);
         im.VLine(35, 21, 45);
       },
       {{10, 20}}, {0, 0}, 0, 30, 20},
      {"right hand at every fork",
       Fork,
       {{10, 20}}, {0, 0}, 1, 40, 30},
      {"left hand at every fork",
       Fork,
       {{10, 20}}, {0, 0}, 2, 40, 10},
      {"a two-vertex line continues past its last vertex", [](Img& im) { im.HLine(10, 60, 20); },
       {{12, 20}, {20, 20}}, {0, 0}, 0, 55, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceChain->ClearForNewTrace();
    TraceForcePass = c.side;
    Img im(70, 50);
    c.draw(im);
    Load(im);
    Start(c.line);
    ui::ScriptedInteraction si;
    Step(c.cursor.X, c.cursor.Y);
    EXPECT_TRUE(si.Questions().empty());
    ASSERT_GE(EditLine->CountPoints(), 2);
    const TPointDouble e = LastPixel();
    EXPECT_NEAR(e.X, c.endX, 1.5);
    EXPECT_NEAR(e.Y, c.endY, 1.5);
    Img bridged = im;  // a jumped gap is crossed straight
    if (std::string(c.name).find("gap of 2") != std::string::npos) bridged.HLine(31, 32, 20);
    ExpectOnLine(bridged);
    int32_t active = 0;
    ASSERT_TRUE(EditLine->GetActiveVertex(active));
    EXPECT_EQ(active, EditLine->CountPoints());
    FreeTracePixels();
    ReleaseInterface(TraceRaster);
  }
}

TEST_F(TraceLineTest, ARingClosesIntoTheEditedLine) {
  const Img im = Ring();
  Load(im);
  // With the smoothing the cut corners are rounded by more than a pixel.
  TraceBezier = false;
  Start({{30, 10}});
  ui::ScriptedInteraction si;
  Step(40, 9);
  TraceBezier = true;
  EXPECT_TRUE(si.Questions().empty());
  ASSERT_GE(EditLine->CountPoints(), 8);
  EXPECT_TRUE(EditLine->IsLockedAll());
  ExpectOnLine(im);
  // The ring is gone round: vertices reach all four sides.
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  for (int32_t i = 1; i <= EditLine->CountPoints(); ++i) {
    const TPointDouble p = PixelOf(EditLine->GetMetricVal(i));
    minX = std::min(minX, p.X), maxX = std::max(maxX, p.X), minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
  }
  EXPECT_LT(minX, 11.5);
  EXPECT_GT(maxX, 48.5);
  EXPECT_LT(minY, 11.5);
  EXPECT_GT(maxY, 38.5);
}

TEST_F(TraceLineTest, ASecondKeyPressContinuesWithoutWalkingBack) {
  Img im(70, 50);
  im.HLine(10, 60, 20);
  im.VLine(35, 21, 45);  // a long side branch: the first step stops there
  Load(im);
  Start({{10, 20}});
  TraceDropOnStop = 0;
  Step(0, 0);
  const int32_t first = EditLine->CountPoints();
  const TPointDouble stop = LastPixel();
  EXPECT_NEAR(stop.X, 35, 1.5);
  TraceDropOnStop = 5;
  ui::ScriptedInteraction si;
  Step(0, 0);
  EXPECT_TRUE(si.Questions().empty());
  ASSERT_GT(EditLine->CountPoints(), first);
  for (int32_t i = first + 1; i <= EditLine->CountPoints(); ++i)
    EXPECT_GT(PixelOf(EditLine->GetMetricVal(i)).X, stop.X - 0.5) << i;
  EXPECT_NEAR(LastPixel().X, 55, 1.5);
  ExpectOnLine(im);
}

TEST_F(TraceLineTest, FailuresAreReportedAndLeaveTheLine) {
  ui::ScriptedInteraction si;
  // No file: reported, and tried again on the next key.
  TraceRastrName = Path("none_div_sk.raster");
  OpenTraceRaster();
  EXPECT_FALSE(TraceRastrOpened);
  OpenTraceRaster();
  ASSERT_EQ(si.Questions().size(), 2u);
  EXPECT_EQ(si.Questions()[0].text, "Невозможно открыть растр трассировки!");

  // Three bytes a pixel: reported once, then nothing until reopened.
  const std::string rgb = Path("rgb_div_sk.raster");
  ASSERT_TRUE(rtest::WriteRaster(rgb, 3, 10, 10, [](uint32_t, uint32_t, uint8_t* v) { v[0] = v[1] = v[2] = 0; }));
  TraceRastrName = rgb;
  OpenTraceRaster();
  EXPECT_TRUE(TraceRastrOpened);
  EXPECT_EQ(TracePixels, nullptr);
  ASSERT_EQ(si.Questions().size(), 3u);
  EXPECT_EQ(si.Questions()[2].text, "Неверный растр трассировки (bpp <> 1)");
  Start({{3, 3}});
  Step(0, 0);
  EXPECT_EQ(si.Questions().size(), 3u);
  EXPECT_EQ(EditLine->CountPoints(), 1);

  // No georeference.
  Img im(40, 30);
  im.HLine(10, 30, 15);
  Load(im, false);
  Start({{10, 15}});
  Step(0, 0);
  ASSERT_EQ(si.Questions().size(), 4u);
  EXPECT_EQ(si.Questions()[3].text, "Растр не имеет привязки!");
  EXPECT_EQ(EditLine->CountPoints(), 1);
  FreeTracePixels();
  ReleaseInterface(TraceRaster);

  // No start pixel near a one-vertex line, nor near a longer line's end.
  Load(im);
  Start({{20, 25}});
  const TPointDouble before = EditLine->GetMetricVal(1);
  Step(0, 0);
  ASSERT_EQ(si.Questions().size(), 5u);
  EXPECT_EQ(si.Questions()[4].text, "Первая точка трассировки не найдена!");
  ASSERT_EQ(EditLine->CountPoints(), 1);
  EXPECT_EQ(EditLine->GetMetricVal(1).X, before.X);
  TraceChain->ClearForNewTrace();
  Start({{12, 15}, {20, 25}});
  Step(0, 0);
  ASSERT_EQ(si.Questions().size(), 6u);
  EXPECT_EQ(si.Questions()[5].text, "Нач. точка трассировки не найдена! 1");
  EXPECT_EQ(EditLine->CountPoints(), 2);
}

// The main window's keys with a line being drawn: F traces a step from the
// cursor (the named trace raster opened first), Esc abandons the line and
// forgets where the tracing stood; a committed line forgets it too.
TEST_F(TraceLineTest, KeysReachTheTracerThroughTheMainWindow) {
  Img im(70, 50);
  im.HLine(10, 60, 20);
  const std::string path = Path("map_div_sk.raster");
  ASSERT_TRUE(rtest::WriteRaster(path, 1, 70, 50, [&](uint32_t c, uint32_t r, uint8_t* v) { *v = im.px[r * 70 + c]; }));
  ASSERT_TRUE(rtest::WriteCorners(path, 70, 50, kE0, kN0, 1.0));
  TraceRastrName = path;
  TraceRastrOpened = false;
  Start({{12, 20}});
  ui::ScriptedInteraction si;
  mainwin::TMainWindow main;
  CreateMode = CreatingLine = true;
  CursorX = CursorY = 0;
  main.Key('F');
  EXPECT_TRUE(TraceRastrOpened);
  EXPECT_NEAR(LastPixel().X, 55, 1.5);
  EXPECT_FALSE(TraceChain->IsNewTrace());
  main.Key(ui::VK_ESCAPE);
  EXPECT_TRUE(TraceChain->IsNewTrace());
  EXPECT_EQ(EditLine->CountPoints(), 0);
  EXPECT_FALSE(CreatingLine);
  // A step, then the line committed (no map takes it here).
  Start({{12, 20}});
  CreatingLine = true;
  main.Key('F');
  EXPECT_FALSE(TraceChain->IsNewTrace());
  si.AnswerMessage(ui::mrOk);
  EXPECT_FALSE(CommitEditedLine(0, 0));
  EXPECT_TRUE(TraceChain->IsNewTrace());
  // The refusal is told (the line lies on no sheet), and it is the only word.
  ASSERT_EQ(si.Questions().size(), 1u);
  EXPECT_EQ(si.Questions()[0].text, kFirstPointOutsideText);
  // No trace raster named: F does nothing.
  TraceRastrName.clear();
  Start({{12, 20}});
  main.Key('F');
  EXPECT_EQ(EditLine->CountPoints(), 1);
  EXPECT_TRUE(TraceChain->IsNewTrace());
  // Not drawing a line: F leaves the tracer alone.
  TraceRastrName = path;
  CreateMode = CreatingLine = false;
  main.Key('F');
  EXPECT_EQ(EditLine->CountPoints(), 1);
  EXPECT_EQ(si.Questions().size(), 1u);
}

}  // namespace

namespace {

TEST(TraceAnimation, TheWalkedPathIsDrawnInYellowWithMarks) {
  uitest::App();
  ui::Form form;
  form.SetClientSize(160, 120);
  auto* box = new ui::PaintBox(&form);
  box->SetBounds(0, 0, 160, 120);
  form.Show();
  gdi::Canvas& cv = box->Canvas();
  cv.brush = gdi::Brush{gdi::RGB(255, 255, 255)};
  cv.FillRect(gdi::Rect{0, 0, 160, 120});
  XRastrBeg = 0;
  YRastrBeg = 0;
  RastrScale = 2;  // two screen pixels a raster pixel
  TPolyMetric path;
  const std::vector<TPointDouble> pts{{10, 10}, {40, 10}, {40, 40}, {70, 45}};
  ASSERT_TRUE(path.AddSubObj(pts.data(), int(pts.size())));
  ShowTraceProgress(path, box, 0);
  RastrScale = 1;
  const gdi::Bitmap& shot = box->ScreenImage();
  if (const char* dir = std::getenv("LS_TRACE_PNG")) {
    EXPECT_TRUE(shot.SaveToPngFile(std::string(dir) + "/trace_animation.png"));
  }
  const gdi::Color yellow = gdi::RGB(255, 255, 0), black = gdi::RGB(0, 0, 0);
  EXPECT_EQ(shot.Pixel(50, 20), yellow);  // middle of the first segment
  EXPECT_EQ(shot.Pixel(80, 50), yellow);  // middle of the second
  EXPECT_EQ(shot.Pixel(18, 18), black);   // outer mark of the first point
  EXPECT_EQ(shot.Pixel(19, 19), yellow);  // inner mark
  EXPECT_EQ(shot.Pixel(20, 20), yellow);  // the point itself: the segment starts there
  EXPECT_EQ(shot.Pixel(140, 100), gdi::RGB(255, 255, 255));
}

}  // namespace

namespace {

// The animation pauses process window messages: keys F and B pressed
// meanwhile must not start a second step over the chain and the pixels the
// running one holds (Esc: the next test).
TEST_F(TraceLineTest, TraceKeysAreIgnoredWhileAStepRuns) {
  uitest::App();
  mainwin::TMainWindow main;
  CreateMode = true;
  CursorX = CursorY = 0;
  const bool traceShown = TraceRasterShown;
  ui::Form form;
  form.SetClientSize(200, 150);
  auto* box = new ui::PaintBox(&form);
  box->SetBounds(0, 0, 200, 150);
  form.Show();
  ui::PaintBox* savedBox = MainPaintBox;
  TPerfomanceTimer* savedTimer = PerfTimer;
  TPerfomanceTimer timer;
  MainPaintBox = box;
  PerfTimer = &timer;
  Img im(70, 50);
  im.HLine(20, 50, 30);
  Load(im);
  Start({{22, 30}});
  TraceShow = true;
  TraceDelay = 5;
  int32_t fired = 0;
  const uint8_t* pixels = TracePixels;
  ui::Timer keys;
  keys.SetInterval(1);
  keys.OnTimer = [&] {
    ++fired;
    TraceRastrOpened = false;  // a reopened raster set: B would reload the pixels
    main.Key('B');
    main.Key('F');
    TraceRastrOpened = true;
  };
  keys.SetEnabled(true);
  ui::ScriptedInteraction si;
  TraceLineStep(0, 0, true);
  keys.SetEnabled(false);
  TraceShow = false;
  TraceRasterShown = traceShown;
  MainPaintBox = savedBox;
  PerfTimer = savedTimer;
  EXPECT_GT(fired, 0);
  EXPECT_EQ(TracePixels, pixels);
  EXPECT_FALSE(TraceChain->IsNewTrace());
  EXPECT_NEAR(LastPixel().X, 45, 1.5);
  ExpectOnLine(im);
}

}  // namespace

namespace {

// A line let go or changed while a step is drawn gets nothing from the
// step: Esc abandons it for good (the running step keeps its chain and
// pixels meanwhile), a vertex put in meanwhile stays the line's last; the
// next trace starts afresh.
TEST_F(TraceLineTest, ALineLetGoOrChangedWhileAStepIsDrawnGetsNothingFromIt) {
  uitest::App();
  mainwin::TMainWindow main;
  ui::Form form;
  form.SetClientSize(200, 150);
  auto* box = new ui::PaintBox(&form);
  box->SetBounds(0, 0, 200, 150);
  form.Show();
  ui::PaintBox* savedBox = MainPaintBox;
  TPerfomanceTimer* savedTimer = PerfTimer;
  TPerfomanceTimer timer;
  MainPaintBox = box;
  PerfTimer = &timer;
  Img im(70, 50);
  im.HLine(20, 50, 30);
  Load(im);
  const uint8_t* pixels = TracePixels;
  ui::ScriptedInteraction si;
  for (bool esc : {true, false}) {
    SCOPED_TRACE(esc ? "Esc" : "a vertex put in");
    CreateMode = CreatingLine = true;
    CursorX = CursorY = 0;
    TraceChain->ClearForNewTrace();
    Start({{22, 30}});
    TraceShow = true;
    TraceDelay = 5;
    int32_t fired = 0;
    ui::Timer keys;
    keys.SetInterval(1);
    keys.OnTimer = [&] {
      if (fired++ > 0) return;
      if (esc) {
        main.Key(ui::VK_ESCAPE);
        EXPECT_EQ(EditLine->CountPoints(), 0);
        EXPECT_FALSE(TraceChain->IsNewTrace());  // not beneath the running step
      } else {
        ASSERT_TRUE(EditLine->AddPointToLastSubObj(Centre(30, 40)));
      }
    };
    keys.SetEnabled(true);
    TraceLineStep(0, 0, true);
    keys.SetEnabled(false);
    TraceShow = false;
    ASSERT_GT(fired, 0);
    EXPECT_EQ(TracePixels, pixels);
    EXPECT_EQ(CreatingLine, !esc);
    EXPECT_EQ(EditLine->CountPoints(), esc ? 0 : 1);
    if (!esc) {
      EXPECT_NEAR(LastPixel().Y, 40, 1e-6);
    }
    EXPECT_TRUE(TraceChain->IsNewTrace());
  }
  MainPaintBox = savedBox;
  PerfTimer = savedTimer;
  // A new line traces from its own start.
  Start({{22, 30}});
  TraceLineStep(0, 0, true);
  EXPECT_NEAR(LastPixel().X, 45, 1.5);
  ExpectOnLine(im);
  EXPECT_TRUE(si.Questions().empty());
}

}  // namespace
