// The results written into the map: spot heights of the network in the
// bulk and the one-by-one way, the mark of the water bodies that gave
// heights, refused and failed writes, island spot heights, the points of
// objects, and the text report of the network.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>

#include "hydro_fixture.h"
#include "landscribe/hydro/ArcHeights.h"
#include "landscribe/hydro/HydroResults.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/ui/interaction.h"

namespace {

class Results : public HydroTest {
 protected:
  static TLinkExt& AddLink(TGroupLinkExt& G, const std::vector<TPointDouble>& Pts, int32_t Rec, int32_t Code,
                           int32_t LocBuf) {
    TLinkExt& l = *G.AddEmptyLink();
    EXPECT_TRUE(l.SetMetric(Pts.data(), int32_t(Pts.size())));
    PadLinkHeights(l);
    l.LinkData.ID = G.Count;
    l.LinkData.NumbZap = Rec;
    l.LinkData.Code = Code;
    l.LinkData.Loc = 2;
    l.LinkData.LocBuf = uint8_t(LocBuf);
    EXPECT_TRUE(l.CalcDist());
    return l;
  }
  struct TSpot {
    TPointDouble P;
    std::string H, Source;
  };
  // The spot heights of the map in record order.
  std::vector<TSpot> Spots() {
    std::vector<TSpot> out;
    TPolyMetric m;
    EXPECT_TRUE(sf_->Reset());
    while (sf_->GetNextObject()) {
      if (sf_->GetCode() != 12500000 || !GetObjMetric(sf_, m)) continue;
      TSpot s{m.GetMetricVal(1), "", ""};
      // An attribute the spot height lacks stays empty, which the cases
      // compare.
      (void)GetAttrValueByName(sf_, "141", s.H);
      (void)GetAttrValueByName(sf_, "666", s.Source);
      out.push_back(s);
    }
    return out;
  }
  // A lake (312*) and a river area (311*) in the map; a removed link of the
  // river area and a group of pieces of both, each with one known height.
  std::vector<int32_t> MakeNetwork() {
    const std::vector<int32_t> recs =
        MakeMap({Obj("31210000", '3', Square(0, 0, 100)), Obj("31120000", '3', Square(500, 0, 100))});
    HydroGroups->Clear();
    TLinkExt removed;
    EXPECT_TRUE(removed.SetMetric(std::vector<TPointDouble>{{500, 0}, {500, 100}}.data(), 2));
    PadLinkHeights(removed);
    removed.SetH(1, TDoubleInt{2, 10.236});
    removed.LinkData.NumbZap = recs[1];
    removed.LinkData.Loc = 3;
    HydroGroups->AddDelZven(removed);
    TGroupLinkExt& g = *HydroGroups->AddEmptyGroup();
    AddLink(g, {{0, 0}, {0, 100}}, recs[0], 31210000, 3).SetH(1, TDoubleInt{2, 10.236});
    AddLink(g, {{600, 0}, {600, 100}}, recs[1], 31120000, 3).SetH(2, TDoubleInt{4, 7.5});
    AddLink(g, {{0, 100}, {0, 200}}, recs[0], 31210000, 3);  // no height: gives nothing
    return recs;
  }
};

TEST_F(Results, TheBulkWayRoundsRemovedLinksAndMarksLakesThatGaveHeights) {
  const std::vector<int32_t> recs = MakeNetwork();
  ASSERT_TRUE(WriteHydroResult(sf_, "141", false));
  EXPECT_EQ(HydroStatusText(), kHydroWriteDone);
  const std::vector<TSpot> s = Spots();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].P.X, 500);
  EXPECT_EQ(s[0].H, "10.24");    // a removed link: rounded to 0.01
  EXPECT_EQ(s[1].H, "10.236");   // a group: as it is
  EXPECT_EQ(s[2].H, "7.5");
  EXPECT_EQ(Attr(recs[0], "699"), "1");
  EXPECT_EQ(Attr(recs[1], "699"), "-");  // a river area
}

