// The object operations of the page "Объекты" on a third generated map.
#include <gtest/gtest.h>

#include <algorithm>

#include "landscribe/kernel/Projections.h"
#include "landscribe/selops/objects/ObjectOps.h"
#include "platform/sys/file.h"
#include "platform/ui/interaction.h"
#include "window_fixture.h"

namespace seltest {
namespace {

using P = std::vector<std::pair<int, int>>;

// Presses the buttons of the objects page on maps written for the purpose, then checks the status
// line and the objects read back from the file. OpenOps writes six records with different
// localisations and opens them as one more map; a test selects some by number, fills the fields
// and clicks. Selected records count from 1, while Obj and ReadMap count from 0, so record 2 is
// index 1. Zigzag puts point i at x0 + 10 * i and raises the odd ones by 5, so a point of a line
// can be told by its X alone.
std::vector<TXYZ> Zigzag(int n, double x0, double y0) {
  std::vector<TXYZ> v;
  for (int i = 0; i < n; ++i) v.push_back({x0 + 10 * i, y0 + 5 * (i % 2), 0});
  return v;
}

class ObjectsTest : public WindowTest {
 protected:
  // Map 3 (and more): a 10-point line, a 3-point line, a point, a
  // localisation-8 line of two parts, a localisation-9 area of two parts,
  // a 2-point line.
  int32_t OpenOps(const std::string& name) {
    // The last list given to MakeObj holds the point counts of the parts, and they add up to the
    // points passed: 2 + 2 for the line, 5 + 5 for the area, whose rings repeat their first point.
    std::vector<TXYZ> two = Zigzag(2, 100, 100);
    for (const TXYZ& p : Zigzag(2, 150, 100)) two.push_back(p);
    std::vector<TXYZ> area = Rect(0, 0, 100, 100);
    for (const TXYZ& p : Rect(20, 20, 40, 40)) area.push_back(p);
    MakeMap(name, {MakeObj("31410000", '2', Zigzag(10, 0, 0), "141:5/"), MakeObj("31410000", '2', Zigzag(3, 0, 50)),
                   MakeObj("41100000", '1', {{7, 7, 0}}), MakeObj("31410000", '8', two, "", {2, 2}),
                   MakeObj("31120000", '9', area, "", {5, 5}), MakeObj("31410000", '2', Zigzag(2, 0, 80))});
    return OpenInProject(name);
  }
  static void SelectAll(int32_t Map, std::initializer_list<int> Recs) {
    // Adds to the selection without emptying it, so a test that selects again calls ClearSelection
    // first.
    for (int r : Recs) EXPECT_TRUE(AppendToSelection(r, Map));
  }
  TReadObj Obj(const std::string& Name, int Index) { return ReadMap(Path(Name))[size_t(Index)]; }
};

TEST_F(ObjectsTest, RecodingFollowsTheTableOfLocalisations) {
  struct Row {
    const char* loc;
    std::vector<int32_t> locs;  // of records 2..6 after
    int written;
  };
  const Row rows[] = {{"1", {2, 1, 8, 9, 1}, 2}, {"2", {2, 1, 8, 8, 2}, 3}, {"3", {3, 1, 9, 9, 2}, 2},
                      {"4", {4, 4, 7, 9, 4}, 4}, {"5", {2, 1, 8, 9, 2}, 0}, {"*", {2, 1, 8, 9, 2}, 0}};
  int k = 0;
  for (const Row& r : rows) {
    // Each row gets a fresh map, because the recoding before it has changed the file.
    const std::string name = "ops" + std::to_string(k++) + ".sf";
    const int32_t map = OpenOps(name);
    ClearSelection();
    SelectAll(map, {2, 3, 4, 5, 6});
    auto& p = w_->Objects;
    p.EditNewCode->SetText("*");
    p.EditNewLoc->SetText(r.loc);
    p.CheckRecodeSel->SetChecked(true);
    p.ButtonRecode->Click();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Obj(name, i + 1).Loc, r.locs[size_t(i)]) << r.loc << " record " << i + 2;
    EXPECT_EQ(Status(), " Перекодировано 5 объектов и " + std::to_string(r.written) + " локализаций ") << r.loc;
  }
  // A new code for the selected ones only; a localisation that is no
  // number ends the operation, told, before anything changes.
  ClearSelection();
  SelectAll(3, {1});
  w_->Objects.EditNewCode->SetText("77700000");
  w_->Objects.EditNewLoc->SetText("x");
  // Emptied so that the check below can tell that the refused operation wrote no status.
  w_->SetStatus("");
  {
    ui::ScriptedInteraction told;
    told.AnswerMessage(ui::mrOk);
    w_->Objects.ButtonRecode->Click();
    ASSERT_EQ(told.Questions().size(), 1u);
    EXPECT_EQ(told.Questions()[0].text, std::string(kBadLocText) + "x");
  }
  EXPECT_EQ(Obj("ops0.sf", 0).Code, "31410000");
  EXPECT_EQ(Status(), "");
  w_->Objects.EditNewLoc->SetText("*");
  w_->Objects.ButtonRecode->Click();
  // Map 3 is ops0.sf, the first one opened. Only its record 1 is selected, so record 2 keeps the
  // old code.
  EXPECT_EQ(Obj("ops0.sf", 0).Code, "77700000");
  EXPECT_EQ(Obj("ops0.sf", 1).Code, "31410000");
}

// "Новый код" is empty by default: changing only the localisation of every
// object of every map keeps every code, and happens only when the person
// agrees to a change over all the maps.
TEST_F(ObjectsTest, EmptyNewCodeKeepsEveryCodeAndAllMapsAreAskedFirst) {
  OpenOps("keep.sf");
  // Reads each open map again from its file, so that a change in memory alone would not count.
  // Records are compared place by place, which also requires their order to stay.
  auto everything = [this] {
    std::vector<std::pair<std::string, int32_t>> v;
    for (int32_t k = 1; k <= Project.Count; ++k)
      for (const TReadObj& o : ReadMap(Project.ElProject[k].FileName)) v.push_back({o.Code, o.Loc});
    return v;
  };
  const auto before = everything();
  auto& p = w_->Objects;
  EXPECT_EQ(p.EditNewCode->Text(), "");
  p.EditNewLoc->SetText("3");
  p.CheckRecodeSel->SetChecked(false);
  {
    ui::ScriptedInteraction si;
    si.AnswerMessage(ui::mrCancel);
    p.ButtonRecode->Click();
    ASSERT_EQ(si.Questions().size(), 1u);
    EXPECT_EQ(si.Questions()[0].text, kChangeAllCodesQuestion);
    EXPECT_EQ(everything(), before);
  }
  ui::ScriptedInteraction si;
  si.AnswerMessage(ui::mrOk);
  p.ButtonRecode->Click();
  EXPECT_EQ(si.Questions().size(), 1u);
  const auto after = everything();
  ASSERT_EQ(after.size(), before.size());
  int changed = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].first, before[i].first) << i;
    changed += after[i].second != before[i].second;
  }
  EXPECT_GT(changed, 0);
  // Keeping both asks nothing.
  p.EditNewLoc->SetText("*");
  p.ButtonRecode->Click();
  // The same script is still in use and its one question was asked by the change before, so a
  // count of 1 means that nothing new was asked.
  EXPECT_EQ(si.Questions().size(), 1u);
}

