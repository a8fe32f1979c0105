#include "landscribe/app/mouse/MouseTools.h"

#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/edit/ObjectOps.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "landscribe/kernel/CodeMask.h"
#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/MessagePump.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/MapOps.h"
#include "landscribe/mapstore/MapWindowServices.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/UnDo.h"
#include "landscribe/app/Heartbeat.h"
#include "landscribe/app/MapList.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/app/SF_Form.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/dialogs/ParamDialogs.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/flow/FlowInfo.h"
#include "landscribe/mapview/pick/Blinker.h"
#include "landscribe/mapview/pick/ObjectMover.h"
#include "landscribe/mapview/pick/ObjectSearch.h"
#include "landscribe/mapview/pick/Pickers.h"
#include "landscribe/mapview/pick/SelectObjectForm.h"
#include "landscribe/mapview/Selection.h"
#include "landscribe/mapview/render/MapRender.h"
#include "landscribe/hydro/HydroServices.h"
#include "landscribe/raster/colorsep/CDivForm.h"
#include "landscribe/raster/edit/RasterEdit.h"
#include "landscribe/raster/georef/RastrPrivForm.h"
#include "landscribe/relief/profile/ProfilUnit.h"
#include "landscribe/selops/Capture.h"
#include "landscribe/mapview/render/RasterLayer.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/tools/ToolsForm.h"
#include "landscribe/mapview/view/MapView.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/codepage.h"
#include "platform/sys/numtext.h"
#include "platform/sys/path.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/interaction.h"


namespace {

constexpr uint16_t kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;
// The largest single-precision number: the outer square of a cutting
// polygon that keeps everything outside its hole.
constexpr double kHugeCoord = 3.4028234663852886e+38;
// The union widens its aperture from 5 pixels by doubling, three times.
constexpr int32_t kRestPickRadius = 5;
constexpr int32_t kUnionTries = 3;
// The second choice window of the union sits this far from the first.
constexpr int32_t kSecondChoiceOffset = 20;

gdi::Canvas* SurfaceCanvas() { return MainPaintBox != nullptr ? &MainPaintBox->Canvas() : nullptr; }

void Error(const std::string& Text) { ui::MessageBox(Text, "", ui::MsgKind::Error, ui::MsgButtons::Ok); }



// The modifier keys alone (the button states are not compared).
ui::Shift Modifiers(ui::Shift S) { return S & (ui::ssShift | ui::ssAlt | ui::ssCtrl); }

void RerankActiveMap(bool FromBegin) {
  const int32_t m = Project.ActiveMap;
  ISFFile* SF = SlotMap(m);
  TRankOut* rank = m >= 1 && m <= Project.Count ? Project.ElProject[m].RankOut : nullptr;
  if (SF == nullptr || rank == nullptr) return;
  if (FromBegin) rank->Clear();
  rank->Rank(SF, FromBegin);
}

int32_t BaseLoc(int32_t Map, int32_t Rec) {
  ISFFile* SF = SlotMap(Map);
  if (SF == nullptr || !SF->GetNumbObject(Rec)) return 0;
  int32_t loc = SF->GetLoc();
  ConvertLocToBase(loc);
  return loc;
}

// The screen point in the view plane.
bool ToPlane(int32_t X, int32_t Y, double& PX, double& PY) {
  return TransPointAfBack(Project.KoefGaussScr, X, Y, PX, PY);
}

// A screen point as a raster pixel of the raster view, rounded.
void ToRasterPixel(int32_t X, int32_t Y, int32_t& Col, int32_t& Row) {
  double c = X, r = Y;
  if (RastrScale >= 1) {
    c = double(X) / RastrScale;
    r = double(Y) / RastrScale;
  } else if (RastrScale <= -2) {
    c = double(X) * -RastrScale;
    r = double(Y) * -RastrScale;
  }
  Col = XRastrBeg + int32_t(std::nearbyint(c));
  Row = YRastrBeg + int32_t(std::nearbyint(r));
}

bool AskNewMapName(std::string& Name) {
  ui::SaveDialog local;
  ui::SaveDialog& d = SF_Form != nullptr ? SF_Form->SaveSFDialog : local;
  if (!d.Execute()) return false;
  Name = d.FileName;
  const std::string up = sys::UpperCp1251(Name);
  if (up.size() < 3 || up.compare(up.size() - 3, 3, ".SF") != 0) Name += ".sf";
  if (IsOpenMapName(Name)) {
    Error(kOpenMapNameText);
    return false;
  }
  return true;
}

bool CutByPolygon(int32_t ExclMap, int32_t ExclRec, const std::string& Mask, const TPolyMetric& Polygon) {
  std::string name;
  if (!AskNewMapName(name)) return false;
  return CutMapsByPolygon(ExclMap, ExclRec, Mask, Polygon, WorkMap, name, true);
}

void RectPolygon(TPolyMetric& P, double X1, double Y1, double X2, double Y2) {
  const TPointDouble r[5] = {{X1, Y1}, {X2, Y1}, {X2, Y2}, {X1, Y2}, {X1, Y1}};
  (void)P.AddSubObj(r, 5);  // five points of one part: always taken
}

void HugeSquare(TPolyMetric& P) { RectPolygon(P, -kHugeCoord, -kHugeCoord, kHugeCoord, kHugeCoord); }

// Rules 14 and 16: the rectangle in the plane, shown for confirmation.
void RectangleDialog(const TRect& R, bool Hole) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!ToPlane(R.Left, R.Top, x1, y1) || !ToPlane(R.Right, R.Bottom, x2, y2)) return;
  if (KoordForm == nullptr) CreateParamDialogs();
  KoordForm->Edit1->SetText(sys::FormatG16(x1));
  KoordForm->Edit2->SetText(sys::FormatG16(y1));
  KoordForm->Edit3->SetText(sys::FormatG16(x2));
  KoordForm->Edit4->SetText(sys::FormatG16(y2));
  if (KoordForm->ShowModal() != ui::mrOk) return;
  double v[4];
  ui::Edit* e[4] = {KoordForm->Edit1, KoordForm->Edit2, KoordForm->Edit3, KoordForm->Edit4};
  for (int i = 0; i < 4; ++i)
    if (!sys::ParseDoubleText(e[i]->Text(), v[i], true)) return;
  // The cut tells its own failures; false also when the person cancels
  // the new map's name.
  if (Hole)
    (void)CutHoleInMapsAtRect(v[0], v[1], v[2], v[3]);  // told by the cut
  else
    (void)CutMapsToRect(v[0], v[1], v[2], v[3]);  // told by the cut
}

