#include "landscribe/raster/trace/TraceLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "geokern/api/raster.h"
#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/ProgressUnit.h"
#include "landscribe/kernel/Smoothing.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "landscribe/raster/RasterWorkObjects.h"
#include "landscribe/raster/trace/TraceSearch.h"
#include "landscribe/raster/window/MyRastr.h"
#include "platform/gdi/canvas.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"

namespace {

constexpr double kDirectionMinDist = 4.0;
constexpr int32_t kAnimationEdge = 10;
constexpr int32_t kStepEndEdge = 20;
constexpr gdi::Color kYellow = gdi::RGB(255, 255, 0);
constexpr gdi::Color kBlack = gdi::RGB(0, 0, 0);

// The animation pauses process window messages: a trace key pressed then
// would start a second step over the chain and the buffer this one holds.
bool TraceStepRuns = false;
// The edited line was abandoned or committed while a step ran.
bool TraceLineLetGo = false;

int32_t ViewStep() { return RastrScale == 0 || RastrScale == -1 ? 1 : RastrScale; }

// Screen pixel to raster-view pixel (truncated) and back.
int32_t ScreenToView(double S, int32_t Origin) {
  const int32_t s = ViewStep();
  return int32_t(s > 0 ? Origin + S / s : Origin + S * -s);
}
double ViewToScreen(double P, int32_t Origin) {
  const int32_t s = ViewStep();
  return double(int64_t(s > 0 ? (P - Origin) * s : (P - Origin) / -s));
}

int32_t Round(double V) { return int32_t(std::lround(V)); }

TPointDouble MapToScreen(const TPointDouble& P) {
  TPointDouble s{};
  TransPointAf(Project.KoefGaussScr, P.X, P.Y, s.X, s.Y);
  return s;
}

bool TraceRasterUsable() {
  return TraceRaster != nullptr && TracePixels != nullptr && TraceRaster->GetCellSize() == 1;
}

void DrawTraceMarker(gdi::Canvas& Canvas, gdi::Color Color, gdi::Point P, int32_t Half) {
  Canvas.pen = gdi::Pen{Color, 1};
  Canvas.brush.style = gdi::BrushStyle::Clear;
  Canvas.Rectangle(P.x - Half, P.y - Half, P.x + Half, P.y + Half);
}

gdi::Point PathPointToScreen(const TPointDouble& P) {
  return gdi::Point{Round(ViewToScreen(P.X, XRastrBeg)), Round(ViewToScreen(P.Y, YRastrBeg))};
}

// One segment from Last (when there is one) to P, and P's marks.
void DrawTracePoint(gdi::Canvas& Canvas, const gdi::Point* Last, gdi::Point P) {
  if (Last != nullptr) {
    Canvas.pen = gdi::Pen{kYellow, 1};
    Canvas.MoveTo(Last->x, Last->y);
    Canvas.LineTo(P.x, P.y);
  }
  DrawTraceMarker(Canvas, kBlack, P, 2);
  DrawTraceMarker(Canvas, kYellow, P, 1);
}

// Segments 1..min(N, count) of Path, without pauses.
void DrawTracePrefix(int32_t N, const TPolyMetric& Path, ui::PaintBox* PaintBox) {
  const int32_t n = std::min(N, Path.CountPoints());
  gdi::Point last{};
  for (int32_t i = 1; i <= n; ++i) {
    const gdi::Point p = PathPointToScreen(Path.GetMetricVal(i));
    DrawTracePoint(PaintBox->Canvas(), i > 1 ? &last : nullptr, p);
    last = p;
  }
}

void Message(const char* Text) { ui::ShowMessage(Text); }

// What tells whether the edited line was changed beneath a step: its parts,
// its points and its last point.
struct TTraceLineShape {
  int32_t Parts = 0, Points = 0;
  double LastX = 0, LastY = 0;
  bool operator==(const TTraceLineShape&) const = default;
};

TTraceLineShape ShapeOf(TPolyPolyLineM& Line) {
  TTraceLineShape s;
  s.Parts = Line.CountPoly();
  s.Points = Line.CountPoints();
  if (s.Points > 0) {
    const TPointDouble p = Line.GetMetricVal(s.Points);
    s.LastX = p.X;
    s.LastY = p.Y;
  }
  return s;
}

}  // namespace

