/*
 * Moves a map object or a hole by two clicks with a dragged image between them. StartStop sends
 * the first click to Pick, which stores the outline relative to the click, and a later one to
 * Drop, which writes to the map. Drag works in screen pixels and wipes its last image from the
 * back buffer, so the map is not edited before the drop. fFlagMoveProcess is set by Pick and
 * fFlagMoveProcessBeg by the first Drag; a click between the two is ignored.
 */
#include "landscribe/mapview/pick/ObjectMover.h"

#include <algorithm>
#include <vector>

#include "landscribe/kernel/SpisokUnit.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapview/edit/CommitLine.h"
#include "landscribe/mapview/pick/Blinker.h"
#include "landscribe/mapview/pick/ObjectParts.h"
#include "landscribe/mapview/pick/ObjectSearch.h"
#include "landscribe/mapview/pick/Pickers.h"
#include "landscribe/mapview/pick/SelectObjectForm.h"
#include "landscribe/mapview/render/Redraw.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"

TMoveObjectM ObjectMover;

namespace {

void RestoreScreen() {
  CopyBackBuffer();
  LastCopyTime = MainClock;
}

}  // namespace

bool TMoveObjectM::StartStop(bool FlagMoveHole, ui::MouseButton Button, ui::Shift Shift, int32_t X, int32_t Y) {
  (void)Shift;
  // Stored on each call, and Drop reads it too, so both clicks of one move must pass the same
  // value.
  fFlagMoveHole = FlagMoveHole;
  if (DrawBusy) return false;
  if (!fFlagMoveProcess) return Button == ui::MouseButton::Left && Pick(X, Y);
  if (!fFlagMoveProcessBeg) return false;
  return Drop(Button, X, Y);
}

// True means that something lay under the click, even if the choice was cancelled or no move could
// start; Moving() tells whether one did.
bool TMoveObjectM::Pick(int32_t X, int32_t Y) {
  ObjSpisok->Clear();
  int32_t count = 0;
  if (fFlagMoveHole)
    FindHolesAtPoint(X, Y, count);
  else
    FindObjectsAtPoint(X, Y, "*", *ObjSpisok, true, 0, "*");
  if (ObjSpisok->Count() < 1) return false;
  bool confirmed = true;
  ChosenCandidate = 1;
  if (ObjSpisok->Count() > 1) {
    TSelectObjectForm& f = SelectObjectWindow();
    PlaceSelectObjectForm(X, Y);
    if (fFlagMoveHole) EnterSelectObjectModal();
    f.FormActivate();
    confirmed = f.ShowModal() == ui::mrOk;
    if (fFlagMoveHole) LeaveSelectObjectModal();
  }
  TElSpis e{};
  ObjSpisok->Get(ChosenCandidate, e);
  Project.ActiveMap = e.NumbMapInProject;
  Project.ActiveObject = e.NumbZap;
  ISFFile* SF = SlotMap(e.NumbMapInProject);
  // A chosen object that cannot be read starts no move.
  if (SF != nullptr && !SF->GetNumbObject(e.NumbZap)) SF = nullptr;
  // XOR erases only over the picture it was drawn on, so the blinker stops before Drag starts
  // painting there.
  BlinkerStop();
  TPolyMetric m;
  if (!confirmed || SF == nullptr || !GetObjMetric(SF, m) ||
      !m.TransAfForw(Project.ElProject[e.NumbMapInProject].KoefLocScr))
    return true;
  // Without the outline to drag no move starts.
  if (!(fFlagMoveHole ? fMetricBuf.CopySubObjFrom(m, e.NumbVertex) : fMetricBuf.CopyFrom(m)) ||
      !fMetricBuf.ShiftMetric(-X, -Y))
    return true;
  fMap = e.NumbMapInProject;
  fRec = e.NumbZap;
  fContour = e.NumbVertex;
  fPickX = X;
  fPickY = Y;
  fFlagMoveProcess = true;
  fFlagMoveProcessBeg = false;
  // An empty box makes the first Drag wipe nothing, and the cursor at (-1, -1) keeps that Drag
  // from being taken for a repeat.
  fGabarit = TRect{0, 0, 0, 0};
  fCursorPosBuf = TPoint{-1, -1};
  return true;
}

