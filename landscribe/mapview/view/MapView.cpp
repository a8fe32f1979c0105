#include "landscribe/mapview/view/MapView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "geokern/api/raster.h"
#include "landscribe/kernel/Geodesy.h"
#include "landscribe/kernel/Projections.h"
#include "landscribe/kernel/SheetNomenclature.h"
#include "landscribe/kernel/TransformFit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapview/MouseState.h"
#include "landscribe/mapview/Tools.h"
#include "landscribe/mapview/render/Redraw.h"
#include "platform/ui/controls.h"
#include "platform/ui/interaction.h"

double KtekB = 0;
double KisxB = 1.0;
double ZoomFactor = 0;
double ZoomedInScale = 0;
double MaxViewScale = 0;
double MinViewScale = 0;
bool ZoomedIn = true;
int32_t XRastrBeg = 0;
int32_t YRastrBeg = 0;
int32_t RastrScale = 1;
bool RastrMode = false;
bool RastrScalePow2 = true;
double ScrollUnit = 0;
double ScrollOriginX = 0;
double ScrollOriginY = 0;
int32_t ScrollPosV = 0;
int32_t ScrollPosH = 0;
int32_t ViewWidth = 0;
int32_t ViewHeight = 0;
double CursorB = 0, CursorL = 0;
int32_t BLFormat = 1;
std::string StatusFontName = "Tahoma";
int32_t StatusFontSize = 8;

namespace {

int32_t RoundI(double v) {
  if (!std::isfinite(v)) return 0;
  v = std::nearbyint(v);
  if (v > 2e9) return 2000000000;
  if (v < -2e9) return -2000000000;
  return int32_t(v);
}

bool GoodScale(double k) { return std::isfinite(k) && k > 0; }

// A fit's scale for a frame in a window of Wd x Hd pixels: the smaller of
// the two axis scales; 0 when the frame or the window gives none.
double FitScale(double Wd, double Hd, const TGabarit& F) {
  double dy = std::fabs(F.Ymax - F.Ymin), dx = std::fabs(F.Xmax - F.Xmin);
  if (!(Wd > 0) || !(Hd > 0) || !(dy > 0) || !(dx > 0)) return 0;
  double k = std::min(Wd / dy, Hd / dx);
  return GoodScale(k) ? k : 0;
}

void AfterZoom(double k) {
  KtekB = k;
  ZoomFactor = KtekB / KisxB;
  ZoomedIn = k > ZoomedInScale;
}

}  // namespace

bool CalcMapCoefs() {
  for (int32_t i = 1; i <= Project.Count; ++i) {
    TElProject& el = Project.ElProject[i];
    const TRectGauss& g = el.GaussMeter;
    const TFrameDouble& l = el.BaseSF.AngleLocD;
    TArrPointsXY scr{}, loc{};
    scr.Count = loc.Count = 4;
    const double gx[4] = {g.X1, g.X2, g.X3, g.X4}, gy[4] = {g.Y1, g.Y2, g.Y3, g.Y4};
    const double lx[4] = {l.X1, l.X2, l.X3, l.X4}, ly[4] = {l.Y1, l.Y2, l.Y3, l.Y4};
    for (int k = 0; k < 4; ++k) {
      // The point table is packed: its doubles are set by value.
      double x, y;
      TransPointAf(Project.KoefGaussScr, gx[k], gy[k], x, y);
      scr.X[k] = x;
      scr.Y[k] = y;
      loc.X[k] = lx[k];
      loc.Y[k] = ly[k];
    }
    KoefAfType koef{};
    if (!CalcKoefAf(scr, loc, koef)) return false;
    el.KoefLocScr = koef;
  }
  return true;
}

