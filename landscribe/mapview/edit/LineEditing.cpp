#include "landscribe/mapview/edit/LineEditing.h"

#include "landscribe/mapview/edit/CreateList.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapWindowServices.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/UnDo.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/edit/EditHeights.h"
#include "landscribe/mapview/edit/ObjectOps.h"
#include "landscribe/mapview/edit/Shaping.h"
#include "landscribe/mapview/MouseState.h"
#include "landscribe/mapview/pick/ObjectSearch.h"
#include "landscribe/mapview/pick/Pickers.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/tools/ToolsForm.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"

int32_t InsertedPointCount = 0;
int32_t RangeStep = 0;
int32_t ActiveMapBuf = 0, ActiveObjectBuf = 0;

namespace {

bool ToPlanePoint(int32_t X, int32_t Y, TPointDouble& P) {
  return TransPointAfBack(Project.KoefGaussScr, X, Y, P.X, P.Y);
}

void Draw(bool Creating, TPolyPolyLineM& Line) { DrawEditedLine(Creating, Line, Project.KoefGaussScr); }

bool ActiveMapOk() {
  return Project.ActiveMap >= 1 && Project.ActiveMap <= Project.Count && SlotMap(Project.ActiveMap) != nullptr;
}

// EditLine in the active map's own coordinates, in Out.
bool EditLineInMap(TPolyMetric& Out) {
  if (!ActiveMapOk() || !Out.CopyFrom(*EditLine)) return false;
  return Out.TransAfForw(Project.KoefGaussScr) && Out.TransAfBack(Project.ElProject[Project.ActiveMap].KoefLocScr);
}

void FinishEdit(bool Hole) {
  // A failure is told inside, and the edit goes on.
  (void)(Hole ? FinishEditedHole() : FinishEditedObject());
}

void MarkUndo() {
  if (UndoButton != nullptr) UndoButton->SetEnabled(true);
  if (RedoButton != nullptr) RedoButton->SetEnabled(false);
}

void SetEditButtons(bool On) {
  if (ToolsForm == nullptr) return;
  for (const char* n : {"ToolButtonCopy", "ToolButtonCut", "ToolButtonChangeCode", "ToolButtonBufZone",
                        "ToolButtonLock", "ToolButtonZaxv", "ToolButtonFirstPoint"})
    if (TToolButton* b = ToolsForm->Button(n)) b->SetEnabled(On);
}

// The picked object (or hole) into EditLine, with its undo snapshot.
void StartObjectEdit(bool Hole) {
  EditHeights.Start(*EditLine, Project.ActiveMap, Project.ActiveObject, Hole ? Project.ActiveHole : 0);
  EditLine->SetFlagDrawVector(false);
  Draw(false, *EditLine);
  RangeStep = 0;
  VertexCaptureOn = true;
  if (!Hole) EnableEditButtons();
  if (MapUnDo != nullptr && MapUnDo->AddObj(kUnDoChanged, Project.ActiveMap, Project.ActiveObject)) MarkUndo();
}

// The right button of the editing modes.
void RightClickOfEdit(bool Hole) {
  if (InsertPointsOn) {
    FinishEdit(Hole);
    return;
  }
  if (!VertexCaptureOn) return;
  CommitHooks().ClearLineTrace();
  if (EditLine->Changed()) {
    FinishEdit(Hole);
  } else {
    CancelEdit();
    RedrawState = 1;
    CopyBackBuffer();
  }
}

// Inserting the point P next to the active vertex, the side settled by the
// first point of a run (objects only).
void InsertPoint(const TPointDouble& P, bool SideRule) {
  TPolyPolyLineM& line = *EditLine;
  int32_t v = 0;
  if (!line.GetActiveVertex(v)) return;
  if (SideRule) {
    ++InsertedPointCount;
    const int32_t n = line.CountPoints();
    const bool atEnd = line.GetFlagInsBeg() ? v == 1 : v == n;
    int sub = 0, in = 0;
    // The neighbour is looked for inside the active vertex's part only.
    if (InsertedPointCount == 1 && !atEnd && line.GetNumbSubObj(v, sub, in)) {
      const int32_t cnt = line.GetArrCountVal(sub);
      const auto d2 = [&](int32_t i) {
        const TPointDouble q = line.GetMetricVal(i);
        return (q.X - P.X) * (q.X - P.X) + (q.Y - P.Y) * (q.Y - P.Y);
      };
      if (!line.GetFlagInsBeg() && in < cnt && d2(v + 1) < d2(v)) {
        ++v;
        line.SetFlagInsBeg(true);
      } else if (line.GetFlagInsBeg() && in > 1 && d2(v - 1) < d2(v)) {
        --v;
        line.SetFlagInsBeg(false);
      }
    }
  }
  int32_t at = v;
  if (line.GetFlagInsBeg()) {
    if (!line.InsertPoint(v, P)) return;
  } else {
    if (!line.InsertPointAfter(v, P)) return;
    at = v + 1;
  }
  line.ClearAllActiveVertexes();
  (void)line.SetActiveVertex(at);  // the point just inserted exists
  if (SideRule && RectMode) SquarePointAt(at, line, MetricCoords, line.GetFlagInsBeg());
  Draw(false, line);
}

// A left click that starts inserting: the vertices strictly inside the
// chosen range go, its first end becomes the only active vertex.
void StartInserting(TPolyPolyLineM& Line) {
  InsertPointsOn = true;
  InsertedPointCount = 0;
  int32_t b = 0, e = 0;
  if (Line.GetActiveVertexes(true, b, e) && e > b + 1 && !Line.DelInsideActiveVertexes()) return;
  if (b < 1 && !Line.GetActiveVertex(b)) return;
  Line.ClearAllActiveVertexes();
  (void)Line.SetActiveVertex(b);  // b is a vertex the line has just given
  Draw(false, Line);
}

// The start of a drag and the insertion of a point by a left click; true
// when the click was an insertion.
bool InsertClick(int32_t X, int32_t Y, bool SideRule) {
  if (SdvigPointMode && VertexCaptureOn) VertexDragging = true;
  if (!InsertPointsOn) return false;
  TPointDouble p{};
  if (ToPlanePoint(X, Y, p)) InsertPoint(p, SideRule);
  return true;
}

// The right-angle point (X2, Y2) replaces the cursor at (X, Y): the end of
// the rubber segment, the last cursor position and the mouse pointer
// follow it.
void FollowCursor(int32_t X, int32_t Y, int32_t X2, int32_t Y2) {
  RubberSegmentNew.right = X2;
  RubberSegmentNew.bottom = Y2;
  CursorX = X2;
  CursorY = Y2;
  if (X2 == X && Y2 == Y) return;
  const gdi::Point p = ui::CursorPos();
  ui::SetCursorPos(p.x + X2 - X, p.y + Y2 - Y);
}

}  // namespace

