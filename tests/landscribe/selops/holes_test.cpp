// The page "Дырки": hole selections and the map edits of holes, driven
// through the window's controls.
#include <gtest/gtest.h>

#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/selops/holes/HoleOps.h"
#include "landscribe/selops/holes/HolesPage.h"
#include "platform/ui/interaction.h"
#include "landscribe/selops/objects/ObjectWalk.h"
#include "window_fixture.h"
#include "command_guard.h"

namespace seltest {
namespace {

std::vector<TXYZ> Parts(std::initializer_list<std::vector<TXYZ>> Rings) {
  std::vector<TXYZ> v;
  for (const auto& r : Rings) v.insert(v.end(), r.begin(), r.end());
  return v;
}

class HolesTest : public WindowTest {
 protected:
  // Map 3: record 1 an area with holes of 100, 200 and 225 m² (parts 2, 3,
  // 4); record 2 an area with one hole of 100 m²; record 3 a line.
  void SetUp() override {
    WindowTest::SetUp();
    MakeMap("holes.sf",
            {MakeObj("31120000", '9',
                     Parts({Rect(0, 0, 100, 100), Rect(10, 10, 20, 20), Rect(30, 30, 40, 50), Rect(60, 60, 75, 75)}),
                     "", {5, 5, 5, 5}),
             MakeObj("31120000", '9', Parts({Rect(200, 200, 300, 300), Rect(210, 210, 220, 220)}), "", {5, 5}),
             MakeObj("31410000", '2', {{0, 500, 0}, {10, 510, 0}})});
    ASSERT_EQ(OpenInProject("holes.sf"), 3);
    p_ = &w_->Holes;
  }
  static std::vector<std::pair<int, int>> Holes() { return Pairs(SelHoles); }
  static std::pair<int, int> H(int Rec, int Map, int Part) { return {Rec, Map + 10000 * Part}; }
  THolesPage* p_ = nullptr;
};

TEST_F(HolesTest, SelectionsWalkTheHolesOfMultiPartAreas) {
  Press("Выделить все дырки");
  EXPECT_EQ(Holes(), (std::vector<std::pair<int, int>>{H(3, 1, 2), H(3, 1, 3), H(1, 3, 2), H(1, 3, 3), H(1, 3, 4),
                                                        H(2, 3, 2)}));
  EXPECT_EQ(Status(), "Отобрано 6 дырок");
  EXPECT_EQ(w_->EditHoles->Text(), "6");

  // Invert from one selected hole: the other five.
  ClearHoleCandidates();
  AddHoleCandidate(1, 3 + 10000 * 3);
  ReplaceHoleSelectionByCandidates();
  Press("Инвертировать выделение дырок");
  EXPECT_EQ(Holes().size(), 5u);
  EXPECT_EQ(PositionOf(SelHolesIndex, 1, 3 + 30000), -1);

  // Holes of the selected objects; a selected line alone gives none.
  ClearSelection();
  Select({{2, 3}, {3, 3}});
  Press("Выделить дырки в выделенных объектах");
  EXPECT_EQ(Holes(), (std::vector<std::pair<int, int>>{H(2, 3, 2)}));
  EXPECT_EQ(Status(), "Отобрано 1 дырок в  2 объектах");
  ClearSelection();
  Select({{3, 3}});
  AddHoleCandidate(2, 3 + 20000);
  ReplaceHoleSelectionByCandidates();
  Press("Выделить дырки в выделенных объектах");
  EXPECT_TRUE(Holes().empty());
  // Nothing selected: the message, the hole selection kept.
  ClearSelection();
  AddHoleCandidate(2, 3 + 20000);
  ReplaceHoleSelectionByCandidates();
  {
    ui::ScriptedInteraction si;
    si.AnswerMessage(ui::mrOk);
    Press("Выделить дырки в выделенных объектах");
    ASSERT_EQ(si.Questions().size(), 1u);
    EXPECT_EQ(si.Questions()[0].text, kNoSelectedObjectsText);
  }
  EXPECT_EQ(Holes().size(), 1u);
  // Clearing asks when the loss question is on.
  view_.Ask = false;
  Press(" Снять выделение дырок");
  EXPECT_TRUE(Holes().empty());
  EXPECT_EQ(w_->EditHoles->Text(), "0");
}

TEST_F(HolesTest, AreaBoundsTakeTheirEndsInEitherUnit) {
  struct Row {
    const char *lo, *hi;
    int loUnit, hiUnit;
    bool fromSelected;
    std::vector<std::pair<int, int>> want;
  };
  const std::vector<Row> rows = {
      {"100", "200", 0, 0, false, {H(1, 3, 2), H(1, 3, 3), H(2, 3, 2)}},
      {"0,0001", "0.0002", 1, 1, false, {H(1, 3, 2), H(1, 3, 3), H(2, 3, 2)}},
      {"200", "225", 0, 0, false, {H(1, 3, 3), H(1, 3, 4)}},
      {"101", "199", 0, 0, false, {}},
      {"800", "0,01", 0, 1, false, {H(3, 1, 2), H(3, 1, 3)}},  // 10,000 m² and 900 m²
      {"100", "200", 0, 0, true, {H(2, 3, 2)}},
  };
  for (const Row& r : rows) {
    ClearHoleSelection();
    AddHoleCandidate(2, 3 + 20000);
    AddHoleCandidate(1, 3 + 40000);
    ReplaceHoleSelectionByCandidates();
    p_->EditMinArea->SetText(r.lo);
    p_->EditMaxArea->SetText(r.hi);
    p_->ComboMinUnit->SetItemIndex(r.loUnit);
    p_->ComboMaxUnit->SetItemIndex(r.hiUnit);
    p_->CheckFromSelected->SetChecked(r.fromSelected);
    p_->ButtonSelectByArea->Click();
    EXPECT_EQ(Holes(), r.want) << r.lo << ".." << r.hi;
  }
  // A bound that does not read: nothing happens.
  p_->EditMinArea->SetText("abc");
  w_->SetStatus("x");
  p_->ButtonSelectByArea->Click();
  EXPECT_EQ(Status(), "x");
}

TEST_F(HolesTest, DeletingHolesKeepsTheOtherPartsInOrder) {
  AddHoleCandidate(1, 3 + 20000);
  AddHoleCandidate(1, 3 + 40000);
  AddHoleCandidate(2, 3 + 20000);
  AddHoleCandidate(3, 1 + 90000);  // no part 9: skipped, not counted
  ReplaceHoleSelectionByCandidates();
  Press("Удалить из карты выделенные дырки");
  EXPECT_EQ(Status(), "Из карты удалено 3 дырок");
  EXPECT_TRUE(Holes().empty());
  const auto objs = ReadMap(Path("holes.sf"));
  EXPECT_EQ(objs[0].Loc, 9);
  EXPECT_EQ(objs[0].Parts, (std::vector<int32_t>{5, 5}));
  EXPECT_DOUBLE_EQ(objs[0].Points[5].X, 30);  // the old part 3
  EXPECT_DOUBLE_EQ(objs[0].Points[7].Y, 50);
  EXPECT_EQ(objs[1].Loc, 3);  // its only hole went
  EXPECT_EQ(objs[1].Parts, (std::vector<int32_t>{5}));
  EXPECT_EQ(ReadMap(Path("one.sf"))[2].Parts, (std::vector<int32_t>{5, 5, 5}));
}

TEST_F(HolesTest, HolesGatheredByReference) {
  auto area = [](const char* attr, int32_t No, double x) {
    TSfRawObject o = MakeObj("31120000", '3', Rect(x, 0, x + 100, 100), attr);
    o.No = No;
    return o;
  };
  auto hole = [](const char* attr, int32_t No, double x) {
    TSfRawObject o = MakeObj("31120000", '3', Rect(x + 10, 10, x + 20, 20), attr);
    o.No = No;
    return o;
  };
  TSfRawObject line = MakeObj("31410000", '2', {{0, 900, 0}, {10, 910, 0}});
  line.No = 30;
  TSfRawObject lineHole = hole("191:к линии:30/", 31, 800);
  MakeMap("refs.sf", {area("", 12, 0), hole("191:озеро:12/", 13, 0), hole("191:озеро:1x/", 14, 0),
                      hole("191:a:21/", 20, 300), hole("191:b:20/", 21, 400), hole("191:без двоеточия/", 22, 500),
                      line, lineHole});
  ASSERT_EQ(OpenInProject("refs.sf"), 4);
  int32_t got = 0, errors = 0;
  EXPECT_TRUE(testguard::AsCommand([&] { return CollectHolesByReference(&got, &errors); }));
  EXPECT_EQ(got, 1);
  // "1x", the second of the pair, no colon, and the line as outer object.
  EXPECT_EQ(errors, 4);
  EXPECT_EQ(Status(), " Собрано 1 дырок,  ошибочных 4");
  const auto objs = ReadMap(Path("refs.sf"));
  ASSERT_EQ(objs.size(), 7u);  // the hole object went
  EXPECT_EQ(objs[0].Parts, (std::vector<int32_t>{5, 5}));
  EXPECT_EQ(objs[0].Loc, 9);  // the map store marks an area written with holes
  EXPECT_DOUBLE_EQ(objs[0].Points[5].X, 10);
  for (size_t i = 1; i < objs.size(); ++i) EXPECT_EQ(objs[i].Parts.size(), 1u) << i;
}

TEST_F(HolesTest, OldFormatMapStopsTheGathering) {
  {
    TSfRawWriter w;
    ASSERT_TRUE(w.Create(Path("old.sf"), false));
    w.Add(MakeObj("31120000", '3', Rect(0, 0, 100, 100)));
    ASSERT_TRUE(w.Finish());
  }
  ASSERT_EQ(OpenInProject("old.sf"), 4);
  ui::ScriptedInteraction si;
  si.AnswerMessage(ui::mrOk);
  Press("Собрать дырки по ссылкам (все объекты)");
  ASSERT_EQ(si.Questions().size(), 1u);
  EXPECT_EQ(si.Questions()[0].text, kNewFormatNeededText);
  EXPECT_FALSE(CollectHolesByReference());
}

TEST_F(HolesTest, CuttingAndFillingGoThroughTheMapStore) {
  MakeMap("cut.sf", {MakeObj("31120000", '3', Rect(0, 0, 100, 100)), MakeObj("32500000", '3', Rect(10, 10, 30, 30))});
  ASSERT_EQ(OpenInProject("cut.sf"), 4);
  p_->ButtonCut->Click();
  EXPECT_EQ(Status(), "Скомпоновано 1 дырок");
  auto objs = ReadMap(Path("cut.sf"));
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(objs[0].Loc, 9);
  p_->EditOwnerMask->SetText("3112*");
  Press(" Создать");
  // Holes of map 1 (two), map 3 (four) and the new one of map 4.
  EXPECT_EQ(Status(), " Создано 7 объектов");
  objs = ReadMap(Path("cut.sf"));
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[1].Code, "32500000");
}

TEST_F(HolesTest, PageRendersItsControls) {
  w_->Show();
  w_->PageControl1->SetActivePageIndex(9);
  gdi::Bitmap bmp;
  ASSERT_TRUE(w_->RenderTo(bmp));
  // The white fields of the area bounds and masks in the second and third
  // columns.
  int white = 0;
  for (int y = 100; y < 500; ++y)
    for (int x = 350; x < 1000; ++x) white += bmp.Pixel(x, y) == 0xFFFFFF;
  EXPECT_GT(white, 6 * 100 * 15);
  SavePicture(bmp, "selected_work_holes.png");
  w_->Hide();
}

}  // namespace
}  // namespace seltest