bool CalcRasterViewCoefs() {
  if (CurrRaster == nullptr) return true;
  TDoubleDoubleCont plane, scr;
  const int sx[4] = {0, 999, 0, 999}, sy[4] = {0, 0, 999, 999};
  // The raster positions of the screen points as they are drawn, not
  // truncated to whole pixels: at a step of n screen pixels a raster pixel
  // a truncated position would stretch the maps by up to n - 1 pixels over
  // the window against the raster under them.
  const int32_t step = RastrScale == 0 || RastrScale == -1 ? 1 : RastrScale;
  for (int k = 0; k < 4; ++k) {
    TPointDouble s{double(sx[k]), double(sy[k])};
    const TPointDouble r = step > 0 ? TPointDouble{XRastrBeg + s.X / step, YRastrBeg + s.Y / step}
                                    : TPointDouble{XRastrBeg + s.X * -step, YRastrBeg + s.Y * -step};
    // The raster window opens every raster so that its georeference gives
    // the plane's own order (X the northing or latitude, Y the easting or
    // longitude), whichever order its ".corners" file keeps.
    base::VERTEX src{r.X, r.Y}, dst{0, 0};
    if (!CurrRaster->ColRow2XY(&dst, &src, 1)) return false;
    plane.AddVal(TPointDouble{dst.x, dst.y});
    scr.AddVal(TPointDouble{s.X, s.Y});
  }
  // A fit that fails is detected: the view keeps its transform.
  KoefAfType koef{};
  if (!CalcKoefAfCont(scr, plane, koef)) return false;
  Project.KoefGaussScr = koef;
  return true;
}

bool CalcWindowCoefs(double& Kx, double& Ky, const TRect& Window, const TGabarit& Frame) {
  if (!RastrMode) {
    const double w = std::fabs(Frame.Ymax - Frame.Ymin), h = std::fabs(Frame.Xmax - Frame.Xmin);
    TArrPointsXY plane{}, scr{};
    plane.Count = scr.Count = 4;
    const double px[4] = {Frame.Xmax, Frame.Xmax, Frame.Xmin, Frame.Xmin};
    const double py[4] = {Frame.Ymin, Frame.Ymax, Frame.Ymax, Frame.Ymin};
    const double qx[4] = {double(Window.Left), Window.Left + w * Kx - 1, Window.Left + w * Kx - 1,
                          double(Window.Left)};
    const double qy[4] = {double(Window.Top), double(Window.Top), Window.Top + h * Ky - 1, Window.Top + h * Ky - 1};
    for (int k = 0; k < 4; ++k) {
      plane.X[k] = px[k];
      plane.Y[k] = py[k];
      scr.X[k] = qx[k];
      scr.Y[k] = qy[k];
    }
    KoefAfType koef{};
    if (!CalcKoefAf(scr, plane, koef)) return false;
    Project.KoefGaussScr = koef;
  } else if (!CalcRasterViewCoefs()) {
    return false;
  }
  double x0, y0, x1, y1;
  TransPointAf(Project.KoefGaussScr, 0, 0, x0, y0);
  TransPointAf(Project.KoefGaussScr, 1, 1, x1, y1);
  Kx = std::fabs(x1 - x0);
  Ky = std::fabs(y1 - y0);
  Kx = Ky = std::min(Kx, Ky);
  if (!GoodScale(Kx)) return false;
  return CalcMapCoefs();
}

void UpdateZoomLimits() {
  ZoomFactor = KtekB / KisxB;
  ZoomedInScale = 2 * KisxB;
  MaxViewScale = 100000 * KisxB;
  MinViewScale = 0.001 * KisxB;
}

