// The main window's keys, wheel and mouse leave, driven by synthetic events
// on the off-screen main window over a generated map.
#include "landscribe/app/commands/CommandHooks.h"
#include "landscribe/app/commands/KeyBindings.h"
#include "landscribe/mapview/dialogs/SmallDialogs.h"
#include "mouse_tools_fixture.h"

namespace mwtest {
namespace {

class KeysTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    std::vector<TSfRawObject> objs;
    for (int i = 0; i < 40; ++i) objs.push_back(Obj("21110000", '2', {{10.0 + i * 10, 20, 0}, {10.0 + i * 10, 480, 0}}));
    OpenWithView({WriteMap("m.sf", objs, TFrame{0, 0, 500, 500})}, 1.0);
    ASSERT_EQ(Project.Count, 1);
    for (auto& v : SavedViews) v.NoData = true;
    MainCommandHooks() = TMainCommandHooks{};
    FirstTick = false;
  }
  void TearDown() override {
    OnPassMessages = nullptr;
    MainCommandHooks() = TMainCommandHooks{};
    MouseToolsTest::TearDown();
  }
  bool Key(uint16_t Vk, ui::Shift S = 0) { return ui::SendKey(*form_, Vk, S); }
  // Screen x of the plane point (0, 0): it moves with every shift of the view.
  static double OriginX() {
    double x = 0, y = 0;
    TransPointAf(Project.KoefGaussScr, 0, 0, x, y);
    return x;
  }
  static double OriginY() {
    double x = 0, y = 0;
    TransPointAf(Project.KoefGaussScr, 0, 0, x, y);
    return y;
  }
  static bool SameView(const KoefAfType& A, const KoefAfType& B) { return std::memcmp(&A, &B, sizeof A) == 0; }
};

// Right, once or three times during a long pass, stops the pass and shifts
// the view once, when the heartbeat replays the held key after it.
TEST_F(KeysTest, ArrowsDuringAPassAreHeldAndReplayedOnce) {
  const KoefAfType start = Project.KoefGaussScr;
  ASSERT_TRUE(Key(ui::VK_RIGHT));
  const KoefAfType once = Project.KoefGaussScr;
  ASSERT_FALSE(SameView(start, once));
  for (int presses : {1, 3}) {
    SCOPED_TRACE(presses);
    Project.KoefGaussScr = start;
    Project.ElProject[1].KoefLocScr = start;
    int calls = 0;
    bool abortSeen = false;
    OnPassMessages = [&] {
      if (++calls == 2)
        for (int i = 0; i < presses; ++i) Key(ui::VK_RIGHT);
      abortSeen = abortSeen || AbortRequested;
    };
    RedrawMap();
    OnPassMessages = nullptr;
    EXPECT_TRUE(abortSeen);
    EXPECT_LT(calls, 10);  // the pass stopped early
    EXPECT_TRUE(HeldKeyPending);
    EXPECT_TRUE(SameView(Project.KoefGaussScr, start));  // nothing moved under the pass
    Tick();
    EXPECT_FALSE(HeldKeyPending);
    EXPECT_TRUE(SameView(Project.KoefGaussScr, once));
    Tick(3);
    EXPECT_TRUE(SameView(Project.KoefGaussScr, once));
  }
}

