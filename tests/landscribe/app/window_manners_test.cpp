// The main window's windows behave as a person expects of a desktop
// program: the test button leaves the picture where the coordinates say it
// is and returns at once, the key summary shows its lines whole and closes
// with Esc, the utilities window is a window of its own that "Ut" brings
// back, and the tool palette opens clear of the top of the sheet.
#include <unistd.h>

#include <filesystem>

#include "commands_fixture.h"
#include "landscribe/app/commands/HotKeysList.h"
#include "landscribe/relief/utilities/UtilsUnit.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/clock.h"
#include "platform/ui/fit.h"

namespace mwtest {
namespace {

// "Тест" copies the picture the surface shows onto it and into the
// overlay: the surface shows the same pixels afterwards, those of the back
// buffer's window that the view's transform draws into, and the button
// returns well before the person would think the program hung.
TEST_F(CommandsTest, TestButtonLeavesThePictureWhereItIsAndReturnsAtOnce) {
  OpenTwo();
  RedrawMap();
  // The view's window lies inside the back buffer, away from its corner:
  // a copy from the corner would shift the picture.
  ASSERT_GT(BufOffsetX, 0);
  ASSERT_GT(BufOffsetY, 0);
  const gdi::Bitmap before(Surface().Canvas().bitmap());
  const KoefAfType view = Project.KoefGaussScr;
  const uint32_t start = sys::TickCount();
  form_->SpeedButton1->Click();
  const uint32_t took = sys::TickCount() - start;
  EXPECT_LT(took, 4 * kTestRunTicks) << "the two runs are bounded in time";
  const gdi::Bitmap& after = Surface().Canvas().bitmap();
  ASSERT_EQ(after.Width(), before.Width());
  int differ = 0, drawn = 0, offWindow = 0;
  for (int y = 0; y < ViewHeight; y += 2)
    for (int x = 0; x < ViewWidth; x += 2) {
      differ += after.Pixel(x, y) != before.Pixel(x, y);
      offWindow += after.Pixel(x, y) != BackBuffer->Pixel(x + BufOffsetX, y + BufOffsetY);
      drawn += after.Pixel(x, y) != kMapBackground;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(offWindow, 0);
  EXPECT_GT(drawn, 0);
  EXPECT_TRUE(SameView(view, Project.KoefGaussScr));
  // What the coordinates under the cursor name is drawn there: the point
  // object of map 1 at (200, 200) is where the view puts it.
  int sx = 0, sy = 0;
  Screen(200, 200, sx, sy);
  int near = 0;
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) near += after.Pixel(sx + dx, sy + dy) != kMapBackground;
  EXPECT_GT(near, 0);
}

// The key summary as the build writes it: a fixed-pitch type, each line
// whole in the window (as far as the screen allows), and Esc closes it.
TEST_F(CommandsTest, KeySummaryShowsItsLinesWholeAndClosesWithEsc) {
  const std::filesystem::path exeDir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const std::string cwd = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(exeDir.c_str()), 0);
  MakeWindow(HotKeysForm);
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  ASSERT_TRUE(HotKeysLoaded);
  ui::ListBox& list = *HotKeysForm->ListBox1;
  ASSERT_EQ(list.Count(), int(std::size(kHotKeysLines)));
  // The keys are padded to one column: in a fixed-pitch type what each
  // does starts at the same place on every line.
  for (size_t i = 2; i < std::size(kHotKeysLines); ++i) {
    const std::string l = kHotKeysLines[i];
    EXPECT_EQ(l.substr(17, 3), " - ") << l;
  }
  // Shown (off the screen), laid out as the person sees it: every line
  // whole and all of them at once, within the screen.
  const int wide = ui::ListWidthNeeded(list), tall = ui::ListHeightNeeded(list);
  const int sw = ui::ScreenWidth(), sh = ui::ScreenHeight();
  HotKeysForm->Show();
  EXPECT_GE(list.Width(), sw > 0 ? std::min(wide, sw - kHotKeysScreenMargin) : wide);
  EXPECT_GE(list.Height(), sh > 0 ? std::min(tall, sh - kHotKeysScreenMargin) : tall);
  EXPECT_GE(HotKeysForm->Width(), ui::TitleWidthNeeded(*HotKeysForm));
  HotKeysForm->Hide();
  // F1 shows it; Esc closes it.
  int answered = -1;
  answers_.AnswerModal(ui::mrNone, [&](ui::Form& f) {
    ASSERT_TRUE(ui::SendKey(f, ui::VK_ESCAPE));
    answered = f.ModalResult();
  });
  ASSERT_TRUE(ui::SendKey(*form_, ui::VK_F1));
  EXPECT_EQ(Asked("modal", "Краткая документация (F1)"), 1u);
  EXPECT_EQ(answered, ui::mrCancel);
  EXPECT_FALSE(HotKeysForm->Visible());
}

// "Утилиты" is a window of its own: shown, it is owned by no other window,
// so that minimising it leaves the map window as it was; "Ut" brings it
// back from minimised and in front.
TEST_F(CommandsTest, UtilitiesMinimiseAloneAndUtBringsThemBack) {
  OpenTwo();
  MakeWindow(UtilsForm);
  ASSERT_TRUE(UtilsForm->Standalone());
  form_->SpeedButtonUtil->Click();
  ASSERT_TRUE(UtilsForm->Visible());
  EXPECT_EQ(UtilsForm->Owner(), nullptr);
  UtilsForm->SetState(ui::WindowState::Minimized);
  EXPECT_NE(form_->State(), ui::WindowState::Minimized);
  form_->SpeedButtonUtil->Click();
  EXPECT_TRUE(UtilsForm->Visible());
  EXPECT_NE(UtilsForm->State(), ui::WindowState::Minimized);
  // The other windows stay owned by the map window, above it.
  ToolsForm->Show();
  EXPECT_NE(ToolsForm->Owner(), nullptr);
  ToolsForm->Hide();
  UtilsForm->Hide();
}

// The read-out of the vertex under the cursor ("т." number "/" count, its
// plane coordinates of seven figures) is shown whole in the last panel of
// the status bar, which takes the rest of the bar; Esc, ending the edit,
// takes it away.
TEST_F(CommandsTest, VertexReadOutIsShownWholeAndGoesWithEsc) {
  form_->SetClientSize(1400, 640);
  form_->FormResize();
  const std::string m = WriteMap("gk.sf", {Obj("61110000", '2', {{6165700, 7504700, 0}, {6165700, 7504900, 0}})},
                                 TFrame{6165500, 7504500, 6166000, 7505000});
  OpenWithView({m}, 1.0, 20 - 7504500, 540 + 6165500);
  RedMode = true;
  ClickAt(6165700, 7504800);  // the line
  ASSERT_TRUE(VertexCaptureOn);
  int sx = 0, sy = 0;
  Screen(6165700, 7504898, sx, sy);
  Move(sx, sy);  // by its last vertex
  const std::string readOut = form_->StatusBar1->PanelText(5);
  EXPECT_EQ(readOut, "т.2/2; X=6165700 Y=7504900");
  std::string cut;
  for (const std::string& f : ui::LayoutFaults(*form_))
    if (f.find(readOut) != std::string::npos) cut += f;
  EXPECT_EQ(cut, "");
  ASSERT_TRUE(ui::SendKey(*form_, ui::VK_ESCAPE));
  EXPECT_FALSE(VertexCaptureOn);
  EXPECT_EQ(form_->StatusBar1->PanelText(5), "");
  RedMode = false;
}

// "Ed" opens the palette at the right edge of the map surface: at its top
// when the sheets drawn leave it room beside them, else at its bottom; in
// both it covers no row of the top of the sheet. It opens where it was
// left after that.
TEST_F(CommandsTest, PaletteOpensClearOfTheTopOfTheSheet) {
  form_->SetClientSize(1400, 900);
  form_->FormResize();
  struct Case {
    const char* name;
    TFrame frame;  // a sheet fitted to the window
    bool top;
  };
  const Case cases[] = {{"tall sheet, room beside it", TFrame{0, 0, 1000, 400}, true},
                        {"wide sheet, room below it", TFrame{0, 0, 400, 1000}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PalettePlaced = false;
    ToolsForm->Hide();
    ASSERT_EQ(Open({WriteMap(std::string(c.name).substr(0, 4) + ".sf",
                             {Obj("61110000", '2', {{100, 100, 0}, {300, 300, 0}})}, c.frame)}),
              1);
    FitMapToWindow(1);
    // The sheet on the screen: its north-west corner and its extent.
    int left = 0, top = 0, right = 0, bottom = 0;
    Screen(c.frame.Xmax, c.frame.Ymin, left, top);
    Screen(c.frame.Xmin, c.frame.Ymax, right, bottom);
    int ox = 0, oy = 0;
    Surface().ClientToScreen(ox, oy);
    form_->SpeedButtonTools->Click();
    ASSERT_TRUE(ToolsForm->Visible());
    const int px = ToolsForm->Left(), py = ToolsForm->Top();
    const int pw = ToolsForm->FrameWidth(), ph = ToolsForm->FrameHeight();
    // At the surface's right edge, inside it.
    EXPECT_LE(px + pw, ox + Surface().Width());
    EXPECT_GE(px + pw, ox + Surface().Width() - 2 * kPaletteMargin);
    EXPECT_GE(py, oy);
    EXPECT_LE(py + ph, oy + Surface().Height());
    EXPECT_EQ(py == oy + kPaletteMargin, c.top);
    // Over no part of the sheet's top rows.
    const bool overTop = px < ox + right && px + pw > ox + left && py < oy + top + 40 && py + ph > oy + top;
    EXPECT_FALSE(overTop) << px << "," << py << " " << pw << "x" << ph << " sheet " << left << "," << top << "-"
                          << right << "," << bottom;
    // Moved by the person, closed and opened again: where it was left.
    ToolsForm->MoveFrame(ox + 30, oy + 300);
    ToolsForm->Hide();
    form_->SpeedButtonTools->Click();
    EXPECT_EQ(ToolsForm->Left(), ox + 30);
    EXPECT_EQ(ToolsForm->Top(), oy + 300);
  }
  ToolsForm->Hide();
  PalettePlaced = false;
}

}  // namespace
}  // namespace mwtest
