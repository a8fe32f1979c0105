// The list of non-monotonic rivers: the hydrography steps it runs on every
// open map, through a recording stand-in and then for real on a small map
// of a river crossing three contours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HydroServices.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/selops/lists/ObjectLists.h"
#include "platform/gdi/bitmap.h"
#include "platform/ui/interaction.h"
#include "platform/ui/ui_test_app.h"
#include "selops_fixture.h"
#include "command_guard.h"

namespace seltest {
namespace {

class RiverListTest : public SelTest {
 protected:
  void TearDown() override {
    ResetHydroListSteps();
    SelTest::TearDown();
  }
  // The bar of the progress window in percent (-1 without the window): its
  // lime run from the left over the panel's width.
  static int Bar() {
    TProgressForm* f = ProgressForm();
    if (f == nullptr) return -1;
    int w = 0;
    while (w < f->Panel1->Width() && f->PaintBox1->ScreenImage().Pixel(w, 5) == gdi::clLime) ++w;
    return int(std::lround(w * 100.0 / f->Panel1->Width()));
  }
  // Every step records its name and arguments (and the bar); the chains
  // form on the maps of Formed; the check reports one point as the
  // hydrography does (map 1).
  void Record(std::vector<int32_t> Formed) {
    THydroListSteps& s = HydroListSteps();
    auto map = [](ISFFile* SF) {
      for (int32_t n = 1; n <= Project.Count; ++n)
        if (Project.ElProject[n].SFFile == SF) return n;
      return 0;
    };
    s.AssignSeaHeights = [=, this](ISFFile* SF, const std::string& M, bool A, int32_t& C, double H,
                                   const std::string& Attr) {
      bars_.push_back(Bar());
      calls_.push_back(std::to_string(map(SF)) + " sea " + M + " " + std::to_string(A) + " " + Num(H) + " " + Attr);
      C = 2;
      return true;
    };
    s.SelectRiversAndFormChains = [=, this](ISFFile* SF, const std::string& M, const std::string& Attr) {
      bars_.push_back(Bar());
      calls_.push_back(std::to_string(map(SF)) + " rivers " + M + " " + Attr);
      return std::find(Formed.begin(), Formed.end(), map(SF)) != Formed.end();
    };
    s.FindContourAdjacency = [=, this](ISFFile* SF, const std::string& M, const std::string& Attr, int32_t&, double E,
                                       double F) {
      bars_.push_back(Bar());
      calls_.push_back(std::to_string(map(SF)) + " adjacency " + M + " " + Attr + " " + Num(E) + " " + Num(F));
      return true;
    };
    s.AssignHeightsFromWaterEdges = [=, this](ISFFile* SF, const std::string& L, const std::string& R, double E,
                                              const std::string& H, const std::string& Mark) {
      bars_.push_back(Bar());
      calls_.push_back(std::to_string(map(SF)) + " edges " + L + " " + R + " " + Num(E) + " " + H + " " + Mark);
      return true;
    };
    s.AddRiverContourCrossings = [=, this](ISFFile* SF, const std::string& M, const std::string& H, double E) {
      bars_.push_back(Bar());
      calls_.push_back(std::to_string(map(SF)) + " crossings " + M + " " + H + " " + Num(E));
      return true;
    };
    s.CheckRiversMonotonic = [this](TSpisok& L, int32_t& C) {
      bars_.push_back(Bar());
      calls_.push_back("check");
      L.Add(TElSpis{1, 7, 3, 10, 20});
      C = 1;
      return true;
    };
  }
  static std::string Num(double V) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", V);
    return b;
  }
  std::vector<std::string> calls_;
  std::vector<int> bars_;
};

TEST_F(RiverListTest, StepsRunInOrderAndAFailedChainEndsTheBuild) {
  MakeMap("three.sf", {MakeObj("31410000", '2', {{0, 0, 0}, {10, 10, 0}})});
  ASSERT_EQ(OpenInProject("three.sf"), 3);
  Record({1, 3});  // map 2 forms no chain
  uitest::App();
  ClearProgressBar();
  ui::ScriptedInteraction si;
  ASSERT_EQ(BuildObjectList(TListCriterion{kListRivers}), 1);
  const std::vector<std::string> steps = {
      "1 sea 3123* 1 0 141", "1 rivers 311* 141",       "1 adjacency 3* 141 1 0.5",
      "1 edges 3121* 344* 1 141 12", "1 crossings 2* 141 1", "check",
      "2 sea 3123* 1 0 141", "2 rivers 311* 141"};  // map 3 is never reached
  EXPECT_EQ(calls_, steps);
  // The bar before each step of the first map.
  ASSERT_GE(bars_.size(), 6u);
  EXPECT_EQ(std::vector<int>(bars_.begin(), bars_.begin() + 6), (std::vector<int>{0, 30, 40, 50, 90, 100}));
  ASSERT_EQ(si.Questions().size(), 2u);
  EXPECT_EQ(si.Questions()[0].text, kRiverChainsFailedText);
  EXPECT_EQ(si.Questions()[1].text, "Сформирован список из 1 записей");
  // The entry of the first map stays, as the map it was found on.
  TElSpis e{};
  ObjSpisok2->Get(1, e);
  EXPECT_EQ(e.NumbMapInProject, 1);
  EXPECT_EQ(e.NumbZap, 7);
  EXPECT_EQ(e.NumbVertex, 3);

  // The check's points carry the map of the chains, not map 1.
  calls_.clear();
  Record({1, 2, 3});
  ui::ScriptedInteraction si2;
  ASSERT_EQ(BuildObjectList(TListCriterion{kListRivers}), 3);
  EXPECT_EQ(calls_.size(), 3 * 6u);
  for (int32_t i = 1; i <= 3; ++i) {
    ObjSpisok2->Get(i, e);
    EXPECT_EQ(e.NumbMapInProject, i);
  }
  ASSERT_EQ(si2.Questions().size(), 1u);
}

TEST_F(RiverListTest, AHeightThatIsNoNumberOrARunningCommandEndsTheBuild) {
  Record({1, 2});
  HydroListSteps().FindContourAdjacency = [](ISFFile*, const std::string&, const std::string&, int32_t&, double,
                                             double) -> bool { throw std::runtime_error("'abc' is not a valid floating point value"); };
  {
    ui::ScriptedInteraction si;
    EXPECT_EQ(BuildObjectList(TListCriterion{kListRivers}), 0);
    ASSERT_EQ(si.Questions().size(), 2u);
    EXPECT_EQ(si.Questions()[0].text, "'abc' is not a valid floating point value");
    EXPECT_EQ(si.Questions()[1].text, kListEmptyText);
    EXPECT_EQ(calls_.size(), 2u);  // the build ended on map 1
    EXPECT_FALSE(HydroWorkBusy());
  }
  // Inside a running hydrography command the steps are not started.
  calls_.clear();
  Record({1, 2});
  ui::ScriptedInteraction si;
  EXPECT_TRUE(RunHydroCommand([] { EXPECT_EQ(BuildObjectList(TListCriterion{kListRivers}), 0); }));
  EXPECT_TRUE(calls_.empty());
  ASSERT_EQ(si.Questions().size(), 1u);
  EXPECT_EQ(si.Questions()[0].text, kListEmptyText);
}

TEST_F(RiverListTest, TheRealStepsFindTheRiversPit) {
  ui::SetMonitorsForTest({});
  GidroForm = new TGidroForm;
  // A river from (0, 0) to (0, 300) crosses contours of 150, 140 and 145:
  // the height falls to 140 and rises again, a pit. The sea has no height.
  MakeMap("r.sf", {MakeObj("31110000", '2', {{0, 0, 0}, {0, 100, 0}, {0, 200, 0}, {0, 300, 0}}),   // 1
                   MakeObj("21110000", '2', {{-50, 50, 0}, {50, 50, 0}}, "141:150/"),             // 2
                   MakeObj("21110000", '2', {{-50, 150, 0}, {50, 150, 0}}, "141:140/"),           // 3
                   MakeObj("21110000", '2', {{-50, 250, 0}, {50, 250, 0}}, "141:145/"),           // 4
                   MakeObj("31230000", '3', Rect(200, 200, 300, 300))});                          // 5
  for (int32_t n = 1; n <= Project.Count; ++n) {  // the fixture's maps have no river
    Project.ElProject[n].SFFile->Close();
    Project.ElProject[n].SFFileOpen = false;
  }
  Project.Count = 0;
  const int32_t m = OpenInProject("r.sf");
  ui::ScriptedInteraction si;
  ASSERT_EQ(testguard::AsCommand([] { return BuildObjectList(TListCriterion{kListRivers}); }), 1);
  TElSpis e{};
  ObjSpisok2->Get(1, e);
  EXPECT_EQ(e.NumbMapInProject, m);
  EXPECT_EQ(e.NumbZap, 1);
  EXPECT_NEAR(e.Xloc, 0, 1e-9);
  EXPECT_NEAR(e.Yloc, 150, 1e-9);
  ISFFile* sf = Project.ElProject[m].SFFile;
  ASSERT_TRUE(sf->GetNumbObject(5));
  std::string h;
  ASSERT_TRUE(GetAttrValueByName(sf, "141", h));
  EXPECT_EQ(h, "0");
  delete GidroForm;
  GidroForm = nullptr;
  ui::ClearMonitorsForTest();
}

}  // namespace
}  // namespace seltest
