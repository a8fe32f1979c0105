// The page "Общие": the selection written to a new map and appended to
// maps, the report lists, the built classification and the sums.
#include <cmath>

#include "landscribe/mapstore/ZClassification.h"
#include "landscribe/selops/attrs/AttrOps.h"
#include "landscribe/selops/general/GeneralOps.h"
#include "landscribe/selops/objects/ObjectWalk.h"
#include "window_fixture.h"

namespace seltest {
namespace {

// Presses the page's buttons with a ScriptedInteraction answering the save dialogs and collecting
// the messages, then compares the status line, the list window and the written files with what the
// selected records should give. Some operations are also called directly, to reach their failures
// or their exact sums. Selections are pairs of record and map number, so a map made inside a test
// must be opened before its objects can be selected.
class GeneralTest : public WindowTest {
 protected:
  TGeneralPage& P() { return w_->General; }
  // Map 3: lines and areas of one code with their own attribute names.
  int32_t Gen() {
    // Localisation 8 counts with 2 and 9 with 3, so these four records give two features:
    // 314100002 from the first two and 314100003 from the last two. The second line has two parts
    // of two points and carries 180 twice; the first area has an empty 180.
    MakeMap("gen.sf", {MakeObj("31410000", '2', {{10, 10, 0}, {20, 20, 0}}, "180:ab/9:x/"),
                       MakeObj("31410000", '8', {{30, 10, 0}, {40, 20, 0}, {50, 10, 0}, {60, 20, 0}}, "180:AB/180:zz/",
                               {2, 2}),
                       MakeObj("31410000", '3', Rect(100, 100, 200, 200), "200:1/180:/"),
                       MakeObj("31410000", '9', Rect(300, 300, 400, 400), "200:2/")});
    return OpenInProject("gen.sf");
  }
  std::string ListText() { return ListViewText(*ListViewForm->ListView1); }
};

TEST_F(GeneralTest, SelectionWrittenToANewMapReopensTheSame) {
  MakeMap("d3.sf", {Obj3D("31410000", '2', {{1, 2, 3.5}, {4, 5, 6.25}})});
  const int32_t d3 = OpenInProject("d3.sf");
  // This is neither record order nor map order, so the new map matches only if it follows the
  // order of selection. kLine serves here as a plain record number in map 2.
  Select({{kHoledArea, 1}, {kPoint, 1}, {1, d3}, {kLine, 2}});
  {
    ui::ScriptedInteraction si;
    si.AnswerSave(Path("out.txt"));
    P().ButtonWriteNew->Click();
    EXPECT_EQ(si.Questions().size(), 1u);  // the save dialog only
  }
  EXPECT_EQ(Status(), kDoneText);
  // The dialog was answered with out.txt, yet the map is read from out.sf: the extension is
  // replaced.
  const std::vector<TReadObj> out = ReadMap(Path("out.sf"));
  const std::vector<TReadObj> one = ReadMap(Path("one.sf")), two = ReadMap(Path("two.sf")),
                              three = ReadMap(Path("d3.sf"));
  const TReadObj* want[] = {&one[kHoledArea - 1], &one[kPoint - 1], &three[0], &two[kLine - 1]};
  ASSERT_EQ(out.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i].Code, want[i]->Code) << i;
    EXPECT_EQ(out[i].Loc, want[i]->Loc) << i;
    EXPECT_EQ(out[i].Attr, want[i]->Attr) << i;
    EXPECT_EQ(out[i].Parts, want[i]->Parts) << i;
    ASSERT_EQ(out[i].Points.size(), want[i]->Points.size()) << i;
    for (size_t k = 0; k < out[i].Points.size(); ++k) {
      EXPECT_NEAR(out[i].Points[k].X, want[i]->Points[k].X, 1e-6);
      EXPECT_NEAR(out[i].Points[k].Y, want[i]->Points[k].Y, 1e-6);
      EXPECT_NEAR(out[i].Points[k].Z, want[i]->Points[k].Z, 1e-6);
    }
  }
  // 6.25 has an exact binary form, so this height is compared without a tolerance.
  EXPECT_EQ(out[2].Points[1].Z, 6.25);

  // Over an open map: refused, the map's files untouched.
  const std::string before = SetBytes(Path("two.sf"));
  {
    ui::ScriptedInteraction si;
    si.AnswerSave(Path("two.sf"));
    P().ButtonWriteNew->Click();
    // Question 0 is the save dialog and question 1 the refusal, which must name the map.
    ASSERT_EQ(si.Questions().size(), 2u);
    EXPECT_NE(si.Questions()[1].text.find(Path("two.sf")), std::string::npos);
    EXPECT_EQ(Status(), " Не выполнено ");
  }
  EXPECT_EQ(SetBytes(Path("two.sf")), before);
  // A failed write is reported, not " Выполнено ".
  {
    ui::ScriptedInteraction si;
    EXPECT_FALSE(WriteSelectionToNewMap(Path("no/such/dir/x.sf")));
    EXPECT_FALSE(si.Questions().empty());
    EXPECT_EQ(Status(), " Не выполнено ");
  }
  // Nothing selected: the message, no dialog.
  ClearSelection();
  ui::ScriptedInteraction si;
  P().ButtonWriteNew->Click();
  ASSERT_EQ(si.Questions().size(), 1u);
  EXPECT_EQ(si.Questions()[0].text, kNoSelectedObjectsText);
}

