#include "landscribe/app/commands/KeyBindings.h"

#include <cmath>
#include <string>

#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/SheetNomenclature.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/ZConsoleRunner.h"
#include "landscribe/app/Heartbeat.h"
#include "landscribe/app/MapList.h"
#include "landscribe/app/commands/MainCommands.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/app/SF_Form.h"
#include "landscribe/mapview/MouseState.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/dialogs/SmallDialogs.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/edit/Shaping.h"
#include "landscribe/app/mouse/MouseTools.h"
#include "landscribe/mapview/pick/Blinker.h"
#include "landscribe/mapview/pick/ObjectMover.h"
#include "landscribe/mapview/render/MapRender.h"
#include "landscribe/mapview/render/RasterLayer.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/tools/ToolsForm.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/raster/dialogs/TableRastr.h"
#include "landscribe/raster/edit/RasterEdit.h"
#include "landscribe/raster/colorsep/CDivForm.h"
#include "landscribe/raster/trace/TraceLine.h"
#include "landscribe/raster/utils/RastrUtilsForm.h"
#include "landscribe/selops/special/RightAngles.h"
#include "landscribe/selops/window/SelectedWorkForm.h"
#include "platform/sys/numtext.h"
#include "platform/ui/interaction.h"

bool MapsShown = true;
bool RastersShown = true;
bool ScrollBarsLive = true;