void TellEditNotWritten() {
  const std::string name = ActiveMapOk() ? Project.ElProject[Project.ActiveMap].FileName : std::string();
  TellEditFailure(kObjectNotWrittenText + name);
}

void EnableEditButtons() { SetEditButtons(true); }
void DisableEditButtons() { SetEditButtons(false); }

void CancelEdit() {
  VertexCaptureOn = false;
  InsertPointsOn = false;
  DisableEditButtons();
  if (EditLine != nullptr) EditLine->Clear();
  EditHeights.Clear();
}

namespace {

// The edited object's geometry written back; false when the map would not
// take it.
bool WriteBackObject() {
  TPolyMetric m;
  ISFFile* SF = ActiveMapOk() ? SlotMap(Project.ActiveMap) : nullptr;
  if (SF == nullptr || !EditLineInMap(m)) return false;
  // An object stored with heights keeps them (new vertices interpolated).
  std::vector<double> z;
  const bool heights = EditHeights.For(*EditLine, Project.ActiveMap, Project.ActiveObject, 0, z);
  return SF->GetNumbObject(Project.ActiveObject) && (heights ? SetObjMetricZ(SF, m, z) : SetObjMetric(SF, m));
}

// The edited hole written back into its area; false when the map would not
// take it.
bool WriteBackHole() {
  TPolyMetric line;
  TObjGeom obj;
  ISFFile* SF = ActiveMapOk() ? SlotMap(Project.ActiveMap) : nullptr;
  if (SF == nullptr || !EditLineInMap(line) || !SF->GetNumbObject(Project.ActiveObject) || !obj.Read(SF))
    return false;
  const int32_t h = Project.ActiveHole;
  if (h >= 2 && h <= obj.Metric.CountPoly() && line.CountPoly() >= 1) {
    std::vector<double> zHole;
    if (obj.Is3D && !EditHeights.For(*EditLine, Project.ActiveMap, Project.ActiveObject, h, zHole)) return false;
    // The other parts with their heights, then the edited hole as the last.
    TPolyMetric out;
    std::vector<double> z;
    for (int32_t p = 1; p <= obj.Metric.CountPoly(); ++p) {
      if (p == h) continue;
      if (!out.AddSubObj(obj.Metric.GetPointerToSubObj(p), obj.Metric.GetArrCountVal(p))) return false;
      if (!obj.Is3D) continue;
      const TXYZ* q = obj.Metric3D.GetPointerToSubObj(p);
      for (int32_t i = 0; i < obj.Metric3D.GetArrCountVal(p); ++i) z.push_back(q[i].Z);
    }
    if (!out.AddSubObj(line.GetPointerToSubObj(1), line.GetArrCountVal(1))) return false;
    z.insert(z.end(), zHole.begin(), zHole.begin() + std::min<size_t>(zHole.size(), size_t(line.GetArrCountVal(1))));
    if (!(obj.Is3D ? SetObjMetricZ(SF, out, z) : SetObjMetric(SF, out))) return false;
  }
  return true;
}

// The edit written back as an edit of the active map: a failure is told,
// naming the map, and keeps the edit going with the map as it was.
bool WriteBack(bool Hole) {
  return RunMapEdit(Project.ActiveMap, [Hole] {
    if (Hole ? WriteBackHole() : WriteBackObject()) return true;
    TellEditNotWritten();
    return false;
  });
}

}  // namespace

