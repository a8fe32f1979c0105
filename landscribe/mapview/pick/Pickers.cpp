/*
 * Turns a click in the map window into a choice of object or hole, and from there into an edit, an
 * edit line or a blinking highlight. A search fills ObjSpisok, ChooseCandidate settles on one
 * entry through the shared ChosenCandidate, and that entry's map, record and contour numbers drive
 * what follows. Edits run inside RunMapEdit and the map is redrawn only after they succeed. The
 * flash routines stop the old blink, make the record current, take its metric to the screen and
 * start the blinker. They share WorkMetric, WorkMetric2 and WorkMetricInt, so a later call
 * overwrites what an earlier one left there.
 */
#include "landscribe/mapview/pick/Pickers.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/PolyMetricVariants.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/UnDo.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/edit/LineEditing.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/pick/Blinker.h"
#include "landscribe/mapview/pick/ObjectParts.h"
#include "landscribe/mapview/pick/ObjectSearch.h"
#include "landscribe/mapview/pick/SelectObjectForm.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"

TSeam<int()> ShowObjectInfoWindow{"ShowObjectInfoWindow"};

namespace {

// Screen pixels of a transformed coordinate; far-off values are held at
// the edge of the integer range rather than overflowing.
int32_t RoundToInt32(double V) {
  // The comparison is negated so that NaN, which fails every comparison, also leaves here and does
  // not reach the integer cast.
  if (!(V > -2e9)) return -2000000000;
  if (V > 2e9) return 2000000000;
  return int32_t(std::nearbyint(V));
}

// Called once a step is in the undo store. Either button may be absent.
void MarkUndoRecorded() {
  if (UndoButton != nullptr) UndoButton->SetEnabled(true);
  if (RedoButton != nullptr) RedoButton->SetEnabled(false);
}

bool Confirm(const char* Text) {
  return ui::MessageBox(Text, "", ui::MsgKind::Confirmation, ui::MsgButtons::OkCancel) == ui::mrOk;
}

// The choice among the candidates of List (set ChosenCandidate): one is
// taken at once, several go through the choice window beside the click.
bool ChooseCandidate(int32_t X, int32_t Y, bool Holes, TSpisok& List) {
  // An empty list leaves ChosenCandidate as it was.
  if (List.Count() < 1) return false;
  ChosenCandidate = 1;
  if (List.Count() == 1) return true;
  TSelectObjectForm& f = SelectObjectWindow();
  // Must be set before FormActivate, which reads the rows from it. It is reset after the dialog so
  // that the reused window keeps no pointer to the caller's list and falls back to ObjSpisok.
  f.Candidates = &List;
  PlaceSelectObjectForm(X, Y);
  // Has to come before FormActivate: that call selects the first row, and the selection already
  // blinks either the object or just its contour.
  if (Holes) EnterSelectObjectModal();
  f.FormActivate();
  const int r = f.ShowModal();
  if (Holes) LeaveSelectObjectModal();
  f.Candidates = nullptr;
  BlinkerStop();
  // The range test keeps Chosen from asking for an entry outside the list; numbers run from 1 to
  // Count.
  return r == ui::mrOk && ChosenCandidate >= 1 && ChosenCandidate <= List.Count();
}

// Returns a copy, so the entry outlives a later clearing of the list. Call it only after
// ChosenCandidate was set for this same list.
TElSpis Chosen(const TSpisok& List) {
  TElSpis e{};
  List.Get(ChosenCandidate, e);
  return e;
}

// The current object of map Map, its metric taken to the paint box.
bool ObjectOnScreen(int32_t Map, TPolyMetric& M) {
  // Reads the metric of whatever record is current in the map, so the caller must have selected it
  // with GetNumbObject.
  ISFFile* SF = SlotMap(Map);
  return SF != nullptr && GetObjMetric(SF, M) && M.TransAfForw(Project.ElProject[Map].KoefLocScr);
}

// The hole search and the choice shared by the hole tools.
bool PickHole(int32_t X, int32_t Y, TElSpis& Entry) {
  if (DrawBusy) return false;
  int32_t count = 0;
  FindHolesAtPoint(X, Y, count);
  if (ObjSpisok->Count() < 1) return false;
  // A single hole would pass ChooseCandidate without a window and so without blinking. It is
  // flashed here so that the operator sees which hole the coming question is about, and the
  // blinker is left running for the caller to stop.
  if (ObjSpisok->Count() == 1) {
    ChosenCandidate = 1;
    Entry = Chosen(*ObjSpisok);
    FlashSubObject(Entry.NumbMapInProject, Entry.NumbZap, Entry.NumbVertex);
    return true;
  }
  if (!ChooseCandidate(X, Y, true, *ObjSpisok)) {
    BlinkerStop();
    return false;
  }
  Entry = Chosen(*ObjSpisok);
  return true;
}

// The hole tools' pick and their question; the blinker stops either way.
bool PickHoleAndConfirm(int32_t X, int32_t Y, const char* Question, TElSpis& Entry) {
  if (!PickHole(X, Y, Entry)) return false;
  // The answer is kept first, because the hole should go on blinking while the question is open.
  const bool ok = Confirm(Question);
  BlinkerStop();
  return ok;
}

}  // namespace