TEST_F(Results, TheOneByOneWayNamesTheSourceOfEverySpotHeight) {
  const std::vector<int32_t> recs = MakeNetwork();
  ASSERT_TRUE(WriteHydroResult(sf_, "141", true));
  const std::vector<TSpot> s = Spots();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].H, "10.236");
  EXPECT_EQ(s[0].Source, std::to_string(recs[1]));
  EXPECT_EQ(s[1].Source, std::to_string(recs[0]));
  EXPECT_EQ(s[2].P.Y, 100);
  EXPECT_EQ(Attr(recs[0], "699"), "1");
  EXPECT_EQ(Attr(recs[1], "699"), "-");
}

// A write that fails is reported by the result and the status; a map that
// cannot be rewound gets nothing.
TEST_F(Results, FailedWritesAreReportedNotHidden) {
  for (bool oneByOne : {false, true}) {
    MakeNetwork();
    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldSig = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    lim.rlim_cur = 1;  // no byte past the first may be written
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    const bool ok = WriteHydroResult(sf_, "141", oneByOne);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSig);
    EXPECT_FALSE(ok) << oneByOne;
    EXPECT_EQ(HydroStatusText(), kHydroWriteFailed);
  }
  sf_->Close();
  HydroStatus("");
  EXPECT_FALSE(WriteHydroResult(sf_, "141", false));
  EXPECT_EQ(HydroStatusText(), "");
}

TEST_F(Results, IslandsTakeTheNearestSpotHeightOfTheirWaterBody) {
  // A water body (two parts: outline and one island) with spot heights at
  // its first and middle outline vertices; a spot height on one island
  // corner. A second one without spot heights on its outline.
  const std::vector<TPointDouble> outer{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}};
  const std::vector<TPointDouble> island{{40, 40}, {40, 60}, {60, 60}, {60, 40}, {40, 40}};
  std::vector<TPointDouble> body = outer;
  body.insert(body.end(), island.begin(), island.end());
  std::vector<TPointDouble> body2;
  for (const TPointDouble& p : body) body2.push_back({p.X + 1000, p.Y});
  const std::vector<int32_t> recs = MakeMap({
      Obj("31210000", '9', body, "", {5, 5}),
      Obj("31210000", '9', body2, "", {5, 5}),
      Obj("12500000", '1', {{0, 0}}, "141:50/"),
      Obj("12500000", '1', {{0, 100}}, "141:50/"),
      Obj("12500000", '1', {{40, 40}}, "141:51.5/"),
      Obj("12500000", '1', {{1040, 40}}, "141:52/"),
  });
  ASSERT_TRUE(FillIslandSpotHeights(sf_, "141", 0.1));
  const std::vector<TSpot> s = Spots();
  ASSERT_EQ(s.size(), 7u);
  for (size_t k = 4; k < 7; ++k) {
    EXPECT_EQ(s[k].H, "51.5");
    EXPECT_EQ(s[k].Source, std::to_string(recs[0]));
    EXPECT_LT(s[k].P.X, 100);  // none on the second water body
  }
  EXPECT_EQ(s[4].P.X, 40);
  EXPECT_EQ(s[4].P.Y, 60);
}

TEST_F(Results, NoSpotHeightsMeansNoIslandsAndNoMessage) {
  MakeMap({Obj("31210000", '9', Square(0, 0, 100), "", {})});
  ui::ScriptedInteraction si;
  EXPECT_FALSE(FillIslandSpotHeights(sf_, "141", 0.1));
  EXPECT_TRUE(si.Questions().empty());
  sf_->Close();
  EXPECT_FALSE(FillIslandSpotHeights(sf_, "141", 0.1));
}

