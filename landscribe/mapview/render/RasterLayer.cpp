#include "landscribe/mapview/render/RasterLayer.h"

#include <cmath>
#include <cstdlib>

#include "geokern/api/raster.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapview/OptionEditUnit.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"

bool TraceRasterShown = false;
bool RefPointPickMode = false;
bool RefPointPickRaster = false;
bool CDivShowResult = false;
bool CDivShowNoRaster = false;
gdi::Color CDivPreviewColor = 0x0000FF;
long double CDivPixelShare = 0;
ICDivClasses* CDivClasses = nullptr;

namespace {

// The largest zoom step the power-of-two snap gives.
constexpr int32_t kMaxPow2Step = 2048;
// More grid lines than this in one direction would be a solid yellow area
// (or an endless loop for a step near 0): that direction is not drawn.
constexpr int64_t kMaxGridLines = 10000;

// The raster-layer column and row shown at back-buffer pixel (DestX, DestY)
// for a raster whose origin in raster 1's grid is (XBeg, YBeg).
int32_t FirstColumn(int32_t XBeg, const TRasterSplit& S) { return XRastrBeg - XBeg - S.ColShift; }
int32_t FirstRow(int32_t YBeg, const TRasterSplit& S) { return YRastrBeg - YBeg - S.RowShift; }

}  // namespace

TRasterSplit SplitBufferOffset() {
  if (RastrScalePow2) SnapScaleToPow2(RastrScale, kMaxPow2Step);
  int32_t s = RastrScale;
  if (s == 0 || s == -1) s = 1;
  TRasterSplit r;
  if (s >= 1) {
    r.ColShift = BufOffsetX / s;
    r.DestX = BufOffsetX % s;
    r.RowShift = BufOffsetY / s;
    r.DestY = BufOffsetY % s;
  } else {
    r.ColShift = BufOffsetX * -s;
    r.RowShift = BufOffsetY * -s;
  }
  return r;
}

void DrawRaster(int32_t N, gdi::Bitmap& Bitmap, int32_t DestX, int32_t DestY, int32_t ColShift, int32_t RowShift) {
  if (N < 1 || N > RastrProject.CountRastrs || Bitmap.Empty()) return;
  TElRastrs& el = RastrProject.ElRastrs[N];
  // A file cut short under it is told once and leaves the background.
  if (SkipCutRaster(el)) return;
  const TRasterSplit s{DestX, DestY, ColShift, RowShift};
  const int32_t col = FirstColumn(el.XrastrBeg, s), row = FirstRow(el.YrastrBeg, s);
  try {
    if (el.FlagPiramid) {
      if (el.RasterView != nullptr)
        // A pyramid that cannot be drawn leaves the background in its area, like a plain raster.
        (void)!el.RasterView->Raster2Dc(&Bitmap.canvas(), DestX, DestY, Bitmap.Width(), Bitmap.Height(), col, row,
                                       RastrScale, el.FPalette, gdi::SRCCOPY);
    } else if (el.FRaster != nullptr) {
      // A raster that cannot be drawn leaves the background in its area.
      (void)!Raster2Dc(&Bitmap.canvas(), DestX, DestY, Bitmap.Width(), Bitmap.Height(), el.FRaster, col, row, RastrScale,
                el.FPalette, gdi::SRCCOPY);
    }
  } catch (...) {
    // The raster library lets its bitmap and context failures through; a
    // raster that cannot be drawn leaves the background in its area.
  }
}

