/*
 * Turns the pressed state of the mode and tool buttons into the flags that the map handlers read.
 * PollToolModes leaves the flags alone until ToolsChanged is raised. It then releases the losing
 * group while the flags still show the last poll, overwrites the flags from the buttons, picks the
 * cursor, and only after that widens CreateMode and RedMode. The order matters: finishing a line
 * in progress needs the old flags, and the cursor needs the narrow ones. Flags and button pointers
 * are globals shared with other windows, and a null pointer stands for a window or button that is
 * absent.
 */
#include "landscribe/mapview/Tools.h"

#include <utility>

#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapview/MouseState.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/pick/Blinker.h"
#include "landscribe/mapview/flow/FlowInfo.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/tools/ToolsForm.h"
#include "platform/ui/controls.h"

int32_t ToolsChanged = 1;
bool PanMode = false, ZoomInMode = false, ZoomOutMode = false, DistanceMode = false, InfoMode = false,
     SelectMode = false, FlowInfoMode = false;
bool CreateMode = false, CreateByListMode = false, DelMode = false, CreateHoleMode = false, DeleteHoleMode = false,
     RedMode = false, EditHoleMode = false, SdvigPointMode = false, CutMode = false, CopyPending = false,
     MoveMode = false, ShiftHoleMode = false, HouseMode = false, RectMode = false, CreateObjInHoleMode = false,
     ChangeContourMode = false, CutHoleMode = false, SaveOneObjMode = false, ReversMode = false, UnionMode = false,
     CutSqMode = false, UrezMode = false, UrezDEMMode = false, HeightPointMode = false, IzolineMode = false,
     SlaveLineMode = false, ProfilObjMode = false, DelGroupMode = false, CircleMode = false,
     HoleUnderObjMode = false, HydroLinkMode = false, BrushRastrMode = false, ClearRastrMode = false;
bool SelectInAreaMode = false;
bool CDivPickMain = false, CDivPickExp = false, CDivPickEros = false, CDivPickPal = false;
bool CutMapMode = false, HoleMapMode = false, RastrCutMode = false;
bool CreatingLine = false, VertexCaptureOn = false, InsertPointsOn = false;
bool FlowInfoModeWas = false;
bool ShowMainFormRequest = false;
// The same number CursorOfModes gives for ZoomInMode.
int32_t MainCursor = 1;
ui::SpeedButton* FlowInfoButton = nullptr;
ui::SpeedButton* MainModeButtons[7] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
ui::SpeedButton* SaveButton = nullptr;
ui::SpeedButton* UndoButton = nullptr;
ui::SpeedButton* RedoButton = nullptr;

ui::SpeedButton* CDivPickButtons[4] = {nullptr, nullptr, nullptr, nullptr};
ui::Form* CreateObjSpisWindow = nullptr;