// Rule 15.
void GroupDeletion(const TRect& R) {
  ClearSelection();
  (void)CaptureObjectsInRect(R, 2, false, true);  // always true
  RedrawMap();
  if (SelObjects == nullptr || SelObjects->Count() == 0) {
    Error(kNoObjectsToDeleteText);
  } else if (ui::MessageBox(kDeleteObjectsText, "", ui::MsgKind::Confirmation, ui::MsgButtons::OkCancel) ==
             ui::mrOk) {
    // The objects of every map go, or none: a deletion refused half way
    // puts back the ones made before it.
    (void)RunMapEdit(kEveryOpenMap, [] {  // false: refused, told, and the maps as they were
      for (int32_t i = 1; i <= SelObjects->Count(); ++i) {
        const TPoint p = SelObjects->GetVal(i);  // (record, map)
        if (ISFFile* SF = SlotMap(p.Y); SF != nullptr && !SF->DelNumbObject(p.X)) {
          TellEditFailure("Не могу удалить объект из файла " + Project.ElProject[p.Y].FileName);
          return false;
        }
      }
      return true;
    });
  }
  ClearSelection();
  RedrawMap();
  if (MouseRect != nullptr) MouseRect->Start();
}

// Rule 17.
void Subtraction(int32_t X, int32_t Y) {
  if (PickObjectAtCursor(X, Y, "*", false, "3") != 1) return;
  const int32_t map1 = Project.ActiveMap, rec1 = Project.ActiveObject;
  if (PickObjectAtCursor(X, Y, "*", false, "3") != 1) return;
  const int32_t map2 = Project.ActiveMap, rec2 = Project.ActiveObject;
  if (map1 == map2 && rec1 == rec2) {
    Error(kCommonAreaText);
    return;
  }
  if (map1 != map2) {
    Error(kTwoMapsText);
    return;
  }
  SetWaitCursor();
  // A failure is told inside and leaves the map as it was; the view is
  // refreshed either way.
  (void)SubtractAreaObjects(map1, rec1, rec2);
  RestoreCursor();
  RerankActiveMap(true);
  RedrawMap();
}