void OpenTraceRaster() {
  if (TraceRastrName.empty() || TraceRastrOpened) return;
  FreeTracePixels();
  ReleaseInterface(TraceRaster);
  TraceRaster = OpenTransformedRaster(TraceRastrName.c_str(), true, false);
  if (TraceRaster == nullptr) {
    Message("Невозможно открыть растр трассировки!");
    return;
  }
  TraceRastrOpened = true;
  if (TraceRaster->GetCellSize() != 1) {
    Message("Неверный растр трассировки (bpp <> 1)");
    return;
  }
  const int32_t w = TraceRaster->GetImageWidth(), h = TraceRaster->GetImageHeight();
  const int64_t size = int64_t(std::max(w, 0)) * int64_t(std::max(h, 0));
  uint8_t* buf = size > 0 && uint64_t(size) <= SIZE_MAX ? new (std::nothrow) uint8_t[size_t(size)] : nullptr;
  if (buf == nullptr) {
    Message("Не хватает памяти для растра трассировки!");
    return;
  }
  TracePixels = buf;
  if (!TraceRaster->GetPixelBlock(0, 0, w, h, TracePixels)) FreeTracePixels();
}

TPointDouble MapToTracePixel(const TPointDouble& P) {
  const base::VERTEX src{P.Y, P.X};
  base::VERTEX cr{0, 0};
  // A point the raster cannot place goes to its corner pixel, as with no raster.
  if (TraceRaster != nullptr && !TraceRaster->XY2ColRow(&cr, &src, 1)) cr = base::VERTEX{0, 0};
  return TPointDouble{std::trunc(cr.x) + 1, std::trunc(cr.y) + 1};
}

TPointDouble TracePixelToMap(const TPointDouble& P) {
  const base::VERTEX src{P.X - 1, P.Y - 1};
  base::VERTEX xy{0, 0};
  // A pixel the raster cannot place goes to the map's origin, as with no raster.
  if (TraceRaster != nullptr && !TraceRaster->ColRow2XY(&xy, &src, 1)) xy = base::VERTEX{0, 0};
  return TPointDouble{xy.y, xy.x};
}

bool FindDirectionVertex(double MinDist, TPoint& D) {
  D = TPoint{0, 0};
  if (EditLine == nullptr || EditLine->CountPoints() < 2) return false;
  const int32_t n = EditLine->CountPoints();
  auto view = [](int32_t i) {
    const TPointDouble s = MapToScreen(EditLine->GetMetricVal(i));
    return TPointDouble{double(ScreenToView(s.X, XRastrBeg)), double(ScreenToView(s.Y, YRastrBeg))};
  };
  const TPointDouble last = view(n);
  int32_t far = 0;
  double farD = -1;
  for (int32_t i = n - 1; i >= 1; --i) {
    const TPointDouble p = view(i);
    const double d = std::hypot(p.X - last.X, p.Y - last.Y);
    if (d >= MinDist) {
      D = TPoint{Round(p.X), Round(p.Y)};
      return true;
    }
    if (d > farD) {
      farD = d;
      far = i;
    }
  }
  const TPointDouble p = view(far);
  D = TPoint{Round(p.X), Round(p.Y)};
  return true;
}

