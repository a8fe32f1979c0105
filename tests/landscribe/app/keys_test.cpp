// The main window's keys, wheel and mouse leave, driven by synthetic events
// on the off-screen main window over a generated map.
#include "landscribe/app/commands/KeyBindings.h"
#include "landscribe/mapview/dialogs/SmallDialogs.h"
#include "landscribe/raster/colorsep/CDivForm.h"
#include "landscribe/raster/dialogs/TableRastr.h"
#include "landscribe/raster/edit/RasterEdit.h"
#include "landscribe/raster/window/MyRastr.h"
#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "landscribe/selops/objects/ObjectWalk.h"
#include "landscribe/selops/window/SelectedWorkForm.h"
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
    FirstTick = false;
  }
  void TearDown() override {
    OnPassMessages = nullptr;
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
  ASSERT_TRUE(EditLine->AddEmptySubObj());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(EditLine->AddPointToLastSubObj(TPointDouble{100.0 + i * 10, 100}));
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
  ASSERT_TRUE(EditLine->AddEmptySubObj());
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(EditLine->AddPointToLastSubObj(TPointDouble{100.0 + i * 10, 100}));
  ASSERT_TRUE(EditLine->SetActiveVertex(2));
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
  // E without exactly one raster: the message, the colour separation stays
  // closed; W shows the raster utilities.
  MakeWindow(CDivForm);
  MakeWindow(RastrUtilsForm);
  Key('E');
  EXPECT_EQ(Messages(kOneRasterText), 1u);
  EXPECT_FALSE(CDivForm->Visible());
  ASSERT_FALSE(RastrUtilsForm->Visible());
  Key('W');
  EXPECT_TRUE(RastrUtilsForm->Visible());
  // D and Ctrl+D: the colour-separation window's boxes follow the previews.
  CDivShowResult = CDivShowNoRaster = false;
  Key('D');
  EXPECT_TRUE(CDivForm->CheckBox1->Checked());
  EXPECT_FALSE(CDivForm->CheckBox2->Checked());
  Key('D', ui::ssCtrl);
  EXPECT_TRUE(CDivShowResult);
  EXPECT_TRUE(CDivShowNoRaster);
  EXPECT_TRUE(CDivForm->CheckBox1->Checked());
  EXPECT_TRUE(CDivForm->CheckBox2->Checked());
  CDivShowResult = CDivShowNoRaster = false;
  // N: the 1:200000 sheet under the cursor.
  CursorB = 55.5;
  CursorL = 37.5;
  Key('N');
  EXPECT_NE(form_->StatusBar1->PanelText(5).find("   "), std::string::npos);
}

// T over a raster under the maps opens the table at the cell under the
// cursor: its value is that cell's, and a value written goes into it. The
// main window's palette button then puts raster 1's first palette back.
TEST_F(KeysTest, TableKeyEditsTheCellUnderTheCursor) {
  MakeWindow(TableRastrForm);
  const std::string p = Path("t.raster");
  ASSERT_TRUE(CreateRaster(p.c_str(), 20, 20, 32, 32, 2, 0));
  {
    IRaster* r = OpenRaster(p.c_str(), 1, 0);
    ASSERT_NE(r, nullptr);
    r->AddRef();
    std::vector<int16_t> cells(400);
    for (int i = 0; i < 400; ++i) cells[size_t(i)] = int16_t(i % 20 + 100 * (i / 20));
    EXPECT_TRUE(r->SetPixelBlock(0, 0, 20, 20, cells.data()));
    r->Release();
  }
  const BOUND b{0, 0, 200, 200};
  ASSERT_TRUE(WriteRasterBound(Path("t.corners").c_str(), 20, 20, &b));
  ASSERT_TRUE(OpenRasterList(std::vector<std::string>{p}));
  RastrMode = true;
  XRastrBeg = YRastrBeg = 0;
  RastrScale = 4;
  ui::SendMouseMove(*form_->PaintBox, 29, 22);
  int32_t col = -1, row = -1;
  ScreenToRasterPixel(CursorX, CursorY, col, row);
  ASSERT_GE(col, 1);
  ASSERT_GE(row, 1);
  ASSERT_LT(col, 19);
  ASSERT_LT(row, 19);
  Key('T');
  EXPECT_TRUE(TableRastrForm->Visible());
  EXPECT_EQ(TableRastrForm->Edit1->Text(), std::to_string(col + 100 * row));
  TableRastrForm->Edit1->SetText("4321");
  TableRastrForm->SpeedButton1->Click();
  int16_t z = 0;
  ASSERT_TRUE(CurrRaster->GetPixel(col, row, &z));
  EXPECT_EQ(z, 4321);
  ASSERT_TRUE(CurrRaster->GetPixel(col - 1, row - 1, &z));
  EXPECT_EQ(z, col - 1 + 100 * (row - 1));
  TableRastrForm->Hide();

  // The main window's "Исходная палитра" puts back the palette raster 1
  // was opened with, after the palette was changed.
  IPalette* pal = RastrProject.ElRastrs[1].FPalette;
  ASSERT_NE(pal, nullptr);
  PALETTERGB first{}, changed{0, 1, 2}, now{};
  ASSERT_TRUE(pal->GetValue(&first, 150));
  if (first.r == 0 && first.g == 1 && first.b == 2) changed.b = 3;
  ASSERT_TRUE(pal->SetValue(150, &changed));
  form_->SpeedButtonPalette->Click();
  ASSERT_TRUE(pal->GetValue(&now, 150));
  EXPECT_EQ(std::memcmp(&now, &first, 3), 0);
  ReleaseOpenRasters();
  // A slot keeps its palette until it is reused or the program ends.
  for (TElRastrs& e : RastrProject.ElRastrs) ReleaseInterface(e.FPalette);
  RastrMode = false;
}