namespace {

// The palette's flags and their buttons.
const std::pair<bool*, const char*> kPaletteFlags[] = {
    {&CreateMode, "ToolButtonCreate"},
    {&CreateByListMode, "ToolButtonCreateObjSpis"},
    {&DelMode, "ToolButtonDel"},
    {&CreateHoleMode, "ToolButtonCreateHole"},
    {&DeleteHoleMode, "ToolButtonDeleteHole"},
    {&RedMode, "ToolButtonRed"},
    {&EditHoleMode, "ToolButtonEditHole"},
    {&SdvigPointMode, "ToolButtonSdvigPoint"},
    {&CutMode, "ToolButtonCut"},
    {&CopyPending, "ToolButtonCopy"},
    {&MoveMode, "ToolButtonMove"},
    {&ShiftHoleMode, "ToolButtonShiftHole"},
    {&HouseMode, "ToolButtonHouse"},
    {&RectMode, "ToolButtonRect"},
    {&CreateObjInHoleMode, "ToolButtonCreateObjInHole"},
    {&ChangeContourMode, "ToolButtonChangeContour"},
    {&CutHoleMode, "ToolButtonCutHole"},
    {&SaveOneObjMode, "ToolButtonSaveOneObj"},
    {&ReversMode, "ToolButtonRevers"},
    {&UnionMode, "ToolButtonUnion"},
    {&CutSqMode, "ToolButtonCutSq"},
    {&UrezMode, "ToolButtonUrez"},
    {&UrezDEMMode, "ToolButtonUrezDEM"},
    {&HeightPointMode, "ToolButtonHeightPoint"},
    {&IzolineMode, "ToolButtonIzoline"},
    {&SlaveLineMode, "ToolButtonSlaveLine"},
    {&ProfilObjMode, "ToolButtonProfilObj"},
    {&DelGroupMode, "ToolButtonDelGroup"},
    {&CircleMode, "ToolButtonCircle"},
    {&HoleUnderObjMode, "ToolButtonHoleUnderObj"},
    {&HydroLinkMode, "ToolButtonHydroLink"},
    {&BrushRastrMode, "ToolButtonBrushRastr"},
    {&ClearRastrMode, "ToolButtonClearRastr"},
};

// An absent palette, or a name for which it returns no button, reads as not pressed, so a latching
// poll without the palette turns every palette flag off.
bool Down(const char* Name) {
  const TToolButton* b = ToolsForm != nullptr ? ToolsForm->Button(Name) : nullptr;
  return b != nullptr && b->Down();
}

bool Down(const ui::SpeedButton* B) { return B != nullptr && B->Down(); }

// Step 6: the cursor of the latched flags, later rules overriding earlier.
int32_t CursorOfModes() {
  // Built anew on each call because the pairs copy the flags' values; a static table would freeze
  // them. The last true row wins: with InfoMode and CutMode both on the result is 9, not -20.
  const std::pair<bool, int32_t> rules[] = {
      {PanMode, -21},       {ZoomInMode, 1},          {ZoomOutMode, 2},         {DistanceMode, 6},
      {InfoMode, -20},      {FlowInfoMode, -20},      {RedMode, 8},             {EditHoleMode, 8},
      {SdvigPointMode, 5},  {CreateMode, 3},          {CreateByListMode, 3},    {DelMode, 4},
      {DeleteHoleMode, 4},  {CutMode, 9},             {MoveMode, 10},           {ShiftHoleMode, 10},
      {CreateObjInHoleMode, 3}, {ChangeContourMode, 8},
  };
  // Stays -2 when no row holds, as with HouseMode or IzolineMode alone.
  int32_t c = -2;
  for (const auto& [on, cursor] : rules)
    if (on) c = cursor;
  return c;
}

}  // namespace

// Must run before the flags are latched again: CreateMode still holds the last poll's value here,
// and that value tells whether a line may be waiting to be committed, although its button has just
// been released.
void ReleaseToolButtons() {
  if (ToolsForm != nullptr) ToolsForm->ReleaseAll(true);
  CreatingLine = false;
  // A line the map would not take is told inside; with the tools released
  // it is not kept for a later click to continue.
  if (CreateMode && !CommitEditedLine(0, 0) && EditLine != nullptr) EditLine->Clear();
  // An edit the map would not take is told inside.
  if (VertexCaptureOn) (void)FinishEditedObject();
  if (MouseRect != nullptr && MouseRect->InUse()) {
    TRect r{};
    // The rectangle is abandoned: what it spanned is not wanted.
    (void)MouseRect->Finish(r);
  }
  // The poll does not latch these flags from buttons, so they would stay on unless cleared here.
  // Choosing a palette tool does not come through here, which lets a colour-picking button, itself
  // raising ToolsChanged to 2, keep its mode.
  CutMapMode = HoleMapMode = false;
  CDivPickMain = CDivPickExp = CDivPickEros = CDivPickPal = false;
  for (ui::SpeedButton* b : CDivPickButtons)
    if (b != nullptr) b->SetDown(false);
}

// Only lifts the buttons; the mode flags follow when the same poll latches them.
void ReleaseMainModeButtons() {
  for (ui::SpeedButton* b : MainModeButtons)
    if (b != nullptr) b->SetDown(false);
  FlowIndexStale = true;
}

