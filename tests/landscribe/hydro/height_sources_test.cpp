// Heights of water on small maps made by code: lakes from their marks,
// links from marks and from areal water bodies, sea junctions, frame
// points, seas, the simple-river variant and the monotonicity check.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hydro_fixture.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/relief/TriangleUnit.h"

namespace {

using HeightSources = HydroTest;

const char* kLake = "31210000";
const char* kMark = "31500000";
const char* kRiver = "31110000";
const char* kSea = "31230000";

TLinkExt* NetLink(TGroupLinkExt& g, std::vector<TPointDouble> pts, int loc = 2, int rec = 0) {
  TLinkExt* l = g.AddEmptyLink();
  EXPECT_TRUE(l->SetMetric(pts.data(), int32_t(pts.size())));
  l->LinkData.Loc = uint8_t(loc);
  l->LinkData.NumbZap = rec;
  l->CalcGabarit();
  return l;
}

TLink* ChainLink(TGroupLink& g, std::vector<TPointDouble> pts, std::vector<double> h = {}, int rec = 0) {
  TLink* l = g.AddLink();
  EXPECT_TRUE(l->SetMetric(pts.data(), int32_t(pts.size())));
  for (size_t i = 0; i < h.size(); ++i)
    if (h[i] != 0) l->SetH(int32_t(i) + 1, TDoubleInt{2, h[i]});
  l->LinkData.LinkObj = rec;
  l->LinkData.ID = g.Count;
  return l;
}

TEST_F(HeightSources, LakesTakeTheHeightTheirMarksAgreeOn) {
  const std::vector<TSfRawObject> objs = {
      Obj(kLake, '3', Square(0, 0, 10)),                      // two marks of 120.5
      Obj(kLake, '3', Square(100, 0, 10)),                    // 120.5 and 121
      Obj(kLake, '3', Square(200, 0, 10), "141:77/"),         // a height already
      Obj(kLake, '3', Square(300, 0, 10)),                    // no mark
      Obj(kMark, '1', {{0, 5}}, "12:120.5/"),
      Obj(kMark, '1', {{10, 5}}, "141:120.5/"),
      Obj(kMark, '1', {{100, 5}}, "12:120.5/"),
      Obj(kMark, '1', {{110, 5}}, "12:121/"),
      Obj(kMark, '1', {{200, 5}}, "12:50/"),
      Obj("12500000", '1', {{400, 400}}, "141:300/"),          // a spot height on no lake
  };
  std::vector<int32_t> rec = MakeMap(objs);
  int32_t count = -1;
  ASSERT_TRUE(AssignLakeHeights(sf_, "3121*", "3122*", "344*", count, 1, "141", "12"));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(HydroStatusText(), "Присвоено 1 достоверных высот");
  EXPECT_EQ(WaterEdgeHeights->Count() + HydroObjList->Count() + HydroCodeList->Count(), 0);
  ASSERT_TRUE(sf_->SaveToFile(Path("m.sf").c_str()));
  Open("m.sf");  // read back through the map object
  EXPECT_EQ(Attr(rec[0]), "120.5");
  EXPECT_EQ(Attr(rec[1]), "-");
  EXPECT_EQ(Attr(rec[2]), "77");
  EXPECT_EQ(Attr(rec[3]), "-");

  // The simple-river variant gives each lake the first mark on it.
  MakeMap(objs, "n.sf");
  EXPECT_TRUE(AssignHeightsFromWaterEdges(sf_, "3121*", "344*", 1, "141", "12"));  // the lake of 77 is an area with a height
  EXPECT_EQ(Attr(rec[0]), "120.5");
  EXPECT_EQ(Attr(rec[1]), "120.5");
  EXPECT_EQ(Attr(rec[2]), "77");
  EXPECT_EQ(Attr(rec[3]), "-");
  EXPECT_EQ(HydroStatusText(), "Присвоено 2 достоверных высот");
}

TEST_F(HeightSources, ZeroEpsStillFindsAMarkOnAnEdge) {
  std::vector<int32_t> rec = MakeMap({Obj(kLake, '3', Square(0, 0, 10)), Obj(kMark, '1', {{5, 0}}, "12:33.25/"),
                                      Obj(kLake, '3', Square(20, 0, 10)), Obj(kMark, '1', {{19.9, 5}}, "12:1/")});
  int32_t count = 0;
  ASSERT_TRUE(AssignLakeHeights(sf_, "3121*", "", "", count, 0, "141", "12"));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(Attr(rec[0]), "33.25");
  EXPECT_EQ(Attr(rec[2]), "-");  // 0.1 away
}

TEST_F(HeightSources, AMarkAtAJunctionGivesBothLinks) {
  TGroupLinkExt g;
  NetLink(g, {{0, 0}, {5, 0}, {10, 0}});
  NetLink(g, {{10, 0}, {10, 5}});
  NetLink(g, {{50, 50}, {60, 60}});
  TDoubleIntCont h;
  TDoubleDoubleCont p;
  h.AddVal({7, 88});
  p.AddVal({10, 0});
  h.AddVal({8, 91});
  p.AddVal({5, 0.5});
  int32_t n = 0;
  ASSERT_TRUE(AssignLinkHeightsFromMarks(h, p, g, 1, &n));
  EXPECT_EQ(n, 3);
  EXPECT_EQ(+g.Link(1)->GetH(3).ValDouble, 88);
  EXPECT_EQ(+g.Link(1)->GetH(3).ValInt, 2);
  EXPECT_EQ(+g.Link(2)->GetH(1).ValDouble, 88);
  EXPECT_EQ(+g.Link(1)->GetH(2).ValDouble, 91);  // the nearer end of the edge it lies on
  EXPECT_EQ(g.Link(3)->LinkData.SpisH.Count(), 0);
  EXPECT_EQ(HydroStatusText(), "Присвоено 3 достоверных высот");
  TDoubleDoubleCont none;
  EXPECT_FALSE(AssignLinkHeightsFromMarks(h, none, g, 1));
  TGroupLinkExt empty;
  EXPECT_FALSE(AssignLinkHeightsFromMarks(h, p, empty, 1));

  // The chain variant: a mark at the junction of two river lines.
  MakeMap({Obj(kRiver, '2', {{0, 0}, {5, 0}, {10, 0}}), Obj(kRiver, '2', {{10, 0}, {10, 5}, {10, 10}}),
           Obj(kMark, '1', {{10, 0}}, "12:64/")});
  ASSERT_TRUE(SelectRiversAndFormChains(sf_, "311*", "141"));
  // False: no water body with a height to carry onto the rivers; the mark
  // is given all the same.
  EXPECT_FALSE(AssignHeightsFromWaterEdges(sf_, "3121*", "344*", 1, "141", "12"));
  TGroupLink& c = *HydroChains->Group(1);
  EXPECT_EQ(+c.Link(1)->GetH(3).ValDouble, 64);
  EXPECT_EQ(+c.Link(2)->GetH(1).ValDouble, 64);
  EXPECT_EQ(+c.Link(2)->GetH(1).ValInt, 2);
}

// A mark farther than Eps from both ends of the edge it lies on gets a
// vertex of its own at its foot, so that a river digitised every 100 m
// carries its height where it was measured; one within Eps of a vertex
// gives it that vertex, as on a densely digitised river.
TEST_F(HeightSources, AMarkBetweenFarVerticesGetsAVertexOfItsOwn) {
  TGroupLinkExt g;
  NetLink(g, {{0, 0}, {100, 0}, {200, 0}});
  TDoubleIntCont h;
  TDoubleDoubleCont p;
  h.AddVal({7, 55});
  p.AddVal({30, 0.4});
  h.AddVal({8, 54});
  p.AddVal({100.6, 0.2});
  h.AddVal({9, 53});
  p.AddVal({170, -0.3});
  int32_t n = 0;
  ASSERT_TRUE(AssignLinkHeightsFromMarks(h, p, g, 1, &n));
  EXPECT_EQ(n, 3);
  const TLinkExt& l = *g.Link(1);
  ASSERT_EQ(l.CountXY(), 5);
  const struct {
    TPointDouble P;
    int32_t Kind;
    double H;
  } want[] = {{{0, 0}, 0, 0}, {{30, 0}, 2, 55}, {{100, 0}, 2, 54}, {{170, 0}, 2, 53}, {{200, 0}, 0, 0}};
  for (int32_t v = 1; v <= 5; ++v) {
    SCOPED_TRACE(v);
    EXPECT_EQ(l.GetXY(v).X, want[v - 1].P.X);
    EXPECT_EQ(l.GetXY(v).Y, want[v - 1].P.Y);
    EXPECT_EQ(+l.GetH(v).ValInt, want[v - 1].Kind);
    if (want[v - 1].Kind != 0) {
      EXPECT_EQ(+l.GetH(v).ValDouble, want[v - 1].H);
    }
  }
}

TEST_F(HeightSources, MonotonicCheck) {
  TGroupLink& g = *HydroChains->AddGroup();
  const std::vector<TPointDouble> five = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
  ChainLink(g, five, {150, 0, 140, 140}, 11);   // equal heights: two error points, no direction
  ChainLink(g, five, {150, 0, 140, 0, 130}, 12); // Direct 1
  ChainLink(g, five, {150, 140}, 13);            // two heights: no direction
  ChainLink(g, five, {130, 140, 150}, 14);       // Direct -1
  ChainLink(g, five, {150, 160, 140}, 15);       // a peak at 2
  ChainLink(g, five, {150, 140, 140, 140}, 16);  // vertex 3 found twice, listed once
  ChainLink(g, {{0, 0}}, {100}, 17);             // one point: no river
  g.Link(1)->LinkData.Direct = 7;                // left as it was
  TSpisok err;
  int32_t nonMono = -1;
  ASSERT_TRUE(CheckRiversMonotonic(err, nonMono));
  EXPECT_EQ(nonMono, 3);
  EXPECT_EQ(g.Link(1)->LinkData.Direct, 7);
  EXPECT_EQ(g.Link(2)->LinkData.Direct, 1);
  EXPECT_EQ(g.Link(3)->LinkData.Direct, 0);
  EXPECT_EQ(g.Link(4)->LinkData.Direct, -1);
  EXPECT_EQ(g.Link(5)->LinkData.Direct, 0);
  std::vector<std::pair<int, int>> got;
  for (int i = 1; i <= err.Count(); ++i) {
    TElSpis e{};
    err.Get(i, e);
    EXPECT_EQ(e.NumbMapInProject, 1);
    EXPECT_EQ(+e.Xloc, e.NumbVertex - 1.0);
    got.emplace_back(e.NumbZap, e.NumbVertex);
  }
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{11, 3}, {11, 4}, {15, 2}, {16, 2}, {16, 3}, {16, 4}}));
  EXPECT_EQ(HydroStatusText(), "Из 6 рек  3 немонотонных.   Ошибочных точек 6");
  HydroChains->Clear();
  EXPECT_FALSE(CheckRiversMonotonic(err, nonMono));
}

