// The select tool with the real selection: clicks and Ctrl-clicks capture
// the area and its hole, the picture hatches them in the selection colours,
// the right button clears, and the polygon drawn in select-in-area mode
// (started from the selected-objects window) overwrites.
#include "geokern/api/indices.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/selops/window/SelectedWorkForm.h"
#include "mouse_tools_fixture.h"
#include "platform/gdi/bitmap.h"

namespace mwtest {
namespace {

class SelectToolTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    ClearSelection();
    std::vector<TXYZ> area = Box(50, 50, 250, 450);
    for (const auto& h : {Box(100, 100, 200, 200)}) area.insert(area.end(), h.begin(), h.end());
    OpenWithView({WriteMap("m.sf",
                           {Obj("31110000", '9', area, {5, 5}), Obj("21110000", '2', {{300, 50, 0}, {320, 200, 0}}),
                            Obj("11110000", '1', {{400, 450, 0}})},
                           TFrame{0, 0, 500, 500})},
                 1.0);
    SelectMode = true;
  }
  void TearDown() override {
    ClearSelection();
    SelectMode = false;
    MouseToolsTest::TearDown();
  }
  int Records() {
    int n = 0;
    while (Exists(n + 1)) ++n;
    return n;
  }
  int Hatched(gdi::Color C, double X, double Y) {
    int sx = 0, sy = 0;
    Screen(X, Y, sx, sy);
    return Count(C, sx - 20, sy - 20, sx + 20, sy + 20);
  }
};

TEST_F(SelectToolTest, ClicksSelectAndThePictureHatchesThem) {
  ClickAt(75, 300);  // inside the area, away from its outline and hole
  ASSERT_EQ(SelObjects->Count(), 1);
  EXPECT_EQ(SelObjects->GetVal(1).X, 1);
  EXPECT_GT(Hatched(SelObjectColor, 75, 300), 50);
  ClickAt(150, 150, ui::MouseButton::Left, ui::ssCtrl);  // the hole
  ASSERT_EQ(SelHoles->Count(), 1);
  EXPECT_EQ(SelHoles->GetVal(1).Y, 20001);
  EXPECT_GT(Hatched(SelHoleColor, 150, 150), 50);
  ClickAt(400, 450);  // the point is added
  EXPECT_EQ(SelObjects->Count(), 2);
  if (const char* dir = std::getenv("LS_UI_SCREENSHOT_DIR")) {
    gdi::Bitmap shot(ViewWidth, ViewHeight);
    for (int y = 0; y < ViewHeight; ++y)
      for (int x = 0; x < ViewWidth; ++x) shot.SetPixel(x, y, Px(x, y));
    ASSERT_TRUE(shot.SaveToPngFile(std::string(dir) + "/map_selection.png"));
  }
  ClickAt(75, 300, ui::MouseButton::Left, ui::ssAlt);  // removed again
  EXPECT_EQ(SelObjects->Count(), 1);
  ClickAt(75, 300, ui::MouseButton::Right);
  EXPECT_EQ(SelObjects->Count(), 0);
  EXPECT_EQ(SelHoles->Count(), 0);
  EXPECT_EQ(Hatched(SelObjectColor, 75, 300), 0);
}

TEST_F(SelectToolTest, ThePolygonOfSelectInAreaOverwrites) {
  ClickAt(400, 450);
  ASSERT_EQ(SelObjects->Count(), 1);
  MakeWindow(SelectedWorkForm);
  SelectedWorkForm->Show();
  SelectedWorkForm->Conditions.ButtonInArea->Click();
  EXPECT_FALSE(SelectedWorkForm->Visible());
  PollToolModes();
  ASSERT_TRUE(CreateMode);
  EXPECT_FALSE(SelectMode);
  // A triangle over part of the line: any part inside is enough.
  const int32_t inclusion = SelCaptureInclusion;
  SelCaptureInclusion = 1;
  for (const TPointDouble& p : {TPointDouble{280, 0}, {280, 250}, {350, 100}}) ClickAt(p.X, p.Y);
  ClickAt(350, 100, ui::MouseButton::Right);
  SelCaptureInclusion = inclusion;
  EXPECT_FALSE(SelectInAreaMode);
  EXPECT_EQ(Records(), 3);  // no object was made of the polygon
  ASSERT_EQ(SelObjects->Count(), 1);
  EXPECT_EQ(SelObjects->GetVal(1).X, 2);
  CreateMode = CreatingLine = false;
}

}  // namespace
}  // namespace mwtest
