// The page "Специальные": poly-polygons selected, listed and repaired,
// poly-polylines split, computed values written into attributes.
#include <algorithm>

#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/MapOps.h"
#include "landscribe/mapview/pick/Blinker.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/selops/attrs/AttrOps.h"
#include "landscribe/selops/special/SpecialOps.h"
#include "platform/ui/label_font.h"
#include "landscribe/selops/objects/ObjectWalk.h"
#include "window_fixture.h"
#include "command_guard.h"

namespace seltest {
namespace {

// Concatenates the rings with no marks between them, so the caller must give MakeObj the part
// sizes in the same order: three Rect rings of five points, closing point included, go with {5, 5,
// 5}.
std::vector<TXYZ> Join(std::initializer_list<std::vector<TXYZ>> Parts) {
  std::vector<TXYZ> v;
  for (const auto& p : Parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

class SpecialTest : public WindowTest {
 protected:
  // Map 3: a one-part poly-polygon, a poly-polygon whose third part lies
  // outside its outer contour, a correct one with a hole, a two-part line,
  // a two-part caption.
  int32_t Multi() {
    MakeMap("multi.sf",
            {MakeObj("31120000", '9', Rect(0, 0, 50, 50), "141:1/"),
             MakeObj("31120000", '9', Join({Rect(100, 100, 200, 200), Rect(120, 120, 140, 140), Rect(300, 300, 350, 350)}),
                     "141:7/9:лес/", {5, 5, 5}),
             MakeObj("31120000", '9', Join({Rect(400, 400, 500, 500), Rect(420, 420, 440, 440)}), "", {5, 5}),
             MakeObj("31410000", '8', {{600, 600, 0}, {650, 650, 0}, {700, 600, 0}, {750, 650, 0}}, "141:3/", {2, 2}),
             MakeObj("91000000", '7', {{800, 100, 0}, {810, 200, 0}, {850, 100, 0}, {860, 200, 0}}, "9:А/", {2, 2})});
    return OpenInProject("multi.sf");
  }
  TSpecialPage& P() { return w_->Special; }
};

// The steps build on each other: the search leaves record 2 selected, the point list is made from
// that selection, and the repair then works on the same selection.
TEST_F(SpecialTest, PolyPolygonsSelectedListedAndRepaired) {
  const int32_t map = Multi();
  P().CheckPolygonsSel->SetChecked(false);
  P().ButtonSelPolygons->Click();
  // The fixture's maps hold two more poly-polygons.
  EXPECT_EQ(Pairs(SelObjects),
            (std::vector<std::pair<int, int>>{{kHoledArea, 1}, {2, 2}, {1, map}, {2, map}, {3, map}}));
  EXPECT_EQ(Status(), "Отобрано 5 объектов");
  // The result replaces the five objects selected before instead of adding to them.
  P().ButtonSelIncorrect->Click();
  EXPECT_EQ(Pairs(SelObjects), (std::vector<std::pair<int, int>>{{2, map}}));

  // The wrong points: the third part's five, listed from the last.
  P().ButtonFindPoints->Click();
  EXPECT_EQ(Status(), "Найдено 5 некорректных точек");
  ASSERT_EQ(P().ListPoints->Count(), 5);
  EXPECT_EQ(P().ListPoints->Item(0)->Caption(), "1");
  // Points are numbered through the whole object from 1: the parts hold 1-5, 6-10 and 11-15, so
  // the third part runs from 15 in the first row down to 11 in the last.
  EXPECT_EQ(P().ListPoints->Item(0)->SubItem(0), "15");
  EXPECT_EQ(P().ListPoints->Item(4)->SubItem(0), "11");
  // Choosing a row centres the view on its point and blinks there, and
  // leaves the active object alone: point 14, the third part's (300, 350)
  // in the map's own coordinates, which lie apart from the plane's here.
  for (int32_t k = 1; k <= Project.Count; ++k) ASSERT_TRUE(CalcGaussMeter(Project.ElProject[k]));
  ASSERT_TRUE(CalcMapCoefs());
  // The active object is put on another map than the listed points, so that a row choice which
  // changed it would show.
  Project.ActiveMap = 1;
  Project.ActiveObject = kHoledArea;
  // Stopped first, so that the blinking seen below can only come from choosing the row.
  BlinkerStop();
  P().ListPoints->SelectRow(1, true);
  EXPECT_EQ(Project.ActiveMap, 1);
  EXPECT_EQ(Project.ActiveObject, kHoledArea);
  double sx = 0, sy = 0;
  // The transform is read after the row is chosen, because centring the view changes it; the point
  // must then fall on the middle of the view to within a pixel.
  TransPointAf(Project.ElProject[map].KoefLocScr, 300, 350, sx, sy);
  EXPECT_NEAR(sx, ViewWidth / 2, 1);
  EXPECT_NEAR(sy, ViewHeight / 2, 1);
  EXPECT_TRUE(Blinker.Blinking());
  BlinkerStop();
  P().ButtonClearPoints->Click();
  EXPECT_EQ(P().ListPoints->Count(), 0);
  // Only the visible list is emptied; ObjSpisok2 keeps its five entries.
  EXPECT_EQ(ObjSpisok2->Count(), 5);

  P().CheckPolygonsSel->SetChecked(true);
  P().ButtonRepair->Click();
  EXPECT_EQ(Status(), "Некорректных поли-полигонов 1   Исправлено 1   Не удалось исправить 0");
  const std::vector<TReadObj> objs = ReadMap(Path("multi.sf"));
  ASSERT_EQ(objs.size(), 6u);  // the source gone, two at the end
  std::vector<int32_t> locs;
  for (size_t i = 4; i < 6; ++i) {
    EXPECT_EQ(objs[i].Code, "31120000");
    EXPECT_EQ(objs[i].Attr, "141:7/9:лес/");
    locs.push_back(objs[i].Loc);
    // The outer contour keeps its hole as an area of localisation 9 with two parts; the part that
    // lay outside becomes a separate one-part area of localisation 3.
    EXPECT_EQ(objs[i].Parts, objs[i].Loc == 9 ? (std::vector<int32_t>{5, 5}) : (std::vector<int32_t>{5}));
  }
  // Sorted because the test does not fix which of the two new objects is written first.
  std::sort(locs.begin(), locs.end());
  EXPECT_EQ(locs, (std::vector<int32_t>{3, 9}));
  // The drawing order holds the new objects and not the source.
  const TIntCont& areas = Project.ElProject[map].RankOut->SpisCont[7];
  std::vector<int32_t> ranked;
  for (int i = 1; i <= areas.Count(); ++i) ranked.push_back(areas.GetValue(i));
  // The new objects are appended and the other records keep their numbers, so 2 still means the
  // removed source here.
  EXPECT_EQ(std::count(ranked.begin(), ranked.end(), 2), 0);
  // Nothing left to repair; the one-part and the correct ones untouched.
  P().CheckPolygonsSel->SetChecked(false);
  P().ButtonRepair->Click();
  EXPECT_EQ(Status(), "Некорректных поли-полигонов 0   Исправлено 0   Не удалось исправить 0");
  // Has to exist before the click, since it records and answers the question that an empty
  // selection raises.
  ui::ScriptedInteraction si;
  ClearSelection();
  P().ButtonFindPoints->Click();
  ASSERT_EQ(si.Questions().size(), 1u);
  EXPECT_EQ(si.Questions()[0].text, kNoSelectedObjectsText);
}

TEST_F(SpecialTest, PolyPolylinesSplitIntoLines) {
  const int32_t map = Multi();
  P().ButtonSelPolylines->Click();
  EXPECT_EQ(Pairs(SelObjects), (std::vector<std::pair<int, int>>{{4, map}, {5, map}}));
  P().CheckPolylinesSel->SetChecked(true);
  P().ButtonSplit->Click();
  EXPECT_EQ(Status(), "Разобрано 2 объектов");
  const std::vector<TReadObj> objs = ReadMap(Path("multi.sf"));
  // Five records less the two split ones, plus two parts from each: 5 - 2 + 4 = 7. The untouched
  // records 1 to 3 come first, so the new lines start at index 3.
  ASSERT_EQ(objs.size(), 7u);
  const char* codes[] = {"31410000", "31410000", "91000000", "91000000"};
  const char* attrs[] = {"141:3/", "141:3/", "9:А/", "9:А/"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(objs[3 + i].Code, codes[i]);
    // Parts of the caption, localisation 7, come out as 2 just like those of the line,
    // localisation 8.
    EXPECT_EQ(objs[3 + i].Loc, 2);
    EXPECT_EQ(objs[3 + i].Attr, attrs[i]);
    EXPECT_EQ(objs[3 + i].Parts, (std::vector<int32_t>{2}));
  }
  // Index 4 is the second part of the line, which starts at (700, 600): parts are written in their
  // source order.
  EXPECT_EQ(objs[4].Points[0].X, 700);
}

TEST_F(SpecialTest, ComputedValuesWritten) {
  MakeMap("calc.sf", {MakeObj("31120000", '3', Rect(0, 0, 1250, 2000)),
                      MakeObj("31410000", '2', {{0, 0, 0}, {30, 40, 0}})});
  const int32_t map = OpenInProject("calc.sf");
  Select({{1, map}, {2, map}});
  P().CheckComputedSel->SetChecked(true);
  P().RadioFormat->SetItemIndex(2);
  P().RadioPoint->SetItemIndex(2);
  P().ButtonCompute->Click();
  EXPECT_EQ(Status(), " Выполнено ");
  std::vector<TReadObj> objs = ReadMap(Path("calc.sf"));
  // The area is 1250 * 2000 = 2500000 and the perimeter 2 * (1250 + 2000) = 6500.
  EXPECT_EQ(objs[0].Attr, "155:2500000/203:6500/201:0;0");  // the closing point
  // An open line gets no area value, so 155 is absent. Its length is 50 from the sides 30 and 40,
  // and its last point (30, 40) is written with Y first.
  EXPECT_EQ(objs[1].Attr, "203:50/201:40;30");
  P().RadioAreaUnit->SetItemIndex(1);
  P().RadioPerimeterUnit->SetItemIndex(1);
  P().RadioPoint->SetItemIndex(1);
  P().EditN->SetText("3");
  P().ButtonCompute->Click();
  objs = ReadMap(Path("calc.sf"));
  // The second units divide the area by 1000000 and the perimeter by 1000. N = 3 counts from 1 and
  // picks the corner (1250, 2000). The values of the first run are replaced, not added to.
  EXPECT_EQ(objs[0].Attr, "155:2.5/203:6.5/201:2000;1250");
  EXPECT_EQ(objs[1].Attr, "203:0.05/201:40;30");  // N past the end: the last point
  // "N = " that does not read ends it before anything is written.
  P().EditN->SetText("");
  // A new attribute name makes any write visible: had the operation gone on, the line would
  // contain 156.
  P().EditAreaAttr->SetText("156");
  P().ButtonCompute->Click();
  EXPECT_EQ(ReadMap(Path("calc.sf"))[0].Attr, objs[0].Attr);
  // Separators that would cut the line are refused.
  P().RadioPoint->SetItemIndex(0);
  // A slash ends each attribute in the line, so inside a value it would start a false one. The
  // point choice just set does not use N, so the empty N no longer stops the run before this
  // check.
  for (const char* sep : {"/"}) {
    ui::ScriptedInteraction si;
    P().EditSeparator->SetText(sep);
    P().ButtonCompute->Click();
    ASSERT_EQ(si.Questions().size(), 1u);
    EXPECT_EQ(si.Questions()[0].text, kBadAttrValueText);
  }
  ui::ScriptedInteraction si;
  P().EditSeparator->SetText(";");
  // The colon parts a name from its value, so a name containing one could not be read back; it is
  // refused with a different text from the bad separator.
  P().EditCoordAttr->SetText("20:1");
  P().ButtonCompute->Click();
  ASSERT_EQ(si.Questions().size(), 1u);
  EXPECT_EQ(si.Questions()[0].text, kBadAttrNameText);
  EXPECT_EQ(ReadMap(Path("calc.sf"))[0].Attr, objs[0].Attr);
}

TEST_F(SpecialTest, DegreesMinutesSecondsLongitudeFirst) {
  MakeMap("geo.sf", {MakeObj("41100000", '1', {{55.25, 37.5, 0}}), MakeObj("41100000", '1', {{-55.25, -37.5, 0}})});
  const int32_t map = OpenInProject("geo.sf");
  MetricCoords = false;
  Select({{1, map}, {2, map}});
  TComputedParams p;
  p.OnlySelected = true;
  p.Format = 1;
  ASSERT_TRUE(testguard::AsCommand([&] { return WriteComputedParameters(p); }));
  const std::vector<TReadObj> objs = ReadMap(Path("geo.sf"));
  // A point has neither area nor length, so only the coordinates are written: 37.5 gives 37:30:0
  // and 55.25 gives 55:15:0.
  EXPECT_EQ(objs[0].Attr, "201:37:30:0;55:15:0");
  EXPECT_EQ(objs[1].Attr, "201:-37:30:0;-55:15:0");
  // The whole degrees of -0.5 are 0, which carries no sign, so the minus has to be written
  // separately or the value would read as +0:30:0.
  EXPECT_EQ(DegreesToDmsText(-0.5), "-0:30:0");
}

}  // namespace
}  // namespace seltest

namespace seltest {
namespace {

// Each group's fields and its bold heading follow that group's check box, and N depends on the
// point choice as well.
TEST_F(WindowTest, ComputedGroupsFollowTheirCheckBoxes) {
  TSpecialPage& p = w_->Special;
  EXPECT_TRUE(p.EditAreaAttr->Enabled());
  EXPECT_FALSE(p.EditN->Enabled());
  for (ui::Label* l : {p.LabelArea, p.LabelPerimeter, p.LabelCoord}) EXPECT_TRUE(ui::LabelBold(*l));
  p.CheckArea->SetChecked(false);
  EXPECT_FALSE(p.CheckArea->Checked());
  EXPECT_FALSE(p.EditAreaAttr->Enabled());
  EXPECT_FALSE(p.RadioAreaUnit->Enabled());
  EXPECT_FALSE(ui::LabelBold(*p.LabelArea));
  EXPECT_TRUE(ui::LabelBold(*p.LabelPerimeter));
  EXPECT_TRUE(p.EditPerimeterAttr->Enabled());
  p.RadioPoint->SetItemIndex(1);
  // The handler is called explicitly, so the check does not rely on SetItemIndex running it; it
  // may be unset, hence the test.
  if (p.RadioPoint->OnClick) p.RadioPoint->OnClick();
  EXPECT_TRUE(p.EditN->Enabled());
  p.CheckCoord->SetChecked(false);
  // The choice that uses N is still set, but the group's check box being off outweighs it.
  EXPECT_FALSE(p.EditN->Enabled());
  EXPECT_FALSE(p.EditSeparator->Enabled());
  // "N = " keeps digits only.
  p.EditN->SetText("1a2");
  EXPECT_EQ(p.EditN->Text(), "12");
}

}  // namespace
}  // namespace seltest