namespace {

int32_t SavedCursor = 1;

constexpr ui::Shift kModifiers = ui::ssShift | ui::ssAlt | ui::ssCtrl;

bool IsPlus(uint16_t k) { return k == ui::VK_ADD || k == ui::VK_OEM_PLUS; }
bool IsMinus(uint16_t k) { return k == ui::VK_SUBTRACT || k == ui::VK_OEM_MINUS; }
bool IsArrow(uint16_t k) { return k >= ui::VK_LEFT && k <= ui::VK_DOWN; }

// The line being created or edited drawn over the picture.
void DrawLine() {
  if (EditLine == nullptr || EditLine->CountPoints() < 1 || !DrawEditedLine(CreateMode, *EditLine, Project.KoefGaussScr))
    CopyBackBuffer();
}

// The line abandoned: the picture without it, no tracing state left.
void RepaintFromBackBuffer() {
  RedrawState = 1;
  CopyBackBuffer();
  ClearTraceState();
}

// A right-button release on the map surface, as the mouse gives it.
void RightRelease(ui::Shift Shift, int32_t X, int32_t Y) { MapMouseUp(ui::MouseButton::Right, Shift, X, Y); }

bool ReadNumber(const std::string& Text, double& V) { return sys::ParseDoubleText(Text, V, true); }

// Every part of the line is a closed ring.
bool AllPartsClosed(TPolyPolyLineM& L) { return L.CountPoly() > 0 && L.IsLockedAll(); }

void EscapeKey() {
  if (SearchRuns() && !SelOperationBusy()) {
    // The search of "Найти" runs beneath the key: it is what the person
    // stops, and nothing else (an operation of the selected-objects window
    // running inside it is stopped first, below).
    RequestSearchStop();
    return;
  }
  DisableEditButtons();
  if (ProgramWaited()) {
    // A command waits beneath the key for an outside program, perhaps one
    // that never ends: the key ends the program, and the command tells it.
    StopWaitedProgram();
    return;
  }
  if (SelOperationBusy()) {
    // An operation of the selected-objects window is running beneath the
    // key: it is what the person stops, with its own request. A drawing
    // pass suspended beneath it goes on when it has ended.
    RequestSelStop();
    return;
  }
  if (VertexCaptureOn) {
    VertexCaptureOn = InsertPointsOn = false;
    EditLine->ClearAll();
    RepaintFromBackBuffer();
    // The read-out of the vertex under the cursor goes with the edit.
    UpdateStatusBar(CursorX, CursorY, MainStatusBar);
  } else if (CreateMode && (CreatingLine || EditLine->CountPoints() > 0)) {
    // Also a line left over by a commit that was refused; a measurement
    // abandoned starts again from nothing, and its lengths are no longer
    // shown.
    CreatingLine = false;
    EditLine->ClearAll();
    MeasureSum = MeasureLength = 0;
    RepaintFromBackBuffer();
    UpdateStatusBar(CursorX, CursorY, MainStatusBar);
  } else if (FlowInfoMode) {
    if (FlowInfoButton != nullptr) FlowInfoButton->SetDown(false);
    ToolsChanged = 1;
  } else if (SelectMode) {
    if (SF_Form != nullptr) SF_Form->SBSetSelect->SetDown(false);
    ToolsChanged = 1;
    PanAnchor = TRect{0, 0, 0, 0};
  } else {
    // Stops a drawing pass that lets messages run beneath.
    if (DrawBusy) AbortRequested = true;
    ObjectMover.Abort();
  }
}

void ArrowKey(uint16_t Key, ui::Shift Mods) {
  int32_t sx = 0, sy = 0;
  ArrowKeySteps(ViewWidth, ViewHeight, Mods == ui::ssCtrl, sx, sy);
  int32_t dx = 0, dy = 0;
  if (Key == ui::VK_LEFT) dx = -sx;
  if (Key == ui::VK_RIGHT) dx = sx;
  if (Key == ui::VK_UP) dy = -sy;
  if (Key == ui::VK_DOWN) dy = sy;
  ScrollBarsLive = false;
  ScrollMapBy(dx, dy);
  ScrollBarsLive = true;
  UpdateStatusBar(CursorX, CursorY, MainStatusBar);
}

void RightAnglesKey() {
  std::string a, b;
  if (SelectedWorkForm != nullptr) {
    a = SelectedWorkForm->Special.EditMinDev->Text();
    b = SelectedWorkForm->Special.EditMaxDev->Text();
  }
  double mn = 0, mx = 0;
  bool done = false;
  if (ReadNumber(a, mn) && ReadNumber(b, mx)) done = MakeRightAngles(MetricCoords, *EditLine, *EditLine2, mn, mx);
  RightRelease(0, 0, 0);
  if (!done) ui::MessageBox(kNotCorrectedText);
  DelayProcessMessages(50);
  RedrawMap();
  CreatingLine = false;
}

void SpaceKey() {
  TPolyPolyLineM& L = *EditLine;
  const int32_t loc = Project.ActiveObjectLoc;
  if (RangeStep == 1) {
    if (loc == 3 || loc == 9 || (loc == 2 && AllPartsClosed(L))) {
      int32_t b = 0, e = 0;
      if (!L.GetActiveVertexes(false, b, e)) return;
      if (!L.ChangeFirstPointSq(e)) return;
      if (b > e) L.ReversMetric();
      (void)L.SetArrActiveVertexes(1, 1);  // the line has points: always taken
    }
    return;
  }
  if (!VertexCaptureOn) return;
  int32_t v = 0;
  const bool has = L.GetActiveVertex(v);
  L.InvertFlagInsBeg();
  L.ClearAllActiveVertexes();
  if (has) (void)L.SetActiveVertex(v);  // v was the active vertex: always taken
  DrawLine();
}

void ShiftKey() {
  RangeStep = (RangeStep + 1) % 3;
  if (!VertexCaptureOn) return;
  TPolyPolyLineM& L = CaptureSourcePicked ? *EditLine2 : *EditLine;
  if (RangeStep == 0) {
    L.ClearAllActiveVertexes();
    DrawLine();
  } else if (RangeStep == 1) {
    int32_t v = 0;
    if (L.GetActiveVertex(v)) (void)L.SetArrActiveVertexes(v, v);  // v is a vertex of the line: always taken
  }
}

void DeleteKey() {
  if (CreateMode) {
    RightRelease(ui::ssAlt, CursorX, CursorY);
    return;
  }
  if (!VertexCaptureOn) return;
  TPolyPolyLineM& L = *EditLine;
  if (!InsertPointsOn) {
    if (!L.DelAllActiveVertexes()) return;
  } else {
    int32_t v = 0;
    if (!L.GetActiveVertex(v) || !L.DelActiveVertex()) return;
    // A line left without points has no vertex to make active: none is.
    (void)L.SetActiveVertex(v == 1 ? 1 : L.GetFlagInsBeg() ? v : v - 1);
  }
  DrawLine();
}

void RedrawToggle(bool& Flag) {
  Flag = !Flag;
  RedrawMap();
}

}  // namespace

bool IsNavigationKey(uint16_t Key) { return IsPlus(Key) || IsMinus(Key) || IsArrow(Key); }