namespace {

// Raster pixels of one screen pixel beyond which no fit goes: the keys' and
// the zoom tool's limit.
constexpr int32_t kMaxRasterStep = 2048;
// Raster positions farther than this from raster 1's grid are taken for a
// frame in other coordinates than the raster's (metres on a raster in
// degrees, say): no view of the raster layer shows it.
constexpr double kMaxRasterPos = 1e9;

// The raster view - origin and step - that shows the plane frame Frame
// whole in the window with 10-pixel margins, its north-west corner at
// (10, 10), at the largest step that lets it fit (a power of two when
// steps are); false when the frame cannot be placed on raster 1's grid or
// needs a step beyond the limit either way (a frame of less than a
// 2048th of a raster pixel a screen pixel is in other units than the
// raster's as well).
bool RasterViewOf(const TGabarit& Frame, int32_t& Col, int32_t& Row, int32_t& Step) {
  if (CurrRaster == nullptr || ViewWidth <= 20 || ViewHeight <= 20) return false;
  base::VERTEX p[4] = {
      {Frame.Xmax, Frame.Ymin}, {Frame.Xmax, Frame.Ymax}, {Frame.Xmin, Frame.Ymin}, {Frame.Xmin, Frame.Ymax}};
  if (!CurrRaster->XY2ColRow(p, p, 4)) return false;
  double c0 = p[0].x, c1 = p[0].x, r0 = p[0].y, r1 = p[0].y;
  for (const base::VERTEX& v : p) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || std::fabs(v.x) > kMaxRasterPos || std::fabs(v.y) > kMaxRasterPos)
      return false;
    c0 = std::min(c0, v.x), c1 = std::max(c1, v.x);
    r0 = std::min(r0, v.y), r1 = std::max(r1, v.y);
  }
  // Raster pixels per screen pixel that the frame needs.
  const double need = std::max((c1 - c0) / (ViewWidth - 20), (r1 - r0) / (ViewHeight - 20));
  if (!(need > 0)) return false;
  int32_t s = 1;
  if (need < 1) {
    if (1 / need >= kMaxRasterStep + 1) return false;
    s = int32_t(std::floor(1 / need));
    if (RastrScalePow2)
      while (s & (s - 1)) s &= s - 1;  // the power of two below
  } else {
    // A step whose rounding leaves a pixel over is no reduction.
    const double n = std::ceil(need - 1e-9);
    if (n > kMaxRasterStep) return false;
    s = n < 2 ? 1 : -int32_t(n);
    if (RastrScalePow2 && s < -2) {
      int32_t m = 2;
      while (m < -s) m *= 2;
      if (m > kMaxRasterStep) return false;
      s = -m;
    }
  }
  Step = s;
  Col = RoundI(s > 0 ? c0 - 10.0 / s : c0 - 10.0 * -s);
  Row = RoundI(s > 0 ? r0 - 10.0 / s : r0 - 10.0 * -s);
  return true;
}

// The raster view of the whole raster set, as far as the window takes it:
// its first cell at the window's corner, reduced until it fits (never
// enlarged).
void RasterViewOfRasters() {
  XRastrBeg = RastrProject.BegXmin;
  YRastrBeg = RastrProject.BegYmin;
  double r = std::max(double(RastrProject.AllRastrsWidth) / std::max(1, ViewWidth - 20),
                      double(RastrProject.AllRastrsHeight) / std::max(1, ViewHeight - 20));
  r = std::max(r, 1.0);
  int32_t s = -RoundI(r);
  if (s == 0 || s == -1) s = 1;
  if (RastrScalePow2) {
    int32_t before = s;
    SnapScaleToPow2(s, kMaxRasterStep);
    if (std::abs(s) < std::abs(before)) s *= 2;
  }
  RastrScale = s;
}

// With the rasters shown, the raster layer leads the view: a fit moves its
// origin and step so that Frame fills the window, and the transforms follow
// from them. A frame the raster cannot show (in other coordinates than the
// raster's, or beyond its reach) gives the whole raster set instead, so
// that the view never stays where neither is.
void FitRasterLayerTo(const TGabarit& Frame) {
  int32_t col = 0, row = 0, step = 1;
  if (RasterViewOf(Frame, col, row, step)) {
    XRastrBeg = col;
    YRastrBeg = row;
    RastrScale = step;
  } else {
    RasterViewOfRasters();
  }
}

}  // namespace

void FitMapToWindow(int32_t N) {
  if (N < 1 || N > Project.Count) return;
  const TGabarit fr = Project.ElProject[N].GabaritGauss;
  const TRect win{10, 10, ViewWidth - 10, ViewHeight - 10};
  double k = FitScale(ViewWidth - 20, ViewHeight - 20, fr);
  double kx = k, ky = k;
  const bool raster = RastrMode;
  int32_t col = XRastrBeg, row = YRastrBeg, step = RastrScale;
  if (raster && k != 0) FitRasterLayerTo(fr);
  if (k == 0 || !CalcWindowCoefs(kx, ky, win, fr)) {
    // A failed fit leaves the raster layer where the view was as well.
    XRastrBeg = col, YRastrBeg = row, RastrScale = step;
    ui::MessageBox(kFitFailedText, kFitFailedCaption, ui::MsgKind::Warning, ui::MsgButtons::Ok);
    return;
  }
  // The map's own fit is the reference of the zoom, also over the raster
  // layer: there the view takes the raster's whole step that lets the map
  // fit (up to half the size of the fit), and the zoom factor shown says
  // so.
  KisxB = k;
  KtekB = kx;
  UpdateZoomLimits();
  ZoomedIn = false;
  InitScrollBars(MainScrollBarH, MainScrollBarV);
  RedrawMap();
}