TEST_F(GeneralTest, AppendingGoesToClosedFilesAndThroughOpenMaps) {
  Select({{kPoint, 1}, {kLine, 1}});
  // The file starts with the point and the line. Appending the same selection makes four records,
  // so index 3 must repeat index 1.
  ASSERT_TRUE(WriteSelectionToNewMap(Path("out.sf")));
  {
    ui::ScriptedInteraction si;
    si.AnswerSave(Path("out.sf"));
    P().ButtonAppend->Click();
    EXPECT_EQ(si.Questions().size(), 1u);
  }
  EXPECT_EQ(Status(), kDoneText);
  const std::vector<TReadObj> out = ReadMap(Path("out.sf"));
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[3].Attr, out[1].Attr);
  EXPECT_EQ(out[3].Points.size(), out[1].Points.size());
  // An open map takes the objects through its own object, so that its
  // next save keeps them.
  {
    ui::ScriptedInteraction si;
    si.AnswerSave(Path("two.sf"));
    P().ButtonAppend->Click();
    EXPECT_EQ(si.Questions().size(), 1u);
  }
  EXPECT_EQ(Status(), kDoneText);
  // This walks the open map object, not the file: its 4 objects and the 2 appended make 6, and the
  // line comes last because it was selected last.
  ISFFile* two = SelMap(2);
  int n = 0;
  std::string last;
  ASSERT_TRUE(two->Reset());
  while (two->GetNextObject()) {
    ++n;
    last = two->GetCharCode();
  }
  EXPECT_EQ(n, 6);
  EXPECT_EQ(last, "31410000");
  ASSERT_TRUE(two->SaveToFile(Path("two.sf").c_str()));
  EXPECT_EQ(ReadMap(Path("two.sf")).size(), 6u);
  // A file that does not exist.
  ui::ScriptedInteraction si;
  si.AnswerSave(Path("none.sf"));
  P().ButtonAppend->Click();
  ASSERT_EQ(si.Questions().size(), 2u);
  EXPECT_EQ(si.Questions()[1].text, kAppendNeedsFileText);
}

TEST_F(GeneralTest, ReportListsCountCodesValuesAndNames) {
  const int32_t g = Gen();
  Select({{1, g}, {2, g}, {3, g}, {4, g}});
  P().CheckCodesSel->SetChecked(true);
  P().ButtonCodes->Click();
  EXPECT_EQ(Status(), " Найдено 2 уникальных кодов");
  EXPECT_EQ(ListText(), "1.  314100002   2   Вне классификатора\r\n2.  314100003   2   Вне классификатора\r\n");
  TZClassification z;
  ASSERT_NE(z.Features().Add("314100003"), nullptr);
  z.Features().Find("314100003")->SetAnno("Полигон");
  MainClassifier = &z;
  P().ButtonCodes->Click();
  // Only 314100003 is known to z, so the line code still reads as outside; the filter below then
  // drops the area's row.
  EXPECT_EQ(ListText(), "1.  314100002   2   Вне классификатора\r\n2.  314100003   2   Полигон\r\n");
  P().CheckCodesOutside->SetChecked(true);
  P().ButtonCodes->Click();
  EXPECT_EQ(ListText(), "1.  314100002   2   Вне классификатора\r\n");

  // ab and AB once, listed as met first; the second 180 of an object and
  // an empty value are not counted.
  P().CheckValuesSel->SetChecked(true);
  P().ButtonValues->Click();
  EXPECT_EQ(Status(), " Найдено 1 уникальных значений");
  EXPECT_EQ(ListText(), "1.  ab   2   -\r\n");

  P().CheckNamesSel->SetChecked(true);
  P().EditNamesLoc->SetText("2");
  P().ButtonNames->Click();
  EXPECT_EQ(Status(), " Найдено 2 уникальных кодов атрибутов");
  // Names count each occurrence, unlike the values above: 180 comes once from record 1 and twice
  // from record 2, which makes 3. Localisation 2 keeps the areas, and with them 200, out of the
  // list.
  EXPECT_EQ(ListText(), "1.  180   3   Вне классификатора\r\n2.  9   1   Вне классификатора\r\n");
  // The saved rows are numbered in the order shown.
  ListViewForm->ListView1ColumnClick(2);
  const std::string shown = ListText();
  EXPECT_EQ(shown.substr(0, 4), "1.  ");
  EXPECT_NE(shown.find("2.  "), std::string::npos);

  ClearSelection();
  P().ButtonCodes->Click();
  EXPECT_EQ(Status(), " Ничего не найдено ");
  // The global points at the local z and must not outlive it.
  MainClassifier = nullptr;
}