// Rule 22.
void UnionOrJoin(int32_t X, int32_t Y) {
  PickRadius = kRestPickRadius;
  bool found = false;
  for (int32_t t = 0; t < kUnionTries && !found; ++t) {
    PickRadius *= 2;
    FindObjectsAtPoint(X, Y, "*", *ObjSpisok, false, 0, "*");
    const TRect sq{X - PickRadius, Y - PickRadius, X + PickRadius, Y + PickRadius};
    found = ObjSpisok->Count() > 1 && FilterLinesInRect(*ObjSpisok, sq);
  }
  const int32_t aperture = PickRadius;
  PickRadius = kRestPickRadius;
  if (!found || ObjSpisok->Count() < 2) {
    Error(kUnionNotFoundText);
    return;
  }
  TElSpis a{}, b{};
  if (ObjSpisok->Count() == 2) {
    ObjSpisok->Get(1, a);
    ObjSpisok->Get(2, b);
    Project.ActiveMap = a.NumbMapInProject;
  } else {
    if (PickFromList(X, Y, *ObjSpisok) != 1) return;
    ObjSpisok->Get(ChosenCandidate, a);
    (void)ObjSpisok->Delete(ChosenCandidate);  // the chosen one is in the list: PickFromList gave it
    if (PickFromList(X + kSecondChoiceOffset, Y + kSecondChoiceOffset, *ObjSpisok) != 1) return;
    ObjSpisok->Get(ChosenCandidate, b);
    Project.ActiveMap = a.NumbMapInProject;
  }
  (void)aperture;
  const int32_t la = BaseLoc(a.NumbMapInProject, a.NumbZap), lb = BaseLoc(b.NumbMapInProject, b.NumbZap);
  if (la != lb || (la != 2 && la != 3)) {
    Error(kSameLocText);
    return;
  }
  if (a.NumbMapInProject == b.NumbMapInProject && a.NumbZap == b.NumbZap) {
    Error(kTwoDifferentText);
    return;
  }
  // The operation acts on records of one map: a pair from two maps would
  // combine unrelated records of the first.
  if (a.NumbMapInProject != b.NumbMapInProject) {
    Error(kTwoMapsText);
    return;
  }
  const int32_t map = a.NumbMapInProject;
  SetWaitCursor();
  const bool ok = la == 3 ? UnionAreaObjects(map, a.NumbZap, b.NumbZap) : JoinLineObjects(map, a.NumbZap, b.NumbZap);
  RestoreCursor();
  // The step is recorded only for a written object, with that object's
  // record, so that undo never deletes an unrelated one.
  ISFFile* SF = SlotMap(map);
  if (ok && SF != nullptr && MapUnDo != nullptr && MapUnDo->Add2IsxObj(kUnDoReplaced, map, a.NumbZap, b.NumbZap) &&
      MapUnDo->Set2NewObj(SF->GetNumbZap(), 0)) {
    if (UndoButton != nullptr) UndoButton->SetEnabled(true);
    if (RedoButton != nullptr) RedoButton->SetEnabled(false);
  }
  RerankActiveMap(false);
  RedrawMap();
}

