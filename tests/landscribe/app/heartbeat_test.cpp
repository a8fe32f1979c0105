// The heartbeat driven tick by tick (the clock grows 50 a tick): the mode
// poll from the second tick, the delayed redraw after a resize, the save
// button, the autosave in its three modes and during an edit, and the
// pending copy with its offsets; the tool modes the poll derives.
#include <filesystem>

#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "platform/sys/path.h"
#include "landscribe/selops/info/SFInfoFormNew.h"
#include "file_steps.h"
#include "tools_fixture.h"
#include "command_guard.h"

using namespace mwtest;

namespace {

const TFrame kBeatFrame{0, 0, 500, 1000};

class HeartbeatTest : public ToolsTest {
 protected:
  std::string OneMap() {
    return WriteMap("h.sf", {Obj("30000000", '3', Box(200, 100, 300, 200), {}, "141:12/")}, kBeatFrame);
  }
  // An edit the map reports as a change, with an undo step recorded.
  static void EditMap() {
    ISFFile* sf = Project.ElProject[1].SFFile;
    ASSERT_TRUE(MapUnDo->AddObj(2, 1, 1));
    ASSERT_TRUE(testguard::AsCommand([&] { return sf->GetNumbObject(1) && sf->SetCharCode("30000001"); }));
    ASSERT_TRUE(AnyMapChanged());
  }
  static void TwoPointLine() {
    EditLine->Clear();
    EXPECT_TRUE(EditLine->AddEmptySubObj());
    EXPECT_TRUE(EditLine->AddPointToLastSubObj({250, 150}));
    EXPECT_TRUE(EditLine->AddPointToLastSubObj({260, 150}));
  }
  static void CloseAllMapsUnsaved() {
    CloseAllMapFiles();
    Project.Count = 0;
  }
  // Ticks until the autosave period has passed once.
  void TickPeriod() { Tick(int(AutoSavePeriod) * 60000 / 50); }
};

}  // namespace

// The first tick is the start-up step alone; the second latches ZoomIn
// (down at start), releases the palette and picks cursor 1.
TEST_F(HeartbeatTest, SecondTickLatchesZoomInAndItsCursor) {
  Tool("ToolButtonCreate")->SetDown(true);
  FirstTick = true;
  Tick();
  EXPECT_FALSE(FirstTick);
  EXPECT_FALSE(ZoomInMode);
  EXPECT_EQ(MainClock, 50);
  Tick();
  EXPECT_TRUE(ZoomInMode);
  EXPECT_FALSE(CreateMode);
  EXPECT_FALSE(Tool("ToolButtonCreate")->Down());
  EXPECT_EQ(MainCursor, 1);
  EXPECT_EQ(form_->PaintBox->Cursor(), 1);
  EXPECT_EQ(ToolsChanged, 0);
  EXPECT_EQ(MainClock, 100);
}

// A closing window or a running autosave silences the tick; the clock still
// grows.
TEST_F(HeartbeatTest, ClosingAndAutosaveSilenceTheTick) {
  for (bool* flag : {&ClosingFlag, &AutosaveBusy}) {
    FirstTick = true;
    *flag = true;
    Tick(3);
    EXPECT_TRUE(FirstTick);
    *flag = false;
  }
  EXPECT_EQ(MainClock, 300);
}

// The delayed redraw comes 200 ms after the resize began, counted from the
// last tick before it, even when the window keeps being resized.
TEST_F(HeartbeatTest, DelayedRedrawComes200msAfterTheResizeBegan) {
  StartTicks();
  ASSERT_EQ(Open({OneMap()}), 1);
  Tick();
  form_->FormResize();
  Tick(2);
  form_->FormResize();  // the person is still dragging
  Tick();
  EXPECT_TRUE(ResizeRedrawPending);
  Tick();
  EXPECT_FALSE(ResizeRedrawPending);
  EXPECT_EQ(RedrawState, 1);
}

// The save button follows the maps' change state every 500 ms; a changed
// extent refreshes the header copy.
TEST_F(HeartbeatTest, SaveButtonFollowsChangesEvery500ms) {
  StartTicks();
  ASSERT_EQ(Open({OneMap()}), 1);
  while (LastSaveCheckTime != MainClock) Tick();
  EXPECT_FALSE(form_->sbSave->Enabled());
  EditMap();
  Tick(9);
  EXPECT_FALSE(form_->sbSave->Enabled());
  Tick();
  EXPECT_TRUE(form_->sbSave->Enabled());
  EXPECT_EQ(LastSaveCheckTime, MainClock);
}