gdi::Canvas& BlinkCanvas(ui::PaintBox* PaintBox) {
  if (PaintBox == nullptr) PaintBox = MainPaintBox;
  if (PaintBox != nullptr) return PaintBox->Canvas();
  // Without a window the blinker draws on a canvas no one sees.
  static gdi::Bitmap unseen(1, 1);
  // The bitmap is declared before the canvas that draws on it, so it is built earlier and
  // destroyed later.
  static gdi::Canvas canvas(unseen);
  return canvas;
}

int32_t PickObjectAtCursor(int32_t X, int32_t Y, const std::string& CodeMask, bool ByOutline,
                           const std::string& LocMask) {
  if (DrawBusy) return 0;
  FindObjectsAtPoint(X, Y, CodeMask, *ObjSpisok, ByOutline, 0, LocMask);
  if (!ChooseCandidate(X, Y, false, *ObjSpisok)) return 0;
  const TElSpis e = Chosen(*ObjSpisok);
  // The choice window itself moves ActiveMap while rows are filled and selected, so map and object
  // are both set from the chosen entry.
  Project.ActiveMap = e.NumbMapInProject;
  Project.ActiveObject = e.NumbZap;
  // The entry is already copied into e. A cancelled choice returns earlier and leaves the found
  // entries in the list.
  ObjSpisok->ClearAll();
  return 1;
}

// Map, Rec and Contour are written only on success. A single hole is taken at once and, unlike in
// PickHole, is not flashed.
bool PickHoleAtCursor(int32_t X, int32_t Y, int32_t& Map, int32_t& Rec, int32_t& Contour) {
  if (DrawBusy) return false;
  int32_t count = 0;
  FindHolesAtPoint(X, Y, count);
  if (!ChooseCandidate(X, Y, true, *ObjSpisok)) return false;
  const TElSpis e = Chosen(*ObjSpisok);
  Map = e.NumbMapInProject;
  Rec = e.NumbZap;
  Contour = e.NumbVertex;
  return true;
}

int32_t PickFromList(int32_t X, int32_t Y, TSpisok& List) {
  // Works on the caller's list without a search and does not clear it.
  if (DrawBusy || !ChooseCandidate(X, Y, false, List)) return 0;
  const TElSpis e = Chosen(List);
  Project.ActiveMap = e.NumbMapInProject;
  Project.ActiveObject = e.NumbZap;
  return 1;
}

