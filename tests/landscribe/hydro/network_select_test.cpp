// The first stage of the hydrography: the selection of water objects, the
// links made of them, their sorting into connected river systems with
// joints, and the pick of one river system.
#include <gtest/gtest.h>

#include "hydro_fixture.h"
#include "landscribe/hydro/NetworkSelect.h"

namespace {

class NetworkSelect : public HydroTest {
 protected:
  bool Select(bool OneGroup = false, double Eps = 1, double Form = 0.7, bool Exclude = true) {
    return SelectHydroAndFormChains(sf_, "311*", OneGroup, Eps, Form, Exclude, "141", "12", "180");
  }
  // The network link of record Rec (null when none).
  static TLinkExt* LinkOf(int32_t Rec, int32_t* GroupNo = nullptr) {
    for (int32_t g = 1; g <= HydroGroups->Count; ++g)
      for (int32_t i = 1; i <= HydroGroups->Group(g)->Count; ++i)
        if (TLinkExt* l = HydroGroups->Group(g)->Link(i); l->LinkData.NumbZap == Rec) {
          if (GroupNo != nullptr) *GroupNo = g;
          return l;
        }
    return nullptr;
  }
  static int32_t GroupOf(int32_t Rec) {
    int32_t g = 0;
    return LinkOf(Rec, &g) != nullptr ? g : 0;
  }
};

TEST_F(NetworkSelect, PointsAndCaptionsOnlyGiveNothing) {
  MakeMap({Obj("31100000", '1', {{0, 0}}), Obj("31100000", '4', {{5, 5}, {6, 6}}), Obj("31500000", '1', {{1, 1}})});
  EXPECT_FALSE(Select());
  EXPECT_EQ(HydroGroups->Count, 0);
}

TEST_F(NetworkSelect, SeasAndAreasWithAHeightAreKnownNotLinks) {
  const auto r = MakeMap({Obj("31230000", '3', Square(0, 0, 100)),                 // sea, no height
                          Obj("31230000", '3', Square(200, 0, 100), "141:0/"),      // sea with one
                          Obj("31400000", '3', Square(400, 0, 100), "141:12/"),     // water with a height
                          Obj("31400000", '3', Square(600, 0, 100)),                // water without
                          Obj("32000000", '3', Square(800, 0, 100)),                // not water
                          Obj("31110000", '2', {{0, 500}, {100, 500}})});
  ASSERT_TRUE(Select());
  std::vector<int32_t> known;
  for (int32_t i = 1; i <= HydroKnownAreaList->Count(); ++i) known.push_back(HydroKnownAreaList->GetValue(i));
  EXPECT_EQ(known, (std::vector<int32_t>{r[0], r[1], r[2]}));
  EXPECT_EQ(LinkOf(r[0]), nullptr);
  EXPECT_NE(LinkOf(r[3]), nullptr);
  EXPECT_EQ(LinkOf(r[4]), nullptr);
  EXPECT_NE(LinkOf(r[5]), nullptr);
  // Without the flag the sea is a link like any water.
  ASSERT_TRUE(Select(false, 1, 0.7, false));
  EXPECT_EQ(HydroKnownAreaList->Count(), 0);
  EXPECT_NE(LinkOf(r[0]), nullptr);
  EXPECT_NE(LinkOf(r[2]), nullptr);
}

TEST_F(NetworkSelect, LinkFieldsLevelsAndFirstParts) {
  const std::vector<TPointDouble> thin = {{0, 0}, {1000, 0}, {1000, 10}, {0, 10}, {0, 0}};
  const auto r = MakeMap({
      Obj("31210000", '3', thin),                                  // lake, thin
      Obj("34400000", '3', thin),                                  // reservoir, thin
      Obj("31400000", '3', Square(0, 100, 100)),                   // compact other
      Obj("31400000", '3', thin),                                  // thin other
      Obj("31112000", '8', {{0, 500}, {10, 500}, {20, 500}, {50, 600}, {60, 600}}, "180:Oka/", {3, 2}),
      Obj("31110000", '2', {{0, 700}}),                            // a single point
  });
  ASSERT_TRUE(Select(true));
  EXPECT_EQ(LinkOf(r[0])->LinkData.AllHEq, 1);
  EXPECT_EQ(LinkOf(r[1])->LinkData.AllHEq, 1);
  EXPECT_EQ(LinkOf(r[2])->LinkData.AllHEq, 1);
  EXPECT_EQ(LinkOf(r[3])->LinkData.AllHEq, 0);
  const TLinkExt& river = *LinkOf(r[4]);
  EXPECT_EQ(river.CountXY(), 3);  // the first part only
  EXPECT_EQ(river.LinkData.Loc, 8);
  EXPECT_EQ(river.LinkData.Name, "Oka");
  EXPECT_EQ(river.LinkData.Clas, 1);
  EXPECT_EQ(river.LinkData.Code, 31112000);
  EXPECT_EQ(LinkOf(r[0])->LinkData.Clas, 0);
  EXPECT_EQ(river.GetH(2).ValInt, 0);
  EXPECT_EQ(river.GetHmin(2), -kNoHeightBound);
  EXPECT_EQ(river.GetHmax(2), kNoHeightBound);
  EXPECT_EQ(LinkOf(r[5]), nullptr);
  // The IDs number the links in the order taken, the records kept.
  const TGroupLinkExt& g = *HydroGroups->Group(1);
  ASSERT_EQ(g.Count, 5);
  for (int32_t i = 1; i <= g.Count; ++i) EXPECT_EQ(g.Link(i)->LinkData.ID, i);
  int32_t pos = 0;
  EXPECT_TRUE(FindLinkByID(4, g, pos));
  EXPECT_EQ(pos, 4);
  EXPECT_FALSE(FindLinkByID(9, g, pos));
  // With a form factor of 0 only the lake and reservoir masks count.
  ASSERT_TRUE(Select(true, 1, 0));
  EXPECT_EQ(LinkOf(r[2])->LinkData.AllHEq, 0);
  EXPECT_EQ(LinkOf(r[0])->LinkData.AllHEq, 1);
}

TEST_F(NetworkSelect, GroupsJoinNearEndsAndTributariesOnEdges) {
  const double eps = 1;
  const auto r = MakeMap({
      Obj("31110000", '2', {{0, 0}, {100, 0}, {200, 0}}),                  // main
      Obj("31110000", '2', {{200 + 0.4 * eps, 0}, {300, 0}}),             // continues it
      Obj("31110000", '2', {{50, 100}, {50, 50}, {150, 0.6 * eps}}),       // tributary ending mid-edge
      Obj("31110000", '2', {{0, 1000}, {100, 1000}}),                      // alone
  });
  ASSERT_TRUE(Select(false, eps));
  ASSERT_EQ(HydroGroups->Count, 2);
  EXPECT_EQ(GroupOf(r[0]), GroupOf(r[1]));
  EXPECT_EQ(GroupOf(r[0]), GroupOf(r[2]));
  EXPECT_NE(GroupOf(r[0]), GroupOf(r[3]));
  // Group 1 starts with the last link; the second with the tributary, the
  // main river joins it, then the continuation, whose start is moved onto
  // the main river's end.
  EXPECT_EQ(HydroGroups->Group(1)->Link(1)->LinkData.NumbZap, r[3]);
  const TLinkExt& main = *LinkOf(r[0]);
  EXPECT_EQ(main.GetXY(main.CountXY()).X, 200);
  EXPECT_EQ(LinkOf(r[1])->GetXY(1).X, 200);
  // The tributary's end went into the main river as a vertex, and the
  // joints record both places.
  ASSERT_EQ(main.CountXY(), 4);
  EXPECT_EQ(main.GetXY(3).X, 150);
  EXPECT_EQ(main.GetXY(3).Y, 0.6 * eps);
  const TLinkExt& trib = *LinkOf(r[2]);
  bool jointAtMouth = false;
  for (int32_t j = 1; j <= trib.CountLinks(); ++j)
    jointAtMouth |= trib.GetPointSelf(j) == 3 && trib.GetPointOut(j) == 3;
  EXPECT_TRUE(jointAtMouth);
}

TEST_F(NetworkSelect, WaterEdgeMarksGiveHeightsButNeverJoin) {
  const auto r = MakeMap({
      Obj("31110000", '2', {{0, 0}, {100, 0}}),
      Obj("31110000", '2', {{100, 0}, {200, 0}}),
      Obj("31500000", '1', {{100, 0}}, "12:15.5/"),
  });
  ASSERT_TRUE(Select());
  EXPECT_EQ(HydroGroups->Count, 2);
  EXPECT_EQ(LinkOf(r[0])->GetH(2).ValInt, 2);
  EXPECT_EQ(double(LinkOf(r[0])->GetH(2).ValDouble), 15.5);
  EXPECT_EQ(LinkOf(r[1])->GetH(1).ValInt, 2);
  EXPECT_EQ(LinkOf(r[0])->CountLinks(), 0);
}

TEST_F(NetworkSelect, OneGroupFlagKeepsEverythingTogetherWithoutJoints) {
  MakeMap({Obj("31110000", '2', {{0, 0}, {100, 0}}), Obj("31110000", '2', {{100, 0}, {200, 0}}),
           Obj("31110000", '2', {{0, 900}, {100, 900}})});
  ASSERT_TRUE(Select(true));
  ASSERT_EQ(HydroGroups->Count, 1);
  ASSERT_EQ(HydroGroups->Group(1)->Count, 3);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(HydroGroups->Group(1)->Link(i)->CountLinks(), 0);
  EXPECT_EQ(HydroWorkGroup->Count, 0);
  EXPECT_EQ(HydroObjList->Count(), 0);
}

TEST_F(NetworkSelect, AMapThatCannotBeRewoundLeavesTheNetworkEmpty) {
  MakeMap({Obj("31110000", '2', {{0, 0}, {100, 0}})});
  ASSERT_TRUE(Select());
  ASSERT_GT(HydroGroups->Count, 0);
  sf_->Close();
  EXPECT_FALSE(Select());
  EXPECT_EQ(HydroGroups->Count, 0);
}

TEST_F(NetworkSelect, CollectConnectedLinksTakesOneRiverSystem) {
  // A - B - C joined end to end, D apart; picked by B's record.
  const auto r = MakeMap({Obj("31110000", '2', {{0, 0}, {100, 0}}), Obj("31110000", '2', {{100, 0}, {200, 0}}),
                          Obj("31110000", '2', {{200, 0.5}, {300, 0}}), Obj("31110000", '2', {{0, 500}, {100, 500}})});
  ASSERT_TRUE(Select(true));
  TGroupLinkExt source;
  source.CopyFrom(*HydroGroups->Group(1));
  TArrGroupLinkExt target;
  ASSERT_TRUE(CollectConnectedLinks(r[1], source, target, 1, 1));
  ASSERT_EQ(target.Count, 1);
  std::vector<int32_t> got;
  for (int32_t i = 1; i <= target.Group(1)->Count; ++i) got.push_back(target.Group(1)->Link(i)->LinkData.NumbZap);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<int32_t>{r[0], r[1], r[2]}));
  ASSERT_EQ(source.Count, 1);
  EXPECT_EQ(source.Link(1)->LinkData.NumbZap, r[3]);
  // C's start was moved onto B's end.
  for (int32_t i = 1; i <= target.Group(1)->Count; ++i)
    if (target.Group(1)->Link(i)->LinkData.NumbZap == r[2]) {
      EXPECT_EQ(target.Group(1)->Link(i)->GetXY(1).Y, 0);
    }
  // A record that is not in the source, or an empty source.
  EXPECT_FALSE(CollectConnectedLinks(r[1], source, target, 1, 1));
  TGroupLinkExt empty;
  EXPECT_FALSE(CollectConnectedLinks(r[3], empty, target, 1, 1));
}