bool FitDemPalette() {
  if (!RastrMode || CurrRaster == nullptr || CurrRaster->GetCellSize() != 2) return false;
  if (RastrProject.CountRastrs < 1) return false;
  TElRastrs& el = RastrProject.ElRastrs[1];
  if (!el.FlagPiramid) return true;
  if (el.RasterView == nullptr || DemHisto == nullptr || BackBuffer == nullptr || BackBuffer->Empty()) return false;
  const int32_t w = BackBuffer->Width(), h = BackBuffer->Height();
  IPalette* palette = nullptr;
  try {
    if (!el.RasterView->Prepare(&BackBuffer->canvas(), w, h, XRastrBeg, YRastrBeg, RastrScale)) return false;
    if (!DemHisto->BuildFromView(el.RasterView, w, h, XRastrBeg, YRastrBeg, RastrScale)) return false;
    const PALETTERGB below{0, 0, 0}, above{255, 255, 255};
    palette = DemHisto2LimitedPalette(DemHisto, DemHisto->GetMin(), &below, DemHisto->GetMax(), &above, nullptr,
                                      nullptr, nullptr, nullptr);
  } catch (...) {
    return false;  // the view's read failures: the palette stays
  }
  if (palette == nullptr) return false;
  palette->AddRef();
  ReleaseInterface(el.FPalette);
  el.FPalette = palette;
  return true;
}

void DrawCDivPreview(gdi::Bitmap& Bitmap) {
  const int32_t w = Bitmap.Width(), h = Bitmap.Height();
  if (CDivClasses == nullptr || w < 1 || h < 1) return;
  // The three work bitmaps are the program's when it has made them.
  gdi::Bitmap ownMask, ownLayer;
  gdi::Bitmap& mask = PreviewBitmap2 != nullptr ? *PreviewBitmap2 : ownMask;
  gdi::Bitmap& layer = PreviewBitmap3 != nullptr ? *PreviewBitmap3 : ownLayer;
  if (!mask.SetSize(w, h) || !layer.SetSize(w, h)) return;
  mask.Fill(gdi::clWhite);
  layer.Fill(CDivShowNoRaster ? kMapBackground : gdi::clBlack);
  const bool palette = CurrPalette != nullptr;
  if (palette) CDivClasses->ClearStatPal();
  int64_t accepted = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const gdi::Color c = Bitmap.Pixel(x, y);
      int32_t index = -1;
      // The index Color_Pal just found is in the palette, so counting it cannot fail.
      if (palette && CDivClasses->Color_Pal(index, c)) (void)!CDivClasses->AddStatPal(index);
      if (CDivClasses->IsColorIn(c)) {
        ++accepted;
        mask.SetPixel(x, y, gdi::clBlack);
        layer.SetPixel(x, y, CDivPreviewColor);
      }
    }
  }
  CDivPixelShare = static_cast<long double>(accepted) * 100 / h / w;
  gdi::Canvas& c = Bitmap.canvas();
  if (CDivShowNoRaster) {
    // The copies are false only for an empty bitmap, which shows nothing.
    (void)c.BitBlt(0, 0, w, h, layer.canvas(), 0, 0, gdi::SRCCOPY);
  } else {
    // As above.
    (void)c.BitBlt(0, 0, w, h, mask.canvas(), 0, 0, gdi::SRCAND);
    (void)c.BitBlt(0, 0, w, h, layer.canvas(), 0, 0, gdi::SRCPAINT);
  }
}

