// Measuring along clicked points, a line that cannot be written and the
// line being drawn across redraws, driven by the person's buttons, mouse
// and keys on the off-screen main window over two sheets with a gap
// between them (half a pixel per metre).
#include <cmath>
#include <cstring>
#include <functional>

#include "landscribe/mapview/MouseState.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "mouse_tools_fixture.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"

namespace mwtest {
namespace {

constexpr double kK = 0.5;

class MeasureAndLinesTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    FirstTick = false;
    // Sheet 1 east to Y = 500, sheet 2 from Y = 600: between them, and north
    // of X = 500, no sheet.
    const std::string a = WriteMap("a.sf", {Obj("21110000", '2', {{50, 450, 0}, {450, 450, 0}})}, TFrame{0, 0, 500, 500});
    const std::string b = WriteMap("b.sf", {Obj("21110000", '2', {{50, 650, 0}, {450, 650, 0}})}, TFrame{0, 600, 500, 1100});
    OpenWithView({a, b}, kK);
    ASSERT_EQ(Project.Count, 2);
  }
  void TearDown() override {
    for (bool* f : {&CreateMode, &RedMode, &CreatingLine, &VertexCaptureOn, &InsertPointsOn, &DistanceMode})
      *f = false;
    EditLine->ClearAll();
    MeasureSum = MeasureLength = 0;
    CreateLineKind = 0;
    MouseToolsTest::TearDown();
  }
  // The person moves to a plane point and clicks there.
  void MoveClick(double X, double Y, ui::MouseButton B = ui::MouseButton::Left) {
    int sx = 0, sy = 0;
    Screen(X, Y, sx, sy);
    Move(sx, sy);
    Click(sx, sy, B);
  }
  void MoveTo(double X, double Y) {
    int sx = 0, sy = 0;
    Screen(X, Y, sx, sy);
    Move(sx, sy);
  }
  bool Key(uint16_t Vk, ui::Shift S = 0) { return ui::SendKey(*form_, Vk, S); }
  std::string Panel(int I) { return form_->StatusBar1->PanelText(I); }
  gdi::Color Shown(int X, int Y) { return Surface().Canvas().bitmap().Pixel(X, Y); }
  // Pixels of colour C on the surface along the plane segment P-Q.
  int ShownAlong(TPointDouble P, TPointDouble Q, gdi::Color C) {
    int n = 0;
    for (int i = 1; i < 20; ++i) {
      int sx = 0, sy = 0;
      Screen(P.X + (Q.X - P.X) * i / 20, P.Y + (Q.Y - P.Y) * i / 20, sx, sy);
      n += Shown(sx, sy) == C;
    }
    return n;
  }
  int ObjectsOf(int N) {
    int n = 0;
    for (int rec = 1; rec <= 10; ++rec) n += Exists(rec, N);
    return n;
  }
};

// "Расстояние": three clicks measure two segments; the rubber segment
// follows the cursor from the last point and the status bar reads its
// length and the sum; the right click ends the measurement.
TEST_F(MeasureAndLinesTest, DistanceReadsTheSegmentAndTheSum) {
  form_->SpeedButtonDistance->Click();
  PollToolModes();
  ASSERT_TRUE(DistanceMode);
  ASSERT_TRUE(CreateMode);
  MoveTo(100, 100);
  EXPECT_EQ(Panel(2), "L=0 км; Summ=0 км");
  MoveClick(100, 100);
  MoveClick(100, 300);  // 200 m
  MoveClick(400, 300);  // 300 m
  MoveTo(400, 400);     // 100 m from the last point
  EXPECT_EQ(Panel(2), "L=   0.100км; Summ=   0.600км");
  // The rubber segment, in XOR grey on the grey background, runs from the
  // last point to the cursor; the segments clicked stay drawn.
  const gdi::Color xorGrey = kMapBackground ^ 0xAAAAAA;
  EXPECT_GE(ShownAlong({400, 300}, {400, 400}, xorGrey), 15);
  EXPECT_GE(ShownAlong({100, 100}, {100, 300}, xorGrey), 15);
  // The repaint that the move asks for keeps the rubber segment.
  form_->PaintBoxPaint();
  EXPECT_GE(ShownAlong({400, 300}, {400, 400}, xorGrey), 15);
  MoveTo(400, 350);
  EXPECT_EQ(Panel(2), "L=   0.050км; Summ=   0.550км");
  EXPECT_EQ(ShownAlong({400, 360}, {400, 400}, xorGrey), 0);  // the old end is erased
  form_->PaintBoxPaint();
  EXPECT_GE(ShownAlong({400, 300}, {400, 350}, xorGrey), 15);
  EXPECT_EQ(ShownAlong({400, 360}, {400, 400}, xorGrey), 0);
  // The right click ends it: nothing is written, the sums start again.
  MoveClick(400, 350, ui::MouseButton::Right);
  EXPECT_FALSE(CreatingLine);
  EXPECT_EQ(EditLine->CountPoints(), 0);
  EXPECT_EQ(ObjectsOf(1), 1);
  MoveTo(450, 450);
  EXPECT_EQ(Panel(2), "L=0 км; Summ=0 км");
  MoveClick(100, 100);
  MoveTo(100, 200);
  EXPECT_EQ(Panel(2), "L=   0.100км; Summ=   0.100км");
  // Esc abandons a measurement, its lengths gone from the status bar at
  // once (the mouse has not moved); the next starts from nothing.
  Key(ui::VK_ESCAPE);
  EXPECT_EQ(Panel(2), "L=0 км; Summ=0 км");
  MoveClick(200, 100);
  MoveTo(200, 140);
  EXPECT_EQ(Panel(2), "L=   0.040км; Summ=   0.040км");
  // Another mode: the plane read-out comes back.
  form_->ZoomIn->Click();
  PollToolModes();
  MoveTo(300, 300);
  EXPECT_EQ(Panel(2).rfind("Xг=", 0), 0u) << Panel(2);
}

