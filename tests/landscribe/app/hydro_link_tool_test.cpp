// The hydro-link tool over the hydrography: a click on one river selects
// its whole river system, formed by the hydrography's network routines
// that the map window's dispatcher calls.
#include <algorithm>

#include "landscribe/hydro/GidroUnit.h"
#include "landscribe/hydro/HydroServices.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "mouse_tools_fixture.h"

namespace mwtest {
namespace {

class HydroLinkToolTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    ui::SetMonitorsForTest({});
    GidroForm = new TGidroForm;
    ASSERT_NE(HydroGroups, nullptr);
    // Three rivers joined end to end, a tributary of the second, a river
    // apart and a road crossing them all.
    std::vector<TSfRawObject> objs;
    objs.push_back(Obj("31110000", '2', {{100, 50, 0}, {100, 150, 0}}));               // 1
    objs.push_back(Obj("31110000", '2', {{100, 150, 0}, {100, 200, 0}, {100, 250, 0}}));  // 2
    objs.push_back(Obj("31110000", '2', {{100, 250, 0}, {100, 350, 0}}));              // 3
    objs.push_back(Obj("31110000", '2', {{200, 200, 0}, {100, 200, 0}}));              // 4: joins 2 at a vertex
    objs.push_back(Obj("31110000", '2', {{350, 50, 0}, {350, 400, 0}}));               // 5
    objs.push_back(Obj("61110000", '2', {{50, 300, 0}, {400, 300, 0}}));               // 6
    OpenWithView({WriteMap("r.sf", objs, TFrame{0, 0, 500, 500})}, 1.0);
    HydroLinkMode = true;
    MetricCoords = true;
  }
  void TearDown() override {
    HydroLinkMode = false;
    delete GidroForm;
    GidroForm = nullptr;
    ui::ClearMonitorsForTest();
    MouseToolsTest::TearDown();
  }
  static std::vector<int> Selected() {
    std::vector<int> r;
    for (int32_t i = 1; i <= SelObjects->Count(); ++i) {
      EXPECT_EQ(SelObjects->GetVal(i).Y, 1);
      r.push_back(SelObjects->GetVal(i).X);
    }
    std::sort(r.begin(), r.end());
    return r;
  }
};

TEST_F(HydroLinkToolTest, AClickSelectsTheRiverSystem) {
  ClickAt(100, 120);  // river 1
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(HydroGroups->Count, 0);  // the network is emptied
  EXPECT_FALSE(HydroWorkBusy());
  ClickAt(350, 100);  // the river apart
  EXPECT_EQ(Selected(), (std::vector<int>{5}));
  // The road is no water course: the network has two groups, nothing is
  // selected anew.
  ClickAt(200, 300);
  EXPECT_EQ(Selected(), (std::vector<int>{5}));
}

TEST_F(HydroLinkToolTest, NothingHappensWhileAHydrographyCommandRuns) {
  RunHydroCommand([this] { ClickAt(100, 120); });
  EXPECT_EQ(SelObjects->Count(), 0);
  // Without the hydrography's work objects neither.
  delete GidroForm;
  GidroForm = nullptr;
  ClickAt(100, 120);
  EXPECT_EQ(SelObjects->Count(), 0);
  GidroForm = new TGidroForm;
  ClickAt(100, 120);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3, 4}));
}

// The network takes the rivers of the option's mask; the river system
// gathers the links that meet within the option's Eps in map units, on a
// map in degrees the same Eps counting as seconds of arc.
TEST_F(HydroLinkToolTest, TheOptionsMaskAndEpsFormTheNetwork) {
  // Two rivers whose ends are 0.5 m apart.
  OpenWithView({WriteMap("gap.sf",
                         {Obj("31110000", '2', {{100, 50, 0}, {100, 150, 0}}),
                          Obj("31110000", '2', {{100, 150.5, 0}, {100, 250, 0}})},
                         TFrame{0, 0, 500, 500})},
               1.0);
  const double eps = HydroEps;
  const std::string mask = HydroMask;
  const struct {
    double Eps;
    bool Metric;
    std::vector<int> Selected;
  } rows[] = {{1, true, {1, 2}}, {0.1, true, {1}}, {1, false, {1}}, {108000, false, {1, 2}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Eps);
    ClearSelection();
    HydroEps = r.Eps;
    MetricCoords = r.Metric;
    ClickAt(100, 100);
    EXPECT_EQ(Selected(), r.Selected);
  }
  MetricCoords = true;
  HydroEps = 1;
  ClearSelection();
  HydroMask = "61*";
  ClickAt(100, 100);
  EXPECT_TRUE(Selected().empty());  // no river in the network
  HydroMask = mask;
  HydroEps = eps;
  // A link the network gives twice is selected once.
  EXPECT_TRUE(AppendToSelection(2, 1));
  EXPECT_FALSE(AppendToSelection(2, 1));
  EXPECT_EQ(Selected(), (std::vector<int>{2}));
}

}  // namespace
}  // namespace mwtest