// A water course through a lake takes the lake's level where it enters and
// leaves it: the two are one stretch at the level, no error, and the
// course falls or rises around it as around any height. The level is
// keyed by the water it belongs to, not by the record that drew it.
TEST(CourseMonotonic, OneLakesLevelIsOneStretch) {
  struct TH {
    int32_t Kind;
    double H;
    int32_t Level;
  };
  const struct {
    const char* What;
    std::vector<TH> Known;  // vertices 1, 2, ...
    std::vector<int32_t> Errors;
    int32_t Rises, Falls;
  } cases[] = {
      {"through a lake, falling", {{3, 115, 0}, {1, 111, 7}, {1, 111, 7}, {3, 110, 0}}, {}, 0, 2},
      {"along the shore", {{3, 115, 0}, {1, 111, 7}, {1, 111, 7}, {1, 111, 7}, {3, 110, 0}}, {}, 0, 2},
      {"the lake a pit", {{3, 110, 0}, {1, 109.6, 7}, {1, 109.6, 7}, {3, 110, 0}}, {2, 3}, 1, 1},
      {"the lake a peak", {{3, 105, 0}, {1, 108, 7}, {1, 108, 7}, {3, 100, 0}}, {2, 3}, 1, 1},
      {"a rise below the lake", {{3, 115, 0}, {1, 111, 7}, {1, 111, 7}, {2, 112, 0}, {3, 110, 0}}, {2, 3, 4}, 1, 2},
      // A lake drawn as two records that touch is one water (the least
      // record of them names both): one stretch, as along the shore.
      {"one lake drawn as two records", {{3, 115, 0}, {1, 111, 7}, {1, 111, 7}, {1, 111, 7}, {3, 110, 0}}, {}, 0, 2},
      // Two lakes of one level apart, joined by a stretch of river: the
      // river leaves one and enters the other at equal heights.
      {"two lakes of one level apart", {{3, 115, 0}, {1, 111, 7}, {1, 111, 8}, {3, 110, 0}}, {2, 3}, 0, 2},
      {"levels of no lake", {{3, 115, 0}, {1, 111, 0}, {1, 111, 0}, {3, 110, 0}}, {2, 3}, 0, 2},
      {"a level that differs", {{3, 115, 0}, {1, 111, 7}, {1, 110.5, 7}, {3, 110, 0}}, {}, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::vector<TCourseHeight> known;
    for (size_t k = 0; k < c.Known.size(); ++k)
      known.push_back({int32_t(k) + 1, TDoubleInt{c.Known[k].Kind, c.Known[k].H}, c.Known[k].Level});
    std::vector<int32_t> errors;
    int32_t rises = -1, falls = -1;
    CheckCourseMonotonic(known, errors, rises, falls);
    EXPECT_EQ(errors, c.Errors);
    EXPECT_EQ(rises, c.Rises);
    EXPECT_EQ(falls, c.Falls);
  }
}

TEST_F(HeightSources, EqualHeightsOfDifferentKindsAreNoError) {
  TGroupLink& g = *HydroChains->AddGroup();
  TLink* l = ChainLink(g, {{0, 0}, {1, 0}, {2, 0}}, {150, 140, 140});
  l->SetH(3, TDoubleInt{3, 140});
  TSpisok err;
  int32_t nonMono = 0;
  ASSERT_TRUE(CheckRiversMonotonic(err, nonMono));
  EXPECT_EQ(err.Count(), 0);
  EXPECT_EQ(l->LinkData.Direct, 0);  // one fall only
  int32_t ind = 2;
  EXPECT_TRUE(NextKnownHeight(*l, ind));
  EXPECT_EQ(ind, 2);
  ind = 4;
  EXPECT_FALSE(NextKnownHeight(*l, ind));
  TDoubleIntCont list;
  list.AddVal({0, 1});
  list.AddVal({5, 2});
  list.AddVal({9, 3});
  list.AddVal({4, 4});
  ind = 1;
  EXPECT_TRUE(NextKnownHeightInList(list, ind));
  EXPECT_EQ(ind, 4);
  ind = 1;
  EXPECT_TRUE(NextPendingHeight(list, ind));
  EXPECT_EQ(ind, 2);
  ind = 3;
  EXPECT_FALSE(NextPendingHeight(list, ind));
}

TEST_F(HeightSources, SeaJunctionsWithEverySea) {
  std::vector<int32_t> rec = MakeMap({Obj(kSea, '3', Square(0, 0, 10)), Obj(kSea, '3', Square(0, 20, 10)),
                                      Obj(kLake, '3', {{10, 5}, {10, 25}, {15, 25}, {15, 5}, {10, 5}})});
  EXPECT_FALSE(MarkSeaJunctions(sf_, 1));  // no sea list yet
  HydroKnownAreaList->AddVal(rec[0]);
  HydroKnownAreaList->AddVal(rec[1]);
  EXPECT_FALSE(MarkSeaJunctions(sf_, 1));  // no network
  TGroupLinkExt& g = *HydroGroups->AddEmptyGroup();
  TLinkExt* lake = NetLink(g, {{10, 5}, {10, 25}, {15, 25}, {15, 5}, {10, 5}}, 3, rec[2]);
  TLinkExt* sea = NetLink(g, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 3, rec[0]);
  TLinkExt* line = NetLink(g, {{10, 5}, {12, 7}}, 2);
  lake->SetOnSea(1, 99);  // emptied first
  ASSERT_TRUE(MarkSeaJunctions(sf_, 0.5));
  std::vector<int> pts;
  for (int i = 1; i <= lake->CountOnSea(); ++i) pts.push_back(lake->GetOnSea(i));
  EXPECT_EQ(pts, (std::vector<int>{1, 5, 2}));  // the first sea, then the second
  EXPECT_EQ(sea->CountOnSea(), 0);               // its own object is no junction
  EXPECT_EQ(line->CountOnSea(), 0);              // lines are not marked
  EXPECT_EQ(HydroStatusText(), "Найдено 3 примыканий к морям и др...");
}

TEST_F(HeightSources, FramePointsOnlyWithAFrame) {
  MakeMap({Obj(kRiver, '2', {{0, 0}, {5, 5}})});
  TGroupLinkExt& g = *HydroGroups->AddEmptyGroup();
  TLinkExt* l = NetLink(g, {{0, 0}, {5, 5}, {10, 10}});
  l->SetOnFrame(1, 42);
  EXPECT_FALSE(MarkFramePoints(sf_, 1));
  EXPECT_EQ(l->CountOnFrame(), 1);
  EXPECT_EQ(l->GetOnFrame(1), 42);
  MakeMap({Obj("13000000", '2', Square(0, 0, 10))}, "f.sf");
  ASSERT_TRUE(MarkFramePoints(sf_, 0));
  EXPECT_EQ(l->CountOnFrame(), 2);
  EXPECT_EQ(l->GetOnFrame(1), 1);
  EXPECT_EQ(l->GetOnFrame(2), 3);
  EXPECT_EQ(HydroStatusText(), "Найдено 2 точек на рамке");
}

TEST_F(HeightSources, SeasWithoutHeightGetZero) {
  std::vector<int32_t> rec =
      MakeMap({Obj(kSea, '3', Square(0, 0, 10)), Obj(kSea, '3', Square(0, 20, 10), "141:3/"), Obj(kSea, '2', {{0, 0}, {1, 1}})});
  int32_t count = 0;
  ASSERT_TRUE(AssignSeaHeights(sf_, "3123*", true, count, 0, "141"));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(HydroStatusText(), " Присвоена нулевая высота 1 объектам");
  EXPECT_EQ(Attr(rec[0]), "0");
  EXPECT_EQ(Attr(rec[1]), "3");
  EXPECT_EQ(Attr(rec[2]), "-");
  GidroForm->CheckBox3->SetChecked(false);
  ASSERT_TRUE(AssignSeaHeights(sf_, "3123*", true, count, 0, "141"));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(HydroStatusText(), " Найдено 0 объектов с неприсвоенной высотой");
  EXPECT_EQ(HydroObjList->Count(), 0);
}

TEST_F(HeightSources, ArealHeightsOntoLinks) {
  std::vector<int32_t> rec =
      MakeMap({Obj(kLake, '3', Square(0, 0, 10), "141:12.5/"), Obj(kLake, '3', Square(100, 0, 10))});
  TArrGroupLinkExt net;
  TGroupLinkExt& g = *net.AddEmptyGroup();
  TLinkExt* own = NetLink(g, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 3, rec[0]);
  TLinkExt* river = NetLink(g, {{10, 5}, {20, 5}, {30, 5}}, 2);
  TLinkExt* other = NetLink(g, {{100, 0}, {110, 0}, {110, 10}, {100, 10}, {100, 0}}, 3, rec[1]);
  ASSERT_TRUE(AssignRiverHeightsFromAreal(sf_, "141", net, 1));
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(+own->GetH(i).ValDouble, 12.5);
  EXPECT_EQ(+own->GetH(1).ValInt, 1);
  EXPECT_EQ(+river->GetH(1).ValDouble, 12.5);
  EXPECT_EQ(+river->GetH(1).ValInt, 1);
  EXPECT_EQ(+river->GetH(2).ValInt, 0);
  EXPECT_EQ(other->LinkData.SpisH.Count(), 0);
  EXPECT_EQ(HydroStatusText(), "Присвоено 2 достоверных высот");
  TArrGroupLinkExt empty;
  EXPECT_FALSE(AssignRiverHeightsFromAreal(sf_, "141", empty, 1));
}

// A river line crossing a water body's outline between its vertices takes
// the level at a vertex of its own on each crossing, its joints kept on
// their places; a vertex within Eps of a crossing takes it itself, as
// before, and a multi-part line only at its vertices.
TEST_F(HeightSources, ARiverCrossingAnOutlineTakesTheLevelWhereItCrosses) {
  MakeMap({Obj(kLake, '3', Square(0, 0, 100), "141:40.5/")});
  TArrGroupLinkExt net;
  TGroupLinkExt& g = *net.AddEmptyGroup();
  TLinkExt* through = NetLink(g, {{-50, 30}, {50, 30}, {150, 30}, {250, 30}}, 2);
  TLinkExt* near = NetLink(g, {{-50, 70}, {99.5, 70}, {150, 70}}, 2);
  TLinkExt* parts = NetLink(g, {{-50, 90}, {50, 90}, {150, 90}}, 8);
  TLinkExt* tributary = NetLink(g, {{250, 30}, {250, 80}}, 2);
  through->AddLink(4, 4, 1);
  tributary->AddLink(1, 1, 4);
  ASSERT_TRUE(AssignRiverHeightsFromAreal(sf_, "141", net, 1));
  const struct {
    const TLinkExt* L;
    std::vector<TPointDouble> Points;
    std::vector<int32_t> Levelled;  // vertices given the level
  } want[] = {
      {through, {{-50, 30}, {0, 30}, {50, 30}, {100, 30}, {150, 30}, {250, 30}}, {2, 4}},
      {near, {{-50, 70}, {0, 70}, {99.5, 70}, {150, 70}}, {2, 3}},
      {parts, {{-50, 90}, {50, 90}, {150, 90}}, {}},
  };
  for (const auto& w : want) {
    SCOPED_TRACE(w.Points.size());
    ASSERT_EQ(w.L->CountXY(), int32_t(w.Points.size()));
    for (int32_t v = 1; v <= w.L->CountXY(); ++v) {
      EXPECT_EQ(w.L->GetXY(v).X, w.Points[size_t(v) - 1].X);
      EXPECT_EQ(w.L->GetXY(v).Y, w.Points[size_t(v) - 1].Y);
      const bool levelled = std::count(w.Levelled.begin(), w.Levelled.end(), v) > 0;
      EXPECT_EQ(+w.L->GetH(v).ValInt, levelled ? 1 : 0) << v;
      if (levelled) {
        EXPECT_EQ(+w.L->GetH(v).ValDouble, 40.5);
      }
    }
  }
  // The joint at the river's end still names its end on both sides.
  EXPECT_EQ(through->GetPointSelf(1), 6);
  EXPECT_EQ(tributary->GetPointOut(1), 6);
  EXPECT_EQ(HydroStatusText(), "Присвоено 4 достоверных высот");
}

// Water bodies of one level whose outlines share an edge (a lake drawn as
// two records) are one water, named by the lesser record: a river through
// both keeps that one at every point that takes the level, and so do their
// own area links. A water body touching them at another level (a pool
// below a dam) and one of the same level apart stay waters of their own.
TEST_F(HeightSources, WaterBodiesOfOneLevelThatTouchAreOneWater) {
  std::vector<int32_t> rec =
      MakeMap({Obj(kLake, '3', Square(0, 0, 100), "141:111/"), Obj(kLake, '3', Square(100, 0, 100), "141:111/"),
               Obj(kLake, '3', Square(100, 100, 100), "141:112/"), Obj(kLake, '3', Square(400, 0, 100), "141:111/")});
  TArrGroupLinkExt net;
  TGroupLinkExt& g = *net.AddEmptyGroup();
  TLinkExt* river = NetLink(g, {{-50, 50}, {550, 50}}, 2);
  std::vector<TLinkExt*> areas;
  for (size_t k = 0; k < rec.size(); ++k) {
    const double x = k == 3 ? 400 : k == 0 ? 0 : 100, y = k == 2 ? 100 : 0;
    areas.push_back(NetLink(g, {{x, y}, {x + 100, y}, {x + 100, y + 100}, {x, y + 100}, {x, y}}, 3, rec[k]));
  }
  ASSERT_TRUE(AssignRiverHeightsFromAreal(sf_, "141", net, 1));
  std::vector<std::pair<double, int32_t>> levels;  // the river's levelled points: where, which water
  for (int32_t v = 1; v <= river->CountXY(); ++v)
    if (river->GetH(v).ValInt == 1) levels.emplace_back(river->GetXY(v).X, river->GetLevel(v));
  EXPECT_EQ(levels, (std::vector<std::pair<double, int32_t>>{
                        {0, rec[0]}, {100, rec[0]}, {200, rec[0]}, {400, rec[3]}, {500, rec[3]}}));
  const int32_t own[] = {rec[0], rec[0], rec[2], rec[3]};
  for (size_t k = 0; k < areas.size(); ++k) EXPECT_EQ(areas[k]->GetLevel(1), own[k]) << k;
}

TEST_F(HeightSources, BadRiversAndMarksAreSkipped) {
  TSfRawObject noPoint = Obj(kMark, '1', {}, "12:5/");
  std::vector<int32_t> rec = MakeMap({
      Obj(kRiver, '2', {{0, 0}, {1, 0}, {2, 0}}),                        // taken
      Obj(kRiver, '2', {{0, 0}, {1, 0}, {1, 1}, {0, 0}}),                // closed
      Obj(kRiver, '2', {{5, 5}}),                                        // one point
      Obj(kRiver, '8', {{0, 0}, {1, 0}, {5, 5}, {6, 6}}, "", {2, 2}),    // multi-part
      Obj("31120000", '2', {{0, 5}, {1, 5}}),                            // another mask
      noPoint,
      Obj(kMark, '1', {{3, 3}, {4, 4}}, "12:6/"),                        // two points
      Obj(kMark, '1', {{7, 7}}, "12:7/"),
  });
  ASSERT_TRUE(SelectRiversAndFormChains(sf_, "3111*", "141"));
  EXPECT_EQ(HydroStatusText(), "Выборка закончена.");
  ASSERT_EQ(HydroChains->Count, 1);
  ASSERT_EQ(HydroChains->Group(1)->Count, 1);
  EXPECT_EQ(HydroChains->Group(1)->Link(1)->LinkData.LinkObj, rec[0]);
  EXPECT_EQ(HydroChains->Group(1)->Link(1)->LinkData.ID, 1);
  // Handed the multi-part line itself, the chains skip it too.
  TIntCont list, none;
  for (int i : {0, 3, 0, 2}) list.AddVal(i == 0 ? 0 : rec[size_t(i)]);
  ASSERT_TRUE(BuildSimpleLinks(list, sf_, *HydroChains));
  EXPECT_EQ(HydroChains->Group(1)->Count, 0);
  EXPECT_FALSE(BuildSimpleLinks(none, sf_, *HydroChains));
  ASSERT_TRUE(CollectWaterEdgeMarks(sf_, *WaterEdgeHeights, *WaterEdgePoints, "141", "12"));
  ASSERT_EQ(WaterEdgeHeights->Count(), 1);  // only the mark with its one point
  EXPECT_EQ(WaterEdgeHeights->GetVal(1).ValInt, rec[7]);
  EXPECT_EQ(+WaterEdgePoints->GetVal(1).X, 7);
}

TEST_F(HeightSources, AMapThatCannotBeReadChangesNothing) {
  MakeMap({Obj(kLake, '3', Square(0, 0, 10)), Obj(kMark, '1', {{0, 5}}, "12:1/")});
  sf_->Close();
  WaterEdgeHeights->AddVal({1, 2});
  int32_t count = 5;
  EXPECT_FALSE(AssignLakeHeights(sf_, "3121*", "", "", count, 1, "141", "12"));
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(CollectWaterEdgeMarks(sf_, *WaterEdgeHeights, *WaterEdgePoints, "141", "12"));
  EXPECT_FALSE(AssignHeightsFromWaterEdges(sf_, "3121*", "344*", 1, "141", "12"));
  EXPECT_FALSE(AssignSeaHeights(sf_, "3123*", true, count, 0, "141"));
  EXPECT_FALSE(SelectRiversAndFormChains(sf_, "311*", "141"));
  EXPECT_FALSE(MarkFramePoints(sf_, 1));
  EXPECT_EQ(WaterEdgeHeights->Count(), 1);
  TIntCont list;
  EXPECT_FALSE(CollectObjectsByCode(31210000, 3, 9, list, sf_, "141", 0));
}

TEST_F(HeightSources, ANonNumberHeightStopsTheRoutine) {
  std::vector<int32_t> rec =
      MakeMap({Obj(kLake, '3', Square(0, 0, 10)), Obj(kMark, '1', {{0, 5}}, "12:1/"), Obj(kMark, '1', {{9, 9}}, "141:x/")});
  int32_t count = 0;
  // It throws: there is no answer to look at.
  EXPECT_THROW((void)AssignLakeHeights(sf_, "3121*", "", "", count, 1, "141", "12"), EConvertError);
  EXPECT_EQ(Attr(rec[0]), "-");
}

TEST_F(HeightSources, CollectByCodeAndAttribute) {
  std::vector<int32_t> rec = MakeMap({Obj(kLake, '3', Square(0, 0, 1), "141:1/"), Obj(kLake, '9', Square(5, 0, 1)),
                                      Obj(kLake, '2', {{0, 0}, {1, 1}}), Obj(kSea, '3', Square(9, 0, 1))});
  struct Case {
    int loc1, loc2, mode;
    std::vector<int32_t> want;
  };
  for (const Case& c : {Case{3, 9, 0, {rec[0], rec[1]}}, Case{3, 9, -1, {rec[1]}}, Case{3, 9, 1, {rec[0]}},
                        Case{0, 9, 0, {rec[1]}}, Case{2, -1, 0, {rec[2]}}}) {
    TIntCont list;
    list.AddVal(-5);  // appended to
    ASSERT_TRUE(CollectObjectsByCode(31210000, c.loc1, c.loc2, list, sf_, "141", c.mode));
    std::vector<int32_t> got;
    for (int i = 2; i <= list.Count(); ++i) got.push_back(list.GetValue(i));
    EXPECT_EQ(got, c.want) << c.loc1 << c.loc2 << c.mode;
  }
}

}  // namespace
