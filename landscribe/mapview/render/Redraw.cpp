#include "landscribe/mapview/render/Redraw.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "landscribe/kernel/EditPolyline.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/MapCursors.h"
#include "landscribe/mapstore/MapEdits.h"
#include "landscribe/mapstore/MapGuard.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/render/MapRender.h"
#include "landscribe/mapview/render/RasterLayer.h"
#include "landscribe/mapview/view/MapView.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/clock.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"

bool DrawBusy = false;
bool AbortRequested = false;
uint8_t RedrawState = 0;
int64_t MainClock = 0;
int64_t LastCopyTime = 0;
int32_t BufOffsetX = 0;
int32_t BufOffsetY = 0;
int32_t CursorX = 0, CursorY = 0;
bool ShowMapAnchors = false;

ui::Form* MainWindow = nullptr;
ui::PaintBox* MainPaintBox = nullptr;
ui::ScrollBar* MainScrollBarH = nullptr;
ui::ScrollBar* MainScrollBarV = nullptr;
ui::StatusBar* MainStatusBar = nullptr;
TZClassification* MainClassifier = nullptr;

int32_t CreateLineKind = 0;
gdi::Color CreateLineColor = 0xFF00FF;
int32_t CreateLineWidth = 2;
int32_t EditLineKind = 1;
gdi::Color EditLineColor = 0x00FFFF;
int32_t EditLineWidth = 2;
gdi::Rect RubberSegment;
gdi::Rect RubberSegmentNew;

std::function<void()> OnPassMessages;

namespace {
// Window messages are handled at most this often during a pass: asking the
// toolkit between every two objects would cost more than drawing them,
// while 5 ms keep the window as lively as the 50 ms heartbeat needs.
constexpr int64_t kPassMessageMicros = 5000;
}  // namespace

void ProcessPassMessages() {
  static int64_t last = 0;
  static const int64_t perSecond = sys::PerformanceFrequency();
  const int64_t now = sys::PerformanceCounter();
  if (last == 0 || perSecond <= 0 || (now - last) * 1000000 / perSecond >= kPassMessageMicros) {
    ui::ProcessMessages();
    last = sys::PerformanceCounter();
  }
  if (OnPassMessages) OnPassMessages();
}

namespace {

std::vector<std::function<void()>>& PendingAfterPass() {
  static std::vector<std::function<void()>> v;
  return v;
}

void RunAfterPass() {
  // Each runs once; one may ask for another pass, which then queues anew.
  std::vector<std::function<void()>> v;
  v.swap(PendingAfterPass());
  for (auto& fn : v) fn();
}

}  // namespace

void AfterPass(std::function<void()> Fn) {
  if (!DrawBusy) {
    Fn();
    return;
  }
  PendingAfterPass().push_back(std::move(Fn));
}

bool ResizeViewBuffers(int32_t W, int32_t H) {
  if (DrawBusy) {
    AbortRequested = true;
    // False again only while another pass runs, which defers it once more.
    AfterPass([W, H] { (void)ResizeViewBuffers(W, H); });
    return false;
  }
  if (W < 0) W = 0;
  if (H < 0) H = 0;
  ViewWidth = W;
  ViewHeight = H;
  // Short of memory for the margin, the buffer takes the window alone; short
  // of that too it stays empty and the map is not drawn.
  if (BackBuffer != nullptr && !BackBuffer->SetSize(2 * W, 2 * H)) (void)BackBuffer->SetSize(W, H);
  const int32_t bw = BackBuffer ? BackBuffer->Width() : W, bh = BackBuffer ? BackBuffer->Height() : H;
  BufOffsetX = (bw - W) / 2;
  BufOffsetY = (bh - H) / 2;
  if (OverlayBitmap != nullptr) (void)OverlayBitmap->SetSize(W, H);  // empty, it shows no line over the map
  return true;
}

void FillBitmap(gdi::Bitmap& Bitmap, gdi::Color Color) { Bitmap.Fill(Color); }

void ClearBackBuffer() {
  if (BackBuffer != nullptr && !BackBuffer->Empty()) FillBitmap(*BackBuffer, kMapBackground);
}

void ClearPaintBox() {
  if (MainPaintBox == nullptr) return;
  gdi::Canvas& c = MainPaintBox->Canvas();
  c.brush.color = kMapBackground;
  c.brush.style = gdi::BrushStyle::Solid;
  c.FillRect(gdi::Rect{0, 0, MainPaintBox->Width(), MainPaintBox->Height()});
}