// Rule 23.
void CutByLine(int32_t X, int32_t Y) {
  if (PickObjectAtCursor(X, Y, "*", false, "3") != 1) {
    Error(kNoAreaText);
    return;
  }
  const int32_t map1 = Project.ActiveMap, rec1 = Project.ActiveObject;
  const int32_t loc1 = SlotMap(map1) != nullptr && SlotMap(map1)->GetNumbObject(rec1) ? SlotMap(map1)->GetLoc() : 0;
  if (loc1 != 3 && loc1 != 9) {
    Error(kFirstAreaText);
    return;
  }
  if (PickObjectAtCursor(X, Y, "*", true, "2") != 1) {
    Error(kNoLineText);
    return;
  }
  const int32_t map2 = Project.ActiveMap, rec2 = Project.ActiveObject;
  const int32_t loc2 = SlotMap(map2) != nullptr && SlotMap(map2)->GetNumbObject(rec2) ? SlotMap(map2)->GetLoc() : 0;
  if (loc2 != 2) {
    Error(kSecondLineText);
    return;
  }
  if (map1 != map2) {
    Error(kTwoMapsText);
    return;
  }
  SetWaitCursor();
  const bool ok = CutAreaByLineObject(map1, rec1, rec2);
  RestoreCursor();
  ui::MessageBox(ok ? kCutDoneText : kCutFailedText);
  RedrawMap();
}

// Rules 4-7.
void ColourPick(int32_t Set, ui::Shift Shift, int32_t X, int32_t Y) {
  if (!RastrMode) return;
  uint32_t colour = 0;
  if (!GetRasterColorAtScreen(X, Y, colour)) return;
  const bool remove = Modifiers(Shift) == ui::ssAlt;
  if (CDivForm != nullptr) CDivForm->ColourPicked(Set, !remove, colour);
  RedrawMap();
}

// Rule 21.
void Profile(int32_t X, int32_t Y) {
  if (PickObjectAtCursor(X, Y, "*", false, "*") != 1) return;
  if (EditLine == nullptr || !EditLineFromActiveObject(*EditLine)) return;
  while (EditLine->CountPoly() > 1)
    if (!EditLine->DelSubObj(EditLine->CountPoly())) return;
  // False only for a line without points, which was refused above.
  (void)DrawEditLineOverlay(*EditLine, false);
  const bool sameMap = Project.ActiveMap == LastTinMap;
  // A map whose triangulation was not built, or not to its end, is not
  // taken as the one built.
  if (ShowHeightProfile(Project.ActiveMap, sameMap))
    LastTinMap = TriangulationIsOfMap(Project.ActiveMap) ? Project.ActiveMap : 0;
}

// Rule 37.
void ReferencePoint(int32_t X, int32_t Y) {
  double px = 0, py = 0;
  if (!ToPlane(X, Y, px, py)) return;
  int32_t col = 0, row = 0;
  ToRasterPixel(X, Y, col, row);
  if (RastrPrivForm != nullptr) {
    if (!RefPointPickRaster)
      RastrPrivForm->SetRefPointFromMapWindow(false, px, py);
    else
      RastrPrivForm->SetRefPointFromMapWindow(true, col, row);
  }
  RefPointPickRaster = !RefPointPickRaster;
}

// Rule 34, left or middle: the capture mode from the exact modifier set.
void CaptureByRect(const TRect& R, ui::Shift Shift) {
  const ui::Shift m = Modifiers(Shift);
  int32_t mode = 2;
  bool holes = false;
  if (m == ui::ssAlt) {
    mode = 3;
  } else if (m == ui::ssCtrl || m == (ui::ssShift | ui::ssCtrl)) {
    holes = true;
  } else if (m == (ui::ssAlt | ui::ssCtrl)) {
    mode = 3;
    holes = true;
  }
  (void)CaptureObjectsInRect(R, mode, holes, SelCaptureInclusion == 0);  // always true
  RedrawMap();
}

void AutoShift(int32_t X, int32_t Y, bool& Shifted) {
  Shifted = false;
  const bool editing = (RedMode && VertexCaptureOn) || (CreateMode && CreatingLine);
  if (!AutoShiftOn || !editing) return;
  const int32_t c = std::max<int32_t>(4, int32_t(std::nearbyint(AutoShiftZone)));
  const int32_t w = ViewWidth, h = ViewHeight;
  const gdi::Point p = ui::CursorPos();
  uint16_t key = 0;
  if (X < w / c) {
    ui::SetCursorPos(p.x + w / 4, p.y);
    key = kVkLeft;
  } else if (X > (w / c) * (c - 1)) {
    ui::SetCursorPos(p.x - w / 4, p.y);
    key = kVkRight;
  } else if (Y < h / c) {
    ui::SetCursorPos(p.x, p.y + h / 4);
    key = kVkUp;
  } else if (Y > (h / c) * (c - 1)) {
    ui::SetCursorPos(p.x, p.y - h / 4);
    key = kVkDown;
  }
  if (key != 0) {
    SendKeyToMainForm(key);
    Shifted = true;
  }
}