bool FinishEditedObject() {
  if (!WriteBack(false)) return false;
  CancelEdit();
  CommitHooks().ClearLineTrace();
  RedrawMap();
  return true;
}

bool FinishEditedHole() {
  if (!WriteBack(true)) return false;
  CancelEdit();
  RedrawMap();
  return true;
}

bool AddEditLineAsHole() {
  if (!EditLine->LockMetric() || EditLine->CountPoly() != 1 || EditLine->CountPoints() <= 3) return false;
  TPolyMetric hole, obj;
  ISFFile* SF = ActiveMapOk() ? SlotMap(Project.ActiveMap) : nullptr;
  if (SF == nullptr || !EditLineInMap(hole) || !SF->GetNumbObject(Project.ActiveObject)) return false;
  const int32_t loc = SF->GetLoc();
  if ((loc != 3 && loc != 9) || !GetObjMetric(SF, obj)) return false;
  if (!AllPointsInPolyMetric(hole.GetPointerToPoints(), hole.CountPoints(), obj)) {
    ui::MessageBox(kHoleOutsideText, "", ui::MsgKind::Error, ui::MsgButtons::Ok);
    return false;
  }
  if (MapUnDo != nullptr && MapUnDo->AddObj(kUnDoChanged, Project.ActiveMap, Project.ActiveObject)) MarkUndo();
  TObjGeom g;
  if (!g.Read(SF)) return false;
  if (!obj.AddSubObj(hole.GetPointerToSubObj(1), hole.GetArrCountVal(1))) {
    TellEditNotWritten();
    return false;
  }
  if (g.Is3D) {
    // A hole in an area with heights: each new vertex takes the height of
    // the nearest vertex of the area.
    std::vector<double> z;
    for (int32_t i = 1; i <= g.Metric3D.CountPoints(); ++i) z.push_back(g.Metric3D.GetMetricVal(i).Z);
    THeightRef ref;
    ref.Assign(g.Metric, z, 0);
    if (!ref.HeightsFor(obj, z) || !SetObjMetricZ(SF, obj, z)) {
      TellEditNotWritten();
      return false;
    }
  } else if (!SetObjMetric(SF, obj)) {
    TellEditNotWritten();
    return false;
  }
  if (loc == 3 && !SF->SetLoc(9)) {
    TellEditNotWritten();
    return false;
  }
  return true;
}