void CopyBackBuffer() {
  if (MainPaintBox == nullptr || BackBuffer == nullptr || BackBuffer->Empty()) return;
  // False only for an empty window: nothing to show.
  (void)MainPaintBox->Canvas().BitBlt(0, 0, ViewWidth, ViewHeight, BackBuffer->canvas(), BufOffsetX, BufOffsetY,
                                gdi::SRCCOPY);
}

void SetDrawBusy() {
  DrawBusy = true;
  LastCopyTime = MainClock;
  SetWaitCursor();
}

void ClearDrawBusy() {
  DrawBusy = false;
  AbortRequested = false;
  RedrawState = 1;
  RestoreCursor();
}

void EndPass() {
  ClearDrawBusy();
  RunAfterPass();
}

void DrawMapsToPaintBox(ui::PaintBox* PaintBox, TZClassification* Classification) {
  (void)PaintBox;
  if (Project.Count < 1 || DrawBusy) return;
  // A command beneath the pass may be walking the maps by their current
  // records: the pass leaves them where they were.
  const TMapCursorsKeep cursors;
  // A map cut short under the window reads zeros past the cut: the person
  // learns so once, and the map takes no more writes.
  TellCutMaps();
  ClearBackBuffer();
  SetDrawBusy();
  DrawRasterLayer();
  DrawAllMaps(Classification);
  ClearDrawBusy();
  RunAfterPass();
}

void RedrawVectorMaps() {
  if (Project.Count < 1) return;
  if (DrawBusy) {
    // A pass is suspended beneath this call: stop it and redraw afresh at
    // the next tick, with whatever view is then current.
    AbortRequested = true;
    AfterPass([] { RedrawState = 0; });
    return;
  }
  DrawMapsToPaintBox(MainPaintBox, MainClassifier);
  // The line being created or edited is not in the maps: it is drawn again
  // over the new picture, which would otherwise hide it until the next
  // click. (Its overlay covers the paint box, so the anchors come after.)
  if (EditLine != nullptr && EditLine->CountPoints() > 0) {
    if (CreateMode)
      (void)DrawEditedLine(true, *EditLine, Project.KoefGaussScr);  // false only without points
    else if (RedMode || EditHoleMode)
      (void)DrawEditedLine(false, *EditLine, Project.KoefGaussScr);  // as above
  }
  if (ShowMapAnchors) DrawMapAnchors();
  UpdateStatusBar(CursorX, CursorY, MainStatusBar);
  UpdateScrollBars(MainScrollBarH, MainScrollBarV, ViewWidth, ViewHeight);
}

bool RedrawWithRasters() {
  if (!RastrMode) return false;
  double k = 1.0, k2 = 1.0;
  if (!CalcWindowCoefs(k, k2, TRect{0, 0, ViewWidth, ViewHeight}, TGabarit{0, 0, 1, 1})) return false;
  KtekB = k;
  ZoomFactor = KtekB / KisxB;
  ZoomedIn = k > ZoomedInScale;
  RedrawVectorMaps();
  return true;
}

void RedrawMap() {
  // A window the rasters cannot be scaled to still shows the maps.
  if (!RastrMode || !RedrawWithRasters()) RedrawVectorMaps();
}

void DrawMapAnchors() {
  if (MainPaintBox == nullptr) return;
  gdi::Canvas& c = MainPaintBox->Canvas();
  gdi::Pen old = c.pen;
  for (int32_t i = 1; i <= Project.Count; ++i) {
    const TElProject& el = Project.ElProject[i];
    if (!el.SFFileVisible) continue;
    const TFrameDouble& a = el.BaseSF.AngleLocD;
    const double ax[4] = {a.X1, a.X2, a.X3, a.X4}, ay[4] = {a.Y1, a.Y2, a.Y3, a.Y4};
    for (int k = 0; k < 4; ++k) {
      double fx, fy;
      TransPointAf(el.KoefLocScr, ax[k], ay[k], fx, fy);
      const int x = int(fx), y = int(fy);
      c.pen = gdi::Pen{};
      c.pen.color = gdi::clBlack;
      c.Rectangle(x - 2, y - 2, x + 2, y + 2);
      c.pen.color = gdi::clYellow;
      c.Rectangle(x - 1, y - 1, x + 1, y + 1);
    }
  }
  c.pen = old;
}

std::string MainCaptionText() {
  std::string s;
  if (Project.Count > 0) {
    s = Project.ElProject[1].FileName;
    if (Project.Count > 1) s += "...";
  }
  if (RastrProject.CountRastrs > 0) {
    s += "   " + RastrProject.ElRastrs[1].FileName;
    if (RastrProject.CountRastrs > 1) s += "...";
  }
  return s;
}