int32_t DeleteObjectAtCursor(int32_t X, int32_t Y) {
  if (DrawBusy) return 0;
  FindObjectsAtPoint(X, Y, "*", *ObjSpisok, true, 0, "*");
  if (ObjSpisok->Count() < 1) return 0;
  TElSpis e{};
  // With one hit there is no choice window to blink the object, so it is shown here before the
  // question. With several, the window has blinked the selected rows.
  if (ObjSpisok->Count() == 1) {
    ChosenCandidate = 1;
    e = Chosen(*ObjSpisok);
    ShowMapObject(e.NumbMapInProject, e.NumbZap, false);
  } else {
    if (!ChooseCandidate(X, Y, false, *ObjSpisok)) {
      BlinkerStop();
      return 0;
    }
    e = Chosen(*ObjSpisok);
  }
  if (!Confirm(kDeleteObjectText)) {
    BlinkerStop();
    return 0;
  }
  BlinkerStop();
  ISFFile* SF = SlotMap(e.NumbMapInProject);
  if (SF == nullptr) return 0;
  // The step is recorded only for a delete that stands: a failed one is
  // told and leaves the map, the undo store and its buttons as they were.
  const auto del = [SF, &e] {
    return RunMapEdit(e.NumbMapInProject, [SF, &e] {
      if (SF->DelNumbObject(e.NumbZap)) return true;
      TellEditFailure(kNotDeletedText + Project.ElProject[e.NumbMapInProject].FileName);
      return false;
    });
  };
  // With an undo store the deletion is handed to ChangeWithStep, which reports through recorded
  // whether a step was kept. Without one, del runs directly and recorded stays false, so the
  // buttons do not change.
  bool recorded = false;
  const bool deleted =
      MapUnDo != nullptr ? MapUnDo->ChangeWithStep(kUnDoDeleted, e.NumbMapInProject, e.NumbZap, del, recorded) : del();
  if (recorded) MarkUndoRecorded();
  if (!deleted) return 0;
  RedrawMap();
  return 1;
}

int32_t ChangeOuterContourAtCursor(int32_t X, int32_t Y) {
  TElSpis e{};
  if (!PickHoleAndConfirm(X, Y, kChangeContourText, e)) return 0;
  Project.ActiveMap = e.NumbMapInProject;
  Project.ActiveObject = e.NumbZap;
  Project.ActiveHole = e.NumbVertex;
  ISFFile* SF = SlotMap(e.NumbMapInProject);
  TObjGeom g;
  // The whole geometry is read into g before the edit starts, since the new record is written from
  // it in another part order.
  if (SF == nullptr || !SF->GetNumbObject(e.NumbZap) || !g.Read(SF)) return 0;
  const int32_t k = e.NumbVertex, parts = g.Metric.CountPoly();
  // Part 1 already is the outer contour, so only parts 2 to CountPoly can take its place.
  if (k <= 1 || k > parts) return 0;
  // The chosen part goes first and the others keep their order: for k = 3 of 4 parts the order is
  // 3, 1, 2, 4.
  std::vector<int32_t> order{k};
  for (int32_t p = 1; p <= parts; ++p)
    if (p != k) order.push_back(p);
  // The parts in their new order, or the area as it was (told).
  if (!RunMapEdit(e.NumbMapInProject, [&] {
        // The undo step has to be taken before the write, while the record still holds the old
        // contour order.
        if (MapUnDo != nullptr && MapUnDo->AddObj(kUnDoChanged, e.NumbMapInProject, e.NumbZap)) MarkUndoRecorded();
        // The record is selected again so that the write does not depend on what the undo step
        // left current.
        if (SF->GetNumbObject(e.NumbZap) && WriteObjectParts(SF, g, order, 0, 0, 0)) return true;
        TellEditFailure(kObjectNotWrittenText + Project.ElProject[e.NumbMapInProject].FileName);
        return false;
      }))
    return 0;
  RedrawMap();
  return 1;
}

bool CreateObjectInHoleAtCursor(int32_t X, int32_t Y) {
  if (DrawBusy) return false;
  int32_t count = 0;
  FindHolesAtPoint(X, Y, count);
  if (!ChooseCandidate(X, Y, true, *ObjSpisok)) return false;
  const TElSpis e = Chosen(*ObjSpisok);
  Project.ActiveMap = e.NumbMapInProject;
  Project.ActiveObject = e.NumbZap;
  // Map, object and hole must all be set by now: EditLineFromActiveHole takes no numbers of its
  // own and reads them from Project.
  Project.ActiveHole = e.NumbVertex;
  // An object the map would not take is told inside and not reported as made.
  return EditLine != nullptr && EditLineFromActiveHole(*EditLine) && CommitEditedLine(0, 0);
}

