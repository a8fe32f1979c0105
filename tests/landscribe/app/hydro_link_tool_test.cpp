// The hydro-link tool over the hydrography: a click on one river selects
// its whole river system, formed by the hydrography's network routines
// through the hooks the hydrography fills.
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
    if (HydroGroups == nullptr) HydroGroups = new TArrGroupLinkExt;
    RegisterHydroMouseHooks();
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

}  // namespace
}  // namespace mwtest