TEST_F(Results, ObjectPointsByCodeLocalisationAndAttribute) {
  const std::vector<int32_t> recs = MakeMap({
      Obj("12500000", '1', {{1, 2}}, "141:5/"),
      Obj("12500000", '1', {{3, 4}}),
      Obj("12510000", '2', {{5, 6}, {7, 8}}, "141:6/"),
      Obj("31100000", '1', {{9, 9}}, "141:6/"),
  });
  struct Case {
    const char *Code, *Loc, *Attr;
    std::vector<int32_t> Recs;
  } cases[] = {
      {"1250*", "1", "141", {recs[0]}},
      {"1250*", "1", "*", {recs[0], recs[1]}},
      {"125*", "*", "141", {recs[0], recs[2], recs[2]}},
      {"9*", "*", "*", {}},
  };
  for (const Case& c : cases) {
    TIntCont r;
    TDoubleDoubleCont p;
    ASSERT_TRUE(CollectObjectPoints(sf_, c.Code, c.Loc, r, p, c.Attr));
    std::vector<int32_t> got;
    for (int32_t i = 1; i <= r.Count(); ++i) got.push_back(r.GetValue(i));
    EXPECT_EQ(got, c.Recs) << c.Code << " " << c.Loc << " " << c.Attr;
    EXPECT_EQ(p.Count(), r.Count());
  }
}

TEST_F(Results, TheReportListsGroupsMouthsArcsAndLinks) {
  HydroGroups->Clear();
  TGroupLinkExt& g1 = *HydroGroups->AddEmptyGroup();
  AddLink(g1, {{0, 0}, {0, 10}}, 101, 31110000, 2);
  TGroupLinkExt& g2 = *HydroGroups->AddEmptyGroup();
  TLinkExt& a = AddLink(g2, {{0, 0}, {0, 20}}, 7, 31110000, 2);
  TLinkExt& b = AddLink(g2, {{0, 20}, {0, 50}}, 8, 31110000, 2);
  a.AddLink(2, 2, 1);
  b.AddLink(1, 1, 2);
  b.LinkData.Name = "Ока";
  b.LinkData.Direct = -1;
  b.LinkData.AlsoSee = true;
  g2.SpisUst.AddVal(1);
  g2.SpisPointUst.AddVal(1);
  TIntCont arc;
  arc.AddVal(1);
  arc.AddVal(2);
  g2.GroupArc.AddVal(arc);
  ASSERT_TRUE(WriteHydroGroupsReport(Path("r.txt")));
  std::ifstream in(sys::ToSystemPath(Path("r.txt")), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string want =
      "\r\n******** группа 1 *********\r\n"
      "............ устьев нет ............\r\n"
      "-------- звено 1 ---------\r\n"
      "ID = 1   NumbZap = 101   Loc = 2   LocBuf = 2   AllHEq = 0\r\n"
      "Tag = 0   Direct = 0   CountXY = 2   CountLinks = 0   Name = \r\n"
      "Istok = 0   CountUst = 0   AlsoSee = FALSE   Dist =  1.00000000000000E+0001\r\n"
      "Связи : \r\n"
      "\r\n******** группа 2 *********\r\n"
      "............ список устьев ............\r\n"
      "1-1  \r\n"
      "<<<<<<<<<<<< сборка звеньев в речку 1 >>>>>>>>>>>>>>\r\n"
      "1, 2, \r\n"
      "-------- звено 1 ---------\r\n"
      "ID = 1   NumbZap = 7   Loc = 2   LocBuf = 2   AllHEq = 0\r\n"
      "Tag = 0   Direct = 0   CountXY = 2   CountLinks = 1   Name = \r\n"
      "Istok = 0   CountUst = 0   AlsoSee = FALSE   Dist =  2.00000000000000E+0001\r\n"
      "Связи : 2,2,1  \r\n"
      "-------- звено 2 ---------\r\n"
      "ID = 2   NumbZap = 8   Loc = 2   LocBuf = 2   AllHEq = 0\r\n"
      "Tag = 0   Direct = -1   CountXY = 2   CountLinks = 1   Name = Ока\r\n"
      "Istok = 0   CountUst = 0   AlsoSee = TRUE   Dist =  3.00000000000000E+0001\r\n"
      "Связи : 1,1,2  \r\n"
      "\r\n\r\n"
      "Максимальное кол-во звеньев = 2   в группе 2";
  EXPECT_EQ(ss.str(), want);
}

}  // namespace
