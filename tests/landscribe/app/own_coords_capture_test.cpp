// The select tool on a map whose own coordinates differ from the common
// plane of the view (own = plane + (1000, 2000)): a rectangle dragged and a
// click take the objects drawn under them, compared in the map's own
// coordinates as the pickers compare them, so that batch edits act on what
// the person chose.
#include "mouse_tools_fixture.h"

namespace mwtest {
namespace {

constexpr double kDX = 1000, kDY = 2000;

class OwnCoordsCaptureTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    TSfRawWriter w;
    ASSERT_TRUE(w.Create(Path("own.sf"), true));
    w.Add(Obj("31110000", '3', Box(50 + kDX, 50 + kDY, 250 + kDX, 250 + kDY)));       // 1
    w.Add(Obj("21110000", '2', {{300 + kDX, 50 + kDY, 0}, {320 + kDX, 200 + kDY, 0}}));  // 2
    w.Add(Obj("11110000", '1', {{400 + kDX, 450 + kDY, 0}}));                           // 3
    BaseSFType& h = w.Header();
    h.GaussUnit = 1;
    h.RectGaussD = TFrameDouble{500, 0, 500, 500, 0, 500, 0, 0};
    h.AngleLocD = TFrameDouble{500 + kDX, kDY, 500 + kDX, 500 + kDY, kDX, 500 + kDY, kDX, kDY};
    h.GabaritList = TGabarit{kDX, kDY, 500 + kDX, 500 + kDY};
    ASSERT_TRUE(w.Finish());
    OpenWithView({Path("own.sf")}, 1.0);
    ASSERT_EQ(Project.Count, 1);
    ASSERT_TRUE(CalcMapCoefs());
    RedrawMap();
    ClearSelection();
    SelectMode = true;
  }
  void TearDown() override {
    SelectMode = false;
    ClearSelection();
    MouseToolsTest::TearDown();
  }
  // Screen point of a point of the common plane.
  static void AtPlane(double X, double Y, int& Sx, int& Sy) {
    double sx = 0, sy = 0;
    TransPointAf(Project.KoefGaussScr, X, Y, sx, sy);
    Sx = int(std::lround(sx));
    Sy = int(std::lround(sy));
  }
  void ClickPlane(double X, double Y) {
    int sx = 0, sy = 0;
    AtPlane(X, Y, sx, sy);
    Click(sx, sy);
  }
  // The person drags the select tool's rectangle between two plane points.
  void Drag(double X1, double Y1, double X2, double Y2, ui::Shift S = 0) {
    int ax = 0, ay = 0, bx = 0, by = 0;
    AtPlane(X1, Y1, ax, ay);
    AtPlane(X2, Y2, bx, by);
    Down(ax, ay, ui::MouseButton::Left, S);
    Move((ax + bx) / 2, (ay + by) / 2, S | ui::ssLeft);
    Move(bx, by, S | ui::ssLeft);
    Up(bx, by, ui::MouseButton::Left, S);
  }
};

TEST_F(OwnCoordsCaptureTest, RectanglesAndClicksTakeWhatIsDrawnUnderThem) {
  // Around the line alone, whole objects inside and touching ones alike.
  for (int32_t inclusion : {0, 1}) {
    SCOPED_TRACE(inclusion);
    SelCaptureInclusion = inclusion;
    ClearSelection();
    Drag(280, 30, 340, 220);
    EXPECT_EQ(SelectedObjects(), (std::vector<std::pair<int, int>>{{2, 1}}));
  }
  SelCaptureInclusion = 1;
  // Across the area's edge and the line: both; the point stays out.
  ClearSelection();
  Drag(150, 150, 310, 100);
  EXPECT_EQ(SelectedObjects(), (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
  // Alt takes the line away again.
  Drag(280, 30, 340, 220, ui::ssAlt);
  EXPECT_EQ(SelectedObjects(), (std::vector<std::pair<int, int>>{{1, 1}}));
  // Clicks: inside the area (away from its edges) and on the point.
  ClearSelection();
  ClickPlane(150, 150);
  ClickPlane(400, 450);
  EXPECT_EQ(SelectedObjects(), (std::vector<std::pair<int, int>>{{1, 1}, {3, 1}}));
  // Where nothing is drawn nothing is taken.
  ClearSelection();
  ClickPlane(450, 100);
  EXPECT_TRUE(SelectedObjects().empty());
}

}  // namespace
}  // namespace mwtest