// Mode 0 never saves but restarts its period; mode 1 asks and, when the
// maps were saved, empties the undo store; mode 2 saves without asking.
TEST_F(HeartbeatTest, AutosaveModes) {
  struct Case {
    int32_t Mode;
    int Answer;  // to the prompt "Запись"
    bool Saved, UndoEmptied;
    size_t Questions;
  };
  const Case cases[] = {
      {0, kSaveAnswerDiscard, false, false, 0},
      {1, kSaveAnswerSave, true, true, 1},
      {1, kSaveAnswerDiscard, false, false, 1},
      {1, ui::mrCancel, false, false, 1},  // closed without an answer
      // Saved under a suffix, the map's own files lack the edits: it stays
      // changed, so that the next period and closing still ask.
      {1, kSaveAnswerSaveAs, false, true, 1},
      {2, kSaveAnswerDiscard, true, true, 0},
  };
  const bool workOnCopy = WorkOnCopy;
  WorkOnCopy = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Mode);
    MainClock = LastAutosaveTime = LastSaveCheckTime = 0;
    StartTicks();
    ASSERT_EQ(Open({OneMap()}), 1);
    EditMap();
    AutoSaveMode = c.Mode;
    AutoSavePeriod = 10;
    if (c.Questions > 0) answers_.AnswerModal(c.Answer);
    const size_t before = Asked("modal", kSavePromptCaption);
    TickPeriod();
    EXPECT_EQ(LastAutosaveTime, 600000);
    EXPECT_EQ(Asked("modal", kSavePromptCaption) - before, c.Questions);
    EXPECT_EQ(AnyMapChanged(), !c.Saved);
    EXPECT_EQ(MapUnDo->fCnt == 0, c.UndoEmptied);
    if (c.UndoEmptied) {
      EXPECT_FALSE(form_->sbUnDo->Enabled());
    }
    EXPECT_EQ(answers_.Pending(), 0u);
    MapUnDo->Clear();
    CloseAllMapsUnsaved();
  }
  WorkOnCopy = workOnCopy;
  AutoSaveMode = 1;
  AutoSavePeriod = 30;
}

// A save that fails in mode 2 keeps the undo store: its steps are the only
// way back to the edits of the map that could not be written.
TEST_F(HeartbeatTest, AutosaveKeepsUndoWhenASaveFails) {
  StartTicks();
  WorkOnCopy = true;
  const std::string file = OneMap();
  ASSERT_EQ(Open({file}), 1);
  EditMap();
  // The original's place is taken by a folder: the work copy cannot be
  // written back.
  std::filesystem::remove(sys::ToSystemPath(file));
  std::filesystem::create_directory(sys::ToSystemPath(file));
  AutoSaveMode = 2;
  AutoSavePeriod = 10;
  TickPeriod();
  EXPECT_GT(MapUnDo->fCnt, 0);
  EXPECT_TRUE(AnyMapChanged());
  std::filesystem::remove(sys::ToSystemPath(file));
  MapUnDo->Clear();
  CloseAllMapsUnsaved();
  AutoSaveMode = 1;
  AutoSavePeriod = 30;
  WorkOnCopy = false;
}

// An autosave due while an object is edited or a line created waits and
// runs at the first tick after the edit ends.
TEST_F(HeartbeatTest, AutosaveWaitsForTheEditToEnd) {
  struct Edit {
    bool* Mode;
    bool* State;
  };
  for (Edit e : {Edit{&RedMode, &VertexCaptureOn}, Edit{&CreateMode, &CreatingLine}}) {
    MainClock = LastAutosaveTime = LastSaveCheckTime = 0;
    StartTicks();
    ASSERT_EQ(Open({OneMap()}), 1);
    EditMap();
    AutoSaveMode = 2;
    AutoSavePeriod = 10;
    *e.Mode = *e.State = true;
    TickPeriod();
    Tick(20);
    EXPECT_TRUE(AnyMapChanged());
    EXPECT_EQ(LastAutosaveTime, 0);
    *e.State = false;
    Tick();
    EXPECT_FALSE(AnyMapChanged());
    EXPECT_EQ(LastAutosaveTime, MainClock);
    *e.Mode = false;
    CloseAllMapsUnsaved();
  }
  AutoSaveMode = 1;
  AutoSavePeriod = 30;
}