void PollToolModes() {
  // Served before the ToolsChanged test, so the window comes forward even when no tool has
  // changed.
  if (ShowMainFormRequest) {
    ShowMainFormRequest = false;
    if (MainWindow != nullptr) MainWindow->BringToFront();
  }
  // A flag set elsewhere, such as SelectInAreaMode, therefore widens CreateMode only at a poll
  // where ToolsChanged is raised as well.
  if (ToolsChanged == 0) return;
  if (ToolsChanged == 1)
    ReleaseToolButtons();
  else if (ToolsChanged == 2)
    ReleaseMainModeButtons();
  // Cleared after the release, so a raise made while releasing does not cause another pass.
  ToolsChanged = 0;
  // Taken before latching, to be compared with the final CreateMode further down.
  const bool wasCreating = CreateMode;

  // The first slot speaks for all seven: when it is null, the main window's flags keep their
  // values instead of dropping to false.
  if (MainModeButtons[0] != nullptr) {
    bool* const modes[7] = {&PanMode, &ZoomInMode, &ZoomOutMode, &DistanceMode, &InfoMode, &SelectMode, &FlowInfoMode};
    for (int i = 0; i < 7; ++i) *modes[i] = Down(MainModeButtons[i]);
  }
  if (!FlowInfoMode && FlowInfoModeWas) {
    // The highlight of the object under the cursor goes with the window.
    CopyBackBuffer();
    if (FlowForm != nullptr) FlowForm->Hide();
  }
  FlowInfoModeWas = FlowInfoMode;

  // Overwriting also wipes the CreateMode and RedMode that the last poll derived, so neither
  // outlives the mode that asked for it.
  for (const auto& [flag, name] : kPaletteFlags) *flag = Down(name);

  // Example: DistanceMode alone gives 6 here; once it has turned CreateMode on below, the same
  // table would give 3.
  int32_t cursor = CursorOfModes();

  // The umbrella modes; the cursor was chosen before them on purpose.
  if (CreateByListMode)
    CreateMode = true;
  else if (CreateObjSpisWindow != nullptr)
    CreateObjSpisWindow->Hide();
  if (SdvigPointMode) RedMode = true;
  if (HouseMode) CreateMode = RectMode = true;
  if (RectMode) CreateMode = true;
  if (IzolineMode || SlaveLineMode || SelectInAreaMode || DistanceMode) CreateMode = true;
  if (UrezDEMMode || UrezMode) RedMode = true;
  if (CreateHoleMode || CircleMode) CreateMode = true;
  if (CDivPickMain || CDivPickExp || CDivPickEros || CDivPickPal) CreateMode = true;
  // The creating tool let go with a line that was not written: the line
  // goes, so that no later tool or line starts from its points.
  if (wasCreating && !CreateMode && !VertexCaptureOn && EditLine != nullptr && EditLine->CountPoints() > 0) {
    // Reached only when CreateMode is still off after the umbrella rules, so going from one
    // line-building tool to another does not drop the points here.
    CreatingLine = false;
    EditLine->ClearAll();
    MeasureSum = MeasureLength = 0;
    CommitHooks().ClearLineTrace();
    RedrawState = 1;
    CopyBackBuffer();
  }

  // While RedMode is on, the two buttons keep the enabled state they had.
  if (!RedMode && ToolsForm != nullptr)
    for (const char* name : {"ToolButtonLock", "ToolButtonZaxv"})
      if (TToolButton* b = ToolsForm->Button(name)) b->SetEnabled(CreateMode);

  // This button has no row in kPaletteFlags. It is read after the umbrella rules, so the
  // SdvigPointMode set here does not turn RedMode on, and the cursor is set by hand because the
  // table has already been evaluated.
  if (Down("ToolButtonMoveHolePoint")) {
    EditHoleMode = true;
    SdvigPointMode = true;
    cursor = 5;
  }
  // These four rules override any earlier choice, and the last one that holds wins.
  if (CutHoleMode) cursor = -10;
  if (HoleUnderObjMode) cursor = -10;
  if (SaveOneObjMode) cursor = -12;
  if (UnionMode) cursor = -3;

  MainCursor = cursor;
  if (MainPaintBox != nullptr) MainPaintBox->SetCursor(cursor);
  BlinkerStop();
}
