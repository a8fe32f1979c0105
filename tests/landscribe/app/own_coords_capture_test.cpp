// The select tool on a map whose own coordinates differ from the common
// plane of the view (own = plane + (1000, 2000)): a rectangle dragged and a
// click take the objects drawn under them, compared in the map's own
// coordinates as the pickers compare them, so that batch edits act on what
// the person chose.
#include "landscribe/selops/window/SelectedWorkForm.h"
#include "own_coords_fixture.h"

namespace mwtest {
namespace {

class OwnCoordsCaptureTest : public OwnCoordsTest {
 protected:
  void SetUp() override {
    OwnCoordsTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenOwnMap({
        Obj("31110000", '3', Box(50 + kOwnDX, 50 + kOwnDY, 250 + kOwnDX, 250 + kOwnDY)),          // 1
        Obj("21110000", '2', {{300 + kOwnDX, 50 + kOwnDY, 0}, {320 + kOwnDX, 200 + kOwnDY, 0}}),  // 2
        Obj("11110000", '1', {{400 + kOwnDX, 450 + kOwnDY, 0}}),                                  // 3
    }));
    ClearSelection();
    SelectMode = true;
  }
  void TearDown() override {
    SelectMode = false;
    ClearSelection();
    OwnCoordsTest::TearDown();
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

// The polygon of select-in-area, drawn over a map of the common plane and a
// map of its own coordinates open together, takes what is drawn inside it
// on both: it is compared with each map in that map's own coordinates.
class OwnCoordsPolygonTest : public OwnCoordsTest {
 protected:
  void SetUp() override {
    OwnCoordsTest::SetUp();
    // The plane map: a line. The own map: an area and a point.
    WriteMap("plane.sf", {Obj("21110000", '2', {{100, 100, 0}, {120, 200, 0}})}, TFrame{0, 0, 500, 500});
    ASSERT_NO_FATAL_FAILURE(WriteOwnMap({
        Obj("31110000", '3', Box(300 + kOwnDX, 300 + kOwnDY, 400 + kOwnDX, 400 + kOwnDY)),  // 1
        Obj("11110000", '1', {{450 + kOwnDX, 50 + kOwnDY, 0}}),                             // 2
    }));
    OpenWithView({Path("plane.sf"), Path("own.sf")}, 1.0);
    ASSERT_EQ(Project.Count, 2);
    ASSERT_TRUE(CalcMapCoefs());
    RedrawMap();
    ClearSelection();
  }
  void TearDown() override {
    ClearSelection();
    CreateMode = CreatingLine = SelectInAreaMode = false;
    OwnCoordsTest::TearDown();
  }
};

TEST_F(OwnCoordsPolygonTest, ThePolygonTakesWhatIsDrawnInsideItOnEveryMap) {
  for (int32_t inclusion : {0, 1}) {
    SCOPED_TRACE(inclusion);
    ClearSelection();
    MakeWindow(SelectedWorkForm);
    SelectedWorkForm->Show();
    SelectedWorkForm->Conditions.ButtonInArea->Click();
    PollToolModes();
    ASSERT_TRUE(CreateMode);
    SelCaptureInclusion = inclusion;
    // A square around the line and the area, the point outside it.
    for (const TPointDouble& p : {TPointDouble{80, 80}, {80, 420}, {420, 420}, {420, 80}}) ClickPlane(p.X, p.Y);
    ClickPlane(420, 80, ui::MouseButton::Right);
    EXPECT_FALSE(SelectInAreaMode);
    EXPECT_EQ(SelectedObjects(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}}));
    CreateMode = CreatingLine = false;
  }
  SelCaptureInclusion = 1;
}

}  // namespace
}  // namespace mwtest
