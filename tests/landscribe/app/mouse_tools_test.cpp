// The mouse tools of the map surface driven by synthetic events on the
// off-screen main window over a generated map; every question is answered
// and recorded by the scripted interaction.
#include <filesystem>

#include "geokern/api/raster.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "landscribe/raster/georef/RastrPrivForm.h"
#include "landscribe/relief/profile/ProfilUnit.h"
#include "mouse_tools_fixture.h"
#include "platform/gdi/canvas.h"
#include "command_guard.h"

namespace mwtest {
namespace {

class ToolsOnMapTest : public MouseToolsTest {
 protected:
  void SetUp() override {
    MouseToolsTest::SetUp();
    std::vector<TSfRawObject> objs;
    std::vector<TXYZ> area = Box(50, 50, 250, 450);
    for (const auto& h : {Box(100, 100, 200, 200), Box(100, 203, 200, 300)}) area.insert(area.end(), h.begin(), h.end());
    objs.push_back(Obj("31110000", '9', area, {5, 5, 5}));                  // 1
    objs.push_back(Obj("21110000", '2', {{300, 50, 0}, {300, 200, 0}}));     // 2
    objs.push_back(Obj("21110000", '2', {{300, 230, 0}, {300, 400, 0}}));    // 3: 30 beyond 2's end
    objs.push_back(Obj("11110000", '1', {{400, 450, 0}}));                   // 4
    objs.push_back(Obj("31120000", '3', Box(350, 50, 450, 150)));           // 5
    objs.push_back(Obj("31120000", '3', Box(350, 120, 450, 220)));          // 6: overlaps 5
    objs.push_back(Obj("21120000", '2', {{480, 50, 0}, {480, 100, 0}}));     // 7
    objs.push_back(Obj("21120000", '2', {{480, 150, 0}, {480, 300, 0}}));    // 8: 50 beyond 7's end
    OpenWithView({WriteMap("m.sf", objs, TFrame{0, 0, 500, 500})}, 1.0);
    ASSERT_EQ(Project.Count, 1);
  }
};

TEST_F(ToolsOnMapTest, DeleteBlinksAsksDeletesAndUndoRestores) {
  DelMode = true;
  answers_.AnswerMessage(ui::mrCancel);
  ClickAt(400, 450);
  EXPECT_EQ(Messages(kDeleteObjectText), 1u);
  EXPECT_TRUE(Exists(4));
  EXPECT_FALSE(Blinker.Blinking());
  EXPECT_EQ(MapUnDo->fCnt, 0);

  // The question is asked while the object blinks.
  struct Probe : ui::ScriptedInteraction {
    bool blinking = false;
    int MessageBox(const std::string& text, const std::string& caption, ui::MsgKind kind,
                   ui::MsgButtons buttons) override {
      blinking = Blinker.Blinking();
      return ScriptedInteraction::MessageBox(text, caption, kind, buttons);
    }
  } probe;
  probe.AnswerMessage(ui::mrOk);
  ui::SetInteraction(&probe);
  ClickAt(400, 450);
  ui::SetInteraction(&answers_);
  EXPECT_TRUE(probe.blinking);
  EXPECT_FALSE(Blinker.Blinking());  // stopped before the delete
  answers_.AnswerMessage(ui::mrOk);
  EXPECT_EQ(probe.Questions().size(), 1u);
  EXPECT_FALSE(Exists(4));
  ASSERT_EQ(MapUnDo->fCnt, 1);
  EXPECT_EQ(MapUnDo->fUnDo[1].Func, kUnDoDeleted);
  EXPECT_TRUE(UndoButton->Enabled());
  EXPECT_TRUE(MapUnDo->UnDoFunc(1));
  EXPECT_TRUE(Exists(4));
}

TEST_F(ToolsOnMapTest, ContourChangeChoosingTheSecondHole) {
  ChangeContourMode = true;
  std::vector<int> parts;
  const std::vector<TPointDouble> before = Points(1, &parts);
  int blinkParts = -1, blinkPoints = -1;
  answers_.AnswerModal(ui::mrOk, [&](ui::Form& f) {
    auto& s = static_cast<TSelectObjectForm&>(f);
    ASSERT_EQ(s.ListView1->Count(), 2);
    EXPECT_EQ(s.ListView1->Item(0)->SubItem(1), "311100009");
    s.ListView1->Item(1)->SetSelected(true);
    blinkParts = Blinker.Outline().CountPoly();
    blinkPoints = Blinker.Outline().CountPoints();
  });
  answers_.AnswerMessage(ui::mrOk);
  ClickAt(150, 201.5);
  EXPECT_EQ(Choices(), 1u);
  EXPECT_EQ(Messages(kChangeContourText), 1u);
  // The row blinked the candidate contour only.
  EXPECT_EQ(blinkParts, 1);
  EXPECT_EQ(blinkPoints, 5);
  const std::vector<TPointDouble> after = Points(1, &parts);
  ASSERT_EQ(parts, (std::vector<int>{5, 5, 5}));
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(after[i].X, before[10 + i].X);  // the second hole's ring
    EXPECT_EQ(after[i].Y, before[10 + i].Y);
    EXPECT_EQ(after[5 + i].X, before[i].X);  // the old outer contour
    EXPECT_EQ(after[10 + i].Y, before[5 + i].Y);  // the other hole
  }
  EXPECT_EQ(MapUnDo->fUnDo[1].Func, kUnDoChanged);
}

TEST_F(ToolsOnMapTest, HoleDeletionAndCancelledChoice) {
  DeleteHoleMode = true;
  answers_.AnswerModal(ui::mrCancel);
  ClickAt(150, 201.5);
  EXPECT_EQ(Choices(), 1u);
  EXPECT_EQ(Messages(kDeleteHoleText), 0u);
  std::vector<int> parts;
  Points(1, &parts);
  EXPECT_EQ(parts.size(), 3u);
  answers_.AnswerMessage(ui::mrOk);
  ClickAt(150, 150);  // inside the first hole only
  EXPECT_EQ(Messages(kDeleteHoleText), 1u);
  Points(1, &parts);
  EXPECT_EQ(parts, (std::vector<int>{5, 5}));
  answers_.AnswerMessage(ui::mrOk);
  ClickAt(150, 250);
  Points(1, &parts);
  EXPECT_EQ(parts, (std::vector<int>{5}));
  EXPECT_EQ(Map()->GetLoc(), 3);  // a simple area again
}

TEST_F(ToolsOnMapTest, MoveDropsCancelsAndIgnoresAClickWithoutMoving) {
  SetView(2, -400, 1000);  // 2 pixels per metre; the point at (500, 200)
  int sx = 0, sy = 0;
  Screen(400, 450, sx, sy);
  ASSERT_EQ(sx, 500);
  ASSERT_EQ(sy, 200);
  MoveMode = true;
  // Pick, move, drop with the right button: unchanged.
  Click(sx, sy);
  EXPECT_TRUE(ObjectMover.Moving());
  Move(sx + 10, sy);
  Click(sx + 10, sy, ui::MouseButton::Right);
  EXPECT_FALSE(ObjectMover.Moving());
  EXPECT_EQ(Points(4)[0].Y, 450);
  // Pick, click again without moving: nothing.
  Click(sx, sy);
  Click(sx, sy);
  EXPECT_TRUE(ObjectMover.Moving());
  EXPECT_EQ(Points(4)[0].Y, 450);
  // Move 10 pixels right and drop: 5 metres east.
  Move(sx + 4, sy);
  Move(sx + 10, sy);
  Click(sx + 10, sy);
  EXPECT_FALSE(ObjectMover.Moving());
  EXPECT_EQ(Points(4)[0].Y, 455);
  EXPECT_EQ(Points(4)[0].X, 400);
}

TEST_F(ToolsOnMapTest, MoveKeepsTheShapeAtASmallScale) {
  // At 0.01 pixels per metre every vertex would round to 100 m.
  SetView(0.01, 100, 300);
  MoveMode = true;
  int sx = 0, sy = 0;
  Screen(400, 100, sx, sy);
  answers_.AnswerModal(ui::mrOk);  // several objects lie under 5 pixels here
  Click(sx, sy);
  ASSERT_TRUE(ObjectMover.Moving());
  const int rec = Project.ActiveObject;
  const std::vector<TPointDouble> before = Points(rec);
  Move(sx + 3, sy - 1);
  Click(sx + 3, sy - 1);
  const std::vector<TPointDouble> after = Points(rec);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_DOUBLE_EQ(after[i].X - before[i].X, 100);
    EXPECT_DOUBLE_EQ(after[i].Y - before[i].Y, 300);
  }
}