// P squares the corners of the area being drawn with the limits of the
// selected-objects window and commits it; a limit that is not a number is
// reported and the area is committed as drawn.
TEST_F(KeysTest, RightAnglesKeyReportsAndCommits) {
  MakeWindow(SelectedWorkForm);
  KeepCode("31110000", 2);
  const bool metric = MetricCoords;
  MetricCoords = true;
  // Corners 0.6 degrees off a right angle.
  const std::vector<TPointDouble> drawn{{100, 100}, {100, 200}, {201, 200}, {200, 100}};
  const auto draw = [&] {
    CreateMode = CreatingLine = true;
    EditLine->ClearAll();
    ASSERT_TRUE(EditLine->AddEmptySubObj());
    for (const TPointDouble& p : drawn) ASSERT_TRUE(EditLine->AddPointToLastSubObj(p));
  };
  // The corners of the last record as its angles from 90 degrees.
  const auto worstCorner = [&](int Rec) {
    const std::vector<TPointDouble> p = Points(Rec);
    double worst = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
      const TPointDouble a = p[(i + p.size() - 2) % (p.size() - 1)], b = p[i], c = p[i + 1];
      const double d = (a.X - b.X) * (c.X - b.X) + (a.Y - b.Y) * (c.Y - b.Y);
      worst = std::max(worst, std::fabs(d) / (std::hypot(a.X - b.X, a.Y - b.Y) * std::hypot(c.X - b.X, c.Y - b.Y)));
    }
    return worst;
  };
  SelectedWorkForm->Special.EditMinDev->SetText("x");
  SelectedWorkForm->Special.EditMaxDev->SetText("10");
  draw();
  Key('P');
  EXPECT_EQ(Messages(kNotCorrectedText), 1u);
  EXPECT_FALSE(CreatingLine);
  ASSERT_TRUE(Exists(41));
  EXPECT_EQ(Map()->GetLoc(), 3);
  EXPECT_GT(worstCorner(41), 1e-3);  // as drawn
  SelectedWorkForm->Special.EditMinDev->SetText("0.1");
  draw();
  Key('P');
  EXPECT_EQ(Messages(kNotCorrectedText), 1u);
  ASSERT_TRUE(Exists(42));
  EXPECT_LT(worstCorner(42), 1e-9);  // squared
  MetricCoords = metric;
  CreateMode = false;
}

// Esc ends the first of: an edit, a creation, the attribute view, the
// selection tool; else it stops a pass. An edit or creation given up also
// makes the line tracer forget where it stood.
TEST_F(KeysTest, EscapeEndsTheFirstThatApplies) {
  VertexCaptureOn = InsertPointsOn = true;
  EditLine->ClearAll();
  ASSERT_TRUE(EditLine->AddEmptySubObj());
  ASSERT_TRUE(EditLine->AddPointToLastSubObj(TPointDouble{100, 100}));
  MarkTrace();
  Key(ui::VK_ESCAPE);
  EXPECT_FALSE(VertexCaptureOn);
  EXPECT_FALSE(InsertPointsOn);
  EXPECT_EQ(EditLine->CountPoints(), 0);
  EXPECT_EQ(TraceVisited(), 0);
  EXPECT_TRUE(TraceChain->IsNewTrace());
  CreateMode = CreatingLine = true;
  ASSERT_TRUE(EditLine->AddEmptySubObj());
  ASSERT_TRUE(EditLine->AddPointToLastSubObj(TPointDouble{100, 100}));
  MarkTrace();
  Key(ui::VK_ESCAPE);
  EXPECT_FALSE(CreatingLine);
  EXPECT_EQ(EditLine->CountPoints(), 0);
  EXPECT_EQ(TraceVisited(), 0);
  CreateMode = false;
  FlowInfoMode = true;
  form_->SBFlowInfo->SetDown(true);
  ToolsChanged = 0;
  MarkTrace();
  Key(ui::VK_ESCAPE);
  EXPECT_FALSE(form_->SBFlowInfo->Down());
  EXPECT_EQ(ToolsChanged, 1);
  EXPECT_EQ(TraceVisited(), 1);  // no line was given up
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
  // Beneath a search or batch edit of the selected-objects window it stops
  // the walk, and the request ends with the operation.
  int seen = 0;
  ASSERT_TRUE(RunSelOperation([&] {
    WalkObjects(false, [&](ISFFile*, int32_t) {
      if (++seen == 2) Key(ui::VK_ESCAPE);
    });
  }));
  EXPECT_EQ(seen, 2);
  EXPECT_FALSE(SelStopRequested());
  EXPECT_FALSE(AbortRequested);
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
