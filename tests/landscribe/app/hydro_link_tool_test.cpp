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
  ASSERT_TRUE(RunHydroCommand([this] { ClickAt(100, 120); }));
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

// The options of the page "Гидро-связи", set by the person on that page
// (opened from the tool's button), decide where the river system breaks:
// at a water-edge mark (known by the water-edge attribute named there) and
// at a lake of known height (known by the height attribute named there).
TEST_F(HydroLinkToolTest, TheOptionsPageDecidesWhereTheSystemBreaks) {
  std::vector<TSfRawObject> objs;
  objs.push_back(Obj("31110000", '2', {{100, 50, 0}, {100, 150, 0}}));           // 1
  objs.push_back(Obj("31110000", '2', {{100, 150, 0}, {100, 250, 0}}));          // 2
  objs.push_back(Obj("31110000", '2', {{100, 250, 0}, {100, 350, 0}}));          // 3
  objs.push_back(Obj("31210000", '3', Box(100, 350, 150, 400), {}, "77:120/"));  // 4: a lake
  objs.push_back(Obj("31110000", '2', {{150, 400, 0}, {250, 450, 0}}));          // 5: leaves the lake
  objs.push_back(Obj("31500000", '1', {{100, 250, 0}}, {}, "55:130/"));          // 6: a mark
  OpenWithView({WriteMap("w.sf", objs, TFrame{0, 0, 500, 500})}, 1.0);
  const auto options = [&](bool AtMarks, bool AtAreas, const char* AttrH, const char* AttrMark) {
    answers_.AnswerModal(ui::mrOk, [&](ui::Form&) {
      TOptionEditForm& f = *OptionEditForm;
      EXPECT_EQ(f.PageControl1->ActivePageIndex(), 6);
      f.CheckBox6->SetChecked(AtMarks);
      f.CheckBox7->SetChecked(AtAreas);
      f.LabeledEdit19->SetText(AttrH);
      f.LabeledEdit20->SetText(AttrMark);
    });
    ui::SendMouseUp(*Tool("ToolButtonHydroLink"), ui::MouseButton::Middle, 5, 5);
  };
  struct TCase {
    bool AtMarks, AtAreas;
    const char *AttrH, *AttrMark;
    std::vector<int> Selected;
  } cases[] = {
      {false, false, "141", "12", {1, 2, 3, 4, 5}},  // the initial options: nothing breaks
      {true, false, "141", "12", {1, 2, 3, 4, 5}},   // "12" names no mark here
      {true, false, "141", "55", {1, 2}},            // broken at the mark
      {false, true, "141", "12", {1, 2, 3, 4, 5}},   // "141" gives the lake no height
      {false, true, "77", "12", {1, 2, 3}},          // broken at the lake of known height
  };
  for (const TCase& c : cases) {
    options(c.AtMarks, c.AtAreas, c.AttrH, c.AttrMark);
    HydroLinkMode = true;
    ClickAt(100, 120);  // river 1
    EXPECT_EQ(Selected(), c.Selected) << c.AtMarks << c.AtAreas << c.AttrH << c.AttrMark;
  }
  options(false, false, "141", "12");
  EXPECT_FALSE(HydroBreakAtWaterEdges || HydroBreakAtHeightAreas);
  EXPECT_EQ(HydroHeightAttr + HydroWaterEdgeAttr, "14112");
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