int32_t DeleteHoleAtCursor(int32_t X, int32_t Y) {
  TElSpis e{};
  if (!PickHoleAndConfirm(X, Y, kDeleteHoleText, e)) return 0;
  Project.ActiveMap = e.NumbMapInProject;
  Project.ActiveObject = e.NumbZap;
  ISFFile* SF = SlotMap(e.NumbMapInProject);
  if (SF == nullptr) return 0;
  // The hole goes, or the area stays as it was (told).
  if (!RunMapEdit(e.NumbMapInProject, [&] {
        // Recorded ahead of the removal, so that the step holds the area with its hole.
        if (MapUnDo != nullptr && MapUnDo->AddObj(kUnDoChanged, e.NumbMapInProject, e.NumbZap)) MarkUndoRecorded();
        // DeleteHole selects and reads the record itself, so nothing has to be prepared after the
        // undo step.
        if (DeleteHole(SF, e.NumbZap, e.NumbVertex)) return true;
        TellEditFailure(kObjectNotWrittenText + Project.ElProject[e.NumbMapInProject].FileName);
        return false;
      }))
    return 0;
  RedrawMap();
  return 1;
}

bool DeleteHole(ISFFile* SF, int32_t Rec, int32_t SubObj) {
  TObjGeom g;
  // Only localisation 9 is accepted, the kind of object that FlashSubObject also requires for its
  // contours.
  if (SF == nullptr || !SF->GetNumbObject(Rec) || SF->GetLoc() != 9 || !g.Read(SF)) return false;
  const int32_t parts = g.Metric.CountPoly();
  // Part 1 is the outer contour and cannot be removed here; SubObj must lie in 2 to parts.
  if (parts < 2 || SubObj < 2 || SubObj > parts) return false;
  // The parts that stay, in their old order. Removing 2 of 3 parts gives 1, 3 and the localisation
  // stays 9; removing 2 of 2 gives just 1, and after the write the localisation becomes 3.
  std::vector<int32_t> order;
  for (int32_t p = 1; p <= parts; ++p)
    if (p != SubObj) order.push_back(p);
  if (!WriteObjectParts(SF, g, order, 0, 0, 0)) return false;
  // The last hole gone, the object is a plain polygon again.
  return order.size() != 1 || SF->SetLoc(3);
}

bool ShowObjectPoint(TElSpis& Elem, ui::PaintBox* PaintBox) {
  BlinkerStop();
  ISFFile* SF = SlotMap(Elem.NumbMapInProject);
  if (SF == nullptr || !SF->GetNumbObject(Elem.NumbZap) || !GetObjMetric(SF, *WorkMetric2)) return false;
  int32_t v = Elem.NumbVertex;
  // A vertex number outside the metric falls back to the first point.
  if (v < 1 || v > WorkMetric2->CountPoints()) v = 1;
  // Both coordinates at 0 mean that none were given. The vertex position is then written back into
  // Elem, so a later call with the same entry uses it directly.
  if (Elem.Xloc == 0 && Elem.Yloc == 0) {
    const TPointDouble p = WorkMetric2->GetMetricVal(v);
    Elem.Xloc = p.X;
    Elem.Yloc = p.Y;
  }
  const KoefAfType& k = Project.ElProject[Elem.NumbMapInProject].KoefLocScr;
  double sx = 0, sy = 0, px = 0, py = 0;
  // The point goes from the map's own coordinates to the screen and back through KoefGaussScr,
  // which gives it in the common plane that CenterViewOn takes. If that step back fails, the view
  // stays where it is.
  TransPointAf(k, Elem.Xloc, Elem.Yloc, sx, sy);
  if (TransPointAfBack(Project.KoefGaussScr, sx, sy, px, py)) CenterViewOn(false, px, py);
  RedrawMap();
  // The screen position found above belongs to the view before centring, so it is computed again.
  TransPointAf(Project.ElProject[Elem.NumbMapInProject].KoefLocScr, Elem.Xloc, Elem.Yloc, sx, sy);
  const int32_t x = RoundToInt32(sx), y = RoundToInt32(sy);
  // A closed square, hence five points with the first repeated. A point at 100, 50 gives corners
  // from 97, 47 to 103, 53.
  const TPoint sq[5] = {{x - 3, y - 3}, {x + 3, y - 3}, {x + 3, y + 3}, {x - 3, y + 3}, {x - 3, y - 3}};
  const int32_t n = 5;
  Blinker.StartM(sq, &n, 1, MainClock, BlinkCanvas(PaintBox));
  return true;
}