void PanPreview(int32_t X, int32_t Y) {
  if (!((PanMode || MiddlePan) && PanDragging) || (X == PanAnchor.Right && Y == PanAnchor.Bottom)) return;
  if (OverlayBitmap == nullptr || BackBuffer == nullptr || MainPaintBox == nullptr) return;
  const int32_t dx = PanAnchor.Left - X, dy = PanAnchor.Top - Y;
  gdi::Canvas& o = OverlayBitmap->canvas();
  FillBitmap(*OverlayBitmap, kMapBackground);
  // Only the part that lies inside the back buffer is copied; beyond it the
  // background shows.
  const int32_t sx = BufOffsetX + dx, sy = BufOffsetY + dy;
  const int32_t x0 = std::max(0, -sx), y0 = std::max(0, -sy);
  const int32_t x1 = std::min(ViewWidth, BackBuffer->Width() - sx), y1 = std::min(ViewHeight, BackBuffer->Height() - sy);
  // A copy that cannot be made leaves the preview as it was until the pan
  // ends and the map is drawn anew.
  if (x1 > x0 && y1 > y0) (void)o.BitBlt(x0, y0, x1 - x0, y1 - y0, BackBuffer->canvas(), sx + x0, sy + y0, gdi::SRCCOPY);
  (void)MainPaintBox->Canvas().BitBlt(0, 0, ViewWidth, ViewHeight, o, 0, 0, gdi::SRCCOPY);
  PanAnchor.Right = X;
  PanAnchor.Bottom = Y;
}

// The tools whose release changes the maps, the rasters, their reference
// points or the selection. The views, the readings and the colour picks
// are not among them.
bool ChangingToolOn() {
  return BrushRastrMode || ClearRastrMode || (SdvigPointMode && VertexCaptureOn && VertexDragging) || CaptureArmed ||
         HeightPointMode || CreateMode || RedMode || EditHoleMode || CutMapMode || DelGroupMode || HoleMapMode ||
         CutHoleMode || HoleUnderObjMode || RastrCutMode || HydroLinkMode || UnionMode || CutSqMode || DelMode ||
         DeleteHoleMode || CreateObjInHoleMode || ChangeContourMode || MoveMode || ShiftHoleMode || SelectMode ||
         SaveOneObjMode || ReversMode || RefPointPickMode;
}

}  // namespace

bool RasterValueFits(int64_t V) { return V >= -32768 && V <= 32767; }

void MapMouseDown(ui::MouseButton Button, ui::Shift Shift, int32_t X, int32_t Y) {
  (void)Shift;
  if (ClosingFlag) return;
  BlinkerStop();
  if (Project.Count < 1) return;
  if (ClearRastrMode && MouseRect != nullptr) MouseRect->Start();
  // Beg only takes the corner and the canvas: its answer is always false.
  if (MouseRect != nullptr) (void)MouseRect->Beg(X, Y, SurfaceCanvas());
  if (DrawBusy) return;
  const bool left = Button == ui::MouseButton::Left;
  if (DistanceMode && left) {
    MeasureSum += MeasureLength;
    RubberSegmentNew = RubberSegment = gdi::Rect{X, Y, X, Y};
  }
  if (RedMode || EditHoleMode) {
    if (!left) return;
    if (SdvigPointMode && VertexCaptureOn) {
      VertexDragging = true;
      return;
    }
  }
  if (Button == ui::MouseButton::Middle) {
    MiddlePan = PanDragging = true;
    PanAnchor = TRect{X, Y, X, Y};
    PanStart(X, Y);
    return;
  }
  if ((ZoomInMode || ZoomOutMode) && MouseRect != nullptr) {
    MouseRect->Start();
    (void)MouseRect->Beg(X, Y, SurfaceCanvas());  // always false, as above
    RubberSegment = RubberSegmentNew;
  }
  if (!left) return;
  if (PanMode) {
    PanDragging = true;
    PanAnchor = TRect{X, Y, X, Y};
    PanStart(X, Y);
  }
  if (SelectMode && MouseRect != nullptr) {
    MouseRect->Start();
    (void)MouseRect->Beg(X, Y, SurfaceCanvas());  // always false, as above
  }
}