void FitAllToWindow() {
  TGabarit fr{};
  if (!UnionMapExtents(fr)) return;
  if (RastrMode) {
    // Everything: the maps and the rasters, wherever each lies.
    TGabarit r{};
    if (!GetRasterExtents(r)) return;
    fr = TGabarit{std::min(fr.Xmin, r.Xmin), std::min(fr.Ymin, r.Ymin), std::max(fr.Xmax, r.Xmax),
                  std::max(fr.Ymax, r.Ymax)};
  }
  const TRect win{10, 10, ViewWidth - 10, ViewHeight - 10};
  double k = FitScale(ViewWidth - 20, ViewHeight - 20, fr);
  if (k == 0) return;
  if (RastrMode) FitRasterLayerTo(fr);
  double kx = k, ky = k;
  if (!CalcWindowCoefs(kx, ky, win, fr)) return;
  AfterZoom(kx);
  InitScrollBars(MainScrollBarH, MainScrollBarV);
  RedrawMap();
}

void ZoomToExtents(const TGabarit& Frame) {
  double k = FitScale(ViewWidth, ViewHeight, Frame);
  if (k == 0 || k > MaxViewScale || k < MinViewScale) return;
  double kx = k, ky = k;
  if (!CalcWindowCoefs(kx, ky, TRect{0, 0, ViewWidth, ViewHeight}, Frame)) return;
  AfterZoom(kx);
  RedrawMap();
}

namespace {

// Moves the raster origin to the raster-layer position of screen offset B
// along one axis.
int32_t RasterBegAt(int32_t Beg, double B) {
  TPointDouble s{B, 0}, r{};
  (void)TransRastrToScr(Beg, 0, RastrScale, s, r);  // always true
  return RoundI(r.X);
}

int32_t WholeRasterPixels(int32_t r) {
  return RastrScale < 2 ? r : RastrScale * RoundI(double(r) / RastrScale);
}

}  // namespace

namespace {

// Shifts the view by D pixels along one axis (Vertical: the row offsets
// f, else the column offsets c), and in raster mode the raster origin Beg
// by whole raster pixels. The offsets are set by name: the map slots are
// packed records, whose doubles a member pointer could not reach safely.
void ShiftViewAxis(double D, bool Vertical, int32_t& Beg) {
  int32_t r = RoundI(D);
  if (r == 0) return;
  const auto shift = [&](KoefAfType& k) {
    if (Vertical)
      k.f -= r;
    else
      k.c -= r;
  };
  shift(Project.KoefGaussScr);
  for (int32_t i = 1; i <= Project.Count; ++i) shift(Project.ElProject[i].KoefLocScr);
  if (RastrMode) {
    Beg = RasterBegAt(Beg, WholeRasterPixels(r));
    // The transforms were shifted above by the same amount; a refit that
    // fails leaves those shifted ones, which still match the moved raster.
    (void)CalcRasterViewCoefs();
    // Fails only for a map whose corners are degenerate, whatever the view.
    (void)CalcMapCoefs();
  }
}

}  // namespace

void ShiftViewX(double Dx) { ShiftViewAxis(Dx, false, XRastrBeg); }

void ShiftViewY(double Dy) { ShiftViewAxis(Dy, true, YRastrBeg); }

void ScrollMapBy(int32_t Dx, int32_t Dy) {
  AbortRequested = true;
  DelayProcessMessages(5);
  AbortRequested = false;
  ShiftViewX(Dx);
  ShiftViewY(Dy);
  RedrawMap();
}

