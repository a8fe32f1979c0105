// The selected-objects window: pages, counters, options, the change query
// and the report list.
#include <gtest/gtest.h>

#include "landscribe/selops/Capture.h"
#include "platform/sys/file.h"
#include "platform/ui/interaction.h"
#include "window_fixture.h"

namespace seltest {
namespace {

TEST_F(WindowTest, PagesInOrderAndTheBuildingPageGoesAtStartUp) {
  const std::vector<std::string> pages = {"Выделение 1 ", "Выделение 2", "Выделение 3", "Список выдел.", "Общие",
                                          "Объекты", "Атрибуты", "Атрибуты Del", "Специальные", "Дырки",
                                          "Corvina-2", "Подписи", "KML-файлы", "Опции"};
  // Stops the test here on a wrong count, so the loop below can't ask for a page that isn't there.
  ASSERT_EQ(w_->PageControl1->PageCount(), 14);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(w_->PageControl1->Pages(i)->Caption(), pages[size_t(i)]);
  EXPECT_EQ(w_->PageControl2->PageCount(), 5);
  // Page 5 stands before the page that goes, so the removal alone would not shift its index: the 0
  // checked at the end is a reset to the first page.
  w_->PageControl1->SetActivePageIndex(5);
  w_->RemoveBuildingPage();
  EXPECT_EQ(w_->PageControl1->PageCount(), 13);
  // Index 10 held "Corvina-2"; "Подписи" moving down from 11 to 10 shows which page was taken out.
  EXPECT_EQ(w_->PageControl1->Pages(10)->Caption(), "Подписи");
  EXPECT_EQ(w_->PageControl1->ActivePageIndex(), 0);
}

TEST_F(WindowTest, ShowingRecountsAndRendersTheCounters) {
  Select({{kPoint, 1}, {kLine, 1}, {kHoledArea, 1}, {1, 2}});
  AddHoleCandidate(kHoledArea, 20001);
  AddHoleCandidatesToSelection();
  // Changed behind the window's back: showing it recounts.
  EXPECT_TRUE(AppendToSelection(kCaption, 1));
  w_->Show();
  // The total is 1 point, 2 lines, 1 area and 1 text; the hole has its own counter and is not
  // added in.
  EXPECT_EQ(w_->EditTotal->Text(), "5");
  EXPECT_EQ(w_->EditPoints->Text(), "1");
  EXPECT_EQ(w_->EditLines->Text(), "2");
  EXPECT_EQ(w_->EditAreas->Text(), "1");
  EXPECT_EQ(w_->EditTexts->Text(), "1");
  EXPECT_EQ(w_->EditHoles->Text(), "1");
  gdi::Bitmap bmp;
  ASSERT_TRUE(w_->RenderTo(bmp));
  EXPECT_EQ(bmp.Width(), 1111);
  // The counters' fields are white boxes in the top panel.
  int white = 0;
  for (int y = 0; y < 52; ++y)
    for (int x = 150; x < 750; ++x) white += bmp.Pixel(x, y) == 0xFFFFFF;
  // Room for six fields of at least 60 by 12 pixels, 4320 white pixels out of the 31200 scanned.
  EXPECT_GT(white, 6 * 60 * 12);
  SavePicture(bmp, "selected_work_page1.png");
  // Indices count from 0 and file names from 1, so these give page6 and page14. The files are
  // written only where LS_UI_SCREENSHOT_DIR is set.
  for (int p : {5, 13}) {
    w_->PageControl1->SetActivePageIndex(p);
    ASSERT_TRUE(w_->RenderTo(bmp));
    SavePicture(bmp, "selected_work_page" + std::to_string(p + 1) + ".png");
  }
  w_->Hide();
}

TEST_F(WindowTest, OptionsTakeEffectAtOnce) {
  w_->Show();
  // Counting starts after Show, so passes drawn by the showing itself stay out of the numbers
  // below.
  CountPasses();
  auto* ask = Ctl<ui::CheckBox>(" Запрашивать ");
  auto* limit = Ctl<ui::LabeledEdit>("При потере более ... объектов");
  EXPECT_FALSE(limit->Enabled());
  ask->SetChecked(true);
  EXPECT_TRUE(limit->Enabled());
  limit->SetText("1");
  // Replacing these two by the one candidate loses 2 objects, over the limit of 1, so one question
  // must come.
  Select({{1, 1}, {2, 1}});
  Candidates({{3, 1}});
  {
    ui::ScriptedInteraction si;
    si.AnswerMessage(ui::mrCancel);
    ReplaceSelectionByCandidates();
    EXPECT_EQ(si.Questions().size(), 1u);
  }
  // The capture rule is read by the next capture.
  auto* capture = Ctl<ui::RadioGroup>(" Захват объектов ");
  capture->SetItemIndex(0);
  capture->OnClick();
  EXPECT_EQ(SelCaptureInclusion, 0);
  // Colours through the colour dialog; a cancelled one changes nothing.
  {
    ui::ScriptedInteraction si;
    // The replies are used in order: the first press gets the colour, the second the cancel.
    si.AnswerColor(0x123456);
    si.CancelNext("color");
    Press("Выбор цвета выдел. объекта");
    Press("Выбор цвета выдел. дырки");
  }
  EXPECT_EQ(SelObjectColor, 0x123456u);
  EXPECT_EQ(w_->PanelObjColor->Color(), 0x123456u);
  EXPECT_EQ(SelHoleColor, 0x00FFFFu);
  EXPECT_EQ(passes_, 1);  // the map redrawn in the new colour
  auto* width = Ctl<ui::LabeledEdit>("Толщина линии отображения");
  // Text that is no number leaves the width at 2 and draws nothing: the pass count goes from 1 to
  // 2 only with the "5".
  width->SetText("x");
  EXPECT_EQ(SelLineWidth, 2);
  width->SetText("5");
  EXPECT_EQ(SelLineWidth, 5);
  EXPECT_EQ(passes_, 2);
  auto* search = Ctl<ui::RadioGroup>(" Выделение при обычном поиске ");
  search->SetItemIndex(1);
  search->OnClick();
  EXPECT_EQ(SelectOnSearch, 1);
  // Showing again copies the variables into the controls.
  SelLineWidth = 3;
  w_->Hide();
  w_->Show();
  EXPECT_EQ(width->Text(), "3");
  w_->Hide();
}

TEST_F(WindowTest, QueryCountsTheCandidatesByKind) {
  Candidates({{kPoint, 1}, {kLine, 1}, {kHoledArea, 1}, {kCaption, 1}, {kArea, 1}, {1, 2}, {2, 2}});
  SelectQueryForm->ShowQueryCounts();
  // Each candidate falls under one kind, so the four fields below add up to this one: 1 + 2 + 3 +
  // 1 = 7.
  EXPECT_EQ(SelectQueryForm->Edit1->Text(), "7");
  EXPECT_EQ(SelectQueryForm->Edit2->Text(), "1");
  EXPECT_EQ(SelectQueryForm->Edit3->Text(), "2");
  EXPECT_EQ(SelectQueryForm->Edit4->Text(), "3");
  EXPECT_EQ(SelectQueryForm->Edit5->Text(), "1");
}

TEST_F(WindowTest, ReportListSortsSavesAndEmptiesOnClose) {
  TListViewForm& f = *ListViewForm;
  f.AddRow("9", "30", "лес");
  f.AddRow("141", "4", "высота");
  f.AddRow("5", "100", "код");
  f.Show();
  EXPECT_EQ(f.LabeledEdit1->Text(), "3");
  // By number the order is 4, 30, 100; compared as text it would be 100, 30, 4.
  f.ListView1->OnColumnClick(2);  // "Кол-во", by number
  {
    ui::ScriptedInteraction si;
    si.AnswerSave(Path("report.lst"));
    f.Button1->Click();
  }
  // The name answered ended in .lst, yet the file is written as .txt. Rows are numbered in the
  // sorted order, not the order they were added: "9" came first and is saved as 2.
  EXPECT_EQ(FileBytes(Path("report.txt")), "1.  141   4   высота\r\n2.  9   30   лес\r\n3.  5   100   код\r\n");
  {
    ui::ScriptedInteraction si;
    si.CancelNext("save");
    f.Button1->Click();
  }
  // Closing empties the list, so the row added next is counted as 1 and not 4.
  f.Button2->Click();
  EXPECT_EQ(f.ListView1->Count(), 0);
  f.AddRow("1", "1", "one");
  f.Show();
  EXPECT_EQ(f.LabeledEdit1->Text(), "1");
  f.Close();
}

TEST_F(WindowTest, AButtonPressedWhileAnOperationRunsIsIgnored) {
  Select({{kPoint, 1}});
  int inner = 0;
  // The redraw at the end of the invert comes while it still runs: the
  // delete pressed beneath the drawing pass does nothing.
  OnPassMessages = [&] {
    // Drawing may call the hook many times; only the first call presses the button.
    if (inner++ == 0) {
      EXPECT_TRUE(SelOperationBusy());
      Press(" Удалить из карты выделенные объекты");
    }
  };
  Press(" Инвертировать выделение");
  // The hook refers to the local counter, so it must be gone before the test returns.
  OnPassMessages = nullptr;
  // Without a single call of the hook the checks below would pass with nothing having been
  // pressed.
  EXPECT_GE(inner, 1);
  EXPECT_EQ(SelObjects->Count(), 9);
  // All 6 objects are still in the map file, so the inner delete did not run, while the count of 9
  // shows that the invert was completed.
  EXPECT_EQ(ReadMap(Path("one.sf")).size(), 6u);
  EXPECT_FALSE(SelOperationBusy());
  // Once it has ended the same press deletes.
  ClearSelection();
  Select({{kPoint, 1}});
  Press(" Удалить из карты выделенные объекты");
  EXPECT_EQ(ReadMap(Path("one.sf")).size(), 5u);
}

}  // namespace
}  // namespace seltest