void CreateLineClick(ui::MouseButton Button, ui::Shift Shift, int32_t X, int32_t Y) {
  TPolyPolyLineM& line = *EditLine;
  if (Button == ui::MouseButton::Right) {
    if (!CreatingLine) return;
    const ui::Shift m = Shift & (ui::ssShift | ui::ssAlt | ui::ssCtrl | ui::ssDouble);
    if (m == ui::ssAlt || m == (ui::ssAlt | ui::ssDouble)) {
      // Two points or more: the last one can always go.
      if (line.CountPoints() >= 2) (void)line.DelEndVertex();
      Draw(true, line);
      return;
    }
    // A line that was not written (refused, or its object not made) stays
    // in creation, so that Esc abandons it and no later line starts from
    // its points unseen; the person has been told why.
    CreatingLine = !CommitEditedLine(0, 0) && line.CountPoints() > 0;
    return;
  }
  RubberSegmentNew = RubberSegment = gdi::Rect{X, Y, X, Y};
  TPointDouble p{};
  if (!ToPlanePoint(X, Y, p)) return;
  // The first click begins a new line: what another tool left in the edit
  // line (the object of a profile, say) is not part of it.
  if (!CreatingLine) line.Clear();
  if (line.CountPoly() < 1 && !line.AddEmptySubObj()) return;
  if (!line.AddPointToLastSubObj(p)) return;
  CreatingLine = true;
  if (RectMode) SquareLastPoint(line, MetricCoords);
  Draw(true, line);
  if (CreateByListMode) {
    const std::string entry = CreateListLine();
    const size_t s = entry.find_first_not_of(' ');
    std::string name2;
    std::vector<std::string> attrs;
    if (s != std::string::npos &&
        CreateListFeature(entry.substr(s, entry.find(' ', s) - s), name2, attrs) && name2 == "1") {
      CreatingLine = !CommitEditedLine(0, 0) && line.CountPoints() > 0;
      return;
    }
  }
  if (HouseMode && line.CountPoints() >= 3) {
    // A shape the map did not take stays drawn (told), for Esc.
    CreatingLine = MakeRectangleBy3Points(line, MetricCoords) && !CommitEditedLine(0, 0) && line.CountPoints() > 0;
  } else if (CircleMode && line.CountPoints() >= 3) {
    CreatingLine =
        MakeCircleBy3Points(line, MetricCoords, CircleStepDeg) && !CommitEditedLine(0, 0) && line.CountPoints() > 0;
  }
}

void EditObjectClick(ui::MouseButton Button, ui::Shift, int32_t X, int32_t Y) {
  TPolyPolyLineM& line = *EditLine;
  if (Button == ui::MouseButton::Right) {
    RightClickOfEdit(false);
    return;
  }
  if (InsertClick(X, Y, true)) return;
  if (VertexCaptureOn && CutMode) {
    if (ui::MessageBox(kCutObjectText, "", ui::MsgKind::Confirmation, ui::MsgButtons::OkCancel) != ui::mrOk) return;
    if (!ActiveMapOk() || !line.TransAfForw(Project.KoefGaussScr) ||
        !line.TransAfBack(Project.ElProject[Project.ActiveMap].KoefLocScr))
      return;
    // A failure is told inside and leaves the map as it was; the cut mode
    // ends either way.
    (void)SplitActiveLineAtVertex();
    VertexCaptureOn = InsertPointsOn = CutMode = false;
    if (ToolsForm != nullptr)
      if (TToolButton* t = ToolsForm->Button("ToolButtonCut")) t->SetDown(false);
    DisableEditButtons();
    line.Clear();
    RedrawMap();
    return;
  }
  if (VertexCaptureOn && (UrezMode || UrezDEMMode)) {
    int32_t v = 0;
    if (!line.GetActiveVertex(v)) return;
    const bool written = UrezMode ? SetWaterEdge(line, v, WaterEdgeCode, WaterEdgeAttr)
                                  : SetWaterEdgeFromDem(line, v, CurrRaster, WaterEdgeCode, WaterEdgeAttr);
    if (!written) TellEditNotWritten();
    SendKeyToMainForm(ui::VK_ESCAPE);
    RedrawMap();
    return;
  }
  if (VertexCaptureOn) {
    StartInserting(line);
    return;
  }
  if (PickObjectAtCursor(X, Y, "*", false, "*") != 1) return;
  if (!EditLineFromActiveObject(line)) return;
  line.SetFlagInsBeg(false);
  StartObjectEdit(false);
}