TEST_F(ToolsOnMapTest, MiddleDragPansInAnyModeFromTheBackBuffer) {
  DelMode = true;
  int sx = 0, sy = 0;
  Screen(400, 450, sx, sy);  // the point sign
  const gdi::Color under = Surface().Canvas().Pixel(sx, sy);
  Down(200, 200, ui::MouseButton::Middle);
  Move(220, 210, ui::ssMiddle);
  // The picture follows the mouse before any redraw.
  EXPECT_EQ(Surface().Canvas().Pixel(sx + 20, sy + 10), under);
  EXPECT_EQ(Messages(kDeleteObjectText), 0u);
  gdi::Bitmap shot(Surface().Canvas().bitmap());
  ASSERT_TRUE(shot.SaveToPngFile(sys::TempDir() + "/h36_mouse_pan_drag.png"));
  Up(220, 210, ui::MouseButton::Middle);
  EXPECT_FALSE(MiddlePan);
  int nx = 0, ny = 0;
  Screen(400, 450, nx, ny);
  // The view moved with the drag.
  double px = 0, py = 0;
  TransPointAf(Project.KoefGaussScr, 400, 450, px, py);
  EXPECT_NEAR(px, sx + 20, 1);
  EXPECT_NEAR(py, sy + 10, 1);
  EXPECT_EQ(Messages(kDeleteObjectText), 0u);
}