void ArrowKeySteps(int32_t W, int32_t H, bool Ctrl, int32_t& StepX, int32_t& StepY) {
  if (Ctrl) {
    StepX = (W / 4) * 3;
    StepY = (H / 4) * 3;
    return;
  }
  StepX = int32_t(std::nearbyint(W / KeyShiftDivX - KeyShiftMinusX));
  StepY = int32_t(std::nearbyint(H / KeyShiftDivY - KeyShiftMinusY));
}

void StoreView(TKoefScreenPlace& V) {
  V.NoData = false;
  V.KisxB = KisxB;
  V.KtekB = KtekB;
  V.KoefGaussScr = Project.KoefGaussScr;
  for (int32_t i = 1; i <= Project.Count; ++i) V.KoefLocScr[i] = Project.ElProject[i].KoefLocScr;
  V.XRastrBeg = XRastrBeg;
  V.YRastrBeg = YRastrBeg;
  V.RastrScale = RastrScale;
}

bool LoadView(const TKoefScreenPlace& V) {
  if (V.NoData) return false;
  KisxB = V.KisxB;
  KtekB = V.KtekB;
  if (KisxB != 0) ZoomFactor = KtekB / KisxB;
  Project.KoefGaussScr = V.KoefGaussScr;
  for (int32_t i = 1; i <= Project.Count; ++i) Project.ElProject[i].KoefLocScr = V.KoefLocScr[i];
  XRastrBeg = V.XRastrBeg;
  YRastrBeg = V.YRastrBeg;
  RastrScale = V.RastrScale;
  RedrawMap();
  return true;
}

void SaveViewToSlot(int32_t Slot) {
  if (Slot >= 1 && Slot <= kSavedViews) StoreView(SavedViews[Slot]);
}

bool RestoreViewFromSlot(int32_t Slot) { return Slot >= 1 && Slot <= kSavedViews && LoadView(SavedViews[Slot]); }