void EditHoleClick(ui::MouseButton Button, ui::Shift, int32_t X, int32_t Y) {
  TPolyPolyLineM& line = *EditLine;
  if (Button == ui::MouseButton::Right) {
    RightClickOfEdit(true);
    return;
  }
  if (InsertClick(X, Y, false)) return;
  if (VertexCaptureOn) {
    StartInserting(line);
    return;
  }
  int32_t map = 0, rec = 0, contour = 0;
  if (!PickHoleAtCursor(X, Y, map, rec, contour)) return;
  Project.ActiveMap = map;
  Project.ActiveObject = rec;
  Project.ActiveHole = contour;
  if (!EditLineFromActiveHole(line)) return;
  StartObjectEdit(true);
}

void VertexDragEnd(int32_t X, int32_t Y) {
  TPolyPolyLineM& line = *EditLine;
  VertexDragging = false;
  int32_t v = 0;
  if (!line.GetActiveVertex(v)) return;
  int sub = 0, in = 0;
  if (!line.GetNumbSubObj(v, sub, in)) return;
  const bool closed = line.IsLocked(sub);
  TPointDouble p{};
  if (!ToPlanePoint(X, Y, p)) return;
  EditHeights.Ref.Moved(line.GetMetricVal(v), p);
  line.SetMetricVal(v, p);
  const int32_t cnt = line.GetArrCountVal(sub);
  // Either end of a closed ring moves the other with it.
  if (closed && in == 1) line.SetMetricVal(v + cnt - 1, p);
  if (closed && in == cnt) line.SetMetricVal(v - cnt + 1, p);
  Draw(false, line);
}

void VertexCaptureClick(ui::MouseButton Button, int32_t X, int32_t Y) {
  const auto end = [] {
    CaptureSourcePicked = CaptureArmed = false;
    Project.ActiveMap = ActiveMapBuf;
    Project.ActiveObject = ActiveObjectBuf;
    Draw(false, *EditLine);
    EditLine2->Clear();
  };
  if (Button == ui::MouseButton::Right) {
    end();
    return;
  }
  if (!CaptureSourcePicked) {
    ActiveMapBuf = Project.ActiveMap;
    ActiveObjectBuf = Project.ActiveObject;
    if (PickObjectAtCursor(X, Y, "*", false, "*") != 1) return;
    if (!EditLineFromActiveObject(*EditLine2)) return;
    Draw(false, *EditLine2);
    CaptureSourcePicked = true;
    return;
  }
  int32_t b = 0, e = 0;
  if (!EditLine2->GetActiveVertexes(false, b, e)) return;
  if (e < 1) e = b;
  TPolyPolyLineM& line = *EditLine;
  int32_t v = 0;
  if (line.GetActiveVertex(v)) {
    if (SdvigPointMode && VertexCaptureOn) {
      const TPointDouble p = EditLine2->GetMetricVal(e);
      EditHeights.Ref.Moved(line.GetMetricVal(v), p);
      line.SetMetricVal(v, p);
    } else if (!line.GetFlagInsBeg()) {
      if (line.InsertPartMetricWithDirect(v + 1, EditLine2->GetPointerToPoints(), e, b)) {
        line.ClearAllActiveVertexes();
        (void)line.SetActiveVertex(v + std::abs(e - b) + 1);  // the last point just inserted
      }
    } else {
      // A range the line refuses leaves it as it was; nothing else to undo.
      (void)line.InsertPartMetricWithDirect(v, EditLine2->GetPointerToPoints(), b, e);
    }
  }
  end();
}

