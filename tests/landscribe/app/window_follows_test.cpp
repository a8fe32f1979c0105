// What the main window says follows what is open: its caption names the
// rasters opened, switched and closed from either window, and the status
// bar names no map once the maps are closed.
#include "geokern/api/raster.h"
#include "landscribe/raster/window/MyRastr.h"
#include "mouse_tools_fixture.h"

namespace mwtest {
namespace {

// Runs one scenario on two maps and two rasters: a table of steps opens, replaces and closes
// rasters through real menu clicks, with file choices queued in answers_ beforehand. The caption
// is compared after each step. State carries over from step to step, so their order matters; the
// maps are closed last.
class WindowFollowsTest : public MouseToolsTest {
 protected:
  void TearDown() override {
    // The window is null if the test stopped before making it. Rasters are closed before the base
    // fixture is torn down.
    if (MyRastrForm != nullptr) MyRastrForm->CloseRastersClick();
    RastrMode = false;
    MouseToolsTest::TearDown();
  }
  // A small raster georeferenced over the maps' frame.
  std::string Raster(const std::string& Name) {
    const std::string p = Path(Name + ".raster");
    // EXPECT, not ASSERT: gtest's fatal checks need a function returning void, and this one
    // returns the path.
    EXPECT_TRUE(CreateRaster(p.c_str(), 20, 10, 32, 32, 1, 0));
    const BOUND b{0, 0, 500, 500};
    EXPECT_TRUE(WriteRasterBound(Path(Name + ".corners").c_str(), 20, 10, &b));
    return p;
  }
  // The raster window's menu command of that caption.
  static void RasterMenu(const std::string& Caption) {
    ui::MenuItem& m = MyRastrForm->MainMenu1->Items();
    // Clicks the first match only; reaching the end of the loop means no item has that caption,
    // which fails the test without stopping it.
    for (int i = 0; i < m.Count(); ++i)
      if (m.Items(i)->Caption() == Caption) return m.Items(i)->Click();
    ADD_FAILURE() << Caption;
  }
};

TEST_F(WindowFollowsTest, CaptionAndStatusBarFollowWhatIsOpen) {
  MakeWindow(MyRastrForm);
  const std::string a = WriteMap("a.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  const std::string b = WriteMap("b.sf", {Obj("30000000", '3', Box(50, 50, 450, 450))}, TFrame{0, 0, 500, 500});
  OpenWithView({a, b}, 1.0);
  // With several files open the caption gives the first path and "...".
  const std::string maps = a + "...";
  EXPECT_EQ(form_->Caption(), maps);
  // Fills the first panel, so that finding it empty at the end proves something.
  Move(200, 300);
  EXPECT_EQ(form_->StatusBar1->PanelText(0), "a");

  const std::string r1 = Raster("first"), r2 = Raster("second");
  struct Step {
    const char* What;
    std::function<void()> Do;
    std::string Caption;
  } steps[] = {
      {"the main window's open",
       [&] {
         answers_.AnswerOpen({r1});
         form_->OpenRastr->Click();
       },
       maps + "   " + r1},
      {"switched in the raster window",
       [&] {
         answers_.AnswerOpen({r2});
         RasterMenu("Открыть растр");
       },
       maps + "   " + r2},
      {"two rasters", [&] {
         // The answer must be queued before the click that asks for it. The two files replace r2,
         // so r1 leads the caption.
         answers_.AnswerOpen({r1, r2});
         RasterMenu("Открыть растр");
       },
       maps + "   " + r1 + "..."},
      {"closed in the raster window", [&] { RasterMenu("Закрыть"); }, maps},
      {"opened and closed from the main window",
       [&] {
         answers_.AnswerOpen({r2});
         form_->OpenRastr->Click();
         form_->CloseRastr->Click();
       },
       maps},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.What);
    s.Do();
    EXPECT_EQ(form_->Caption(), s.Caption);
  }

  form_->CloseMaps->Click();
  EXPECT_EQ(Project.Count, 0);
  EXPECT_EQ(form_->Caption(), "");
  for (int i = 0; i < form_->StatusBar1->PanelCount(); ++i) EXPECT_EQ(form_->StatusBar1->PanelText(i), "") << i;
}

}  // namespace
}  // namespace mwtest