TEST_F(ObjectsTest, SplitKeepsCodeAndAttributesAndRefusesShortPieces) {
  const int32_t map = OpenOps("ops.sf");
  SelectAll(map, {1, 2});
  {
    ui::ScriptedInteraction si;
    w_->Objects.EditSplit->SetText("1");
    w_->Objects.ButtonSplit->Click();
    ASSERT_EQ(si.Questions().size(), 1u);
    EXPECT_EQ(si.Questions()[0].text, kSplitRefusedText);
  }
  // Called directly with 0 pieces' points; this too has to be refused with false.
  EXPECT_FALSE(SplitObjectsIntoPieces(true, 0));
  w_->Objects.EditSplit->SetText("10");
  w_->Objects.ButtonSplit->Click();
  // Ten points fit into one piece of ten, so nothing is split and the source is not replaced by a
  // copy.
  EXPECT_EQ(ReadMap(Path("ops.sf")).size(), 6u);
  w_->Objects.EditSplit->SetText("4");
  w_->Objects.ButtonSplit->Click();
  EXPECT_EQ(Status(), " Выполнено");
  const std::vector<TReadObj> all = ReadMap(Path("ops.sf"));
  ASSERT_EQ(all.size(), 8u);  // the source gone, three pieces at the end
  const std::vector<TXYZ> src = Zigzag(10, 0, 0);
  // Neighbouring pieces share their border point, so the line stays joined: points 0 to 3, 3 to 6
  // and 6 to 9, that is 4 + 4 + 4 - 2 = 10. Five records remain before them, so the pieces are at
  // 5, 6 and 7.
  const int from[3][2] = {{0, 3}, {3, 6}, {6, 9}};
  for (int i = 0; i < 3; ++i) {
    const TReadObj& o = all[size_t(5 + i)];
    EXPECT_EQ(o.Code, "31410000");
    EXPECT_EQ(o.Loc, 2);
    EXPECT_EQ(o.Attr, "141:5/");
    ASSERT_EQ(o.Points.size(), 4u);
    EXPECT_EQ(o.Points.front().X, src[size_t(from[i][0])].X);
    EXPECT_EQ(o.Points.back().X, src[size_t(from[i][1])].X);
  }
  EXPECT_EQ(all[0].Points.size(), 3u);  // the 3-point line stays
  // The drawing order was rebuilt: the pieces are in it, the source not.
  const TIntCont& lines = Project.ElProject[map].RankOut->SpisCont[7];
  std::vector<int32_t> ranked;
  for (int i = 1; i <= lines.Count(); ++i) ranked.push_back(lines.GetValue(i));
  // The drawing order holds record numbers of the open map: the source was 1, and the first piece
  // follows the six old records as 7.
  EXPECT_EQ(std::count(ranked.begin(), ranked.end(), 1), 0);
  EXPECT_EQ(std::count(ranked.begin(), ranked.end(), 7), 1);
}