TEST_F(KeysTest, ArrowStepsFollowTheOptionsAndCtrl) {
  const int W = ViewWidth, H = ViewHeight;
  struct Case {
    uint16_t Vk;
    ui::Shift S;
    double Dx, Dy;  // how far the plane's origin moves on the screen
  } cases[] = {
      {ui::VK_RIGHT, 0, -std::nearbyint(W / 4.0 - 10), 0},
      {ui::VK_LEFT, 0, std::nearbyint(W / 4.0 - 10), 0},
      {ui::VK_DOWN, 0, 0, -std::nearbyint(H / 4.0 - 10)},
      {ui::VK_UP, 0, 0, std::nearbyint(H / 4.0 - 10)},
      {ui::VK_RIGHT, ui::ssCtrl, -double((W / 4) * 3), 0},
      {ui::VK_UP, ui::ssCtrl, 0, double((H / 4) * 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Vk);
    const double x = OriginX(), y = OriginY();
    ASSERT_TRUE(Key(c.Vk, c.S));
    EXPECT_NEAR(OriginX() - x, c.Dx, 1e-6);
    EXPECT_NEAR(OriginY() - y, c.Dy, 1e-6);
    EXPECT_TRUE(ScrollBarsLive);
  }
}

TEST_F(KeysTest, ViewSlotsKeepViews) {
  const KoefAfType start = Project.KoefGaussScr;
  ASSERT_TRUE(Key('3', ui::ssAlt));  // never saved: nothing
  EXPECT_TRUE(SameView(Project.KoefGaussScr, start));
  ASSERT_TRUE(Key('3'));
  EXPECT_FALSE(SavedViews[3].NoData);
  Key(ui::VK_RIGHT);
  ui::SendMouseWheel(Surface(), 120, 100, 100);
  ASSERT_FALSE(SameView(Project.KoefGaussScr, start));
  ASSERT_TRUE(Key('3', ui::ssAlt));
  EXPECT_TRUE(SameView(Project.KoefGaussScr, start));
  EXPECT_TRUE(SameView(Project.ElProject[1].KoefLocScr, start));
}

TEST_F(KeysTest, QTogglesTheCodeDialogWithItsMessages) {
  NoCodeDialog = false;
  Key('Q');
  Key('Q');
  ASSERT_EQ(answers_.Questions().size(), 2u);
  EXPECT_EQ(answers_.Questions()[0].text, kCodeDialogOffText);
  EXPECT_EQ(answers_.Questions()[1].text, kCodeDialogOnText);
  EXPECT_FALSE(NoCodeDialog);
}

TEST_F(KeysTest, DeleteWhileCreatingKeepsTheFirstPoint) {
  CreateMode = CreatingLine = true;
  EditLine->ClearAll();
  EditLine->AddEmptySubObj();
  for (int i = 0; i < 3; ++i) EditLine->AddPointToLastSubObj(TPointDouble{100.0 + i * 10, 100});
  Key(ui::VK_DELETE);
  EXPECT_EQ(EditLine->CountPoints(), 2);
  Key(ui::VK_BACK);
  EXPECT_EQ(EditLine->CountPoints(), 1);
  Key(ui::VK_DELETE);
  EXPECT_EQ(EditLine->CountPoints(), 1);
  CreateMode = CreatingLine = false;
}

TEST_F(KeysTest, ThreeShiftsReturnToTheFollowingVertex) {
  VertexCaptureOn = true;
  RangeStep = 0;
  EditLine->ClearAll();
  EditLine->AddEmptySubObj();
  for (int i = 0; i < 4; ++i) EditLine->AddPointToLastSubObj(TPointDouble{100.0 + i * 10, 100});
  EditLine->SetActiveVertex(2);
  int32_t b = 0, e = 0;
  Key(ui::VK_SHIFT);
  EXPECT_EQ(RangeStep, 1);
  ASSERT_TRUE(EditLine->GetActiveVertexes(true, b, e));
  EXPECT_EQ(b, 2);
  EXPECT_EQ(e, 2);
  Key(ui::VK_SHIFT);
  EXPECT_EQ(RangeStep, 2);
  Key(ui::VK_SHIFT);
  EXPECT_EQ(RangeStep, 0);
  EXPECT_FALSE(EditLine->GetActiveVertexes(true, b, e));
  VertexCaptureOn = false;
}

// Without rasters the wheel zooms about the window's centre wherever the
// cursor is: 10/9 forward, the same border added backward.
TEST_F(KeysTest, WheelZoomsAboutTheCentre) {
  const int W = ViewWidth, H = ViewHeight;
  double cx = 0, cy = 0;
  ASSERT_TRUE(TransPointAfBack(Project.KoefGaussScr, W / 2.0, H / 2.0, cx, cy));
  const double k = KtekB;
  ui::SendMouseWheel(Surface(), 120, 5, 7);
  EXPECT_NEAR(KtekB / k, double(W) / (W - 2 * (W / 20)), 0.01);
  double sx = 0, sy = 0;
  TransPointAf(Project.KoefGaussScr, cx, cy, sx, sy);
  EXPECT_NEAR(sx, W / 2.0, 2.0);
  EXPECT_NEAR(sy, H / 2.0, 2.0);
  ui::SendMouseWheel(Surface(), -120, W - 3, H - 3);
  EXPECT_NEAR(KtekB, k, k * 0.02);
}

TEST_F(KeysTest, TogglesAndMessagesOfLetterKeys) {
  GeneralizationOn = false;
  Key('G');
  EXPECT_TRUE(form_->SpeedButtonGen->Down());
  EXPECT_TRUE(GeneralizationOn);
  Key('G');
  EXPECT_FALSE(GeneralizationOn);
  MapsShown = true;
  Key('H');
  EXPECT_FALSE(Project.ElProject[1].SFFileVisible);
  Key('H');
  EXPECT_TRUE(Project.ElProject[1].SFFileVisible);
  // E without exactly one raster: the message; W and E reach their hooks.
  int utils = 0, cdiv = 0;
  MainCommandHooks().ShowRastrUtils = [&] { ++utils; };
  MainCommandHooks().ShowCDivForm = [&] { ++cdiv; };
  Key('E');
  EXPECT_EQ(Messages(kOneRasterText), 1u);
  EXPECT_EQ(cdiv, 0);
  Key('W');
  EXPECT_EQ(utils, 1);
  // D and Ctrl+D tell the colour-separation window's boxes.
  std::vector<std::pair<bool, bool>> boxes;
  MainCommandHooks().CDivCheckBoxes = [&](bool r, bool n) { boxes.push_back({r, n}); };
  CDivShowResult = CDivShowNoRaster = false;
  Key('D');
  Key('D', ui::ssCtrl);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], std::make_pair(true, true));
  CDivShowResult = CDivShowNoRaster = false;
  // N: the 1:200000 sheet under the cursor.
  CursorB = 55.5;
  CursorL = 37.5;
  Key('N');
  EXPECT_NE(form_->StatusBar1->PanelText(5).find("   "), std::string::npos);
}