void CenterViewOn(bool Always, double X, double Y) {
  const int32_t W = ViewWidth, H = ViewHeight;
  if (!RastrMode || CurrRaster == nullptr) {
    double sx, sy;
    TransPointAf(Project.KoefGaussScr, X, Y, sx, sy);
    int32_t dx = W / 2 - RoundI(sx), dy = H / 2 - RoundI(sy);
    if (Always || std::abs(dx) > W / 4.0 || std::abs(dy) > H / 4.0) {
      ShiftViewX(-dx);
      ShiftViewY(-dy);
    }
    return;
  }
  base::VERTEX src{X, Y}, dst{0, 0};
  // A point the raster cannot place leaves the view where it is.
  if (!CurrRaster->XY2ColRow(&dst, &src, 1)) return;
  const double col = dst.x, row = dst.y;
  const int32_t s = RastrScale;
  const int32_t oldX = XRastrBeg, oldY = YRastrBeg;
  XRastrBeg = s < 0 ? RoundI(col - (W / 2.0) * (-s)) : RoundI(col - (W / 2.0) / s);
  YRastrBeg = s < 0 ? RoundI(row - (H / 2.0) * (-s)) : RoundI(row - (H / 2.0) / s);
  if (!CalcRasterViewCoefs()) {
    // The plane transform stays as it was, so the raster stays with it:
    // maps and raster are never drawn out of step.
    XRastrBeg = oldX;
    YRastrBeg = oldY;
    return;
  }
  // Fails only for a map whose corners are degenerate, whatever the view.
  (void)CalcMapCoefs();
}

bool CenterMapOn(double X, double Y) {
  CenterViewOn(true, X, Y);
  RedrawMap();
  return true;
}

bool GetMapExtents(int32_t N, TGabarit& Frame) {
  Frame = TGabarit{0, 0, 0, 0};
  if (N < 1 || N > Project.Count) return false;
  const BaseSFType& h = Project.ElProject[N].BaseSF;
  double k = h.GaussUnit == 1 ? 1 : h.GaussUnit == 2 ? 10 : h.GaussUnit == 3 ? 100 : 0;
  if (k == 0) return false;
  const TFrameDouble& r = h.RectGaussD;
  TGabarit f{std::min({r.X1, r.X2, r.X3, r.X4}) / k, std::min({r.Y1, r.Y2, r.Y3, r.Y4}) / k,
             std::max({r.X1, r.X2, r.X3, r.X4}) / k, std::max({r.Y1, r.Y2, r.Y3, r.Y4}) / k};
  // A frame that is not a finite box of some size cannot be fitted.
  if (!(f.Xmax > f.Xmin) || !(f.Ymax > f.Ymin) || !std::isfinite(f.Xmax - f.Xmin) ||
      !std::isfinite(f.Ymax - f.Ymin))
    return false;
  Frame = f;
  return true;
}

bool UnionMapExtents(TGabarit& Frame) {
  Frame = TGabarit{0, 0, 0, 0};
  if (Project.Count < 1) return false;
  TGabarit u{};
  for (int32_t i = 1; i <= Project.Count; ++i) {
    TGabarit f;
    if (!GetMapExtents(i, f)) return false;
    if (i == 1) {
      u = f;
    } else {
      u.Xmin = std::min(u.Xmin, f.Xmin);
      u.Ymin = std::min(u.Ymin, f.Ymin);
      u.Xmax = std::max(u.Xmax, f.Xmax);
      u.Ymax = std::max(u.Ymax, f.Ymax);
    }
  }
  if (u.Xmin == u.Xmax || u.Ymin == u.Ymax) return false;
  Frame = u;
  Project.Gabarit = u;
  return true;
}

bool GetRasterExtents(TGabarit& Frame) {
  if (RastrProject.CountRastrs < 1) {
    Frame = TGabarit{0, 0, 0, 0};
    return false;
  }
  Frame = RastrProject.AllRastrsGabarit;
  return true;
}

void InitScrollBars(ui::ScrollBar* ScrollBarH, ui::ScrollBar* ScrollBarV) {
  TGabarit f;
  if (!UnionMapExtents(f)) return;
  ScrollUnit = std::max(std::fabs(f.Xmax - f.Xmin), std::fabs(f.Ymax - f.Ymin)) / 10000;
  if (ScrollUnit == 0) ScrollUnit = 1;
  ScrollOriginX = f.Xmax;
  ScrollOriginY = f.Ymin;
  ScrollPosV = ScrollPosH = 0;
  if (ScrollBarV != nullptr) {
    ScrollBarV->SetParams(0, 0, RoundI((f.Xmax - f.Xmin) / ScrollUnit));
    ScrollBarV->SetPageSize(1);
  }
  if (ScrollBarH != nullptr) {
    ScrollBarH->SetParams(0, 0, RoundI((f.Ymax - f.Ymin) / ScrollUnit));
    ScrollBarH->SetPageSize(1);
  }
}

