// The object list window over the off-screen main window: showing an entry
// centres the view on it and draws the object once more in its own style,
// over the selection hatching the picture shows it with.
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/selops/lists/SpisokForm.h"
#include "mouse_tools_fixture.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/path.h"
#include "command_guard.h"

namespace mwtest {
namespace {

constexpr gdi::Color kEntryRed = 0x0000FF;

class ListEntryTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    AddStyle("31120000", 3, "x 0 3 2 255 Solid 1 255 Solid");  // red fill
    OpenWithView({WriteMap("l.sf",
                           {Obj("31120000", '3', Box(100, 100, 200, 200)),   // 1: styled
                            Obj("31130000", '3', Box(300, 300, 400, 400))},  // 2: outside the classification
                           TFrame{0, 0, 500, 500})},
                 1.0);
    ObjSpisok2->Clear();
  }
  void TearDown() override {
    ObjSpisok2->Clear();
    MouseToolsTest::TearDown();
  }
  // Pixels of colour C on the map surface around plane point (X, Y).
  int Around(gdi::Color C, double X, double Y, int R = 20) {
    int sx = 0, sy = 0;
    Screen(X, Y, sx, sy);
    int n = 0;
    for (int y = sy - R; y <= sy + R; ++y)
      for (int x = sx - R; x <= sx + R; ++x) n += Surface().Canvas().Pixel(x, y) == C;
    return n;
  }
};

TEST_F(ListEntryTest, AnEntryIsDrawnInItsStyle) {
  // Both objects selected: the picture hatches them in the selection
  // colour, only the shown entry can paint them in their style.
  ASSERT_TRUE(AppendToSelection(1, 1));
  ASSERT_TRUE(AppendToSelection(2, 1));
  ShowSelection = true;
  RedrawMap();
  ASSERT_EQ(Around(kEntryRed, 150, 150), 0);
  TSpisokForm f;
  f.FillLines();
  ObjSpisok2->Add(TElSpis{1, 2, 1, 0, 0});
  ObjSpisok2->Add(TElSpis{1, 1, 1, 0, 0});
  f.FillLines();  // shows entry 1: the unclassified area
  EXPECT_EQ(Around(kEntryRed, 150, 150), 0);
  EXPECT_GT(Around(OutsideClassColor, 300, 300, 5), 0);  // its corner, in the outside colour
  f.ButtonNext->Click();
  ASSERT_EQ(f.ListBox1->ItemIndex(), 1);
  // The view is centred on the area's first vertex and the area is filled.
  int sx = 0, sy = 0;
  Screen(100, 100, sx, sy);
  EXPECT_NEAR(sx, Surface().Width() / 2, 2);
  EXPECT_NEAR(sy, Surface().Height() / 2, 2);
  EXPECT_GT(Around(kEntryRed, 150, 150), 1000);
  EXPECT_TRUE(ShowMainFormRequest);
  ASSERT_TRUE(Surface().ScreenImage().SaveToPngFile(sys::TempDir() + "/h4360_list_entry.png"));
  // An entry whose record is gone draws nothing.
  ASSERT_TRUE(testguard::AsCommand([] { return Project.ElProject[1].SFFile->DelNumbObject(2); }));
  RedrawMap();
  f.ButtonPrev->Click();
  EXPECT_EQ(Around(OutsideClassColor, 300, 300, 5), 0);
}

}  // namespace
}  // namespace mwtest
