#include "landscribe/mapview/view/Navigation.h"

#include <algorithm>
#include <cmath>

#include "landscribe/kernel/TransformFit.h"
#include "landscribe/kernel/ViewHelpers.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapview/render/MapRender.h"
#include "landscribe/mapview/render/Redraw.h"
#include "landscribe/mapview/view/MapView.h"
#include "platform/gdi/bitmap.h"

int32_t NewObjectMap = 0;
TMapWindowViewSource MapWindowViewSource;


TMapListSeams& MapListSeams() {
  static TMapListSeams seams;
  return seams;
}

namespace {
// Made at the program's start, so that its seams are listed before anything
// asks for them (Seam.h).
[[maybe_unused]] const TMapListSeams& kListedAtStart = MapListSeams();
}  // namespace

namespace {

int32_t PanX = 0, PanY = 0;

}  // namespace

void TMapWindowViewSource::GetWorkspaceView(TWorkspaceView& View) {
  View.KtekB = KtekB;
  View.KisxB = KisxB;
  View.CaptionReduction = LabelReduction;
  View.SignReduction = PointSignReduction;
  View.XRastrBeg = XRastrBeg;
  View.YRastrBeg = YRastrBeg;
  View.RastrScale = RastrScale;
}

double QuantiseZoomIn(double F) {
  return RastrScale > 0 ? std::nearbyint(RastrScale * F) / RastrScale : F;
}

void StepRasterIn(double F) {
  int32_t s;
  if (RastrScale == -2)
    s = 1;
  else if (RastrScale <= 0)
    s = RastrScale / 2;
  else
    s = int32_t(std::nearbyint(RastrScale * F));
  RastrScale = (s == 0 || s == -1) ? 1 : s;
}

double QuantiseZoomOut(double F) {
  if (RastrScale <= 1) return F;
  double d = std::nearbyint(RastrScale / F);
  return d != 0 ? RastrScale / d : F;
}

void StepRasterOut(double F) {
  int32_t s;
  if (RastrScale == 1)
    s = -2;
  else if (RastrScale <= 0)
    s = RastrScale * 2;
  else
    s = int32_t(std::nearbyint(RastrScale / F));
  RastrScale = (s == 0 || s == -1) ? 1 : s;
}

namespace {

void RasterOrigin(double X, double Y) {
  TPointDouble s{X, Y}, r{};
  (void)TransRastrToScr(XRastrBeg, YRastrBeg, RastrScale, s, r);  // always true
  XRastrBeg = int32_t(std::nearbyint(r.X));
  YRastrBeg = int32_t(std::nearbyint(r.Y));
}

// A raster zoom step from a scale ratio: the step s times Ratio when it
// is positive (screen pixels per raster pixel), divided by it otherwise; a
// result between -1 and 1 (but not whole) turns into the other form
// (-1 / result); rounded, snapped to a power of two up to 2048 when asked;
// 0 and -1 become 1.
int32_t ScaledRasterStep(double Ratio) {
  const double s = RastrScale;
  double r = s > 0 ? s * Ratio : s / Ratio;
  if (r > -1 && r < 1 && r != 0) r = -1 / r;
  if (!std::isfinite(r) || std::fabs(r) > 1e6) return RastrScale;
  int32_t step = int32_t(std::nearbyint(r));
  if (RastrScalePow2) SnapScaleToPow2(step, 2048);
  return (step == 0 || step == -1) ? 1 : step;
}

}  // namespace

