// The group " Объекты за рамкой листа " of the page "Объекты" driven
// through its controls.
#include <gtest/gtest.h>

#include "window_fixture.h"

namespace seltest {
namespace {

class FrameGroupTest : public WindowTest {};

TEST_F(FrameGroupTest, ButtonsRunTheOperationsWithTheFields) {
  MakeMap("f.sf", {MakeObj("13000000", '3', Square(100, 100, 800)),
                   MakeObj("31410000", '2', {{500, 800, 0}, {500, 950, 0}, {600, 950, 0}, {600, 800, 0}}),
                   MakeObj("31410000", '2', {{105, 300, 0}, {400, 300, 0}}),
                   MakeObj("31410000", '2', {{2000, 2000, 0}, {2100, 2100, 0}})});
  const int32_t map = OpenInProject("f.sf");
  TFrameGroup& g = w_->Objects.Frame;
  EXPECT_EQ(g.EditMask->Text(), "1300*");
  EXPECT_EQ(g.EditEps->Text(), "50");
  EXPECT_TRUE(g.CheckCut->Checked() && g.CheckDelWhole->Checked() && g.CheckDelCentre->Checked());
  g.EditMask->SetText("13*");
  g.ButtonSelect->Click();
  // Records 2 and 4 reach past the square (100, 100)-(900, 900); record 3 lies wholly inside it.
  EXPECT_EQ(Status(), "Отобрано 2 объектов");
  // An Eps that is no number: nothing happens.
  w_->SetStatus("");
  g.EditEps->SetText("x");
  g.ButtonExtend->Click();
  EXPECT_EQ(Status(), "");
  ClearSelection();
  EXPECT_TRUE(AppendToSelection(3, map));
  g.EditEps->SetText("10");
  g.ButtonExtend->Click();
  // Only record 3 is selected by now. Its vertex (105, 300) is 5 from the edge X = 100, within Eps
  // 10; (400, 300) is 200 from the nearest edge and stays.
  EXPECT_EQ(Status(), "Дотянуто 1 точек у 1 объектов");
  g.ButtonCut->Click();
  EXPECT_EQ(Status(), "Удалено 1 объектов    Обрезано 1");
  // Record 4 is deleted whole, and the U-shaped record 2 gives way to its two legs inside the
  // frame: 4 - 1 - 1 + 2 = 4. Neither was selected, so this cut is not limited to the selection.
  EXPECT_EQ(ReadMap(Path("f.sf")).size(), 4u);
  w_->Show();
  w_->PageControl1->SetActivePageIndex(5);
  gdi::Bitmap bmp;
  ASSERT_TRUE(w_->RenderTo(bmp));
  SavePicture(bmp, "selected_work_objects_frame.png");
  w_->Hide();
}

}  // namespace
}  // namespace seltest