// The select tool: the right button empties the selection; a drag adds to
// it, takes from it (Alt) or does either with the holes of multi-part
// areas (Ctrl), whole objects only while the option asks for them.
TEST_F(ToolsOnMapTest, SelectModeRightClickEmptiesAndModifiersChooseTheCapture) {
  using Sel = std::vector<std::pair<int, int>>;
  const int p2 = 1 + 10000 * 2, p3 = 1 + 10000 * 3;  // the holes of area 1
  const auto seed = [&] {
    ClearSelection();
    ASSERT_TRUE(AppendToSelection(3, 1));
    ASSERT_TRUE(AppendToSelection(5, 1));
    AddHoleCandidate(1, p3);
    AddHoleCandidatesToSelection();
    ClearHoleCandidates();
    ASSERT_EQ(SelectedObjects(), (Sel{{3, 1}, {5, 1}}));
    ASSERT_EQ(SelectedHoles(), (Sel{{1, p3}}));
  };
  SelectMode = true;
  seed();
  Click(100, 100, ui::MouseButton::Right, ui::ssShift | ui::ssAlt);
  EXPECT_TRUE(SelectedObjects().empty());
  EXPECT_TRUE(SelectedHoles().empty());
  // Two drags: over line 3 and point 4 wholly and line 2 and area 6 in part
  // (the plane's X 290..410, Y 190..460), and over both holes of area 1 (X
  // 90..210, Y 90..310).
  const TRect overObjects{210, 130, 480, 250}, overHoles{110, 330, 330, 450};
  const int32_t inclusion = SelCaptureInclusion;
  SelCaptureInclusion = 0;
  const struct {
    ui::Shift shift;
    Sel objects, holes;
  } rows[] = {{0, {{3, 1}, {4, 1}, {5, 1}}, {{1, p3}}},
              {ui::ssShift, {{3, 1}, {4, 1}, {5, 1}}, {{1, p3}}},
              {ui::ssAlt, {{5, 1}}, {{1, p3}}},
              {ui::ssCtrl, {{3, 1}, {5, 1}}, {{1, p2}, {1, p3}}},
              {ui::ssShift | ui::ssCtrl, {{3, 1}, {5, 1}}, {{1, p2}, {1, p3}}},
              {ui::ssAlt | ui::ssCtrl, {{3, 1}, {5, 1}}, {}},
              {ui::ssShift | ui::ssAlt, {{3, 1}, {4, 1}, {5, 1}}, {{1, p3}}}};
  int k = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.shift);
    seed();
    const TRect& d = (r.shift & ui::ssCtrl) != 0 ? overHoles : overObjects;
    ++k;  // a move to the last position is no move
    Down(d.Left, d.Top, ui::MouseButton::Left, r.shift);
    Move(d.Right + k, d.Bottom, r.shift | ui::ssLeft);
    Up(d.Right + k, d.Bottom, ui::MouseButton::Left, r.shift);
    EXPECT_EQ(SelectedObjects(), r.objects);
    EXPECT_EQ(SelectedHoles(), r.holes);
  }
  // Any part inside is enough when the option says so.
  SelCaptureInclusion = 1;
  ClearSelection();
  Down(overObjects.Left, overObjects.Top);
  Move(overObjects.Right, overObjects.Bottom, ui::ssLeft);
  Up(overObjects.Right, overObjects.Bottom);
  EXPECT_EQ(SelectedObjects(), (Sel{{2, 1}, {3, 1}, {4, 1}, {6, 1}}));
  SelCaptureInclusion = inclusion;
  SelectMode = false;
}