// An autosave that falls due while an edit waits for the person in a
// window of its own (the information window of a new spot height) waits for
// the edit: a spot height the person turns down there never reaches the
// map's own files, and the save comes at the first tick after the edit.
TEST_F(HeartbeatTest, AutosaveWaitsForAnEditThatAsksThePerson) {
  const bool workOnCopy = WorkOnCopy;
  WorkOnCopy = true;
  MainClock = LastAutosaveTime = LastSaveCheckTime = 0;
  StartTicks();
  const std::string file = OneMap();
  ASSERT_EQ(Open({file}), 1);
  EditMap();
  AutoSaveMode = 2;
  AutoSavePeriod = 10;
  MakeWindow(SFInfoFormNew);
  // Screen x = Y, y = 1000 - X.
  const KoefAfType k{0, 1, 0, -1, 0, 1000};
  Project.KoefGaussScr = Project.ElProject[1].KoefLocScr = k;
  const auto own = [&] {
    std::string all, one;
    for (const char* ext : {".sf", ".mf", ".hf"}) {
      EXPECT_TRUE(sys::ReadWholeFile(ChangeFileExt(file, ext), one));
      all += one + "|";
    }
    return all;
  };
  const std::string before = own();
  std::string whileAsked;
  answers_.AnswerModal(ui::mrCancel, [&](ui::Form&) {
    TickPeriod();
    Tick(20);
    whileAsked = own();
  });
  EXPECT_FALSE(CreateHeightPoint(150, 750, SpotHeightCode, SpotHeightAttr, "0"));
  EXPECT_EQ(Asked("modal", "Информация по объектам"), 1u);
  EXPECT_TRUE(whileAsked == before) << "the map's own files were written while the edit asked the person";
  EXPECT_TRUE(own() == before) << "the map's own files were written";
  EXPECT_EQ(LastAutosaveTime, 0);
  Tick();
  EXPECT_EQ(LastAutosaveTime, MainClock);
  EXPECT_FALSE(AnyMapChanged());
  // What was saved: the edit made before, no spot height.
  ISFFile* saved = nullptr;
  CreateSFFile(saved);
  ASSERT_TRUE(sys::CopyFile(file, dir_ + "/saved.sf", false) &&
              sys::CopyFile(ChangeFileExt(file, ".mf"), dir_ + "/saved.mf", false) &&
              sys::CopyFile(ChangeFileExt(file, ".hf"), dir_ + "/saved.hf", false));
  int32_t err = 0;
  ASSERT_TRUE(saved->Open((dir_ + "/saved.sf").c_str(), false, err));
  std::vector<std::string> codes;
  ASSERT_TRUE(saved->Reset());
  while (saved->GetNextObject()) codes.push_back(saved->GetCharCode());
  FreeSFFile(saved);
  EXPECT_EQ(codes, std::vector<std::string>{"30000001"});
  AutoSaveMode = 1;
  AutoSavePeriod = 30;
  WorkOnCopy = workOnCopy;
  CloseAllMapsUnsaved();
}