TEST_F(ObjectsTest, OpenAndCloseWriteOnlyWhatChanges) {
  const int32_t map = OpenOps("ops.sf");
  SelectAll(map, {2, 5});
  Press(" Разомкнуть выделенные");
  EXPECT_EQ(Status(), " Просмотрено 2 объектов;   Разомкнуто 1");
  // Only the area was closed. Each of its two rings loses its repeated last point: 10 - 2 = 8.
  // Closing then restores them and adds a fourth point to the 3-point line, hence two objects
  // closed.
  EXPECT_EQ(Obj("ops.sf", 4).Points.size(), 8u);
  Press(" Замкнуть выделенные");
  EXPECT_EQ(Status(), " Просмотрено 2 объектов;   Замкнуто 2");
  EXPECT_EQ(Obj("ops.sf", 1).Points.size(), 4u);
  const std::string before = SetBytes(Path("ops.sf"));
  Press(" Замкнуть выделенные");
  EXPECT_EQ(Status(), " Просмотрено 2 объектов;   Замкнуто 0");
  // With both objects already closed the file must stay the same byte for byte, not be rewritten
  // with equal content.
  EXPECT_EQ(SetBytes(Path("ops.sf")), before);
}

TEST_F(ObjectsTest, DeleteReverseDensifyAndTheirTexts) {
  const int32_t map = OpenOps("ops.sf");
  SelectAll(map, {2, 6});
  w_->Objects.CheckReverseSel->SetChecked(true);
  w_->Objects.ButtonReverse->Click();
  EXPECT_EQ(Status(), " Обработано 2 объектов");
  // Record 2 had X values 0, 10, 20, so after the reversal it starts at 20.
  EXPECT_EQ(Obj("ops.sf", 1).Points.front().X, 20);
  // Densifying by 0 changes nothing and counts every visited object.
  w_->Objects.CheckDensifySel->SetChecked(true);
  w_->Objects.EditDensify->SetText("0");
  const std::string before = SetBytes(Path("ops.sf"));
  w_->Objects.ButtonDensify->Click();
  EXPECT_EQ(Status(), " Обработано 2 объектов");
  EXPECT_EQ(SetBytes(Path("ops.sf")), before);
  w_->Objects.EditDensify->SetText("2");
  w_->Objects.ButtonDensify->Click();
  // The line from (0, 80) to (10, 85) is 11.18 long. A step of 2 fits into it five times, which
  // with the start gives at least 6 points.
  EXPECT_GE(Obj("ops.sf", 5).Points.size(), 6u);
  Press(" Удалить из карты выделенные объекты");
  EXPECT_EQ(Status(), "Из карты удалено 2 объектов");
  // The deleted records must leave the selection as well, or it would name objects that are gone.
  EXPECT_EQ(SelObjects->Count(), 0);
  EXPECT_EQ(ReadMap(Path("ops.sf")).size(), 4u);
}