TEST_F(ToolsOnMapTest, UnionWidensItsApertureAndRecordsTheJoinedLine) {
  UnionMode = true;
  // Lines 30 pixels apart: found at aperture 40 and joined into a new
  // record; the two sources go, one undo step replaces them.
  ClickAt(300, 200);
  EXPECT_EQ(PickRadius, 5);
  EXPECT_FALSE(Exists(2));
  EXPECT_FALSE(Exists(3));
  ASSERT_TRUE(Exists(9));
  const auto p = Points(9);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p.front().Y, 50);
  EXPECT_EQ(p.back().Y, 400);
  EXPECT_EQ(Map()->GetLoc(), 2);
  ASSERT_EQ(MapUnDo->fCnt, 1);
  EXPECT_EQ(MapUnDo->fUnDo[1].Func, kUnDoReplaced);
  // Undo gives back both lines as they were and takes the new one away.
  EXPECT_TRUE(MapUnDo->UnDoFunc(1));
  EXPECT_TRUE(Exists(2));
  EXPECT_TRUE(Exists(3));
  EXPECT_FALSE(Exists(9));
  EXPECT_EQ(Points(3)[1].Y, 400);
  // 50 pixels apart: too far.
  ClickAt(480, 100);
  EXPECT_EQ(Messages(kUnionNotFoundText), 1u);
}

TEST_F(ToolsOnMapTest, SubtractionAsksForTheCommonArea) {
  CutHoleMode = true;
  ClickAt(400, 80);  // in area 5 only: the same area twice
  EXPECT_EQ(Messages(kCommonAreaText), 1u);
  EXPECT_TRUE(Exists(5));
  answers_.AnswerModal(ui::mrOk);
  answers_.AnswerModal(ui::mrOk, [](ui::Form& f) {
    static_cast<TSelectObjectForm&>(f).ListView1->Item(1)->SetSelected(true);
  });
  ClickAt(400, 135);
  // Area 5 less area 6 is written as a new area; 5 goes, 6 stays.
  EXPECT_FALSE(Exists(5));
  EXPECT_TRUE(Exists(6));
  ASSERT_TRUE(Exists(9));
  EXPECT_EQ(Map()->GetLoc(), 3);
  double maxY = 0;
  for (const auto& q : Points(9)) maxY = std::max(maxY, q.Y);
  EXPECT_DOUBLE_EQ(maxY, 120);
}

TEST_F(ToolsOnMapTest, GroupDeletionKeepsTheToolArmed) {
  DelGroupMode = true;
  MouseRect->Start();
  Down(600, 20);
  Move(620, 40, ui::ssLeft);
  Up(620, 40);
  EXPECT_EQ(Messages(kNoObjectsToDeleteText), 1u);
  EXPECT_TRUE(MouseRect->InUse());
  // Around point 4 (screen 470, 140) and over the end of line 3: the objects
  // wholly inside go, whatever the selection held before.
  ASSERT_TRUE(AppendToSelection(2, 1));
  answers_.AnswerMessage(ui::mrOk);
  Down(410, 130);
  Move(480, 250, ui::ssLeft);
  Up(480, 250);
  EXPECT_EQ(Messages(kDeleteObjectsText), 1u);
  EXPECT_FALSE(Exists(4));
  for (int rec : {1, 2, 3, 5, 6, 7, 8}) EXPECT_TRUE(Exists(rec)) << rec;
  EXPECT_EQ(SelObjects->Count(), 0);
  EXPECT_TRUE(MouseRect->InUse());
}