void UpdateMainCaption() {
  if (MainWindow != nullptr) MainWindow->SetCaption(MainCaptionText());
}

namespace {

// The back buffer's visible window into the overlay; false without one.
bool CopyWindowToOverlay() {
  if (OverlayBitmap == nullptr || BackBuffer == nullptr || OverlayBitmap->Empty() || BackBuffer->Empty())
    return false;
  // False only for an empty window, which leaves nothing to cover.
  (void)OverlayBitmap->canvas().BitBlt(0, 0, ViewWidth, ViewHeight, BackBuffer->canvas(), BufOffsetX, BufOffsetY,
                                 gdi::SRCCOPY);
  return true;
}

void ShowOverlay() {
  if (MainPaintBox != nullptr && OverlayBitmap != nullptr)
    // False only for an empty window: nothing to show.
    (void)MainPaintBox->Canvas().BitBlt(0, 0, ViewWidth, ViewHeight, OverlayBitmap->canvas(), 0, 0, gdi::SRCCOPY);
}

// The edited line drawn once over the picture. Hovering over a long line
// moves only its active vertex: while the line, its look, the view and the
// picture under it stay as they were, a move copies this layer into the
// overlay and draws the active marks alone instead of every segment again.
struct TLineLayer {
  gdi::Bitmap Under;  // the back buffer's window the layer was drawn over
  gdi::Bitmap Layer;  // Under with the line (and, in look 2, every vertex)
  uint64_t Key = 0;
  bool Valid = false;
};

TLineLayer& LineLayer() {
  static TLineLayer layer;
  return layer;
}

// What the layer depends on besides the picture: the line's points and
// parts, the transform, the look, colour and width.
uint64_t LayerKey(TPolyPolyLineM& Line, const KoefAfType& Koef, int32_t Look, gdi::Color Color, int32_t Width) {
  uint64_t h = 0xCBF29CE484222325ull;
  const auto mix = [&h](uint64_t w) {
    h ^= w;
    h *= 0x100000001B3ull;
    h ^= h >> 29;
  };
  const auto mixDouble = [&mix](double d) {
    uint64_t w = 0;
    std::memcpy(&w, &d, sizeof w);
    mix(w);
  };
  mix(uint64_t(reinterpret_cast<uintptr_t>(&Line)));
  const int32_t n = Line.CountPoints(), parts = Line.CountPoly();
  mix(uint64_t(uint32_t(n)) << 32 | uint32_t(parts));
  const TPointDouble* p = Line.GetPointerToPoints();
  for (int32_t i = 0; p != nullptr && i < n; ++i) {
    mixDouble(p[i].X);
    mixDouble(p[i].Y);
  }
  for (int32_t k = 1; k <= parts; ++k) mix(uint32_t(Line.GetArrCountVal(k)));
  for (double d : {Koef.a, Koef.b, Koef.c, Koef.d, Koef.e, Koef.f}) mixDouble(d);
  mix(uint64_t(uint32_t(Look)) << 32 | Color);
  mix(uint32_t(Width));
  return h;
}

// The back buffer's visible window as Under holds it.
bool SameWindow(const gdi::Bitmap& Under) {
  if (Under.Width() != ViewWidth || Under.Height() != ViewHeight || Under.Format() != BackBuffer->Format() ||
      BufOffsetX < 0 || BufOffsetY < 0 || BufOffsetX + ViewWidth > BackBuffer->Width() ||
      BufOffsetY + ViewHeight > BackBuffer->Height())
    return false;
  const gdi::Bitmap& back = *BackBuffer;
  const size_t bpp = size_t(Under.BytesPerPixel()), row = bpp * size_t(ViewWidth);
  for (int32_t y = 0; y < ViewHeight; ++y)
    if (std::memcmp(Under.ScanLine(y), back.ScanLine(BufOffsetY + y) + bpp * size_t(BufOffsetX), row) != 0)
      return false;
  return true;
}

void CopyRows(gdi::Bitmap& To, const gdi::Bitmap& From) {
  const size_t row = size_t(From.BytesPerPixel()) * size_t(From.Width());
  for (int32_t y = 0; y < From.Height(); ++y) std::memcpy(To.ScanLine(y), From.ScanLine(y), row);
}

// The overlay := the back buffer's window with the line drawn over it,
// from the layer when it still holds exactly that.
bool OverlayWithLine(TPolyPolyLineM& Line, const KoefAfType& Koef, int32_t Look, gdi::Color Color, int32_t Width) {
  TLineLayer& l = LineLayer();
  const uint64_t key = LayerKey(Line, Koef, Look, Color, Width);
  const bool sameFormat = OverlayBitmap->Format() == l.Layer.Format() &&
                          OverlayBitmap->Width() == l.Layer.Width() && OverlayBitmap->Height() == l.Layer.Height();
  if (l.Valid && l.Key == key && sameFormat && SameWindow(l.Under)) {
    CopyRows(*OverlayBitmap, l.Layer);
    return true;
  }
  l.Valid = false;
  if (!CopyWindowToOverlay()) return false;
  gdi::Canvas& c = OverlayBitmap->canvas();
  // The drawing calls are false only for a line without points: nothing drawn.
  (void)Line.DrawLine(c, Color, Width, Koef);
  if (Look == 2) (void)Line.DrawAllVertexes(c, Koef);
  c.Flush();
  // Without the memory for the copy underneath, the overlay is drawn but
  // not kept for the next time.
  if (!l.Under.SetFormat(BackBuffer->Format()) || !l.Under.SetSize(ViewWidth, ViewHeight)) return true;
  // False only for an empty window, which the layer then does not cover.
  (void)l.Under.canvas().BitBlt(0, 0, ViewWidth, ViewHeight, BackBuffer->canvas(), BufOffsetX, BufOffsetY, gdi::SRCCOPY);
  l.Under.canvas().Flush();
  l.Layer = *OverlayBitmap;
  l.Key = key;
  l.Valid = true;
  return true;
}

}  // namespace

