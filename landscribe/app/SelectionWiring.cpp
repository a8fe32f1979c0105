/*
 * Joins the selection code and the map window in both directions by storing lambdas in shared hook
 * tables. The selection asks for redraws and tools through its host, while the mouse tools, the
 * line commit and the main commands reach selection routines and windows through their own tables.
 * The lambdas read the globals when they run, so windows and work metrics may be made or replaced
 * after the wiring.
 */
#include "landscribe/app/SelectionWiring.h"

#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/app/commands/CommandHooks.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/app/mouse/MouseTools.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/selops/Capture.h"
#include "landscribe/selops/ClassifyObjectsForm.h"
#include "landscribe/selops/lists/SpisokForm.h"
#include "landscribe/selops/Selection.h"
#include "landscribe/selops/special/RightAngles.h"
#include "landscribe/selops/special/SpecialPage.h"
#include "landscribe/selops/window/SelectedWorkForm.h"

void WireSelection() {
  TSelectionHost& host = SelectionHost();
  host.RedrawMap = [] { RedrawMap(); };
  // Raises a request flag and returns; the window is not shown within this call.
  host.ShowMainForm = [] { ShowMainFormRequest = true; };
  host.StartSelectInArea = [] {
    SelectInAreaMode = true;
    ToolsChanged = 2;
  };
  host.MainClassifier = [] { return MainClassifier; };
  TMouseToolHooks& h = MouseToolHooks();
  h.ClearSelection = [] { ClearSelection(); };
  h.CaptureObjectsInRect = [](const TRect& R, int32_t Mode, bool Holes, bool Full) {
    CaptureObjectsInRect(R, Mode, Holes, Full);
  };
  h.SelCaptureInclusion = [] { return SelCaptureInclusion; };
  h.RefreshSelectionCounters = [] { RecountSelection(); };
  // The commit leaves the polygon, in the coordinates of the map under it,
  // in WorkMetric4.
  CommitHooks().CaptureObjectsInPolygon = [](int32_t, bool Full) {
    int32_t n = 0;
    if (WorkMetric4 != nullptr) CaptureObjectsInPolygon(*WorkMetric4, Full, n);
  };
  CommitHooks().SelCaptureFull = [] { return SelCaptureInclusion == 0; };
  TMainCommandHooks& m = MainCommandHooks();
  m.ShowSelectedWork = [] {
    if (SelectedWorkForm != nullptr) SelectedWorkForm->Show();
  };
  m.ShowSpisokWindow = [] {
    if (SpisokForm != nullptr) SpisokForm->Show();
  };
  // With no window both strings keep what the caller put in them.
  m.AngleLimits = [](std::string& Min, std::string& Max) {
    if (SelectedWorkForm == nullptr) return;
    Min = SelectedWorkForm->Special.EditMinDev->Text();
    Max = SelectedWorkForm->Special.EditMaxDev->Text();
  };
  m.MakeRightAngles = [](bool Plane, TPolyPolyLineM& Line, TPolyPolyLineM& Line2, double Min, double Max) {
    return MakeRightAngles(Plane, Line, Line2, Min, Max);
  };
  // A wrong point of a poly-polygon: its object becomes the active one and
  // the view is centred on the point.
  ShowHolePointHook() = [](int32_t Map, int32_t Rec, int32_t Point) {
    // The tests run left to right: the record must be found before its metric is read into
    // WorkMetric, and the point is checked against that metric. With 12 points, 1 to 12 pass while
    // 0 and 13 return.
    ISFFile* sf = SelMap(Map);
    if (sf == nullptr || !sf->GetNumbObject(Rec) || !GetObjMetric(sf, *WorkMetric) || Point < 1 ||
        Point > WorkMetric->CountPoints())
      return;
    // Set after the checks, so a refused point leaves the active map and object as they were.
    Project.ActiveMap = Map;
    Project.ActiveObject = Rec;
    const TPointDouble p = WorkMetric->GetMetricVal(Point);
    CenterMapOn(p.X, p.Y);
  };
  m.FillClassifyObjectsList = [](TZClassification& Classif) { FillClassifyObjectsList(&Classif); };
}