// Clicks in reference-point mode fill the georeferencing window's map
// point and raster point in turn.
TEST_F(ToolsOnMapTest, ReferencePointsAlternateAndAPassIgnoresReleases) {
  MakeWindow(RastrPrivForm);
  RefPointPickMode = true;
  RefPointPickRaster = false;
  Click(100, 100);  // the plane's (440, 80)
  EXPECT_EQ(RastrPrivForm->Xmap->Text(), "440.00");
  EXPECT_EQ(RastrPrivForm->Ymap->Text(), "80.00");
  EXPECT_EQ(RastrPrivForm->Xrastr->Text(), "");
  EXPECT_EQ(RastrPrivForm->RadioGroup1->ItemIndex(), 1);  // "на растре" next
  Click(110, 100);
  EXPECT_NE(RastrPrivForm->Xrastr->Text(), "");
  EXPECT_EQ(RastrPrivForm->Ymap->Text(), "80.00");
  EXPECT_EQ(RastrPrivForm->RadioGroup1->ItemIndex(), 0);
  Click(120, 100);
  EXPECT_EQ(RastrPrivForm->Xmap->Text(), "440.00");
  EXPECT_EQ(RastrPrivForm->Ymap->Text(), "100.00");
  EXPECT_EQ(RastrPrivForm->RadioGroup1->ItemIndex(), 1);
  RefPointPickMode = RefPointPickRaster = false;
  DelMode = true;
  DrawBusy = true;
  ClickAt(400, 450);
  DrawBusy = false;
  EXPECT_EQ(Messages(kDeleteObjectText), 0u);
  EXPECT_TRUE(Exists(4));
}

// The fill tool fills the current height raster at the clicked pixel; a
// value that does not fit its 2-byte cells is refused before anything is
// written.
TEST_F(ToolsOnMapTest, RasterValuesOutsideTheCellRangeAreRefused) {
  // 200 x 200 cells of 5, made the current raster; at scale 1 from the
  // origin the screen pixel is the raster's pixel.
  const std::string file = Path("fill.raster");
  ASSERT_TRUE(CreateRaster(file.c_str(), 200, 200, 32, 32, 2, 0));
  {
    IRaster* r = OpenRaster(file.c_str(), 1, 0);
    ASSERT_NE(r, nullptr);
    r->AddRef();
    const std::vector<int16_t> cells(200 * 200, 5);
    EXPECT_TRUE(r->SetPixelBlock(0, 0, 200, 200, cells.data()));
    r->Release();
  }
  ReleaseInterface(CurrRaster);
  CurrRaster = OpenTransformedRaster(file.c_str(), false, false);
  ASSERT_NE(CurrRaster, nullptr);
  CurrRaster->AddRef();
  const auto cell = [](int c, int r) {
    int16_t v = 0;
    EXPECT_TRUE(CurrRaster->GetPixel(c, r, &v));
    return int(v);
  };
  XRastrBeg = YRastrBeg = 0;
  RastrScale = 1;
  RastrMode = BrushRastrMode = true;
  const int32_t was = RastrFillValue;
  RastrFillValue = 40000;
  Click(100, 100);
  EXPECT_EQ(Messages(kRasterValueText), 1u);
  EXPECT_EQ(cell(100, 100), 5);
  RastrFillValue = -400;
  Click(100, 100);
  EXPECT_EQ(Messages(kRasterValueText), 1u);
  EXPECT_EQ(cell(100, 100), -400);
  EXPECT_EQ(cell(0, 199), -400);  // the whole area of equal height
  RastrFillValue = was;
  ReleaseInterface(CurrRaster);
}

TEST_F(ToolsOnMapTest, MapCutRefusesTheNameOfAnOpenMap) {
  CutMapMode = true;
  MouseRect->Start();
  answers_.AnswerModal(ui::mrOk);
  answers_.AnswerSave(Project.ElProject[1].FileName);
  Down(20, 20);
  Move(300, 300, ui::ssLeft);
  Up(300, 300);
  EXPECT_EQ(Asked("modal", "Координаты"), 1u);
  EXPECT_EQ(Messages(kOpenMapNameText), 1u);
  EXPECT_FALSE(CutMapMode);
  EXPECT_TRUE(Exists(4));
  // Another name is written.
  CutMapMode = true;
  MouseRect->Start();
  answers_.AnswerModal(ui::mrOk);
  answers_.AnswerSave(Path("cut"));
  Down(20, 20);
  Move(301, 301, ui::ssLeft);
  Up(301, 301);
  EXPECT_TRUE(sys::FileExists(Path("cut.sf")));
}