bool ZoomToRect(TZoomButton Button, TRect Rect, bool ZoomIn) {
  if (DrawBusy) return false;
  if (Rect.Left > Rect.Right) std::swap(Rect.Left, Rect.Right);
  if (Rect.Top > Rect.Bottom) std::swap(Rect.Top, Rect.Bottom);
  const int32_t W = ViewWidth, H = ViewHeight;
  const bool raster = RastrMode && CurrRaster != nullptr;
  bool zoomOut = false;
  if (Rect.Right - Rect.Left <= 2 && Rect.Bottom - Rect.Top <= 2) {
    const int32_t x = Rect.Left, y = Rect.Top;
    if (Button == TZoomButton::Left && ZoomIn) {
      if (raster) {
        double f = (!RastrScalePow2 && RastrScale >= 4) ? 1.4 : 2.0;
        double q = QuantiseZoomIn(f);
        RasterOrigin(x - W / q / 2, y - H / q / 2);
        StepRasterIn(f);
        RedrawMap();
        return true;
      }
      Rect = TRect{x - W / 4, y - H / 4, x + W / 4, y + H / 4};
    } else if (Button == TZoomButton::Left || (Button == TZoomButton::Right && ZoomIn)) {
      if (raster) {
        double f = (!RastrScalePow2 && RastrScale >= 6) ? 1.4 : 2.0;
        double q = QuantiseZoomOut(f);
        RasterOrigin(x - W * q / 2, y - H * q / 2);
        StepRasterOut(f);
        RedrawMap();
        return true;
      }
      Rect = TRect{W / 4, H / 4, 3 * W / 4, 3 * H / 4};
      zoomOut = true;
    }
  } else if (!ZoomIn) {
    zoomOut = true;
  }
  if (Rect.Right - Rect.Left < 10 || Rect.Bottom - Rect.Top < 10) return false;
  if (!zoomOut) {
    double X1, Y1, X2, Y2;
    if (!TransPointAfBack(Project.KoefGaussScr, Rect.Left, Rect.Top, X1, Y1) ||
        !TransPointAfBack(Project.KoefGaussScr, Rect.Right, Rect.Bottom, X2, Y2))
      return false;
    TGabarit fr{std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
    if (!(fr.Xmax > fr.Xmin) || !(fr.Ymax > fr.Ymin)) return false;
    double k = std::min(W / (fr.Ymax - fr.Ymin), H / (fr.Xmax - fr.Xmin));
    if (!(k <= MaxViewScale) || k < MinViewScale) return false;
    if (raster) {
      // The raster layer leads the view: the rectangle's corner becomes its
      // origin and the step grows with the scale; the plane transform then
      // follows from the raster.
      if (!(KtekB > 0)) return false;
      const int32_t step = ScaledRasterStep(k / KtekB);
      RasterOrigin(Rect.Left, Rect.Top);
      RastrScale = step;
    }
    ZoomToExtents(fr);
    return true;
  }
  double X1, Y1, X2, Y2;
  if (!TransPointAfBack(Project.KoefGaussScr, 0, 0, X1, Y1) ||
      !TransPointAfBack(Project.KoefGaussScr, W - 1, H - 1, X2, Y2))
    return false;
  TGabarit fr{std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
  if (!(fr.Xmax > fr.Xmin) || !(fr.Ymax > fr.Ymin)) return false;
  const double rw = Rect.Right - Rect.Left, rh = Rect.Bottom - Rect.Top;
  double k = std::min(rw / (fr.Ymax - fr.Ymin), rh / (fr.Xmax - fr.Xmin));
  if (!(k <= MaxViewScale) || k < MinViewScale) return false;
  if (raster) {
    // The present view shrinks into the rectangle: the origin moves back by
    // the window's spare size and the step shrinks with the scale.
    if (!(k > 0)) return false;
    const int32_t step = ScaledRasterStep(k / KtekB);
    RasterOrigin(rw - W, rh - H);
    RastrScale = step;
    ZoomToExtents(fr);
    return true;
  }
  double kx = k, ky = k;
  if (!CalcWindowCoefs(kx, ky, Rect, fr)) return false;
  KtekB = kx;
  ZoomFactor = KtekB / KisxB;
  ZoomedIn = kx > ZoomedInScale;
  RedrawMap();
  return true;
}

void PanStart(int32_t X, int32_t Y) {
  PanX = X;
  PanY = Y;
}

bool PanByMouse(int32_t X, int32_t Y) {
  if (DrawBusy) return false;
  if (X == PanX && Y == PanY) return false;
  ShiftViewX(PanX - X);
  ShiftViewY(PanY - Y);
  RedrawMap();
  return true;
}
