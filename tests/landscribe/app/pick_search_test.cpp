// Object search and picking over a generated map: the search's rules
// (layers with the zero layer, object number alone, code and localisation
// masks, extent and text), the pick square and the outline rule, holes,
// and the line filter of the union tool.
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/app/SF_Form.h"
#include "landscribe/mapview/pick/ObjectSearch.h"
#include "map_window_fixture.h"

namespace mwtest {
namespace {

class PickSearchTest : public MapWindowTest {
 protected:
  void SetUp() override {
    MapWindowTest::SetUp();
    for (bool& l : SearchLayers) l = true;
    PickRadius = 5;
    std::vector<TSfRawObject> objs;
    std::vector<TXYZ> area = Box(100, 100, 500, 500);
    for (const auto& h : {Box(150, 150, 250, 250), Box(300, 300, 400, 400)}) area.insert(area.end(), h.begin(), h.end());
    objs.push_back(Obj("31110000", '9', area, {5, 5, 5}, "9:Big lake/"));      // 1
    objs.push_back(Obj("21110000", '2', {{600, 100, 0}, {600, 300, 0}}));       // 2
    objs.push_back(Obj("21110000", '2', {{600, 330, 0}, {600, 500, 0}}));       // 3
    objs.push_back(Obj("11110000", '1', {{800, 800, 0}}));                      // 4
    objs.push_back(Obj("01110000", '3', Box(700, 100, 900, 300)));             // 5
    objs.push_back(Obj("31120000", '3', Box(520, 700, 560, 900), {}, "9:lake/"));  // 6
    auto o = Obj("21110000", '8', {{900, 600, 0}, {900, 700, 0}, {950, 600, 0}, {950, 700, 0}}, {2, 2});
    objs.push_back(o);  // 7
    objs.push_back(Obj("71110000", '6', {{50, 950, 0}}));  // 8
    Open({WriteMap("m.sf", objs, TFrame{0, 0, 1000, 1000})});
    ASSERT_EQ(Project.Count, 1);
  }
  static void Screen(double X, double Y, int& sx, int& sy) {
    double x = 0, y = 0;
    TransPointAf(Project.ElProject[1].KoefLocScr, X, Y, x, y);
    sx = int(std::lround(x));
    sy = int(std::lround(y));
  }
  static std::vector<int> Records(const TSpisok& L) {
    std::vector<int> r;
    for (int i = 1; i <= L.Count(); ++i) {
      TElSpis e{};
      L.Get(i, e);
      r.push_back(e.NumbZap);
    }
    return r;
  }
  std::vector<int> Search(const std::string& Context, const std::string& Code, const std::string& Number,
                          const std::string& Loc, TGabarit G = TGabarit{-1e9, -1e9, 1e9, 1e9}) {
    TSpisok l;
    int32_t count = -1;
    EXPECT_TRUE(SearchObjectsInMap(G, Context, Code, l, count, 1, "", Number, Loc));
    EXPECT_EQ(count, l.Count());
    return Records(l);
  }
  std::vector<int> PickAt(double X, double Y, bool ByOutline, const std::string& Loc = "*", int Parts = 0) {
    int sx = 0, sy = 0;
    Screen(X, Y, sx, sy);
    TSpisok l;
    FindObjectsAtPoint(sx, sy, "*", l, ByOutline, Parts, Loc);
    return Records(l);
  }
};

using V = std::vector<int>;

TEST_F(PickSearchTest, SearchRules) {
  // The object number alone: code, localisation and text are ignored.
  EXPECT_EQ(Search("nothing", "9*", "3", ""), V{3});
  // A code mask without text lists every match whatever its extent.
  EXPECT_EQ(Search("", "2*", "", "*", TGabarit{-10, -10, -5, -5}), (V{2, 3, 7}));
  // An empty localisation mask lets nothing through; localisation 8 is 2.
  EXPECT_EQ(Search("", "2*", "", ""), V{});
  EXPECT_EQ(Search("", "2*", "", "2"), (V{2, 3, 7}));
  // Localisation 6 stays 6 in the search.
  EXPECT_EQ(Search("", "7*", "", "1"), V{});
  EXPECT_EQ(Search("", "7*", "", "6"), V{8});
  // With a text the extent must overlap and the text occur (case folded).
  EXPECT_EQ(Search("LAKE", "3*", "", "*"), (V{1, 6}));
  EXPECT_EQ(Search("LAKE", "3*", "", "*", TGabarit{0, 0, 510, 510}), V{1});
  EXPECT_EQ(Search("big", "", "", ""), V{1});
  // A localisation mask without a code mask has no effect.
  EXPECT_EQ(Search("lake", "", "", "2"), (V{1, 6}));
}

TEST_F(PickSearchTest, ZeroLayerIsSearchedOnlyWhenMarked) {
  EXPECT_EQ(Search("", "0*", "", "*"), V{5});
  SearchLayers[10] = false;
  EXPECT_EQ(Search("", "0*", "", "*"), V{});
  EXPECT_EQ(Search("", "*", "", "*").size(), 7u);
  SearchLayers[10] = true;
  SearchLayers[2] = false;
  EXPECT_EQ(Search("", "*", "", "*"), (V{1, 4, 5, 6, 8}));
}

TEST_F(PickSearchTest, PickSquareAndOutlineRule) {
  // Inside the area, away from any border.
  EXPECT_EQ(PickAt(450, 200, false), V{1});
  // Inside a hole the point is not in the area; its border is farther than
  // the pick square.
  EXPECT_EQ(PickAt(200, 200, false), V{});
  EXPECT_EQ(PickAt(200, 200, true), V{});
  // Just outside the area next to its border: only by the outline.
  EXPECT_EQ(PickAt(503, 300, false), V{});
  EXPECT_EQ(PickAt(503, 300, true), V{1});
  // On the hole's border, by the outline.
  EXPECT_EQ(PickAt(250, 200, true), V{1});
  // A line within the square, a point within the square.
  EXPECT_EQ(PickAt(603, 200, false), V{2});
  EXPECT_EQ(PickAt(804, 797, false), V{4});
  EXPECT_EQ(PickAt(810, 810, false), V{});
  // Localisation masks by base localisation (8 is 2), parts modes.
  EXPECT_EQ(PickAt(900, 650, false, "2"), V{7});
  EXPECT_EQ(PickAt(900, 650, false, "2", 2), V{});
  EXPECT_EQ(PickAt(900, 650, false, "2", 1), V{7});
  EXPECT_EQ(PickAt(450, 200, false, "2"), V{});
  // Localisation 6 is found as a point.
  EXPECT_EQ(PickAt(50, 950, false, "1"), V{8});
}

TEST_F(PickSearchTest, HolesUnderTheCursor) {
  int sx = 0, sy = 0;
  Screen(200, 200, sx, sy);
  int32_t count = 0;
  EXPECT_TRUE(FindHolesAtPoint(sx, sy, count));
  ASSERT_EQ(count, 1);
  TElSpis e{};
  ObjSpisok->Get(1, e);
  EXPECT_EQ(e.NumbZap, 1);
  EXPECT_EQ(e.NumbVertex, 2);
  Screen(350, 350, sx, sy);
  ASSERT_TRUE(FindHolesAtPoint(sx, sy, count));
  ObjSpisok->Get(1, e);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(e.NumbVertex, 3);
  // Outside every hole, and areas of localisation 3 have none.
  Screen(450, 450, sx, sy);
  ASSERT_TRUE(FindHolesAtPoint(sx, sy, count));
  EXPECT_EQ(count, 0);
  Screen(800, 200, sx, sy);
  ASSERT_TRUE(FindHolesAtPoint(sx, sy, count));
  EXPECT_EQ(count, 0);
}

TEST_F(PickSearchTest, LineFilterOfTheUnionTool) {
  int sx = 0, sy = 0;
  Screen(600, 315, sx, sy);
  const TRect r{sx - 20, sy - 20, sx + 20, sy + 20};
  TSpisok l;
  l.Add(TElSpis{1, 2, 0, 0, 0});
  l.Add(TElSpis{1, 3, 0, 0, 0});
  EXPECT_TRUE(FilterLinesInRect(l, r));
  // One line and one area.
  TSpisok la;
  la.Add(TElSpis{1, 2, 0, 0, 0});
  la.Add(TElSpis{1, 6, 0, 0, 0});
  EXPECT_FALSE(FilterLinesInRect(la, r));
  // A single entry, and a line whose ends lie outside the rectangle.
  TSpisok one;
  one.Add(TElSpis{1, 2, 0, 0, 0});
  EXPECT_FALSE(FilterLinesInRect(one, r));
  const TRect far{sx + 200, sy + 200, sx + 210, sy + 210};
  EXPECT_FALSE(FilterLinesInRect(l, far));
  EXPECT_EQ(l.Count(), 0);
}

TEST_F(PickSearchTest, ListAndScreenBox) {
  TSpisok l;
  ASSERT_TRUE(ListMapObjects(1, l));
  EXPECT_EQ(Records(l), (V{1, 2, 3, 4, 5, 6, 7, 8}));
  TGabarit g{};
  int sx = 0, sy = 0;
  Screen(500, 500, sx, sy);
  ASSERT_TRUE(ScreenBoxToMap(sx, sy, 5, g, 1));
  EXPECT_NEAR(g.Xmin, 495, 1.5);
  EXPECT_NEAR(g.Xmax, 505, 1.5);
  EXPECT_LT(g.Xmin, 500);
  EXPECT_GT(g.Ymax, 500);
}

}  // namespace
}  // namespace mwtest