void TSF_Form::FormKeyDown(uint16_t& Key, ui::Shift Shift) {
  if (ClosingFlag) return;
  BlinkerStop();
  const ui::Shift mods = Shift & kModifiers;
  const uint16_t k = Key;
  if (k == ui::VK_ESCAPE) {
    EscapeKey();
    return;
  }
  if (IsNavigationKey(k) && DrawBusy) {
    // Performed after the pass has stopped; a later key replaces it.
    HeldKeyPending = true;
    HeldKey = k;
    HeldShift = Shift;
    AbortRequested = true;
    return;
  }
  if (IsPlus(k) || IsMinus(k)) {
    ObjectMover.Abort();
    // A view that stays as it was (a scale limit reached) needs nothing more.
    (void)ZoomToRect(IsPlus(k) ? TZoomButton::Left : TZoomButton::Right, TRect{CursorX, CursorY, CursorX, CursorY}, true);
    UpdateStatusBar(CursorX, CursorY, MainStatusBar);
    return;
  }
  if (IsArrow(k)) {
    ArrowKey(k, mods);
    return;
  }
  if (k == ui::VK_OEM_3) {
    ClearDrawBusy();
    return;
  }
  if (DrawBusy) return;
  const bool editing = CreateMode || VertexCaptureOn;
  switch (k) {
    case 'U':
      if (VertexCaptureOn) {
        (void)EditLine->UnLockMetric();  // false: no points, nothing to unlock
        RightRelease(0, 0, 0);
        DelayProcessMessages(50);
        RedrawMap();
        CreatingLine = false;
      }
      return;
    case 'L':
      if (editing && ToolsForm != nullptr) {
        ToolsForm->ToolButtonLockClick();
        CreatingLine = false;
      }
      return;
    case 'K':
      if (editing) {
        // A line that cannot be closed so is told by the routine, or left as
        // it is when it is no such line; it is locked either way.
        (void)CloseOrthogonally(*EditLine, MetricCoords);
        if (ToolsForm != nullptr) ToolsForm->ToolButtonLockClick();
        CreatingLine = false;
      }
      return;
    case 'A':
      RectMode = !RectMode;
      return;
    case 'F':
      if (editing) TraceKeyStep(CursorX, CursorY);
      return;
    case 'P':
      if (editing) RightAnglesKey();
      return;
    case 'S':
      RedrawToggle(ShowSelection);
      return;
    case 'M':
      RedrawToggle(VertexMarking);
      return;
    case 'C':
      ShowCoordInfoWindow();
      return;
    case 'Q':
      NoCodeDialog = !NoCodeDialog;
      ui::MessageBox(NoCodeDialog ? kCodeDialogOffText : kCodeDialogOnText);
      return;
    case 'Z':
      if (VertexCaptureOn && InsertPointsOn && !CaptureArmed) {
        CaptureArmed = true;
        SavedCursor = PaintBox->Cursor();
        PaintBox->SetCursor(11);
        RangeStep = 0;
      }
      return;
    case ui::VK_SPACE:
      SpaceKey();
      return;
    case ui::VK_SHIFT:
      ShiftKey();
      return;
    case ui::VK_DELETE:
    case ui::VK_BACK:
      DeleteKey();
      return;
    case 'G':
      SpeedButtonGen->SetDown(!SpeedButtonGen->Down());
      GeneralizationOn = SpeedButtonGen->Down();
      RedrawMap();
      return;
    case 'H':
      MapsShown = !MapsShown;
      for (int32_t i = 1; i <= Project.Count; ++i) Project.ElProject[i].SFFileVisible = MapsShown;
      RedrawMap();
      return;
    case 'R':
      RastersShown = !RastersShown;
      for (int32_t i = 1; i <= RastrProject.CountRastrs; ++i) RastrProject.ElRastrs[i].Visible = RastersShown;
      RedrawMap();
      return;
    case 'D':
      if (mods == ui::ssCtrl)
        CDivShowNoRaster = !CDivShowNoRaster;
      else
        CDivShowResult = !CDivShowResult;
      if (CDivForm != nullptr) CDivForm->FollowPreviewKeys(CDivShowResult, CDivShowNoRaster);
      RedrawMap();
      return;
    case 'B':
      TraceRasterShown = !TraceRasterShown;
      TraceKeyOpen();
      RedrawMap();
      return;
    case 'N': {
      std::string name, code;
      if (GetNomenclature200(name, code, CursorL, CursorB)) StatusBar1->SetPanelText(5, name + "   " + code);
      return;
    }
    case 'T':
      if (RastrProject.CountRastrs >= 1 && TableRastrForm != nullptr) {
        ScreenToRasterPixel(CursorX, CursorY, TableRastrCol, TableRastrRow);
        // The table counts pixels from 1, as the raster window's T key gives them.
        ++TableRastrCol;
        ++TableRastrRow;
        TableRastrForm->Show();
        TableRastrForm->FormActivate();
      }
      return;
    case ui::VK_F1:
      ShowHotKeysWindow();
      return;
    case 'E':
      if (RastrProject.CountRastrs == 1) {
        if (CDivForm != nullptr) CDivForm->Show();
      } else {
        ui::MessageBox(kOneRasterText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
      }
      return;
    case 'W':
      if (RastrUtilsForm != nullptr) RastrUtilsForm->Show();
      return;
    default:
      break;
  }
  if (k >= '1' && k <= '9') {
    if (mods == ui::ssAlt)
      (void)RestoreViewFromSlot(k - '0');  // an empty slot holds no view to go back to: nothing changes
    else
      SaveViewToSlot(k - '0');
  }
}

void TSF_Form::FormMouseWheel(ui::Shift Shift, int WheelDelta, int X, int Y, bool& Handled) {
  (void)Shift;
  (void)X;
  (void)Y;
  if (ClosingFlag) return;
  Handled = true;
  BlinkerStop();
  if (RastrMode) {
    // A view that stays as it was (a scale limit reached) needs nothing more.
    (void)ZoomToRect(TZoomButton::Left, TRect{CursorX, CursorY, CursorX, CursorY}, WheelDelta > 0);
    return;
  }
  const int32_t d = WheelDelta >= 0 ? 20 : -20;
  const int32_t W = ViewWidth, H = ViewHeight;
  double x1, y1, x2, y2;
  if (!TransPointAfBack(Project.KoefGaussScr, W / d, H / d, x1, y1) ||
      !TransPointAfBack(Project.KoefGaussScr, W - W / d, H - H / d, x2, y2))
    return;
  ZoomToExtents(TGabarit{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
}

void TSF_Form::PaintBoxMouseLeave() {
  if (!MiddlePan || ClosingFlag) return;
  MiddlePan = PanDragging = false;
  (void)PanByMouse(CursorX, CursorY);  // an unchanged view needs nothing more
}