void DrawRasterGrid(gdi::Canvas& Canvas, double StepX, double StepY) {
  if (CurrRaster == nullptr || !CurrRaster->IsReady()) return;
  if (!(StepX > 0) || !(StepY > 0) || !std::isfinite(StepX) || !std::isfinite(StepY)) return;
  // The visible window's corners in the raster's map coordinates (X the
  // northing or latitude, Y the easting or longitude).
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  const int32_t cx[2] = {0, ViewWidth}, cy[2] = {0, ViewHeight};
  for (int k = 0; k < 2; ++k) {
    TPointDouble scr{double(cx[k]), double(cy[k])}, r{};
    (void)TransRastrToScr(XRastrBeg, YRastrBeg, RastrScale, scr, r);  // always true
    const base::VERTEX src{r.X, r.Y};
    base::VERTEX dst{0, 0};
    if (!CurrRaster->ColRow2XY(&dst, &src, 1)) return;
    if (k == 0 || dst.x < xmin) xmin = dst.x;
    if (k == 0 || dst.x > xmax) xmax = dst.x;
    if (k == 0 || dst.y < ymin) ymin = dst.y;
    if (k == 0 || dst.y > ymax) ymax = dst.y;
  }
  const double xs = std::trunc(xmin / StepX) * StepX, xe = (std::trunc(xmax / StepX) + 1) * StepX;
  const double ys = std::trunc(ymin / StepY) * StepY, ye = (std::trunc(ymax / StepY) + 1) * StepY;
  if (!std::isfinite(xs) || !std::isfinite(xe) || !std::isfinite(ys) || !std::isfinite(ye)) return;
  // A map point to the back buffer; false when the raster cannot place it.
  const auto toBuffer = [](double X, double Y, gdi::Point& P) {
    const base::VERTEX src{X, Y};
    base::VERTEX cr{0, 0};
    if (!CurrRaster->XY2ColRow(&cr, &src, 1)) return false;
    TPointDouble r{cr.x, cr.y}, scr{};
    if (!TransScrToRastr(XRastrBeg, YRastrBeg, RastrScale, r, scr)) return false;
    if (!(std::fabs(scr.X) < 1e9) || !(std::fabs(scr.Y) < 1e9)) return false;
    P = gdi::Point{int32_t(scr.X) + BufOffsetX, int32_t(scr.Y) + BufOffsetY};
    return true;
  };
  const auto line = [&](double X1, double Y1, double X2, double Y2) {
    gdi::Point a, b;
    if (!toBuffer(X1, Y1, a) || !toBuffer(X2, Y2, b)) return;
    Canvas.MoveTo(a.x, a.y);
    Canvas.LineTo(b.x, b.y);
  };
  const gdi::Pen oldPen = Canvas.pen;
  const gdi::BrushStyle oldBrush = Canvas.brush.style;
  Canvas.pen = gdi::Pen{};
  Canvas.pen.width = 1;
  Canvas.pen.style = gdi::PenStyle::Dot;
  Canvas.pen.color = gdi::clYellow;
  Canvas.brush.style = gdi::BrushStyle::Clear;
  // Counted, not stepped by adding, so that rounding neither adds nor
  // loses a line.
  const int64_t nx = std::llround((xe - xs) / StepX), ny = std::llround((ye - ys) / StepY);
  if (nx <= kMaxGridLines)
    for (int64_t i = 0; i < nx; ++i) line(xs + double(i) * StepX, ys, xs + double(i) * StepX, ye);
  if (ny <= kMaxGridLines)
    for (int64_t i = 0; i < ny; ++i) line(xs, ys + double(i) * StepY, xe, ys + double(i) * StepY);
  Canvas.pen = oldPen;
  Canvas.brush.style = oldBrush;
}

void DrawRasterLayer() {
  if (!RastrMode || RastrProject.CountRastrs < 1) return;
  ProcessPassMessages();
  // A palette that cannot be fitted stays as it was; the rasters are drawn with it.
  if (DemHistoOnShift) (void)FitDemPalette();
  const TRasterSplit s = SplitBufferOffset();
  if (BackBuffer == nullptr || BackBuffer->Empty()) return;
  gdi::Bitmap& bb = *BackBuffer;
  if (TraceRasterShown) {
    if (TraceRaster != nullptr) {
      const TElRastrs& first = RastrProject.ElRastrs[1];
      try {
        // As in DrawRaster: a raster not drawn leaves the background.
        (void)!Raster2Dc(&bb.canvas(), s.DestX, s.DestY, bb.Width(), bb.Height(), TraceRaster,
                  FirstColumn(first.XrastrBeg, s), FirstRow(first.YrastrBeg, s), RastrScale, nullptr, gdi::SRCCOPY);
      } catch (...) {
        // As in DrawRaster: the background stays.
      }
    }
  } else {
    for (int32_t n = 1; n <= RastrProject.CountRastrs; ++n) {
      ProcessPassMessages();
      if (!RastrProject.ElRastrs[n].Visible) continue;
      DrawRaster(n, bb, s.DestX, s.DestY, s.ColShift, s.RowShift);
    }
  }
  if (CDivShowResult) DrawCDivPreview(bb);
  if (ShowBLGrid) DrawRasterGrid(bb.canvas(), BLGridStepV, BLGridStepH);
}