void MapMouseMove(ui::Shift Shift, int32_t X, int32_t Y) {
  (void)Shift;
  if (ClosingFlag || Project.Count < 1 || DrawBusy) return;
  if (X == CursorX && Y == CursorY) return;
  CursorX = X;
  CursorY = Y;
  RubberSegmentNew.right = X;
  RubberSegmentNew.bottom = Y;
  double px = 0, py = 0;
  if (!ToPlane(X, Y, px, py)) {
    if (MainStatusBar != nullptr) ClearStatusBar(MainStatusBar);
    return;
  }
  if (MainStatusBar != nullptr) UpdateStatusBar(X, Y, MainStatusBar);
  if (MouseRect != nullptr && MouseRect->InUse()) {
    (void)MouseRect->Continue(X, Y);  // armed (InUse): always true
    return;
  }
  if (CaptureSourcePicked) {
    CaptureFeedback(X, Y);
    return;
  }
  bool shifted = false;
  AutoShift(X, Y, shifted);
  if (shifted) return;
  if (VertexCaptureOn) {
    EditFeedback(X, Y);
    return;
  }
  if (CreateMode && CreatingLine) {
    CreateRubber(X, Y);
    return;
  }
  RubberSegment = RubberSegmentNew;
  PanPreview(X, Y);
  if (MoveMode || ShiftHoleMode) ObjectMover.Drag(X, Y);
  if (FlowInfoMode && FlowFollowMouse && FlowForm != nullptr)
    FlowForm->SetBounds(X + FlowOffsetX, Y + FlowOffsetY, FlowForm->Width(), FlowForm->Height());
}