void SetXorPen(int32_t Width, gdi::Canvas& Canvas) {
  Canvas.pen = gdi::Pen{};
  Canvas.pen.color = 0xAAAAAA;
  Canvas.pen.width = Width;
  Canvas.pen.mode = gdi::PenMode::Xor;
  Canvas.brush.style = gdi::BrushStyle::Clear;
}

void DrawXorSegment(gdi::Canvas& Canvas, const gdi::Rect& Segment, int32_t Width) {
  const gdi::Pen pen = Canvas.pen;
  const gdi::BrushStyle brush = Canvas.brush.style;
  SetXorPen(Width, Canvas);
  Canvas.MoveTo(Segment.left, Segment.top);
  Canvas.LineTo(Segment.right, Segment.bottom);
  Canvas.pen = pen;
  Canvas.brush.style = brush;
}

bool DrawEditedLine(bool Creating, TPolyPolyLineM& Line, const KoefAfType& Koef) {
  const int32_t n = Line.CountPoints();
  if (n < 1) return false;
  const auto screen = [&](int32_t i) {
    const TPointDouble p = Line.GetMetricVal(i);
    double x, y;
    TransPointAf(Koef, p.X, p.Y, x, y);
    return gdi::Point{int32_t(std::lround(x)), int32_t(std::lround(y))};
  };
  const gdi::Point last = screen(n);
  RubberSegmentNew = gdi::Rect{last.x, last.y, last.x, last.y};
  RubberSegment = RubberSegmentNew;
  const int32_t look = Creating ? CreateLineKind : EditLineKind + 1;
  const gdi::Color color = Creating ? CreateLineColor : EditLineColor;
  const int32_t width = Creating ? CreateLineWidth : EditLineWidth;
  if (look != 0) {
    if (!OverlayWithLine(Line, Koef, look, color, width)) return false;
    (void)Line.DrawAllActiveVertexes(OverlayBitmap->canvas(), Koef);  // the line has points, checked above
    Line.ClearFlagFirstDraw();
    ShowOverlay();
    return true;
  }
  if (!CopyWindowToOverlay()) return false;
  gdi::Canvas& c = OverlayBitmap->canvas();
  gdi::Point prev = screen(1);
  for (int32_t i = 2; i <= n; ++i) {
    const gdi::Point p = screen(i);
    DrawXorSegment(c, gdi::Rect{prev.x, prev.y, p.x, p.y}, width);
    prev = p;
  }
  ShowOverlay();
  return true;
}

bool DrawEditLineOverlay(TPolyPolyLineM& Line, bool AllVertices) {
  CopyWindowToOverlay();
  if (Line.CountPoints() < 1 || OverlayBitmap == nullptr) return false;
  gdi::Canvas& c = OverlayBitmap->canvas();
  // The line has points (checked above), so the drawing calls draw.
  (void)Line.DrawLine(c, gdi::clYellow, 2, Project.KoefGaussScr);
  if (Line.CountPoints() == 1 || AllVertices) (void)Line.DrawAllVertexes(c, Project.KoefGaussScr);
  ShowOverlay();
  Line.ClearFlagFirstDraw();
  return true;
}