void TMoveObjectM::Drag(int32_t X, int32_t Y) {
  if (!fFlagMoveProcess) return;
  fFlagMoveProcessBeg = true;
  if (X == fCursorPosBuf.X && Y == fCursorPosBuf.Y) return;
  if (MainPaintBox == nullptr || BackBuffer == nullptr) return;
  gdi::Canvas& c = MainPaintBox->Canvas();
  // The last image is wiped by the picture beneath it.
  const int w = fGabarit.Right - fGabarit.Left, h = fGabarit.Bottom - fGabarit.Top;
  if (w > 0 && h > 0)
    // A copy the canvas refuses leaves the old image, wiped by the next redraw.
    (void)c.BitBlt(fGabarit.Left, fGabarit.Top, w, h, BackBuffer->canvas(), fGabarit.Left + BufOffsetX,
             fGabarit.Top + BufOffsetY, gdi::SRCCOPY);
  // A vertex at (120, 80) picked at (100, 100) is held as (20, -20); with the cursor at (150, 110)
  // it is drawn at (170, 90).
  TPolyMetric at;
  if (!at.CopyFrom(fMetricBuf) || !at.ShiftMetric(X, Y) || !at.CopyToPolyMetricInt(fMetricInt)) return;
  const int n = fMetricInt.CountPoints();
  std::vector<gdi::Point> pts(size_t(n > 0 ? n : 0));
  const TPoint* src = fMetricInt.GetPointerToPoints();
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  for (int i = 0; i < n; ++i) {
    pts[size_t(i)] = gdi::Point{src[i].X, src[i].Y};
    // Starting from the first point keeps the zeros above from stretching the box to the window's
    // corner.
    if (i == 0) {
      x1 = x2 = src[i].X;
      y1 = y2 = src[i].Y;
    }
    x1 = std::min(x1, src[i].X);
    y1 = std::min(y1, src[i].Y);
    x2 = std::max(x2, src[i].X);
    y2 = std::max(y2, src[i].Y);
  }
  fGabarit = TRect{x1 - kImageMargin, y1 - kImageMargin, x2 + kImageMargin, y2 + kImageMargin};
  const gdi::Pen oldPen = c.pen;
  const gdi::Brush oldBrush = c.brush;
  c.pen = gdi::Pen{};
  c.pen.color = kImageColor;
  c.brush.style = gdi::BrushStyle::Clear;
  ISFFile* SF = SlotMap(fMap);
  const bool point = SF != nullptr && SF->GetNumbObject(fRec) && SF->GetLoc() == 1;
  if (point && n > 0) {
    // The point's place is marked with a small sign.
    const gdi::Point p = pts[0];
    // GDI leaves out the right and bottom edges and a line's last pixel, so the box covers p - 4
    // to p + 4 and the cross p - 6 to p + 6.
    c.Rectangle(p.x - 4, p.y - 4, p.x + 5, p.y + 5);
    c.MoveTo(p.x - 6, p.y);
    c.LineTo(p.x + 7, p.y);
    c.MoveTo(p.x, p.y - 6);
    c.LineTo(p.x, p.y + 7);
  } else if (n > 0) {
    c.PolyPolyline(pts.data(), fMetricInt.GetPointerToArrCount(), fMetricInt.CountPoly());
  }
  c.pen = oldPen;
  c.brush = oldBrush;
  fCursorPosBuf = TPoint{X, Y};
}

void TMoveObjectM::Abort() {
  if (fFlagMoveProcessBeg) RestoreScreen();
  fFlagMoveProcess = fFlagMoveProcessBeg = fFlagMoveChoice = false;
}

bool TMoveObjectM::Drop(ui::MouseButton Button, int32_t X, int32_t Y) {
  // Cleared first, so that every way out below, a failed one too, ends the move.
  fFlagMoveProcess = fFlagMoveProcessBeg = false;
  if (Button != ui::MouseButton::Left) {
    RestoreScreen();
    return false;
  }
  ISFFile* SF = SlotMap(fMap);
  TObjGeom g;
  if (SF == nullptr || !SF->GetNumbObject(fRec) || !g.Read(SF)) {
    RestoreScreen();
    return false;
  }
  // The drag vector in the map's own units: the two clicks taken back
  // through the map's transform (not every vertex rounded to the pixels).
  const KoefAfType& k = Project.ElProject[fMap].KoefLocScr;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!TransPointAfBack(k, fPickX, fPickY, x0, y0) || !TransPointAfBack(k, X, Y, x1, y1)) {
    RestoreScreen();
    return false;
  }
  const double dx = x1 - x0, dy = y1 - y0;
  const int32_t parts = g.Metric.CountPoly();
  std::vector<int32_t> order;
  int32_t shift = -1;
  if (fFlagMoveHole) {
    // The contour number dates from the pick while the parts were read just now, so it is checked
    // against them.
    if (fContour < 1 || fContour > parts) {
      RestoreScreen();
      return false;
    }
    for (int32_t p = 1; p <= parts; ++p)
      if (p != fContour) order.push_back(p);
    // With 4 parts and hole 2 the order is 1, 3, 4, 2 and only part 2 is shifted.
    order.push_back(fContour);
    shift = fContour;
  } else {
    for (int32_t p = 1; p <= parts; ++p) order.push_back(p);
  }
  // The object (or hole) moves whole, or the map stays as it was (told).
  const bool ok = RunMapEdit(fMap, [&] {
    // The write goes to the map's current record, which GetNumbObject set above; SF must not step
    // to another record before it.
    if (WriteObjectParts(SF, g, order, shift, dx, dy)) return true;
    TellEditFailure(kObjectNotWrittenText + Project.ElProject[fMap].FileName);
    return false;
  });
  RedrawMap();
  return ok;
}