TEST_F(NetworkSelect, DistributionShowsItsProgressWithTheFreeMemory) {
  TGroupLinkExt source;
  const TPointDouble a[] = {{0, 0}, {100, 0}}, b[] = {{0, 500}, {100, 500}};
  for (int32_t i = 0; i < 2; ++i) {
    TLinkExt* l = source.AddEmptyLink();
    ASSERT_TRUE(l->SetMetric(i == 0 ? a : b, 2));
    l->LinkData.ID = i + 1;
  }
  TArrGroupLinkExt net;
  ASSERT_TRUE(DistributeLinksToGroups(source, net, 1, 0));
  EXPECT_EQ(net.Count, 2);
  EXPECT_EQ(source.Count, 0);
  const std::string text = HydroStatusText();
  EXPECT_EQ(text.rfind("Раскидка по группам 100%   Доступ.вирт.", 0), 0u) << text;
  EXPECT_GT(AvailableMemoryMB(), 0);
  EXPECT_FALSE(DistributeLinksToGroups(source, net, 1, 0));
  EXPECT_FALSE(SetGroupJoints(*HydroGroups, 1));
  EXPECT_FALSE(MarkLinksClassByMask("3*", *HydroGroups));
}

TEST_F(NetworkSelect, CollectConnectedLinksSkipsWaterEdgePointsWhenAsked) {
  TGroupLinkExt source;
  const TPointDouble a[] = {{0, 0}, {100, 0}}, b[] = {{100, 0}, {200, 0}};
  for (int32_t i = 0; i < 2; ++i) {
    TLinkExt* l = source.AddEmptyLink();
    ASSERT_TRUE(l->SetMetric(i == 0 ? a : b, 2));
    l->LinkData.ID = i + 1;
    l->LinkData.NumbZap = 10 + i;
    l->SetH(1, TDoubleInt{0, 0});
    l->SetH(2, TDoubleInt{0, 0});
  }
  source.Link(1)->SetH(2, TDoubleInt{2, 5});
  source.Link(2)->SetH(1, TDoubleInt{2, 5});
  TGroupLinkExt copy;
  copy.CopyFrom(source);
  TArrGroupLinkExt target;
  ASSERT_TRUE(CollectConnectedLinks(10, source, target, 1, 1));
  EXPECT_EQ(target.Group(1)->Count, 1);
  ASSERT_TRUE(CollectConnectedLinks(10, copy, target, 0, 1));
  EXPECT_EQ(target.Group(1)->Count, 2);
}

}  // namespace