void UpdateScrollBars(ui::ScrollBar* ScrollBarH, ui::ScrollBar* ScrollBarV, int32_t W, int32_t H) {
  if (Project.Count < 1 || !(ScrollUnit > 0)) return;
  double Xt, Yl, Xb, Yr;
  if (!TransPointAfBack(Project.KoefGaussScr, 0, 0, Xt, Yl)) return;
  if (!TransPointAfBack(Project.KoefGaussScr, W, H, Xb, Yr)) return;
  const double u = ScrollUnit;
  int32_t maxV = ScrollBarV ? ScrollBarV->Max() : 0, maxH = ScrollBarH ? ScrollBarH->Max() : 0;
  if (Xt > ScrollOriginX) {
    maxV += RoundI(std::fabs(ScrollOriginX - Xt) / u);
    ScrollOriginX = Xt;
  }
  if (Yl < ScrollOriginY) {
    maxH += RoundI(std::fabs(ScrollOriginY - Yl) / u);
    ScrollOriginY = Yl;
  }
  double top = (ScrollOriginX - Xt) / u, bottom = (ScrollOriginX - Xb) / u;
  double left = (Yl - ScrollOriginY) / u, right = (Yr - ScrollOriginY) / u;
  maxV = std::max(maxV, RoundI(bottom));
  maxH = std::max(maxH, RoundI(right));
  ScrollPosV = RoundI(top);
  ScrollPosH = RoundI(left);
  if (ScrollBarV != nullptr) {
    int32_t page = std::abs(RoundI(bottom - top));
    ScrollBarV->SetParams(ScrollPosV, 0, maxV);
    ScrollBarV->SetPageSize(page);
    ScrollBarV->SmallChange = std::max(1, page / 3);
    ScrollBarV->LargeChange = std::max(1, (page / 3) * 2);
  }
  if (ScrollBarH != nullptr) {
    int32_t page = std::abs(RoundI(right - left));
    ScrollBarH->SetParams(ScrollPosH, 0, maxH);
    ScrollBarH->SetPageSize(page);
    ScrollBarH->SmallChange = std::max(1, page / 3);
    ScrollBarH->LargeChange = std::max(1, (page / 3) * 2);
  }
}

void PushViewHistory() {
  TKoefBackBuf& h = Project.KoefBackBuf;
  for (int k = kBackBufViews; k >= 2; --k) {
    h.KisxB[k] = h.KisxB[k - 1];
    h.KtekB[k] = h.KtekB[k - 1];
    h.KoefGaussScr[k] = h.KoefGaussScr[k - 1];
    std::copy(h.KoefLocScr[k - 1], h.KoefLocScr[k - 1] + kMaxProjectMaps + 1, h.KoefLocScr[k]);
    h.XRastrBegArr[k] = h.XRastrBegArr[k - 1];
    h.YRastrBegArr[k] = h.YRastrBegArr[k - 1];
    h.RastrScaleArr[k] = h.RastrScaleArr[k - 1];
  }
  h.Current = std::min(h.Current + 1, kBackBufViews);
  h.KisxB[1] = KisxB;
  h.KtekB[1] = KtekB;
  h.KoefGaussScr[1] = Project.KoefGaussScr;
  for (int32_t i = 1; i <= Project.Count; ++i) h.KoefLocScr[1][i] = Project.ElProject[i].KoefLocScr;
  h.XRastrBegArr[1] = XRastrBeg;
  h.YRastrBegArr[1] = YRastrBeg;
  h.RastrScaleArr[1] = RastrScale;
}