void ShowTraceProgress(const TPolyMetric& Path, ui::PaintBox* PaintBox, int32_t Delay) {
  if (PaintBox == nullptr) return;
  const int32_t w = PaintBox->Width(), h = PaintBox->Height();
  bool haveLast = false;
  gdi::Point last{};
  for (int32_t i = 1; i <= Path.CountPoints(); ++i) {
    const gdi::Point p = PathPointToScreen(Path.GetMetricVal(i));
    if (p.x < kAnimationEdge || p.x > w - kAnimationEdge) {
      ScrollMapBy(p.x - w / 2, 0);
      haveLast = false;
      DrawTracePrefix(i, Path, PaintBox);
      continue;
    }
    if (p.y < kAnimationEdge || p.y > h - kAnimationEdge) {
      ScrollMapBy(0, p.y - h / 2);
      haveLast = false;
      DrawTracePrefix(i, Path, PaintBox);
      continue;
    }
    DrawTracePoint(PaintBox->Canvas(), haveLast ? &last : nullptr, p);
    PaintBox->PaintNow();
    if (PerfTimer != nullptr) PerfTimer->Delay(Delay);
    last = p;
    haveLast = true;
  }
}

void TraceLineStep(int32_t CursorX, int32_t CursorY, bool Show) {
  if (TraceStepRuns || EditLine == nullptr || EditLine->CountPoints() < 1 || !TraceRasterUsable()) return;
  if (!TraceRaster->IsReady()) {
    Message("Растр не имеет привязки!");
    return;
  }
  if (TraceChain == nullptr || !TraceChain->HasIndex()) {
    Message("Не хватает памяти для трассировки!");
    return;
  }
  TraceStepRuns = true;
  TraceLineLetGo = false;
  struct Release {
    ~Release() { TraceStepRuns = false; }
  } release;

  TTraceObj& chain = *TraceChain;
  TPolyPolyLineM& line = *EditLine;
  const uint8_t* data = TracePixels;
  const int32_t width = TraceRaster->GetImageWidth(), height = TraceRaster->GetImageHeight();
  const int32_t zone = TraceSearchZone, drop = TraceDropOnStop, deadLen = TraceDeadEndLen, side = TraceForcePass;
  const int32_t delay = TraceDelay, gapDist = TraceGapDist;
  const bool closeLoop = TraceCloseLoop, smooth = TraceBezier, ignoreDead = TraceIgnoreDeadEnds;
  const bool animate = TraceShow, crossGaps = TraceCrossGaps;
  const double thinning = TraceThinning, gapAngle = TraceGapAngle;
  chain.ClearForContinueTrace();
  bool endFlag = false, crossFlag = false, closedFlag = false;
  TPoint lineStart{0, 0}, stepStart{0, 0}, exitPx{0, 0};

  (void)line.DelDbl(0);  // says only whether a repeated point went
  if (VertexCaptureOn && line.GetFlagInsBeg()) {
    line.SetFlagInsBeg(false);
    line.ReversMetric();
  }
  auto pixelOf = [](const TPointDouble& Map) {
    const TPointDouble p = MapToTracePixel(Map);
    return TPoint{Round(p.X), Round(p.Y)};
  };
  const bool newTrace = chain.IsNewTrace();
  if (newTrace) {
    for (int32_t i = 1; i < line.CountPoints(); ++i) {
      const TPoint s = pixelOf(line.GetMetricVal(i));
      TPoint found{};
      if (!FindTracePixelInRings(s.X, s.Y, zone, nullptr, 0, height, width, data, found)) continue;
      (void)chain.AddValueToIndex(found);  // a pixel already marked stays marked: all that is wanted
      if (i == 1) lineStart = found;
    }
  }
  TPixelTrace value{};
  if (line.CountPoints() == 1) {
    const TPoint s = pixelOf(line.GetMetricVal(1));
    TPoint found{};
    if (!FindTracePixelInRings(s.X, s.Y, zone, &chain, 1, height, width, data, found) &&
        !FindTracePixelInRings(s.X, s.Y, zone, &chain, 3, height, width, data, found)) {
      Message("Первая точка трассировки не найдена!");
      return;
    }
    stepStart = lineStart = found;
    // The search found the pixel inside the raster, the one place the
    // neighbourhood is built; two open slots were counted before one is
    // closed; and the pixel lies outside the chain (the search skips the
    // chain's own), so adding it is refused only for memory, which the
    // walk's next addition meets and ends the step on.
    (void)BuildPixelTrace(found.X, found.Y, data, value, height, width);
    if (CountOpenNeighbours(value) > 1)
      (void)CloseNeighbourTowardsBack(ScreenToView(CursorX, XRastrBeg) + 1,  // two slots open: see above
                                      ScreenToView(CursorY, YRastrBeg) + 1, value);
    (void)chain.AddValue(value);  // a pixel outside the chain: see above
  } else {
    if (!newTrace) {
      lineStart = pixelOf(line.GetMetricVal(1));
      TPoint found{};
      if (FindTracePixelInRings(lineStart.X, lineStart.Y, zone, nullptr, 0, height, width, data, found))
        lineStart = found;
    }
    TPoint d{};
    // Without a direction there is no neighbour to keep the nearest of.
    const bool directed = FindDirectionVertex(kDirectionMinDist, d);
    const TPoint s = pixelOf(line.GetMetricVal(line.CountPoints()));
    TPoint found{};
    if (!FindTracePixelInRings(s.X, s.Y, zone, &chain, 3, height, width, data, found)) {
      Message(("Нач. точка трассировки не найдена! " + std::to_string(chain.CountVisited())).c_str());
      return;
    }
    stepStart = found;
    // As for the first point above: inside the raster, two open slots
    // counted, a pixel outside the chain.
    (void)BuildPixelTrace(found.X, found.Y, data, value, height, width);
    if (directed && CountOpenNeighbours(value) > 1) (void)CloseNeighbourNearest(d.X, d.Y, value);
    (void)chain.AddValue(value);
  }
  (void)line.DelEndVertex();  // the line holds a point at least (read just above)

  // The walk: every iteration indexes a new pixel or stops.
  int32_t cx = value.X, cy = value.Y;
  for (;;) {
    const int32_t px = cx, py = cy;
    const int32_t r = NextTracePixel(value, cx, cy);
    if (r == 1) {
      if (!crossGaps || !JumpTraceGap(chain, gapDist + 1, data, value, height, width, gapAngle)) {
        endFlag = true;
        break;
      }
      cx = value.X;
      cy = value.Y;
      continue;
    }
    if (r == 2) {
      closedFlag = true;
      break;
    }
    (void)BuildPixelTrace(cx, cy, data, value, height, width);  // the next pixel lies inside the raster
    CloseNeighbourAt(px, py, value);
    CloseNeighbourAt(exitPx.X, exitPx.Y, value);
    CloseVisitedNeighbours(&chain, value);
    if (!chain.AddValue(value)) {
      closedFlag = true;
      break;
    }
    if (CountOpenNeighbours(value) <= 1) continue;
    if (side != 0) {
      TPixelTrace chosen{};
      // Refused, chosen is value as it was: the walk goes on without a side.
      (void)ChooseForcedSide(side, px, py, chosen, value);
      value = chosen;
      continue;
    }
    TPixelTrace passed{};
    if (ignoreDead && PassCrossing(value, deadLen, data, exitPx, passed, height, width)) {
      value = passed;
      cx = value.X;
      cy = value.Y;
      // The crossing pixel is in the chain already (the walk's own, or
      // added by the pass), so this is mostly refused: the walk goes on
      // from it either way.
      (void)chain.AddValue(value);
      continue;
    }
    crossFlag = true;
    break;
  }

  // Finishing.
  TPolyMetric path;
  chain.CopyToPolyMetric(&path);
  const bool close = closedFlag && std::abs(value.X - stepStart.X) <= 1 && std::abs(value.Y - stepStart.Y) <= 1 &&
                     path.CountPoints() >= 3;
  if (newTrace && close && closeLoop) (void)path.LockMetric();  // three points at least: never refused
  const bool join =
      !close && closedFlag && std::abs(value.X - lineStart.X) <= 2 && std::abs(value.Y - lineStart.Y) <= 2;
  if ((endFlag || crossFlag) && drop > 0 && path.CountPoints() > 1) {
    const int32_t keep = std::max(1, path.CountPoints() - drop);
    if (keep < path.CountPoints()) (void)path.DelPoints(keep + 1, path.CountPoints());  // a range within the path
  }
  if (thinning > 0) FiltrPolyMetric(path, thinning);
  // The join takes the line's first two points into the path; when the
  // path cannot take them the line keeps them.
  if (join && closeLoop && line.CountPoints() >= 2 &&
      path.AddPointToLastSubObj(TPointDouble{double(lineStart.X), double(lineStart.Y)}) &&
      path.AddPointToLastSubObj(MapToTracePixel(line.GetMetricVal(2)))) {
    // Two points or more, counted above.
    (void)line.DelVertex(1);
    (void)line.DelVertex(1);
  }
  if (smooth) SmoothBSplinePolyMetric(1, path, 1.0);
  if (thinning > 0) FiltrPolyMetric(path, thinning / 10);
  if (Show && animate) {
    // The animation lets window messages run: the line may be abandoned,
    // committed or edited meanwhile. The step then no longer belongs to it:
    // nothing is added and the tracing starts afresh.
    const TTraceLineShape before = ShapeOf(line);
    ShowTraceProgress(path, MainPaintBox, delay);
    if (TraceLineLetGo || EditLine != &line || !(ShapeOf(line) == before)) {
      chain.ClearForNewTrace();
      return;
    }
  }
  for (int32_t i = 1; i <= path.CountPoints(); ++i) path.SetMetricVal(i, TracePixelToMap(path.GetMetricVal(i)));
  // The step's points join the line; when memory refuses them the step is
  // dropped and the tracing starts afresh, as after an abandoned one.
  bool added = true;
  if (newTrace && close && closeLoop) {
    added = line.CopyFrom(path);
  } else if (path.CountPoints() > 0) {
    added = line.CountPoly() < 1 ? line.AddSubObj(path.GetPointerToPoints(), path.CountPoints())
                                 : line.AddPointsToLastSubObj(path.GetPointerToPoints(), path.CountPoints());
  }
  if (!added) {
    chain.ClearForNewTrace();
    return;
  }
  if (join && closeLoop && line.CountPoints() > 2) {
    // Three points or more: neither is refused.
    (void)line.DelEndVertex();
    (void)line.LockMetric();
  }
  if (Show && MainPaintBox != nullptr && path.CountPoints() > 0) {
    const TPointDouble e = MapToScreen(path.GetMetricVal(path.CountPoints()));
    const int32_t x = Round(e.X), y = Round(e.Y);
    const int32_t w = MainPaintBox->Width(), h = MainPaintBox->Height();
    const bool outX = x < kStepEndEdge || x > w - kStepEndEdge;
    const bool outY = y < kStepEndEdge || y > h - kStepEndEdge;
    if (outX || outY)
      ScrollMapBy(outX ? x - w / 2 : 0, outY ? y - h / 2 : 0);
    else
      RedrawMap();
  }
  (void)line.SetActiveVertex(line.CountPoints());  // refused only for an empty line, which has none to mark
}

void TraceKeyStep(int32_t CursorX, int32_t CursorY) {
  if (TraceStepRuns || TraceRastrName.empty()) return;
  OpenTraceRaster();
  if (TraceRastrOpened) TraceLineStep(CursorX, CursorY, true);
}

void TraceKeyOpen() {
  if (!TraceStepRuns) OpenTraceRaster();
}

void ClearTraceState() {
  // Beneath a running step the chain is the step's; the step lets the line
  // go when it ends.
  if (TraceStepRuns) {
    TraceLineLetGo = true;
    return;
  }
  if (TraceChain != nullptr) TraceChain->ClearForNewTrace();
}