void MapMouseUp(ui::MouseButton Button, ui::Shift Shift, int32_t X, int32_t Y) {
  if (ClosingFlag || Project.Count < 1 || DrawBusy) return;
  TRect R{0, 0, 0, 0};
  // Not armed: false with R all 0, which the tools below take as no
  // rectangle dragged.
  if (MouseRect != nullptr) (void)MouseRect->Finish(R);
  const bool left = Button == ui::MouseButton::Left;
  // 1: the end of a middle-button drag, in any mode.
  if (MiddlePan) {
    MiddlePan = PanDragging = false;
    (void)PanByMouse(X, Y);  // an unchanged view needs nothing more
    return;
  }
  // Beneath a command of a tool window, which lets the messages through,
  // the maps may be looked at but not changed: the command works on them.
  if (ChangingToolOn() && RefusedWhileCommandRuns()) {
    VertexDragging = false;
    return;
  }
  // 2: flood fill of the height raster.
  if (BrushRastrMode) {
    if (!RastrMode || CurrentRasterBytes() != 2) return;
    if (!RasterValueFits(RastrFillValue)) {
      Error(kRasterValueText);
      return;
    }
    int32_t col = 0, row = 0;
    ToRasterPixel(X, Y, col, row);
    ClearProgressBar();
    SetProgressCaption("Инструменты растра");
    SetProgressPos(0);
    SetProgressStatus("Выполняется заливка...");
    ShowProgress();
    // A click off the raster or on the fill value itself fills nothing; the
    // redraw shows what was filled.
    (void)FloodFillCurrentRaster(col, row, RastrFillValue);
    ClearProgressBar();
    HideProgress();
    RedrawMap();
    return;
  }
  // 3: values replaced in R.
  if (ClearRastrMode) {
    if (!RastrMode) return;
    if (!RasterValueFits(RastrEraserNewValue)) {
      Error(kRasterValueText);
      return;
    }
    // A rectangle off the raster replaces nothing; a lack of memory is told
    // by the replacement itself.
    (void)EraseValuesInRect(R);
    RedrawMap();
    return;
  }
  // 4-7: colour picking; another button ends the release.
  const bool* picks[4] = {&CDivPickMain, &CDivPickExp, &CDivPickEros, &CDivPickPal};
  for (int32_t s = 0; s < 4; ++s) {
    if (!*picks[s]) continue;
    if (left) ColourPick(s, Shift, X, Y);
    return;
  }
  // 8-13: the editing of lines and objects.
  if (SdvigPointMode && VertexCaptureOn && VertexDragging) {
    VertexDragEnd(X, Y);
    return;
  }
  if (CaptureArmed) {
    VertexCaptureClick(Button, X, Y);
    return;
  }
  if (HeightPointMode && left) {
    // False for a click outside the maps or a point the person cancelled:
    // nothing was added.
    (void)CreateHeightPoint(X, Y, SpotHeightCode, SpotHeightAttr, "0");
    CreatingLine = false;
    RedrawMap();
    return;
  }
  const bool lr = left || Button == ui::MouseButton::Right;
  if (CreateMode && lr) {
    CreateLineClick(Button, Shift, X, Y);
    return;
  }
  if (RedMode && lr) {
    EditObjectClick(Button, Shift, X, Y);
    return;
  }
  if (EditHoleMode && lr) {
    EditHoleClick(Button, Shift, X, Y);
    return;
  }
  // 14-19: rectangles and one-shot tools.
  if (CutMapMode) {
    CutMapMode = false;
    RectangleDialog(R, false);
    return;
  }
  if (DelGroupMode) {
    GroupDeletion(R);
    return;
  }
  if (HoleMapMode) {
    HoleMapMode = false;
    RectangleDialog(R, true);
    return;
  }
  if (CutHoleMode) {
    Subtraction(X, Y);
    return;
  }
  if (HoleUnderObjMode) {
    HoleUnderObjMode = false;
    if (PickObjectAtCursor(X, Y, "*", false, "3") == 1) {
      SetWaitCursor();
      // Told inside (a bad mask, the cut's own failures); false also for a
      // cancelled question.
      (void)CutAwayUnderObject();
      RestoreCursor();
      RerankActiveMap(true);
      RedrawMap();
    }
    return;
  }
  if (RastrCutMode) {
    RastrCutMode = false;
    if (ToolsForm != nullptr)
      if (TToolButton* b = ToolsForm->Button("tbRastrCut")) b->SetDown(false);
    if (!RastrMode || CurrRaster == nullptr) {
      Error(kOpenRasterText);
      return;
    }
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    ToRasterPixel(R.Left, R.Top, c1, r1);
    ToRasterPixel(R.Right, R.Bottom, c2, r2);
    (void)CutFirstRasterFragment(c1, r1, c2, r2);  // the cut tells its own failures
    return;
  }
  // 20-23: tools on picked objects.
  if (HydroLinkMode) {
    if (PickObjectAtCursor(X, Y, "*", false, "*") == 1) {
      SetWaitCursor();
      // No river system at the object selects nothing, which the redraw
      // shows.
      (void)SelectRiverSystem();
      RestoreCursor();
      RedrawMap();
    }
    return;
  }
  if (ProfilObjMode) Profile(X, Y);  // the tests go on
  if (UnionMode) {
    UnionOrJoin(X, Y);
    return;
  }
  if (CutSqMode) {
    CutByLine(X, Y);
    return;
  }
  if (CreateMode || RedMode) return;
  // 25-31: click actions.
  if (DelMode && left) {
    DeleteObjectAtCursor(X, Y);
    return;
  }
  if (DeleteHoleMode && left) {
    DeleteHoleAtCursor(X, Y);
    return;
  }
  if (CreateObjInHoleMode && left) {
    (void)CreateObjectInHoleAtCursor(X, Y);  // false: no hole chosen under the cursor
    return;
  }
  if (ChangeContourMode && left) {
    ChangeOuterContourAtCursor(X, Y);
    return;
  }
  if (MoveMode) {
    (void)ObjectMover.StartStop(false, Button, Shift, X, Y);  // false: nothing picked or dropped
    return;
  }
  if (ShiftHoleMode) {
    (void)ObjectMover.StartStop(true, Button, Shift, X, Y);  // false: nothing picked or dropped
    return;
  }
  if (InfoMode && left) {
    (void)InfoAtCursor(X, Y);  // false: no object under the cursor, nothing to show
    return;
  }
  // 32-34: view and selection.
  if (PanMode && PanDragging && left) {
    PanDragging = MiddlePan = false;
    (void)PanByMouse(X, Y);  // an unchanged view needs nothing more
    return;
  }
  if (ZoomInMode || ZoomOutMode) {
    // A view that stays as it was (a scale limit reached) needs nothing more.
    (void)ZoomToRect(Button == ui::MouseButton::Right ? TZoomButton::Right : TZoomButton::Left, R, ZoomInMode);
    return;
  }
  if (SelectMode) {
    if (Button == ui::MouseButton::Right) {
      ClearSelection();
      RedrawMap();
    } else {
      CaptureByRect(R, Shift);
    }
    return;
  }
  // 35-37.
  if (SaveOneObjMode) {
    std::string name;
    // A refusal is told inside, naming the file.
    if (PickObjectAtCursor(X, Y, "*", false, "*") == 1 && AskNewMapName(name)) (void)SaveActiveObjectAsMap(name);
    return;
  }
  if (ReversMode) {
    if (PickObjectAtCursor(X, Y, "*", false, "*") == 1 &&
        ui::MessageBox(kReverseText, "", ui::MsgKind::Confirmation, ui::MsgButtons::OkCancel) == ui::mrOk)
      (void)ReverseActiveObject();  // a failure is told inside; the map stays as it was
    return;
  }
  if (RefPointPickMode) ReferencePoint(X, Y);
}