void RestorePrevView() {
  TKoefBackBuf& h = Project.KoefBackBuf;
  if (h.Current < 2) return;
  KisxB = h.KisxB[2];
  KtekB = h.KtekB[2];
  Project.KoefGaussScr = h.KoefGaussScr[2];
  for (int32_t i = 1; i <= Project.Count; ++i) Project.ElProject[i].KoefLocScr = h.KoefLocScr[2][i];
  XRastrBeg = h.XRastrBegArr[2];
  YRastrBeg = h.YRastrBegArr[2];
  RastrScale = h.RastrScaleArr[2];
  ZoomFactor = KtekB / KisxB;
  ZoomedIn = KtekB > ZoomedInScale;
  for (int k = 1; k + 2 <= kBackBufViews; ++k) {
    h.KisxB[k] = h.KisxB[k + 2];
    h.KtekB[k] = h.KtekB[k + 2];
    h.KoefGaussScr[k] = h.KoefGaussScr[k + 2];
    std::copy(h.KoefLocScr[k + 2], h.KoefLocScr[k + 2] + kMaxProjectMaps + 1, h.KoefLocScr[k]);
    h.XRastrBegArr[k] = h.XRastrBegArr[k + 2];
    h.YRastrBegArr[k] = h.YRastrBegArr[k + 2];
    h.RastrScaleArr[k] = h.RastrScaleArr[k + 2];
  }
  h.Current -= 2;
}

int32_t FindMapAtPoint(double X, double Y) {
  if (Project.Count == 1) return 1;
  for (int32_t i = 1; i <= Project.Count; ++i) {
    const TElProject& el = Project.ElProject[i];
    if (!el.SFFileVisible) continue;
    const TGabarit& g = el.BaseSF.GabaritList;
    if (X >= g.Xmin && X <= g.Xmax && Y >= g.Ymin && Y <= g.Ymax) return i;
  }
  return 0;
}

void ClearStatusBar(ui::StatusBar* StatusBar) {
  if (StatusBar == nullptr) return;
  for (int i = 0; i < StatusBar->PanelCount(); ++i) StatusBar->SetPanelText(i, "");
}

namespace {

std::string Fixed(double v, int width, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  return buf;
}

std::string BaseName(const std::string& path) {
  size_t s = path.find_last_of("/\\");
  std::string n = s == std::string::npos ? path : path.substr(s + 1);
  size_t d = n.find_last_of('.');
  return d == std::string::npos ? n : n.substr(0, d);
}

}  // namespace

std::string RasterReadOut(int32_t X, int32_t Y) {
  TPointDouble s{double(X), double(Y)}, r{};
  (void)TransRastrToScr(XRastrBeg, YRastrBeg, RastrScale, s, r);  // always true
  const int32_t col = RoundI(r.X), row = RoundI(r.Y);
  std::string t = "M=" + std::to_string(RastrScale) + "; Xp=" + std::to_string(col) + "; Yp=" + std::to_string(row);
  uint8_t v[8] = {};
  const int32_t size = CurrRaster->GetCellSize();
  if (size < 1 || size > 4 || !CurrRaster->GetPixel(col, row, v)) return t;
  switch (size) {
    case 1:
      return t + "; Ярк=" + std::to_string(v[0]);
    case 2: {
      int16_t z;
      std::memcpy(&z, v, 2);
      return t + "; Z=" + std::to_string(z);
    }
    case 3:
      return t + "; " + std::to_string(v[0]) + ":" + std::to_string(v[1]) + ":" + std::to_string(v[2]);
    default: {
      float z;
      std::memcpy(&z, v, 4);
      char buf[64];
      std::snprintf(buf, sizeof buf, std::fabs(z) < 1e6f ? "%.2f" : "%.2e", double(z));
      return t + "; Z=" + buf;
    }
  }
}

std::string FormatDegMinSec(double V) {
  double d, m, s;
  DegToDegMinSec(V, d, m, s);
  return Fixed(d, 3, 0) + "°" + Fixed(m, 3, 0) + "'" + Fixed(s, 5, 1) + "\"";
}

