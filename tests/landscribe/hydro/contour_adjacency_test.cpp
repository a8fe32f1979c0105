// Heights of compact water bodies from the contours crossing their shore.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "hydro_fixture.h"
#include "platform/ui/interaction.h"
#include "landscribe/hydro/ContourAdjacency.h"
#include "landscribe/kernel/Intersect.h"
#include "landscribe/mapstore/GlobalObjects.h"

namespace {

std::vector<TPointDouble> Circle(double xc, double yc, double r, int32_t n) {
  std::vector<TPointDouble> p;
  for (int32_t i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    p.push_back({xc + r * std::cos(a), yc + r * std::sin(a)});
  }
  p.push_back(p.front());
  return p;
}
class Adjacency : public HydroTest {
 protected:
  // A straight contour along the northing at easting Y.
  static TSfRawObject Across(double Y, const std::string& H) {
    return Obj("21100000", '2', {{-1000, Y}, {1000, Y}}, "141:" + H + "/");
  }
};

TEST_F(Adjacency, OnePondHeightFromAgreeingContours) {
  struct Case {
    const char* what;
    std::vector<std::string> heights;  // contours crossing the pond
    std::string expected;
  } cases[] = {
      {"two of 140", {"140", "140"}, "140"},
      {"140 and 145", {"140", "145"}, "-"},
      {"none", {}, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TSfRawObject> objs{Obj("31400000", '3', Circle(0, 0, 100, 24)),
                                   Across(5000, "200")};  // a contour far away
    double y = -50;
    for (const std::string& h : c.heights) objs.push_back(Across(y += 30, h));
    const auto r = MakeMap(objs, std::string("a") + std::to_string(&c - cases) + ".sf");
    int32_t count = -1;
    EXPECT_TRUE(FindContourAdjacency(sf_, "3*", "141", count, 1, 0.5));
    EXPECT_EQ(Attr(r[0]), c.expected);
    EXPECT_EQ(count, c.expected == "-" ? 0 : 1);
    EXPECT_EQ(AreaOutlines->Count, count);
    EXPECT_EQ(HydroObjList->Count(), 0);
  }
}

TEST_F(Adjacency, OnlyCompactWaterBodiesAreCandidates) {
  // A long river polygon (compactness about 0.2) and a near circle (0.99).
  const std::vector<TPointDouble> strip = {{0, -50}, {3000, -50}, {3000, 50}, {0, 50}, {0, -50}};
  const auto r = MakeMap({Obj("31400000", '3', strip), Obj("31400000", '3', Circle(5000, 0, 100, 24)),
                          Obj("21100000", '2', {{-100, 0}, {6000, 0}}, "141:140/")});
  int32_t count = 0;
  EXPECT_TRUE(FindContourAdjacency(sf_, "3*", "141", count, 1, 0.5));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Attr(r[0]), "-");
  EXPECT_EQ(Attr(r[1]), "140");
  // Only the strip: no candidate is left.
  const auto s = MakeMap({Obj("31400000", '3', strip), Obj("21100000", '2', {{-100, 0}, {6000, 0}}, "141:140/")},
                         "strip.sf");
  EXPECT_FALSE(FindContourAdjacency(sf_, "3*", "141", count, 1, 0.5));
  EXPECT_EQ(Attr(s[0]), "-");
}

TEST_F(Adjacency, AContourNearAnOutlineVertexAddsNoPoint) {
  // The square's vertex (100, 0); the contour passes 0.3 m from it.
  const auto r = MakeMap({Obj("31400000", '3', Square(0, 0, 100)),
                          Obj("21100000", '2', {{150, -50}, {50, 50.6}}, "141:120.5/")});
  int32_t count = 0;
  ASSERT_TRUE(FindContourAdjacency(sf_, "3*", "141", count, 1, 0.5));
  EXPECT_EQ(Attr(r[0]), "120.5");
  ASSERT_EQ(AreaOutlines->Count, 1);
  const TLink& l = *AreaOutlines->Link(1);
  EXPECT_EQ(l.CountXY(), 5);
  EXPECT_EQ(l.GetH(2).ValInt, 3);
}

TEST_F(Adjacency, RefusalsAndBadHeights) {
  int32_t count = 0;
  // No contour with a height; no water body without one.
  MakeMap({Obj("31400000", '3', Square(0, 0, 100))}, "n1.sf");
  EXPECT_FALSE(FindContourAdjacency(sf_, "3*", "141", count, 1, 0.5));
  MakeMap({Obj("31400000", '3', Square(0, 0, 100), "141:3/"), Across(50, "140")}, "n2.sf");
  EXPECT_FALSE(FindContourAdjacency(sf_, "3*", "141", count, 1, 0.5));
  // A map that cannot be reset.
  sf_->Close();
  EXPECT_FALSE(FindContourAdjacency(sf_, "3*", "141", count, 1, 0.5));
  // A contour height that is not a number is shown by the command.
  MakeMap({Obj("31400000", '3', Square(0, 0, 100)), Across(50, "1,4x")}, "n3.sf");
  ui::ScriptedInteraction si;
  // The routine throws inside the command: there is no answer to look at.
  EXPECT_TRUE(RunHydroCommand([&] { (void)FindContourAdjacency(sf_, "3*", "141", count, 1, 0.5); }));
  ASSERT_EQ(si.Questions().size(), 1u);
  EXPECT_EQ(si.Questions()[0].text, "'1,4x' is not a valid floating point value");
}

TEST_F(Adjacency, OutlineLinksAndLinesForTheCrossingFinder) {
  const auto r = MakeMap({Obj("31400000", '3', Square(0, 0, 100)), Obj("31400000", '1', {{5, 5}}),
                          Obj("31400000", '9', Square(200, 0, 100), "", {5})});
  TIntCont list;
  for (int32_t rec : r) list.AddVal(rec);
  list.AddVal(0);
  ASSERT_TRUE(BuildOutlineLinks(sf_, list, *AreaOutlines));
  ASSERT_EQ(AreaOutlines->Count, 3);
  EXPECT_EQ(AreaOutlines->Link(1)->LinkData.LinkObj, r[0]);
  EXPECT_EQ(AreaOutlines->Link(3)->LinkData.ID, 3);
  EXPECT_EQ(AreaOutlines->Link(3)->CountXY(), 5);
  EXPECT_FALSE(BuildOutlineLinks(sf_, TIntCont(), *AreaOutlines));
  HydroIntersect->Clear();
  ASSERT_TRUE(AddLinesToIntersect(1, sf_, list));
  EXPECT_EQ(HydroIntersect->CountEdges(), 8);  // the point object takes no part
  HydroIntersect->Clear();
}

// The window's button works on the work map with its mask and form factor.
TEST_F(Adjacency, ButtonOfTheWindow) {
  const auto r = MakeMap({Obj("31400000", '3', Circle(0, 0, 100, 24)), Obj("35000000", '3', Circle(0, 500, 100, 24)),
                          Across(20, "140"), Across(480, "150")});
  ISFFile* saved = WorkMap;
  WorkMap = sf_;
  GidroForm->Edit10->SetText("31*");
  GidroForm->Button16->Click();
  WorkMap = saved;
  EXPECT_EQ(Attr(r[0]), "140");
  EXPECT_EQ(Attr(r[1]), "-");
  EXPECT_EQ(HydroStatusText(), "Найдено 1 примыканий горизонталей к пл.рекам");
}

}  // namespace