int32_t FlashMapObject(int32_t Map, int32_t Rec, bool Centre, TZClassification* Classification,
                       ui::PaintBox* PaintBox) {
  (void)Classification;
  BlinkerStop();
  ISFFile* SF = SlotMap(Map);
  if (SF == nullptr || !SF->GetNumbObject(Rec)) return 0;
  const KoefAfType& k = Project.ElProject[Map].KoefLocScr;
  if (Centre) {
    double cx = 0, cy = 0;
    const int32_t loc = SF->GetLoc();
    // Localisations 2 and 8 are centred by their metric; the others use the middle of their
    // bounding rectangle, so Left 10 and Right 30 give 20.
    if (loc == 2 || loc == 8) {
      if (!SF->GetMetricCenter(cx, cy)) return 0;  // a point without readable metric cannot be shown
    } else {
      TRectDouble r{};
      SF->GetGabarit(r);
      cx = (r.Left + r.Right) / 2;
      cy = (r.Top + r.Bottom) / 2;
    }
    double sx = 0, sy = 0, px = 0, py = 0;
    TransPointAf(k, cx, cy, sx, sy);
    if (TransPointAfBack(Project.KoefGaussScr, sx, sy, px, py)) CenterViewOn(false, px, py);
    ClearDrawBusy();
    RedrawMap();
  }
  TPolyMetric& m = *WorkMetric;
  // Selected again, because the redraw above reads the map and the steps below need Rec to be
  // current.
  if (!SF->GetNumbObject(Rec) || !ObjectOnScreen(Map, m)) return 0;
  TPolyMetricInt& si = *WorkMetricInt;
  // A lone point has no line to blink, so a closed square of 12 pixels a side stands in for it.
  if (SF->GetLoc() == 1 && m.CountPoints() == 1) {
    const TPointDouble p = m.GetMetricVal(1);
    const int32_t x = RoundToInt32(p.X), y = RoundToInt32(p.Y);
    const TPoint sq[5] = {{x - 6, y - 6}, {x + 6, y - 6}, {x + 6, y + 6}, {x - 6, y + 6}, {x - 6, y - 6}};
    const int32_t n = 5;
    if (!si.SetMetric(sq, &n, 1)) return 0;
  } else if (!m.CopyToPolyMetricInt(si)) {
    return 0;
  }
  Blinker.Start(si, MainClock, BlinkCanvas(PaintBox));
  return 1;
}

// The result is 1 whether or not the object could be flashed; call FlashMapObject directly when
// that matters.
int32_t ShowMapObject(int32_t Map, int32_t Rec, bool Centre) {
  FlashMapObject(Map, Rec, Centre, MainClassifier, MainPaintBox);
  if (ShowMapAnchors) DrawMapAnchors();
  // With Centre set the flash may have moved the view, so the status bar and scroll bars are
  // brought up to date after it.
  if (MainStatusBar != nullptr) UpdateStatusBar(CursorX, CursorY, MainStatusBar);
  if (MainScrollBarH != nullptr && MainScrollBarV != nullptr)
    UpdateScrollBars(MainScrollBarH, MainScrollBarV, ViewWidth, ViewHeight);
  return 1;
}