bool MeasuredSegment(int32_t X, int32_t Y, double& Km) {
  double x1, y1, x2, y2;
  if (!TransPointAfBack(Project.KoefGaussScr, RubberSegment.left, RubberSegment.top, x1, y1) ||
      !TransPointAfBack(Project.KoefGaussScr, X, Y, x2, y2))
    return false;
  if (!MetricCoords) {
    // Degrees: both ends in the transverse Mercator plane of the start
    // point's six-degree zone on WGS84, so that the length is in metres.
    constexpr double kRad = M_PI / 180;
    double l = y1;
    if (l < 0) l += 360;
    const int zone = int(std::trunc(l / 6 + 1));
    double ax, ay, bx, by;
    TransBL_XY_TMZone(zone, ParEllWGS84, true, x1 * kRad, y1 * kRad, ax, ay);
    TransBL_XY_TMZone(zone, ParEllWGS84, true, x2 * kRad, y2 * kRad, bx, by);
    x1 = ax, y1 = ay, x2 = bx, y2 = by;
  }
  Km = std::hypot(x2 - x1, y2 - y1) / 1000;
  return std::isfinite(Km);
}

bool StatusTexts(int32_t X, int32_t Y, std::string (&Panels)[6]) {
  for (auto& p : Panels) p.clear();
  double Xc, Yc;
  if (!TransPointAfBack(Project.KoefGaussScr, X, Y, Xc, Yc)) return false;
  // The projections work in radians; the read-outs are in degrees.
  constexpr double kDeg = 180 / M_PI;
  double B, L, Xg = Xc, Yg = Yc;
  if (MetricCoords) {
    TransXY_BL_TM(ParEllKrasovsky, true, Xc, Yc, B, L);
    const TGabarit& g = Project.Gabarit;
    if (g.Ymin != g.Ymax)
      TransXY_BL_TMZone(int(std::trunc(((g.Ymin + g.Ymax) / 2) / 1000000)), ParEllKrasovsky, true, Xc, Yc, B, L);
    B *= kDeg;
    L *= kDeg;
  } else {
    B = Xc;
    L = Yc;
    TransBL_XY_TM(ParEllKrasovsky, true, B / kDeg, L / kDeg, Xg, Yg);
  }
  CursorB = B;
  CursorL = L;
  int32_t m = FindMapAtPoint(Xc, Yc);
  double lx = 0, ly = 0;
  if (m > 0) {
    (void)TransPointAfBack(Project.ElProject[m].KoefLocScr, X, Y, lx, ly);  // a singular one leaves 0, 0
    Panels[0] = BaseName(Project.ElProject[m].FileName);
  }
  Panels[1] = "Kув.=" + Fixed(ZoomFactor, 5, 1);
  if (DistanceMode) {
    double km = 0;
    if (CreatingLine && MeasuredSegment(X, Y, km)) {
      MeasureLength = km;
      Panels[2] = "L=" + Fixed(MeasureLength, 8, 3) + "км; Summ=" + Fixed(MeasureLength + MeasureSum, 8, 3) + "км";
    } else {
      // No segment follows the cursor: nothing is measured, so a first
      // click banks nothing.
      MeasureLength = 0;
      Panels[2] = "L=0 км; Summ=0 км";
    }
  } else {
    Panels[2] = "Xг=" + Fixed(Xg, 10, 1) + "м; Yг=" + Fixed(Yg, 10, 1) + "м";
  }
  if (BLFormat == 0)
    Panels[3] = "B=" + Fixed(B, 11, 7) + "; L=" + Fixed(L, 11, 7);
  else
    Panels[3] = "B=" + FormatDegMinSec(B) + "; L=" + FormatDegMinSec(L);
  Panels[4] = "Xл=" + Fixed(lx, 0, 1) + "; Yл=" + Fixed(ly, 0, 1);
  if (RastrMode && CurrRaster != nullptr) Panels[4] = RasterReadOut(X, Y);
  return true;
}

void UpdateStatusBar(int32_t X, int32_t Y, ui::StatusBar* StatusBar) {
  if (StatusBar == nullptr) return;
  if (Project.Count < 1 || DrawBusy) {
    ClearStatusBar(StatusBar);
    return;
  }
  // The options window may have changed the type since the last read-out.
  StatusBar->SetFont(StatusFontName, StatusFontSize);
  std::string p[6];
  if (!StatusTexts(X, Y, p)) return;
  for (int i = 0; i < 6 && i < StatusBar->PanelCount(); ++i) StatusBar->SetPanelText(i, p[i]);
}
