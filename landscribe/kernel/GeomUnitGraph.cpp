/*
 * Draws line charts and a histogram on a gdi canvas and converts between chart and pixel
 * coordinates. Curves live in parallel lists (points, no-data flags, colour, style, width) that
 * share one 1-based number. A fit turns the extents of the points into pixels per chart unit; zoom
 * factors and a pixel shift are laid over it, and curves, grid and conversions all use that one
 * mapping. A zero fit coefficient means not fitted: Draw then fits by itself, while an existing
 * fit stays until it is cleared or computed again. The histogram has its own value list and needs
 * no curves or fit.
 */
#include "landscribe/kernel/GeomUnitGraph.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/gdi/canvas.h"
#include "platform/sys/numtext.h"

namespace GeomUnit {

namespace {

// Grey of the grid lines.
constexpr gdi::Color kGridColor = 8421504;
// A point without a value sits this far above the bottom edge.
constexpr int32_t kNoDataLift = 5;
// Label places: a vertical line's label this far from the top, a horizontal
// line's this far from the left.
constexpr int32_t kLabelTop = 30;
constexpr int32_t kLabelLeft = 20;
// Grid lines drawn beyond the wanted count, half of them before the first.
constexpr int32_t kExtraLines = 10;

// Limits the value before the cast, since converting a double outside the int32_t range is
// undefined; at high zoom, points far off the screen do reach such values. Not a number gives 0.
int32_t ClampRound(double v) {
  if (!(v == v)) return 0;
  if (v > 2147483647.0) v = 2147483647.0;
  if (v < -2147483647.0) v = -2147483647.0;
  return static_cast<int32_t>(std::nearbyint(v));
}

// r counts steps per unit: 10 rounds to tenths, 0.1 to tens (347 becomes 350).
double RoundTo(double v, double r) { return std::nearbyint(v * r) / r; }

// A style number outside 0..6 is drawn solid rather than cast to an enumerator that may not exist.
gdi::PenStyle PenStyleOf(int32_t s) {
  return s >= 0 && s <= 6 ? static_cast<gdi::PenStyle>(s) : gdi::PenStyle::Solid;
}

// The resolution r of an axis spanning Span chart units, and r' (r, or 0.1
// when r is 1).
void AxisResolution(double Span, double& R, double& R2) {
  // A span of 5 gives s = 20 and r = 10, rounding to tenths; a span of 500 gives s = 0.2, 10 / s =
  // 50 and r = 1 / 10, rounding to tens.
  double s = Span != 0 ? 100 / std::fabs(Span) : 1;
  if (!std::isfinite(s) || s <= 0) s = 1;
  R = s >= 1 ? CalcDecimalStep(s) : 1 / CalcDecimalStep(10 / s);
  if (!std::isfinite(R) || R <= 0) R = 1;
  R2 = R == 1 ? 0.1 : R;
}

// Fifteen significant digits hide the binary residue of k * step, so 0.30000000000000004 is shown
// as 0.3.
std::string LabelText(double V, double Step) {
  if (Step >= 10) return sys::FormatC("%.0f", std::nearbyint(V));
  return sys::FormatC("%.15g", V);
}

void Cross(gdi::Canvas& C, int32_t x, int32_t y, int32_t h, int32_t e) {
  C.MoveTo(x - h - 1, y - h - 1);
  C.LineTo(x + e, y + e);
  C.MoveTo(x - h - 1, y + h + 1);
  C.LineTo(x + e, y - e);
}

}  // namespace

// 250 gives 100. The negated comparison also sends a value that is not a number to 1.
double CalcDecimalStep(double Value) {
  if (!(Value >= 10) || !std::isfinite(Value)) return 1;
  return std::pow(10.0, std::floor(std::log10(Value)));
}

TGraph::TGraph() { ClearAll(); }

TGraph::~TGraph() { ClearAll(); }

void TGraph::ClearAll() {
  ClearCoeff();
  ClearGraphs();
  ClearHisto();
}

// Marking count, margin and mark size go back to their defaults too, so a caller sets them after
// this call. The size of the drawing area is kept.
void TGraph::ClearCoeff() {
  KxAll = KyAll = 0;
  KxZoom = KyZoom = 1;
  SdvX = SdvY = 0;
  Xmax = Xmin = Ymax = Ymin = 0;
  AspectRatio = false;
  MarkingCount = 0;
  Zaz = 5;
  SizeMark = 0;
}

// Zero coefficients make the next Draw fit again, and that fit also resets the shift, which is not
// touched here.
void TGraph::ClearGraphs() {
  KxAll = KyAll = 0;
  KxZoom = KyZoom = 1;
  ArrDoubleDoubleCont.Clear();
  ArrIntCont.Clear();
  ColorCont.Clear();
  StyleCont.Clear();
  WidthCont.Clear();
}

void TGraph::ClearHisto() {
  Histo.Clear();
  HistoCurr.Clear();
}

// Every list grows by one entry, the flags by an empty list, so that one number finds all the
// parts of a curve. An existing fit is not widened for the new points; CalcInitCoeff does that.
void TGraph::AddGraph(const TDoubleDoubleCont& DDCont, int32_t Color, int32_t Style, int32_t Width) {
  ArrDoubleDoubleCont.AddVal(DDCont);
  ArrIntCont.AddEmptyGroup(1);
  ColorCont.AddVal(Color);
  StyleCont.AddVal(Style);
  WidthCont.AddVal(Width);
}

void TGraph::AddGraphWithNoData(const TDoubleDoubleCont& DDCont, const TIntCont& NoData, int32_t Color,
                                int32_t Style, int32_t Width) {
  AddGraph(DDCont, Color, Style, Width);
  // The flags go into the empty list AddGraph has just appended, which is the last one.
  if (NoData.Count() == DDCont.Count() && NoData.Count() > 0)
    ArrIntCont.GetVal(ArrIntCont.Count())->CopyFrom(NoData);
}

void TGraph::AddHistoData(double Data) { Histo.AddVal(Data); }

bool TGraph::SwapGraphs() {
  if (Count() == 0) return false;
  for (int32_t i = 1; i <= Count(); ++i)
    (void)ArrDoubleDoubleCont.GetVal(i)->SwapMetric();  // an empty graph has nothing to swap
  return true;
}

// A flag list counts only when it is as long as its point list. The fallback range 0..1 keeps an
// axis without any value from having a zero extent.
void TGraph::CalcMinMax() {
  bool haveX = false, haveY = false;
  for (int32_t i = 1; i <= Count(); ++i) {
    const TDoubleDoubleCont* c = ArrDoubleDoubleCont.GetVal(i);
    const TIntCont* f = ArrIntCont.GetVal(i);
    const bool flags = f->Count() == c->Count();
    const TPointDouble* p = c->GetPointerToMetric();
    for (int32_t k = 0; k < c->Count(); ++k) {
      if (!haveX) {
        Xmin = Xmax = p[k].X;
        haveX = true;
      } else {
        Xmin = std::min(Xmin, p[k].X);
        Xmax = std::max(Xmax, p[k].X);
      }
      // A point without a Y value still widens the X range, because it is drawn at its own X.
      // Flags are numbered from 1, the points here from 0.
      if (flags && f->GetValue(k + 1) != 0) continue;
      if (!haveY) {
        Ymin = Ymax = p[k].Y;
        haveY = true;
      } else {
        Ymin = std::min(Ymin, p[k].Y);
        Ymax = std::max(Ymax, p[k].Y);
      }
    }
  }
  if (!haveX) {
    Xmax = 1;
    Xmin = 0;
  }
  if (!haveY) {
    Ymax = 1;
    Ymin = 0;
  }
}

bool TGraph::CalcInitCoeff() {
  if (WidthDraw <= 0 || HeightDraw <= 0 || Count() == 0 || ArrDoubleDoubleCont.GetVal(1)->Count() == 0)
    return false;
  CalcMinMax();
  // The margin is taken off both sides: width 1000, margin 5 and X from 0 to 100 give 990 / 100 =
  // 9.9 pixels per unit. A flat axis gets 0 here and borrows the other axis's scale below.
  KxAll = Xmax != Xmin ? (WidthDraw - 2.0 * Zaz) / (Xmax - Xmin) : 0;
  KyAll = Ymax != Ymin ? (HeightDraw - 2.0 * Zaz) / (Ymax - Ymin) : 0;
  if (KxAll == 0 && KyAll == 0) return false;
  if (KxAll == 0) KxAll = KyAll;
  if (KyAll == 0) KyAll = KxAll;
  // The smaller scale is the one at which both extents still fit.
  if (AspectRatio) KxAll = KyAll = std::min(KxAll, KyAll);
  KxZoom = KyZoom = 1;
  SdvX = SdvY = 0;
  return true;
}

bool TGraph::Zoom(double Kx, double Ky, int32_t Xscr, int32_t Yscr) {
  if (!(Kx > 0) || !(Ky > 0) || Count() == 0) return false;
  // The shift is counted in pixels of the scaled chart, so the point's old offset is scaled and
  // half the area taken off: width 1000, Kx 2, Xscr 700 and no shift give 1400 - 500 = 900. Y does
  // the same measured from the bottom edge.
  SdvX = ClampRound(Kx * (double(Xscr) + SdvX) - WidthDraw / 2);
  SdvY = ClampRound(Ky * (double(HeightDraw) + SdvY - Yscr) - HeightDraw / 2);
  KxZoom *= Kx;
  KyZoom *= Ky;
  return true;
}

// The shift is subtracted in the mapping: a positive ShiftX moves the curves left, a positive
// ShiftY moves them down.
bool TGraph::Shift(int32_t ShiftX, int32_t ShiftY) {
  if (Count() == 0) return false;
  SdvX += ShiftX;
  SdvY += ShiftY;
  return true;
}

// Y is measured up from the bottom edge and then mirrored, so Ymin without a shift lies the margin
// above that edge. ScrToGraph undoes these steps in reverse order; a change to one needs the same
// change in the other.
bool TGraph::GraphToScr(double X, double Y, double& Xscr, double& Yscr) const {
  if (KxAll == 0 || KyAll == 0) return false;
  Xscr = KxAll * (X - Xmin) * KxZoom - SdvX + Zaz;
  Yscr = HeightDraw - ((Y - Ymin) * KyAll * KyZoom - SdvY + Zaz);
  return true;
}

bool TGraph::ScrToGraph(double Xscr, double Yscr, double& X, double& Y) const {
  if (KxAll == 0 || KyAll == 0 || KxZoom == 0 || KyZoom == 0) return false;
  X = (SdvX + Xscr - Zaz) / KxAll / KxZoom + Xmin;
  Y = (HeightDraw - Yscr + SdvY - Zaz) / KyAll / KyZoom + Ymin;
  return true;
}

void TGraph::SetRectDraw(int32_t Width, int32_t Height) {
  WidthDraw = Width;
  HeightDraw = Height;
}

void TGraph::DrawBackground(gdi::Canvas& Canvas) const {
  Canvas.brush.color = gdi::clBtnFace;
  Canvas.brush.style = gdi::BrushStyle::Solid;
  Canvas.FillRect(gdi::Rect{-1, -1, WidthDraw, HeightDraw});
}

void TGraph::DrawGrid(gdi::Canvas& Canvas) {
  double x0, y0, x1, y1;
  // The lower left and upper right pixels give the chart range now in view, so the grid follows
  // zoom and shift.
  if (!ScrToGraph(0, HeightDraw - 1, x0, y0) || !ScrToGraph(WidthDraw - 1, 0, x1, y1)) return;
  Canvas.font.name = "Arial Cyr";
  Canvas.font.color = gdi::clBlack;
  Canvas.font.escapement = Canvas.font.orientation = 0;
  Canvas.bkMode = gdi::BkMode::Transparent;
  const uint32_t align = Canvas.textAlign;
  Canvas.textAlign = gdi::TA_BOTTOM | gdi::TA_LEFT;
  const gdi::Pen pen = Canvas.pen;
  Canvas.pen = gdi::Pen{kGridColor, 1, gdi::PenStyle::Solid};
  const int32_t fontH = Canvas.TextHeight("0");
  for (int axis = 0; axis < 2; ++axis) {
    const double lo0 = axis == 0 ? x0 : y0, hi0 = axis == 0 ? x1 : y1;
    double r, r2;
    AxisResolution(hi0 - lo0, r, r2);
    const double lower = RoundTo(lo0, r2), upper = RoundTo(hi0, r);
    // The coarser rounding is tried first: a range 0..100 with 6 marks gives step 20. With 30
    // marks, 3.45 rounds to 0 in tens, and the finer resolution gives 3. MarkingCount must exceed
    // 1, which Draw checks.
    double step = RoundTo((upper - lower) / (MarkingCount - 1), r2);
    if (step == 0) step = RoundTo((upper - lower) / (MarkingCount - 1), r);
    if (!(step > 0) || !std::isfinite(step)) continue;
    for (int32_t k = 0; k < MarkingCount + kExtraLines; ++k) {
      // Starting five steps early covers what rounding cut off the lower end; lines outside the
      // area are skipped below.
      const double v = lower - 5 * step + k * step;
      double xs, ys;
      if (axis == 0) {
        if (!GraphToScr(v, Ymin, xs, ys)) return;
        const int32_t x = ClampRound(xs);
        if (x < 0 || x >= WidthDraw) continue;
        Canvas.MoveTo(x, 0);
        Canvas.LineTo(x, HeightDraw);
        Canvas.TextOut(x, kLabelTop, LabelText(v, step));
      } else {
        if (!GraphToScr(Xmin, v, xs, ys)) return;
        int32_t y = ClampRound(ys);
        if (y < 0 || y >= HeightDraw) continue;
        Canvas.MoveTo(0, y);
        Canvas.LineTo(WidthDraw, y);
        // Text stands on its line; where it would stick out at the top it is moved below the line.
        if (y - fontH < 0) y += fontH;
        Canvas.TextOut(kLabelLeft, y, LabelText(v, step));
      }
    }
  }
  Canvas.pen = pen;
  Canvas.textAlign = align;
}

bool TGraph::Draw(gdi::Canvas& Canvas) {
  if (Count() == 0) return false;
  // Fitting only when there is no fit lets zoom and shift survive a repaint.
  if ((KxAll == 0 || KyAll == 0) && !CalcInitCoeff()) return false;
  DrawBackground(Canvas);
  if (MarkingCount > 1) DrawGrid(Canvas);
  std::vector<gdi::Point> pts;
  std::vector<char> noData;
  for (int32_t i = 1; i <= Count(); ++i) {
    const TDoubleDoubleCont* c = ArrDoubleDoubleCont.GetVal(i);
    const TIntCont* f = ArrIntCont.GetVal(i);
    const bool flags = f->Count() == c->Count();
    Canvas.pen = gdi::Pen{static_cast<gdi::Color>(ColorCont.GetValue(i)), WidthCont.GetValue(i),
                          PenStyleOf(StyleCont.GetValue(i))};
    pts.resize(static_cast<size_t>(c->Count()));
    noData.assign(pts.size(), 0);
    bool anyNoData = false;
    const TPointDouble* p = c->GetPointerToMetric();
    for (int32_t k = 0; k < c->Count(); ++k) {
      double xs = 0, ys = 0;
      if (!GraphToScr(p[k].X, p[k].Y, xs, ys)) return false;
      pts[size_t(k)] = gdi::Point{ClampRound(xs), ClampRound(ys)};
      if (flags && f->GetValue(k + 1) != 0) {
        // The height is set in pixels after the mapping, so zoom and shift in Y do not move the
        // point. The polyline still runs through it.
        pts[size_t(k)].y = HeightDraw - kNoDataLift;
        noData[size_t(k)] = 1;
        anyNoData = true;
      }
    }
    if (!pts.empty()) Canvas.Polyline(pts.data(), int(pts.size()));
    if (SizeMark > 0) {
      const int32_t h = SizeMark / 2, e = SizeMark + h;
      for (size_t k = 0; k < pts.size(); ++k) {
        const int32_t x = pts[k].x, y = pts[k].y;
        if (noData[k])
          Cross(Canvas, x, y, h, e);
        else
          Canvas.Rectangle(x - h, y - h, x + e, y + e);
      }
    } else if (anyNoData) {
      for (size_t k = 0; k < pts.size(); ++k)
        if (noData[k]) Cross(Canvas, pts[k].x, pts[k].y, 1, 3);
    }
  }
  return true;
}

bool TGraph::DrawHisto(gdi::Canvas& Canvas, int32_t WidthHisto, int32_t HeightHisto, double PrBlack,
                       double PrWhite) {
  const int32_t n = Histo.Count();
  if (WidthHisto <= 1 || HeightHisto <= 1 || n < 2) return false;
  if (!(PrBlack >= 0 && PrBlack <= 100 && PrWhite >= 0 && PrWhite <= 100)) return false;
  const double* v = Histo.GetPointerToArray();
  double vmin = v[0], vmax = v[0];
  for (int32_t k = 1; k < n; ++k) {
    vmin = std::min(vmin, v[k]);
    vmax = std::max(vmax, v[k]);
  }
  // Equal values would make the column width zero, and an infinite range cannot be divided into
  // columns.
  if (vmin == vmax || !std::isfinite(vmax - vmin)) return false;
  DrawBackground(Canvas);
  std::vector<int32_t> bins(static_cast<size_t>(WidthHisto));
  // Values beyond the limits are counted in the end columns, not dropped; the largest value itself
  // gives t = WidthHisto and belongs to the last one.
  auto binOf = [&](double x, double lo, double hi) {
    const double t = (x - lo) / (hi - lo) * WidthHisto;
    if (!(t > 0)) return 0;
    return t >= WidthHisto ? WidthHisto - 1 : static_cast<int32_t>(t);
  };
  double lo = vmin, hi = vmax;
  if (PrBlack > 0 || PrWhite > 0) {
    for (int32_t k = 0; k < n; ++k) ++bins[size_t(binOf(v[k], vmin, vmax))];
    const double w = (vmax - vmin) / WidthHisto;
    int64_t sum = 0;
    for (int32_t b = 0; b < WidthHisto; ++b) {
      sum += bins[size_t(b)];
      // With 200 values and PrBlack 5, the lower limit is the left edge of the first column at
      // which the running count exceeds 10. At 100 percent the count never exceeds the share and
      // the limit stays at the extreme.
      if (sum * 100.0 / n > PrBlack) {
        lo = vmin + b * w;
        break;
      }
    }
    sum = 0;
    for (int32_t b = WidthHisto - 1; b >= 0; --b) {
      sum += bins[size_t(b)];
      if (sum * 100.0 / n > PrWhite) {
        hi = vmin + (b + 1) * w;
        break;
      }
    }
    // Cuts that meet or cross leave no range to draw, so the full one is used.
    if (lo >= hi) {
      lo = vmin;
      hi = vmax;
    }
  }
  std::fill(bins.begin(), bins.end(), 0);
  for (int32_t k = 0; k < n; ++k) ++bins[size_t(binOf(v[k], lo, hi))];
  HistoCurr.Clear();
  int32_t most = 1;
  for (int32_t b : bins) {
    HistoCurr.AddVal(b);
    most = std::max(most, b);
  }
  Canvas.pen = gdi::Pen{gdi::clBlack, 1, gdi::PenStyle::Solid};
  for (int32_t b = 0; b < WidthHisto; ++b) {
    // The fullest column gets the whole HeightHisto: with 50 values there and a height of 200, a
    // column of 25 is 100 pixels high.
    const int32_t h = static_cast<int32_t>(std::nearbyint(double(bins[size_t(b)]) * HeightHisto / most));
    if (h <= 0) continue;
    const int32_t x = Zaz + 1 + b;
    Canvas.MoveTo(x, HeightDraw - Zaz);
    Canvas.LineTo(x, HeightDraw - Zaz - h);
  }
  if (MarkingCount > 1) {
    Canvas.pen = gdi::Pen{kGridColor, 1, gdi::PenStyle::Solid};
    Canvas.font.name = "Arial Cyr";
    Canvas.font.color = gdi::clBlack;
    Canvas.bkMode = gdi::BkMode::Transparent;
    Canvas.textAlign = gdi::TA_BOTTOM | gdi::TA_LEFT;
    // The two marks stand at the first and last column and show the limits left after the cut.
    const int32_t xs[2] = {Zaz + 1, Zaz + WidthHisto};
    const double vals[2] = {lo, hi};
    for (int i = 0; i < 2; ++i) {
      Canvas.MoveTo(xs[i], 0);
      Canvas.LineTo(xs[i], HeightDraw);
      Canvas.TextOut(xs[i], kLabelTop, sys::FormatC("%.15g", vals[i]));
    }
  }
  return true;
}

}  // namespace GeomUnit