TEST_F(ToolsOnMapTest, ChoiceWindowPictureShowsTheCandidates) {
  DeleteHoleMode = true;
  answers_.AnswerModal(ui::mrCancel, [&](ui::Form& f) {
    auto& s = static_cast<TSelectObjectForm&>(f);
    EXPECT_EQ(s.ListView1->Item(1)->Caption(), "1");
    gdi::Bitmap b;
    ASSERT_TRUE(s.RenderTo(b));
    ASSERT_TRUE(b.SaveToPngFile(sys::TempDir() + "/h36_mouse_choice_window.png"));
  });
  ClickAt(150, 201.5);
  EXPECT_EQ(Choices(), 1u);
}

TEST_F(ToolsOnMapTest, DragImageIsARedOutlineOverThePicture) {
  MoveMode = true;
  int sx = 0, sy = 0;
  Screen(450, 100, sx, sy);  // the top border of area 5
  answers_.AnswerModal(ui::mrOk);
  Click(sx, sy);
  ASSERT_TRUE(ObjectMover.Moving());
  Move(sx + 30, sy + 40);
  int red = 0;
  for (int y = 0; y < 560; ++y)
    for (int x = 0; x < 660; ++x) red += Surface().Canvas().Pixel(x, y) == 0x0000FF;
  EXPECT_GT(red, 300);
  gdi::Bitmap shot(Surface().Canvas().bitmap());
  ASSERT_TRUE(shot.SaveToPngFile(sys::TempDir() + "/h36_mouse_move_drag.png"));
  ObjectMover.Abort();
}

}  // namespace
}  // namespace mwtest

namespace mwtest {
namespace {

TEST_F(ToolsOnMapTest, HoleUnderAnObjectAsksTheMaskAndWritesANewMap) {
  HoleUnderObjMode = true;
  std::string label;
  answers_.AnswerModal(ui::mrOk, [&](ui::Form& f) {
    auto& g = static_cast<TGetParamForm&>(f);
    label = g.Label1->Caption();
    EXPECT_EQ(g.Edit1->Text(), "2*");
  });
  answers_.AnswerSave(Path("under"));
  ClickAt(400, 80);  // inside area 5 only
  EXPECT_FALSE(HoleUnderObjMode);
  EXPECT_EQ(Asked("modal", "Get Param"), 1u);
  EXPECT_EQ(label, kCutMaskPrompt);
  EXPECT_TRUE(sys::FileExists(Path("under.sf")));
  // An invalid mask stops with its message.
  HoleUnderObjMode = true;
  answers_.AnswerModal(ui::mrOk, [](ui::Form& f) { static_cast<TGetParamForm&>(f).Edit1->SetText("[2"); });
  ClickAt(400, 80);
  EXPECT_EQ(Messages("'[2' is an invalid mask at (3)"), 1u);
}

TEST_F(ToolsOnMapTest, CutByALineNamesWhatIsMissing) {
  CutSqMode = true;
  ClickAt(480, 480);  // nothing here
  EXPECT_EQ(Messages(kNoAreaText), 1u);
  ClickAt(400, 80);  // an area without a line
  EXPECT_EQ(Messages(kNoLineText), 1u);
  EXPECT_TRUE(Exists(5));
  EXPECT_FALSE(Exists(9));
}

}  // namespace
}  // namespace mwtest