TEST_F(ObjectsTest, ShiftMovesAGeodeticMapInGaussKrueger) {
  MakeMap("geo.sf", {MakeObj("41100000", '1', {{55.5, 37.5, 0}}), MakeObj("31410000", '2', {{55.4, 37.2, 0}, {55.6, 37.8, 0}})});
  const int32_t map = OpenInProject("geo.sf");
  // Tells the program that the stored numbers are degrees. The shift is still typed in metres, so
  // the points have to pass through the projection and back.
  MetricCoords = false;
  SelectAll(map, {1, 2});
  const std::vector<TReadObj> before = ReadMap(Path("geo.sf"));
  auto& p = w_->Objects;
  p.EditShiftRight->SetText("10");
  p.EditShiftUp->SetText("-4");
  p.CheckShiftSel->SetChecked(true);
  p.ButtonShift->Click();
  EXPECT_EQ(Status(), " Выполнено");
  const std::vector<TReadObj> after = ReadMap(Path("geo.sf"));
  // One zone serves all the points, so the differences below are taken in a single plane.
  const int zone = CalcNZoneByL(37.5);
  for (size_t i = 0; i < 2; ++i)
    for (size_t k = 0; k < before[i].Points.size(); ++k) {
      TPolyMetric a, b;
      const TPointDouble pa{before[i].Points[k].X, before[i].Points[k].Y};
      const TPointDouble pb{after[i].Points[k].X, after[i].Points[k].Y};
      EXPECT_TRUE(a.AddSubObj(&pa, 1));
      EXPECT_TRUE(b.AddSubObj(&pb, 1));
      ASSERT_TRUE(a.Trans_BL_XY(zone));
      ASSERT_TRUE(b.Trans_BL_XY(zone));
      // Right is Y and up is X in this plane. A millimetre is allowed for the way through degrees
      // and back.
      EXPECT_NEAR(b.GetMetricVal(1).Y - a.GetMetricVal(1).Y, 10, 1e-3);
      EXPECT_NEAR(b.GetMetricVal(1).X - a.GetMetricVal(1).X, -4, 1e-3);
    }
  // A shift that does not read ends before anything moves.
  p.EditShiftUp->SetText("up");
  p.ButtonShift->Click();
  // The shift to the right still reads as 10, so this also shows that one valid field is not
  // applied alone.
  EXPECT_EQ(ReadMap(Path("geo.sf"))[0].Points[0].X, after[0].Points[0].X);
}

TEST_F(ObjectsTest, FailedWritesAreNotCounted) {
  // An old-generation map holds at most 65,535 bytes of metric per object:
  // densifying its long line cannot be written, the short one can.
  WriteMap("old.sf", {MakeObj("31410000", '2', {{0, 0, 0}, {0, 50000, 0}}), MakeObj("31410000", '2', {{0, 0, 0}, {0, 10, 0}})},
           false);
  const int32_t map = OpenInProject("old.sf");
  SelectAll(map, {1, 2});
  w_->Objects.CheckDensifySel->SetChecked(true);
  w_->Objects.EditDensify->SetText("1");
  w_->Objects.ButtonDensify->Click();
  // At a step of 1 the long line needs about 50,001 points, far beyond the limit, so it is
  // reported apart and keeps its two points. The short one, 10 long, is written with at least 11,
  // so one failure does not stop the rest.
  EXPECT_EQ(Status(), " Обработано 1 объектов;   не изменено 1 объектов");
  EXPECT_EQ(ReadMap(Path("old.sf"))[0].Points.size(), 2u);
  EXPECT_GE(ReadMap(Path("old.sf"))[1].Points.size(), 11u);
}

}  // namespace
}  // namespace seltest