bool OrthoPointForNewSegment(int32_t X, int32_t Y, const TPolyPolyLineM& Line, double& Xout, double& Yout) {
  const int32_t n = Line.CountPoints();
  if (n < 2) return false;
  TPointDouble c{};
  if (!ToPlanePoint(X, Y, c)) return false;
  const TShapePlane z(MetricCoords, c);
  TPointDouble r{};
  if (!CalcPerpendicularPoint(z.To(Line.GetMetricVal(n - 1)), z.To(Line.GetMetricVal(n)), z.To(c), r)) return false;
  r = z.From(r);
  TransPointAf(Project.KoefGaussScr, r.X, r.Y, Xout, Yout);
  return true;
}

void CreateRubber(int32_t X, int32_t Y) {
  if (MainPaintBox == nullptr) return;
  gdi::Canvas& c = MainPaintBox->Canvas();
  if (RubberSegmentNew.right != RubberSegment.right || RubberSegmentNew.bottom != RubberSegment.bottom)
    DrawXorSegment(c, RubberSegment, 2);
  if (RectMode && EditLine->CountPoints() >= 2) {
    double x = 0, y = 0;
    if (!OrthoPointForNewSegment(X, Y, *EditLine, x, y) || !(std::fabs(x) < 1e9) || !(std::fabs(y) < 1e9)) return;
    FollowCursor(X, Y, int32_t(std::lround(x)), int32_t(std::lround(y)));
  }
  DrawXorSegment(c, RubberSegmentNew, 2);
  RubberSegment = RubberSegmentNew;
  MainPaintBox->Invalidate();
}

void EditFeedback(int32_t X, int32_t Y) {
  TPolyPolyLineM& line = *EditLine;
  if (SdvigPointMode && VertexDragging) {
    // ShowAngle is false when the band is already where the cursor is.
    if (MainPaintBox != nullptr) (void)line.ShowAngle(X, Y, MainPaintBox->Canvas(), Project.KoefGaussScr);
    return;
  }
  if (InsertPointsOn) {
    int32_t v = 0;
    if (RectMode && line.CountPoints() >= 2 && line.GetActiveVertex(v)) {
      int32_t x = 0, y = 0;
      if (!OrthoPointAtCursor(X, Y, v, x, y, line)) return;
      FollowCursor(X, Y, x, y);
      X = x;
      Y = y;
    }
    // As above: false only when nothing moved.
    if (MainPaintBox != nullptr) (void)line.ShowAngle(X, Y, MainPaintBox->Canvas(), Project.KoefGaussScr);
    return;
  }
  if (RangeStep >= 2) return;
  TPointDouble p{};
  int32_t v = 0;
  if (!ToPlanePoint(X, Y, p) || !line.FindNearestVertex(p.X, p.Y, v)) return;
  line.SetFlagDrawVector(!SdvigPointMode);
  if (SdvigPointMode || RangeStep == 0) line.ClearAllActiveVertexes();
  (void)line.SetActiveVertex(v);  // the nearest vertex just found
  Draw(false, line);
  if (MainStatusBar != nullptr && MainStatusBar->PanelCount() >= 6) {
    const TPointDouble q = line.GetMetricVal(v);
    MainStatusBar->SetPanelText(5, "т." + std::to_string(v) + "/" + std::to_string(line.CountPoints()) +
                                       "; X=" + std::to_string(std::lround(q.X)) +
                                       " Y=" + std::to_string(std::lround(q.Y)));
  }
}

void CaptureFeedback(int32_t X, int32_t Y) {
  EditLine2->SetFlagDrawVector(true);
  if (RangeStep >= 2) return;
  TPointDouble p{};
  int32_t v = 0;
  if (!ToPlanePoint(X, Y, p) || !EditLine2->FindNearestVertex(p.X, p.Y, v)) return;
  if (RangeStep == 0) EditLine2->ClearAllActiveVertexes();
  (void)EditLine2->SetActiveVertex(v);  // the nearest vertex just found
  Draw(false, *EditLine2);
}