namespace mwtest {
namespace {

// The profile tool takes the first part of the picked object (an area with
// two holes) and shows its heights in the profile window; the map's
// triangulation, built and its edges file written for the first profile, is
// kept for the next profile of the same map.
TEST_F(ToolsOnMapTest, ProfileTakesTheFirstPartAndReusesTheMap) {
  std::vector<TXYZ> area = Box(50, 50, 250, 450);
  for (const auto& h : {Box(100, 100, 200, 200), Box(100, 203, 200, 300)}) area.insert(area.end(), h.begin(), h.end());
  std::vector<TSfRawObject> objs{Obj("31110000", '9', area, {5, 5, 5})};
  // Spot heights H = X / 10 + Y / 100 on a 100 m grid.
  for (int i = 0; i <= 5; ++i)
    for (int j = 0; j <= 5; ++j)
      objs.push_back(Obj("12500000", '1', {{i * 100.0, j * 100.0, 0}}, {},
                         "141:" + std::to_string(i * 10 + j) + "/"));
  OpenWithView({WriteMap("p.sf", objs, TFrame{0, 0, 500, 500})}, 1.0);
  MakeWindow(ProfilForm);
  ProfilObjMode = true;
  LastTinMap = 0;
  ClickAt(225, 300);  // inside the area, away from its holes
  EXPECT_EQ(LastTinMap, 1);
  EXPECT_TRUE(ProfilForm->Visible());
  EXPECT_EQ(EditLine->CountPoly(), 1);
  ASSERT_EQ(ProfilePoints->Count(), 5);  // the outer ring alone
  const TXYZ corner = ProfilePoints->GetVal(1);
  EXPECT_NEAR(corner.Z, corner.X / 10 + corner.Y / 100, 1e-6);
  ASSERT_TRUE(sys::FileExists(Path("p.edg")));
  // The same map again: the triangulation in hand serves, nothing is
  // triangulated or written anew.
  ASSERT_TRUE(sys::DeleteFile(Path("p.edg")));
  ClickAt(225, 310);
  EXPECT_EQ(ProfilePoints->Count(), 5);
  EXPECT_FALSE(sys::FileExists(Path("p.edg")));
  ProfilObjMode = false;
}

}  // namespace
}  // namespace mwtest

namespace mwtest {
namespace {

// A contour given another height shows in the next profile of the same
// map: the triangulation kept from the profile before was made from the
// map as it was, and is made again rather than used.
TEST_F(ToolsOnMapTest, ProfileAfterEditingAContourUsesTheNewRelief) {
  // Contours across the map at X = 0, 100, ..., 500 with H = X / 10, and a
  // road over them along Y = 250 with a vertex between every two.
  std::vector<TSfRawObject> objs;
  for (int i = 0; i <= 5; ++i) {
    std::vector<TXYZ> line;
    for (int j = 0; j <= 5; ++j) line.push_back({i * 100.0, j * 100.0, 0});
    objs.push_back(Obj("21110000", '2', line, {}, "141:" + std::to_string(i * 10) + "/"));  // records 1..6
  }
  objs.push_back(Obj("61110000", '2', {{50, 250, 0}, {150, 250, 0}, {250, 250, 0}, {350, 250, 0}, {450, 250, 0}}));
  OpenWithView({WriteMap("c.sf", objs, TFrame{0, 0, 500, 500})}, 1.0);
  MakeWindow(ProfilForm);
  ProfilObjMode = true;
  LastTinMap = 0;
  auto heights = [] {
    std::vector<double> h;
    for (int k = 1; k <= ProfilePoints->Count(); ++k) h.push_back(std::round(ProfilePoints->GetVal(k).Z * 1e6) / 1e6);
    return h;
  };
  ClickAt(325, 250);  // on the road, away from the contours
  EXPECT_EQ(heights(), (std::vector<double>{5, 15, 25, 35, 45}));
  // The contour at X = 200 raised from 20 to 40.
  ASSERT_TRUE(testguard::AsCommand([&] { return Map()->GetNumbObject(3) && Map()->SetHaracterByName("40", "141"); }));
  ClickAt(325, 250);
  EXPECT_EQ(LastTinMap, 1);
  EXPECT_EQ(heights(), (std::vector<double>{5, 25, 35, 35, 45}));
  // Nothing changed since: the triangulation in hand serves as it is.
  const std::string edg = Path("c.edg");
  if (sys::FileExists(edg)) {
    ASSERT_TRUE(sys::DeleteFile(edg));
  }
  ClickAt(325, 250);
  EXPECT_EQ(heights(), (std::vector<double>{5, 25, 35, 35, 45}));
  EXPECT_FALSE(sys::FileExists(edg));
  ProfilObjMode = false;
}

}  // namespace
}  // namespace mwtest
