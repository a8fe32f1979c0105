// What belongs to the maps that were open goes when others are opened (the
// triangulation of a profile, the tracer's trace, the attribute view's
// index) or closed (the undo steps and their buttons); a rectangle dragged
// with the zoom tools over the raster layer moves its origin and step.
// Driven by the person's buttons, menus and mouse on the off-screen main
// window.
#include <algorithm>
#include <cmath>

#include "landscribe/mapview/MouseState.h"
#include "landscribe/mapview/flow/FlowInfo.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/raster/raster_test_util.h"
#include "landscribe/raster/window/MyRastr.h"
#include "landscribe/relief/profile/ProfilUnit.h"
#include "mouse_tools_fixture.h"
#include "platform/sys/path.h"

namespace mwtest {
namespace {

class NewSetTest : public MouseToolsTest {
 protected:
  void TearDown() override {
    for (bool* f : {&CreateMode, &CreatingLine, &DistanceMode, &ProfilObjMode, &RastrMode, &ZoomInMode, &ZoomOutMode}) *f = false;
    EditLine->ClearAll();
    XRastrBeg = YRastrBeg = 0;
    RastrScale = 1;
    FreeFlowForms();
    MouseToolsTest::TearDown();
  }
  // A map of spot heights H = Base + X / 10 + Y / 100 on a 100 m grid and
  // one line across it.
  std::string ReliefMap(const std::string& Name, int Base) {
    std::vector<TSfRawObject> objs{Obj("21110000", '2', {{50, 50, 0}, {450, 450, 0}})};
    for (int i = 0; i <= 5; ++i)
      for (int j = 0; j <= 5; ++j)
        objs.push_back(Obj("12500000", '1', {{i * 100.0, j * 100.0, 0}}, {},
                           "141:" + std::to_string(Base + i * 10 + j) + "/"));
    return WriteMap(Name, objs, TFrame{0, 0, 500, 500});
  }
  // The heights of the profile shown, against the relief of Base.
  double WorstMiss(int Base) {
    double worst = -1;
    for (int i = 1; i <= ProfilePoints->Count(); ++i) {
      const TXYZ p = ProfilePoints->GetVal(i);
      worst = std::max(worst, std::fabs(p.Z - (Base + p.X / 10 + p.Y / 100)));
    }
    return worst;
  }
};

// A profile drawn after File → Open comes from the new map's own relief,
// though the new map takes the slot of the old one; the trace and the
// attribute view's index of the old map go too.
TEST_F(NewSetTest, AProfileAfterOpeningComesFromTheNewMap) {
  const std::string a = ReliefMap("a.sf", 0), b = ReliefMap("b.sf", 500);
  OpenWithView({a}, 1.0);
  MakeWindow(ProfilForm);
  CreateFlowForms();
  Press("ToolButtonProfilObj");
  ASSERT_TRUE(ProfilObjMode);
  ClickAt(250, 250);
  ASSERT_EQ(LastTinMap, 1);
  ASSERT_GE(ProfilePoints->Count(), 2);
  EXPECT_LT(WorstMiss(0), 1e-6);
  // The attribute view on, its index built; a trace under way.
  form_->SBFlowInfo->Click();
  PollToolModes();
  ASSERT_TRUE(FlowIndexReady());
  MarkTrace();
  answers_.AnswerOpen({b});
  form_->OpenMaps->Click();
  ASSERT_EQ(Project.Count, 1);
  ASSERT_EQ(Project.ElProject[1].FileName, b);
  EXPECT_EQ(LastTinMap, 0);
  EXPECT_EQ(TraceVisited(), 0);
  EXPECT_FALSE(FlowIndexReady());
  EXPECT_TRUE(FlowIndexStale);
  EXPECT_FALSE(form_->SBFlowInfo->Down());
  PollToolModes();
  EXPECT_FALSE(FlowInfoMode);
  // The profile tool again, on the new map: its own triangulation.
  SetView(1.0, 20, 540);
  Press("ToolButtonProfilObj");
  ClickAt(250, 250);
  EXPECT_EQ(LastTinMap, 1);
  ASSERT_GE(ProfilePoints->Count(), 2);
  EXPECT_LT(WorstMiss(500), 1e-6);
  EXPECT_TRUE(sys::FileExists(Path("b.edg")));
  // The profile's line is left in the edit line; a measurement begun next
  // starts from its own first click.
  ASSERT_GE(EditLine->CountPoints(), 2);
  form_->SpeedButtonDistance->Click();
  PollToolModes();
  ASSERT_TRUE(DistanceMode);
  ClickAt(100, 100);
  ClickAt(100, 300);
  EXPECT_EQ(EditLine->CountPoints(), 2);
  DistanceMode = false;
}

// Closing the maps empties the undo store and both buttons follow it.
TEST_F(NewSetTest, ClosingTheMapsDisablesUndoAndRedo) {
  OpenWithView({ReliefMap("c.sf", 0)}, 1.0);
  KeepCode("21130000", 1);
  Press("ToolButtonCreate");
  for (double y : {100.0, 300.0}) {
    ClickAt(100, y);
    ClickAt(200, y);
    ClickAt(200, y, ui::MouseButton::Right);
  }
  ASSERT_EQ(MapUnDo->fCnt, 2);
  form_->sbUnDo->Click();
  ASSERT_TRUE(form_->sbUnDo->Enabled());
  ASSERT_TRUE(form_->sbReDo->Enabled());
  answers_.AnswerModal(kSaveAnswerDiscard);
  form_->CloseMaps->Click();
  ASSERT_EQ(Project.Count, 0);
  EXPECT_EQ(MapUnDo->fCnt, 0);
  EXPECT_FALSE(form_->sbUnDo->Enabled());
  EXPECT_FALSE(form_->sbReDo->Enabled());
}

// The zoom tools over the raster layer: a dragged rectangle becomes the
// view, the raster origin going to its corner and the step growing with
// the scale; a rectangle of the zoom-out tool takes the view into it.
TEST_F(NewSetTest, DragZoomOverTheRasterLayer) {
  WriteMap("deg.sf", {Obj("21110000", '2', {{55.41, 37.41, 0}, {55.42, 37.42, 0}})}, TFrame{55.4, 37.4, 55.6, 37.6});
  OpenWithView({Path("deg.sf")}, 1.0);
  // Grey cells, their shade the sum of column and row.
  const std::string raster = Path("under.raster");
  ASSERT_TRUE(rtest::WriteRaster(raster, 3, 300, 200, [&](uint32_t c, uint32_t r, uint8_t* p) {
    p[0] = p[1] = p[2] = uint8_t((c + r) % 256);
  }));
  ASSERT_TRUE(rtest::WriteCorners(raster, 300, 200, 37.4, 55.6, 0.001));
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{raster}));
  RastrMode = true;
  FitMapToWindow(1);
  // From the raster's corner, one screen pixel a raster pixel.
  XRastrBeg = YRastrBeg = 0;
  RastrScale = 1;
  RedrawMap();
  const double k0 = KtekB;
  const auto grey = [](int v) { return gdi::Color(uint32_t(v) * 0x010101); };
  ASSERT_EQ(Px(5, 7), grey(12));
  form_->ZoomIn->Click();
  PollToolModes();
  ASSERT_TRUE(ZoomInMode);
  const int W = ViewWidth, H = ViewHeight;
  // A quarter of the window in each direction from (20, 30): four times.
  Down(20, 30);
  Move(40, 50);
  Move(20 + W / 4, 30 + H / 4);
  Up(20 + W / 4, 30 + H / 4);
  EXPECT_EQ(XRastrBeg, 20);
  EXPECT_EQ(YRastrBeg, 30);
  EXPECT_EQ(RastrScale, 4);
  // Raster cell (20, 30) fills screen pixels 0..3, cell (21, 30) the next
  // four; the maps follow the raster.
  EXPECT_EQ(Px(2, 2), grey(50));
  EXPECT_EQ(Px(6, 2), grey(51));
  EXPECT_EQ(Px(2, 6), grey(51));
  double x = 0, y = 0;
  TransPointAf(Project.KoefGaussScr, 55.6 - 0.03, 37.4 + 0.02, x, y);
  EXPECT_NEAR(x, 0, 1e-6);
  EXPECT_NEAR(y, 0, 1e-6);
  EXPECT_NEAR(KtekB / k0, 4, 0.05);
  // The zoom-out tool: the whole view shrinks into half the window.
  form_->ZoomOut->Click();
  PollToolModes();
  ASSERT_TRUE(ZoomOutMode);
  Down(0, 0);
  Move(W / 4, H / 4);
  Move(W / 2, H / 2);
  Up(W / 2, H / 2);
  EXPECT_EQ(RastrScale, 2);
  EXPECT_NEAR(XRastrBeg, 20 - (W - W / 2) / 4.0, 0.5);
  EXPECT_NEAR(YRastrBeg, 30 - (H - H / 2) / 4.0, 0.5);
  EXPECT_NEAR(KtekB / k0, 2, 0.05);
  // And from one raster pixel per screen pixel, half as large again.
  RastrScale = 1;
  XRastrBeg = YRastrBeg = 100;
  RedrawMap();
  Down(0, 0);
  Move(W / 2, H / 2);
  Up(W / 2, H / 2);
  EXPECT_EQ(RastrScale, -2);
  RastrMode = false;
  ReleaseOpenRasters();
}

}  // namespace
}  // namespace mwtest