TEST_F(GeneralTest, BuiltClassificationHoldsEachFeaturesOwnNames) {
  const int32_t g = Gen();
  Select({{1, g}, {2, g}, {3, g}, {4, g}});
  {
    ui::ScriptedInteraction si;
    si.AnswerSave(Path("built.txt"));
    P().CheckClsSel->SetChecked(true);
    P().ButtonCls->Click();
    EXPECT_EQ(si.Questions().size(), 1u);
  }
  EXPECT_EQ(Status(), kDoneText);
  TZClassification back;
  ASSERT_TRUE(back.Load(Path("built.cls")));
  ASSERT_EQ(back.Features().Count(), 2);
  auto ids = [](TZFeature* f) {
    std::vector<std::string> v;
    for (int32_t i = 0; f != nullptr && i < f->AttributeCount(); ++i) v.push_back(f->GetAttributeId(i));
    return v;
  };
  TZFeature* line = back.Features().Find("314100002");
  TZFeature* area = back.Features().Find("314100003");
  ASSERT_NE(line, nullptr);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(line->GetLocal(), 2);
  EXPECT_EQ(area->GetLocal(), 3);
  // Names are merged over a feature's records in the order first met: 180 and 9 from record 1,
  // nothing new from record 2. For the areas, the empty 180 still counts as a name after 200.
  EXPECT_EQ(ids(line), (std::vector<std::string>{"180", "9"}));
  EXPECT_EQ(ids(area), (std::vector<std::string>{"200", "180"}));
  // The attribute list is shared by the features: 180, used by both, appears once beside 9 and
  // 200.
  EXPECT_EQ(back.Attributes().Count(), 3);
  // A save that fails is reported.
  ui::ScriptedInteraction si;
  EXPECT_FALSE(BuildClassificationFromMap(*P().Classif, Path("no/such/dir/c"), true));
  EXPECT_FALSE(si.Questions().empty());
  EXPECT_EQ(Status(), " Не выполнено ");
}

TEST_F(GeneralTest, PointPerimeterAndAreaSums) {
  Select({{kPoint, 1}, {kLine, 1}, {kArea, 1}});
  P().CheckPointsSel->SetChecked(true);
  P().ButtonPoints->Click();
  EXPECT_EQ(Status(), " Кол-во точек в объектах = 8");
  // The line's 137.93 m and the square's 400 m make 0.53793 km; the function returns this in full,
  // while the status keeps one decimal, 0.5.
  EXPECT_NEAR(SumObjectPerimeters(true), (std::hypot(100, 95) + 400) / 1000, 1e-9);
  EXPECT_EQ(Status(), " Периметр [км] = 0.5");
  // 100 m by 100 m is 10000 sq m, or 0.01 sq km, which the status shows as 0.0.
  EXPECT_NEAR(SumObjectAreas(true), 0.01, 1e-12);  // the line is ignored
  EXPECT_EQ(Status(), " Площадь [кв.км.] = 0.0");
  ClearSelection();
  Select({{kPoint, 1}, {4, 2}});
  P().CheckPerimSel->SetChecked(true);
  P().ButtonPerim->Click();
  EXPECT_EQ(Status(), " Периметр [км] = 0.0");
}

}  // namespace
}  // namespace seltest

namespace seltest {
namespace {

// The pages of this window's operations render with their controls in
// place (pictures kept when LS_UI_SCREENSHOT_DIR is set).
TEST_F(WindowTest, OperationPagesRender) {
  w_->Show();
  gdi::Bitmap bmp;
  // Page indices count from 0 and picture names from 1, so index 4 is saved as page5.
  for (int p : {4, 6, 7, 8}) {
    w_->PageControl1->SetActivePageIndex(p);
    ASSERT_TRUE(w_->RenderTo(bmp));
    int white = 0;  // the fields and lists are white boxes
    for (int y = 100; y < bmp.Height(); ++y)
      for (int x = 0; x < bmp.Width(); ++x) white += bmp.Pixel(x, y) == 0xFFFFFF;
    // White is counted afresh for each page, so a well-filled page cannot cover for an empty one.
    EXPECT_GT(white, 2000) << p;
    SavePicture(bmp, "selected_work_ops_page" + std::to_string(p + 1) + ".png");
  }
  w_->Hide();
}

}  // namespace
}  // namespace seltest