int32_t FlashSubObject(int32_t Map, int32_t Rec, int32_t Contour, ui::PaintBox* PaintBox) {
  BlinkerStop();
  ISFFile* SF = SlotMap(Map);
  if (SF == nullptr || !SF->GetNumbObject(Rec) || SF->GetLoc() != 9) return 0;
  TPolyMetric& m = *WorkMetric;
  // ObjectOnScreen must be evaluated first, since it loads the metric whose part count is then
  // compared with Contour.
  if (!ObjectOnScreen(Map, m) || Contour < 1 || m.CountPoly() < Contour) return 0;
  TPolyMetricInt& si = *WorkMetricInt;
  if (!m.CopyToPolyMetricInt(si)) return 0;
  // Only this contour's points are handed to the blinker; Contour is 1-based, with the outer
  // contour as 1.
  const int32_t n = si.GetArrCountVal(Contour);
  Blinker.StartM(si.GetPointerToSubObj(Contour), &n, 1, MainClock, BlinkCanvas(PaintBox));
  return 1;
}

namespace {

// Line := the active object's parts (all, or only Hole) in the view plane.
bool LoadEditLine(TPolyPolyLineM& Line, int32_t Hole) {
  // Cleared first, so that an early failure leaves an empty line and not the one loaded before.
  Line.Clear();
  ISFFile* SF = SlotMap(Project.ActiveMap);
  TPolyMetric& m = *WorkMetric;
  if (SF == nullptr || !SF->GetNumbObject(Project.ActiveObject) || !GetObjMetric(SF, m)) return false;
  Project.ActiveObjectLoc = SF->GetLoc();
  if (Hole == 0) {
    if (!Line.SetPolyMetric(m)) return false;
  } else {
    // Hole 1 would be the outer contour, so only 2 to CountPoly are accepted.
    if (Hole <= 1 || Hole > m.CountPoly()) return false;
    TPolyMetric part;
    if (!part.CopySubObjFrom(m, Hole) || !Line.SetPolyMetric(part)) return false;
  }
  // Two steps lead to the common plane: the map's own matrix to the screen, then the view's matrix
  // backwards. Lines from maps with different local coordinates thus end up in one system.
  return Line.TransAfForw(Project.ElProject[Project.ActiveMap].KoefLocScr) &&
         Line.TransAfBack(Project.KoefGaussScr);
}

}  // namespace

bool EditLineFromActiveObject(TPolyPolyLineM& Line) { return LoadEditLine(Line, 0); }

bool EditLineFromActiveHole(TPolyPolyLineM& Line) {
  // Must be caught here, because LoadEditLine takes 0 to mean all parts and would load the whole
  // object.
  if (Project.ActiveHole <= 1) {
    Line.Clear();
    return false;
  }
  return LoadEditLine(Line, Project.ActiveHole);
}

bool InfoAtCursor(int32_t X, int32_t Y) {
  // Emptied before the busy test, so a refused click does not leave the former click's objects
  // behind.
  if (FoundObjects != nullptr) FoundObjects->Clear();
  if (DrawBusy) return false;
  FindObjectsAtPoint(X, Y, "*", *ObjSpisok, true, 0, "*");
  if (ObjSpisok->Count() < 1) return false;
  for (int32_t i = 1; i <= ObjSpisok->Count(); ++i) {
    TElSpis e{};
    ObjSpisok->Get(i, e);
    // The pair holds the map number in its first field and the record in its second. A failed add
    // ends the filling, and the objects added so far are still shown.
    if (FoundObjects != nullptr && !FoundObjects->AddVal(TPoint{e.NumbMapInProject, e.NumbZap})) break;
  }
  // Yes shows the object that is active in Project when the window closes, not an entry picked
  // here.
  if (ShowObjectInfoWindow() == ui::mrYes) ShowMapObject(Project.ActiveMap, Project.ActiveObject, false);
  return true;
}