bool SelectRiverSystem() {
  THydroPick pick;
  pick.Mask = HydroMask;
  pick.Eps = MetricCoords ? HydroEps : HydroEps / 30 / 60 / 60;
  pick.FormFactor = HydroFormFactor;
  pick.ExcludeKnownAreas = HydroBreakAtHeightAreas;
  pick.BreakAtWaterEdges = HydroBreakAtWaterEdges;
  pick.AttrH = HydroHeightAttr;
  pick.AttrMark = HydroWaterEdgeAttr;
  pick.AttrName = HydroNameAttr;
  if (FormPickChains(Project.ActiveMap, pick) != 1) return false;
  std::vector<int32_t> links;
  if (CollectPickLinks(Project.ActiveObject, links) != 1) return false;
  ClearSelection();
  // The index first, so that the renderer and the merges see each link.
  // False for a link already selected: it stays selected once.
  for (int32_t rec : links) (void)AppendToSelection(rec, Project.ActiveMap);
  RecountSelection();
  ShowSelection = true;
  return true;
}

bool CutAwayUnderObject() {
  if (GetParamForm == nullptr) CreateParamDialogs();
  GetParamForm->Label1->SetCaption(kCutMaskPrompt);
  GetParamForm->Edit1->SetText("2*");
  if (GetParamForm->ShowModal() != ui::mrOk) return false;
  const std::string mask = GetParamForm->Edit1->Text();
  if (const int32_t pos = InvalidMaskPos(mask); pos != 0) {
    Error(InvalidMaskText(mask, pos));
    return false;
  }
  ISFFile* SF = SlotMap(Project.ActiveMap);
  TPolyMetric obj;
  if (SF == nullptr || !SF->GetNumbObject(Project.ActiveObject) || !GetObjMetric(SF, obj) || obj.CountPoly() < 1)
    return false;
  TPolyMetric poly;
  HugeSquare(poly);
  if (!poly.AddSubObj(obj.GetPointerToSubObj(1), obj.GetArrCountVal(1))) return false;
  return CutByPolygon(Project.ActiveMap, Project.ActiveObject, mask, poly);
}

bool CutMapsToRect(double X1, double Y1, double X2, double Y2) {
  TPolyMetric poly;
  RectPolygon(poly, X1, Y1, X2, Y2);
  return CutByPolygon(0, 0, "*", poly);
}

bool CutHoleInMapsAtRect(double X1, double Y1, double X2, double Y2) {
  TPolyMetric poly;
  HugeSquare(poly);
  RectPolygon(poly, X1, Y1, X2, Y2);
  return CutByPolygon(0, 0, "*", poly);
}