// The copy offsets become plane distances with the offsets' signs; the
// pending copy commits the line with them and releases the copy button.
TEST_F(HeartbeatTest, PendingCopyCommitsWithItsOffsets) {
  StartTicks();
  Project.KoefGaussScr = KoefAfType{0, 2, 10, -2, 0, 700};  // 2 pixels per unit
  double dx = 1, dy = 1;
  CopyOffsetsInPlane(0, 0, dx, dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  CopyOffsetsInPlane(10, -6, dx, dy);
  EXPECT_DOUBLE_EQ(dx, 5);
  EXPECT_DOUBLE_EQ(dy, -3);

  ASSERT_EQ(Open({OneMap()}), 1);
  Project.KoefGaussScr = Project.ElProject[1].KoefLocScr = KoefAfType{0, 2, 10, -2, 0, 700};
  EditLine->Clear();
  ASSERT_TRUE(EditLine->AddEmptySubObj());
  ASSERT_TRUE(EditLine->AddPointToLastSubObj({10, 20}));
  ASSERT_TRUE(EditLine->AddPointToLastSubObj({30, 40}));
  AnswerCode("21110000", 1);
  CopyShiftX = 10;
  CopyShiftY = -6;
  Tool("ToolButtonCopy")->SetEnabled(true);
  Press("ToolButtonCopy");
  ASSERT_TRUE(CopyPending);
  Tick();
  EXPECT_EQ(Asked("modal", "Код объекта и лок."), 1u);
  EXPECT_FALSE(CopyPending);
  EXPECT_FALSE(Tool("ToolButtonCopy")->Down());
  // The copy is written as a new object moved by the offsets.
  ISFFile* sf = Project.ElProject[1].SFFile;
  ASSERT_TRUE(sf->GetNumbObject(2));
  TPolyMetric m;
  ASSERT_TRUE(GetObjMetric(sf, m));
  ASSERT_EQ(m.CountPoints(), 2);
  EXPECT_DOUBLE_EQ(m.GetMetricVal(1).X, 15);
  EXPECT_DOUBLE_EQ(m.GetMetricVal(1).Y, 17);
  EXPECT_DOUBLE_EQ(m.GetMetricVal(2).X, 35);
  EXPECT_EQ(EditLine->CountPoints(), 0);
  CopyShiftX = CopyShiftY = 0;
  CloseAllMapsUnsaved();
}

// A copy is one edit, the object and the attributes it takes from the
// active object: one the map does not take whole (its geometry, or its
// attributes, refused) leaves the map as it was, and the person is told
// once, by what refused it.
TEST_F(HeartbeatTest, ACopyNotWrittenWholeLeavesTheMapAndIsToldOnce) {
  StartTicks();
  MapUnDo->Clear();
  const std::string file = OneMap();
  ASSERT_EQ(Open({file}), 1);
  Project.KoefGaussScr = Project.ElProject[1].KoefLocScr = KoefAfType{0, 2, 10, -2, 0, 700};
  const struct {
    const char* Refused;
    std::string Told;
  } cases[] = {{".mf", kObjectNotWrittenText + file + ": " + ChangeFileExt(file, ".mf") + " — нет места на диске"},
               {".hf", "Не могу записать атрибуты объекта в файл " + file + ": " + ChangeFileExt(file, ".hf") +
                           " — нет места на диске"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Refused);
    Project.ActiveMap = Project.ActiveObject = 1;
    EditLine->Clear();
    ASSERT_TRUE(EditLine->AddEmptySubObj());
    ASSERT_TRUE(EditLine->AddPointToLastSubObj({10, 20}));
    ASSERT_TRUE(EditLine->AddPointToLastSubObj({30, 40}));
    AnswerCode("21110000", 1);
    Tool("ToolButtonCopy")->SetEnabled(true);
    Press("ToolButtonCopy");
    ASSERT_TRUE(CopyPending);
    const size_t asked = answers_.Questions().size();
    {
      teststeps::TWritesRefused refused(c.Refused);
      Tick();
    }
    EXPECT_FALSE(CopyPending);
    ISFFile* sf = Project.ElProject[1].SFFile;
    EXPECT_FALSE(sf->GetNumbObject(2));
    ASSERT_TRUE(sf->GetNumbObject(1));
    EXPECT_EQ(std::string(sf->GetCharCode()), "30000000");
    std::vector<std::string> told;
    for (size_t i = asked; i < answers_.Questions().size(); ++i)
      if (answers_.Questions()[i].what == "message") told.push_back(answers_.Questions()[i].text);
    EXPECT_EQ(told, std::vector<std::string>{c.Told});
    EXPECT_EQ(MapUnDo->fCnt, 0);
  }
  CloseAllMapsUnsaved();
}

// The modes the poll derives and the cursor it picks, which the derived
// modes do not change.
TEST_F(HeartbeatTest, PollDerivesModesAndCursors) {
  struct Case {
    std::vector<const char*> Tools;
    bool Create, Red;
    int32_t Cursor;
  };
  const Case cases[] = {
      {{"ToolButtonHouse"}, true, false, -2},
      {{"ToolButtonIzoline"}, true, false, -2},
      {{"ToolButtonIzoline", "ToolButtonCreate"}, true, false, 3},
      {{"ToolButtonCircle"}, true, false, -2},
      {{"ToolButtonSdvigPoint"}, false, true, 5},
      {{"ToolButtonUrez"}, false, true, -2},
      {{"ToolButtonDel"}, false, false, 4},
      {{"ToolButtonMove"}, false, false, 10},
      {{"ToolButtonMoveHolePoint"}, false, false, 5},
      {{"ToolButtonCutHole"}, false, false, -10},
      {{"ToolButtonSaveOneObj"}, false, false, -12},
      {{"ToolButtonUnion"}, false, false, -3},
      {{"ToolButtonChangeContour"}, false, false, 8},
  };
  StartTicks();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Tools.front());
    ToolsForm->ReleaseAll(true);
    for (const char* t : c.Tools) Tool(t)->Click();
    PollToolModes();
    EXPECT_EQ(CreateMode, c.Create);
    EXPECT_EQ(RedMode, c.Red);
    EXPECT_EQ(MainCursor, c.Cursor);
    if (!c.Red) {
      EXPECT_EQ(Tool("ToolButtonLock")->Enabled(), c.Create);
    }
    EXPECT_FALSE(ZoomInMode);  // a palette tool releases the main window's modes
  }
  Press("ToolButtonHouse");
  EXPECT_TRUE(HouseMode);
  EXPECT_TRUE(RectMode);
  Press("ToolButtonMoveHolePoint");
  EXPECT_TRUE(EditHoleMode);
  EXPECT_TRUE(SdvigPointMode);
}