// P reports a limit that is not a number, yet commits the line.
TEST_F(KeysTest, RightAnglesKeyReportsAndCommits) {
  MainCommandHooks().AngleLimits = [](std::string& a, std::string& b) {
    a = "x";
    b = "10";
  };
  int corrections = 0;
  MainCommandHooks().MakeRightAngles = [&](bool, TPolyPolyLineM&, TPolyPolyLineM&, double, double) {
    ++corrections;
    return true;
  };
  CreateMode = true;
  Key('P');
  EXPECT_EQ(corrections, 0);
  EXPECT_EQ(Messages(kNotCorrectedText), 1u);
  MainCommandHooks().AngleLimits = [](std::string& a, std::string& b) {
    a = "1";
    b = "10";
  };
  Key('P');
  EXPECT_EQ(corrections, 1);
  EXPECT_EQ(Messages(kNotCorrectedText), 1u);
  CreateMode = false;
}

// Esc ends the first of: an edit, a creation, the attribute view, the
// selection tool; else it stops a pass.
TEST_F(KeysTest, EscapeEndsTheFirstThatApplies) {
  int traces = 0;
  MainCommandHooks().ClearTraceState = [&] { ++traces; };
  VertexCaptureOn = InsertPointsOn = true;
  EditLine->ClearAll();
  EditLine->AddEmptySubObj();
  EditLine->AddPointToLastSubObj(TPointDouble{100, 100});
  Key(ui::VK_ESCAPE);
  EXPECT_FALSE(VertexCaptureOn);
  EXPECT_FALSE(InsertPointsOn);
  EXPECT_EQ(EditLine->CountPoints(), 0);
  EXPECT_EQ(traces, 1);
  CreateMode = CreatingLine = true;
  EditLine->AddEmptySubObj();
  EditLine->AddPointToLastSubObj(TPointDouble{100, 100});
  Key(ui::VK_ESCAPE);
  EXPECT_FALSE(CreatingLine);
  EXPECT_EQ(EditLine->CountPoints(), 0);
  EXPECT_EQ(traces, 2);
  CreateMode = false;
  FlowInfoMode = true;
  form_->SBFlowInfo->SetDown(true);
  ToolsChanged = 0;
  Key(ui::VK_ESCAPE);
  EXPECT_FALSE(form_->SBFlowInfo->Down());
  EXPECT_EQ(ToolsChanged, 1);
  FlowInfoMode = false;
  SelectMode = true;
  form_->SBSetSelect->SetDown(true);
  Key(ui::VK_ESCAPE);
  EXPECT_FALSE(form_->SBSetSelect->Down());
  SelectMode = false;
  // Beneath a pass it asks the pass to stop.
  int calls = 0;
  OnPassMessages = [&] {
    if (++calls == 2) Key(ui::VK_ESCAPE);
  };
  RedrawMap();
  OnPassMessages = nullptr;
  EXPECT_LT(calls, 10);
  EXPECT_FALSE(HeldKeyPending);
}

TEST_F(KeysTest, LeavingTheSurfaceEndsAMiddlePan) {
  MiddlePan = PanDragging = true;
  form_->PaintBoxMouseLeave();
  EXPECT_FALSE(MiddlePan);
  EXPECT_FALSE(PanDragging);
}

TEST_F(KeysTest, ScrollBarsActOnlyAtTheEndOfAScroll) {
  const KoefAfType start = Project.KoefGaussScr;
  ui::ScrollBar& h = *form_->ScrollBarH;
  int pos = h.Position();
  h.SetPosition(pos + 3000);
  for (ui::ScrollCode c : {ui::ScrollCode::LineDown, ui::ScrollCode::Track, ui::ScrollCode::Position}) {
    int p = h.Position();
    h.OnScroll(c, p);
  }
  EXPECT_TRUE(SameView(Project.KoefGaussScr, start));
  pos = h.Position();
  ScrollPosH = pos;
  h.OnScroll(ui::ScrollCode::EndScroll, pos);  // unchanged position
  EXPECT_TRUE(SameView(Project.KoefGaussScr, start));
  ScrollPosH = pos - 3000;
  const double x = OriginX();
  h.OnScroll(ui::ScrollCode::EndScroll, pos);
  EXPECT_NEAR(OriginX() - x, -3000 * ScrollUnit * KtekB, 1.0);
}

}  // namespace
}  // namespace mwtest