// On maps in degrees the segment is measured in metres in the transverse
// Mercator plane of the start point's zone (WGS84): a tenth of a degree of
// longitude at 55.5 degrees north is about 6.32 km.
TEST_F(MapWindowTest, DistanceOnDegreesIsInKilometres) {
  WriteMap("deg.sf", {Obj("30000000", '3', Box(55.45, 37.4, 55.55, 37.6))}, {55.45, 37.4, 55.55, 37.6});
  ASSERT_EQ(Open({Path("deg.sf")}), 1);
  ASSERT_FALSE(MetricCoords);
  double x1, y1, x2, y2;
  TransPointAf(Project.KoefGaussScr, 55.5, 37.45, x1, y1);
  TransPointAf(Project.KoefGaussScr, 55.5, 37.55, x2, y2);
  RubberSegment = gdi::Rect{int(std::lround(x1)), int(std::lround(y1)), 0, 0};
  double km = 0;
  ASSERT_TRUE(MeasuredSegment(int(std::lround(x2)), int(std::lround(y2)), km));
  // The pixel grid moves the ends by at most 0.1 / 400 of a degree.
  EXPECT_NEAR(km, 6.3195, 0.03);
}

// A line begun off every sheet: the right click says why nothing is written
// and keeps the line; Esc abandons it; the next line starts afresh. A line
// left so is also dropped when the creating tool is let go.
TEST_F(MeasureAndLinesTest, LineOffTheSheetsIsRefusedAndEscAbandonsIt) {
  KeepCode("21130000", 1);
  Press("ToolButtonCreate");
  ASSERT_TRUE(CreateMode);
  const gdi::Bitmap before(Surface().Canvas().bitmap());
  MoveClick(300, 540);
  MoveClick(400, 560);
  MoveClick(400, 560, ui::MouseButton::Right);
  EXPECT_EQ(Messages(kFirstPointOutsideText), 1u);
  EXPECT_EQ(ObjectsOf(1), 1);
  EXPECT_EQ(ObjectsOf(2), 1);
  EXPECT_TRUE(CreatingLine);
  EXPECT_EQ(EditLine->CountPoints(), 2);
  Key(ui::VK_ESCAPE);
  EXPECT_FALSE(CreatingLine);
  EXPECT_EQ(EditLine->CountPoints(), 0);
  int sx = 0, sy = 0;
  Screen(350, 550, sx, sy);
  EXPECT_EQ(Shown(sx, sy), before.Pixel(sx, sy));  // the line is gone from the surface
  // A line on sheet 2 is written with its own two points only.
  MoveClick(100, 700);
  MoveClick(200, 800);
  MoveClick(200, 800, ui::MouseButton::Right);
  ASSERT_EQ(ObjectsOf(2), 2);
  EXPECT_EQ(Points(2, nullptr, 2).size(), 2u);
  EXPECT_EQ(Messages(kFirstPointOutsideText), 1u);
  // Refused again, then the tool let go: the line goes with it.
  MoveClick(300, 540);
  MoveClick(350, 560);
  MoveClick(350, 560, ui::MouseButton::Right);
  EXPECT_EQ(Messages(kFirstPointOutsideText), 2u);
  Tool("ToolButtonCreate")->Click();
  PollToolModes();
  ASSERT_FALSE(CreateMode);
  EXPECT_EQ(EditLine->CountPoints(), 0);
  EXPECT_FALSE(CreatingLine);
  Press("ToolButtonCreate");
  MoveClick(100, 100);
  MoveClick(200, 200);
  MoveClick(200, 200, ui::MouseButton::Right);
  ASSERT_EQ(ObjectsOf(1), 2);
  EXPECT_EQ(Points(2).size(), 2u);
}

// The line being created, and the object being edited, stay drawn when the
// view changes under them: arrows, the plus key, the wheel.
TEST_F(MeasureAndLinesTest, TheLineBeingDrawnSurvivesARedraw) {
  CreateLineKind = 1;  // coloured
  const gdi::Color magenta = CreateLineColor;
  Press("ToolButtonCreate");
  MoveClick(100, 100);
  MoveClick(100, 400);
  const TPointDouble p{100, 320}, q{100, 390};
  ASSERT_GE(ShownAlong(p, q, magenta), 15);
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"plus at the cursor", [&] { Key(ui::VK_ADD); }},
      {"left arrow", [&] { Key(ui::VK_LEFT); }},
      {"wheel back", [&] { ui::SendMouseWheel(Surface(), -120, 300, 300); }},
      {"down arrow", [&] { Key(ui::VK_DOWN); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    const KoefAfType was = Project.KoefGaussScr;
    c.change();
    ASSERT_NE(std::memcmp(&was, &Project.KoefGaussScr, sizeof was), 0);  // the view did change
    EXPECT_GE(ShownAlong(p, q, magenta), 15);
  }
  Key(ui::VK_ESCAPE);
  EXPECT_EQ(ShownAlong(p, q, magenta), 0);
  // An object being edited: its yellow line stays too.
  SetView(kK, 20, 540);
  Tool("ToolButtonCreate")->Click();
  Press("ToolButtonRed");
  ASSERT_TRUE(RedMode);
  MoveClick(50, 450);
  ASSERT_TRUE(VertexCaptureOn);
  const gdi::Color yellow = EditLineColor;
  const TPointDouble e{50, 450}, f{450, 450};
  ASSERT_GE(ShownAlong(e, f, yellow), 10);
  Key(ui::VK_DOWN);
  EXPECT_GE(ShownAlong(e, f, yellow), 10);
}

}  // namespace
}  // namespace mwtest