// A tab change releases every tool at the next poll; a mode button pressed
// while a line is created commits it first.
TEST_F(HeartbeatTest, TabChangeAndModeButtonsReleaseTheTools) {
  StartTicks();
  ASSERT_EQ(Open({OneMap()}), 1);
  Press("ToolButtonCreate");
  ASSERT_TRUE(CreateMode);
  TwoPointLine();
  ToolsForm->PageControl1Change();
  Tick();
  EXPECT_FALSE(Tool("ToolButtonCreate")->Down());
  EXPECT_FALSE(CreateMode);
  EXPECT_EQ(Asked("modal", "Код объекта и лок."), 1u);  // the creating mode committed

  Press("ToolButtonCreate");
  CreatingLine = true;
  TwoPointLine();
  form_->ZoomOut->Click();
  EXPECT_EQ(ToolsChanged, 1);
  Tick();
  EXPECT_EQ(Asked("modal", "Код объекта и лок."), 2u);
  EXPECT_FALSE(CreatingLine);
  EXPECT_TRUE(ZoomOutMode);
  EXPECT_FALSE(CreateMode);
  EXPECT_EQ(MainCursor, 2);
  // A second press keeps the zoom button down.
  form_->ZoomOut->Click();
  EXPECT_TRUE(form_->ZoomOut->Down());
}

// Without a map the mode buttons change nothing but the selection button.
TEST_F(HeartbeatTest, ModeButtonsNeedAMap) {
  StartTicks();
  form_->MoveOut->Click();
  form_->InfoNew->Click();
  EXPECT_EQ(ToolsChanged, 0);
  form_->SBSetSelect->Click();
  EXPECT_EQ(ToolsChanged, 1);
}

// A repaint with the picture current draws the line being created over it,
// in the creating line's colour; without a creating or editing mode only
// the picture is copied.
TEST_F(HeartbeatTest, RepaintDrawsTheLineBeingCreated) {
  StartTicks();
  ASSERT_EQ(Open({OneMap()}), 1);
  RedrawState = 1;
  EditLine->ClearAll();
  const TPointDouble pts[2] = {{100, 100}, {400, 900}};
  const int32_t n = 2;
  ASSERT_TRUE(EditLine->SetMetric(pts, &n, 1));
  CreateLineKind = 1;
  const auto magenta = [&] {
    int c = 0;
    // The overlay is what the paint box is shown.
    gdi::Bitmap& img = *OverlayBitmap;
    for (int y = 0; y < img.Height(); ++y)
      for (int x = 0; x < img.Width(); ++x) c += img.Pixel(x, y) == CreateLineColor;
    return c;
  };
  OverlayBitmap->Fill(kMapBackground);
  form_->PaintBoxPaint();
  EXPECT_EQ(magenta(), 0);
  CreateMode = true;
  form_->PaintBoxPaint();
  EXPECT_GT(magenta(), 100);
  CreateMode = false;
  CreateLineKind = 0;
  EditLine->ClearAll();
}
