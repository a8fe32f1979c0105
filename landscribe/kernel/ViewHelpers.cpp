/*
 * Gives map views their geometry measures, label points, location-code checks, raster/screen
 * conversion, colour and list helpers, and a rubber-band rectangle. Contour functions read a
 * geometry in place through a view whose part counts are checked first, and the label search falls
 * back from the vertex mean to chords and then to scan lines. Most helpers keep no state; the
 * mouse rectangle does, and needs Start, then Beg, any number of Continue calls, and Finish. Its
 * drawing relies on XOR, so the same rectangle drawn twice disappears.
 */
#include "landscribe/kernel/ViewHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "landscribe/kernel/GeomTests.h"
#include "landscribe/kernel/PolyMetric.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/clock.h"
#include "platform/sys/numtext.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"

namespace {

// The points and part counts of a geometry, read in place. ok is false when
// the counts do not cover the points (left so by a caller writing raw
// arrays); such a geometry is not read at all.
struct AreaView {
  const TPointDouble* pts = nullptr;
  const int32_t* counts = nullptr;
  int parts = 0;
  bool ok = false;
};

// The pointers refer to the geometry's own arrays, so a view must not outlive a change to the
// geometry. A negative count returns early with ok still false.
AreaView View(const TPolyMetric& m) {
  AreaView v;
  // Only read; the raw accessors are not const.
  TPolyMetric& mm = const_cast<TPolyMetric&>(m);
  v.pts = mm.GetPointerToPoints();
  v.counts = mm.GetPointerToArrCount();
  v.parts = m.CountPoly();
  // Summed in 64 bits so that wild counts cannot wrap round to a matching total.
  int64_t sum = 0;
  for (int k = 0; k < v.parts; ++k) {
    if (v.counts[k] < 0) return v;
    sum += v.counts[k];
  }
  // An empty geometry passes even with a null point pointer, so callers still have to check the
  // part count and the points of a part.
  v.ok = sum == m.CountPoints() && (sum == 0 || v.pts != nullptr);
  return v;
}

// f(k, points, count) for every part k = 1..parts, in one pass.
template <class F>
void ForEachPart(const AreaView& v, F f) {
  // Parts lie one after another in the point array, so the running sum of counts is the start of
  // the next part. This holds only for a view whose ok is true.
  int64_t off = 0;
  for (int k = 0; k < v.parts; ++k) {
    f(k + 1, v.pts + off, static_cast<int>(v.counts[k]));
    off += v.counts[k];
  }
}

// Works with squared distances to the vertices, not to the edges between them. Without points it
// returns the largest double.
double MinDist2(const TPointDouble* p, int cnt, double X, double Y) {
  double best = std::numeric_limits<double>::max();
  for (int i = 0; i < cnt; ++i) {
    const double dx = p[i].X - X;
    const double dy = p[i].Y - Y;
    best = std::min(best, dx * dx + dy * dy);
  }
  return best;
}

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundInt(double v) { return static_cast<int>(std::nearbyint(v)); }

// Last resort of the label point: scan lines of constant X between the
// vertices' X values (so that no line runs through a vertex); the middle of
// every inner stretch of a line is a candidate. Lines near the middle of
// the outer contour's extent and across its widest gaps are tried.
[[nodiscard]] bool ScanLabelPoint(const TPolyMetric& m, const AreaView& v, const TPointDouble* outer, int outerCnt,
                                  double& X, double& Y) {
  std::vector<double> xs;
  ForEachPart(v, [&](int, const TPointDouble* p, int cnt) {
    for (int i = 0; i < cnt; ++i) xs.push_back(p[i].X);
  });
  std::sort(xs.begin(), xs.end());
  // With duplicates gone every gap between neighbours has a positive width, and fewer than two
  // values means there is no width to scan.
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  if (xs.size() < 2) return false;

  double lo = outer[0].X, hi = outer[0].X;
  for (int i = 1; i < outerCnt; ++i) {
    lo = std::min(lo, outer[i].X);
    hi = std::max(hi, outer[i].X);
  }
  // Halving before adding keeps the sum of two huge coordinates from overflowing; the midpoints
  // below are formed the same way.
  const double mid = lo / 2 + hi / 2;
  std::vector<size_t> gaps(xs.size() - 1);
  for (size_t i = 0; i < gaps.size(); ++i) gaps[i] = i;
  constexpr size_t kLines = 8;
  std::vector<double> lines;
  // Adds the midpoints of the eight best gaps under the given order, so the two calls give at most
  // 16 lines. A gap picked by both only repeats its candidates, which cannot displace an equal
  // best.
  auto take = [&](auto better) {
    const size_t n = std::min(kLines, gaps.size());
    std::partial_sort(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(n), gaps.end(), better);
    for (size_t i = 0; i < n; ++i) lines.push_back(xs[gaps[i]] / 2 + xs[gaps[i] + 1] / 2);
  };
  take([&](size_t a, size_t b) {
    return std::fabs(xs[a] / 2 + xs[a + 1] / 2 - mid) < std::fabs(xs[b] / 2 + xs[b + 1] / 2 - mid);
  });
  take([&](size_t a, size_t b) { return xs[a + 1] - xs[a] > xs[b + 1] - xs[b]; });

  bool found = false;
  double best = -std::numeric_limits<double>::max();
  constexpr size_t kSpansPerLine = 3;
  std::vector<double> ys;
  std::vector<size_t> spans;
  for (double x0 : lines) {
    // The X values come from all parts, so a gap may lie outside the outer contour's extent.
    if (!(x0 > lo && x0 < hi)) continue;
    ys.clear();
    ForEachPart(v, [&](int, const TPointDouble* p, int cnt) {
      if (cnt < 2) return;
      for (int i = 0; i < cnt; ++i) {
        const TPointDouble& a = p[i];
        // The last vertex is joined to the first. If the contour already repeats its first point,
        // this edge has no length and fails the crossing test.
        const TPointDouble& b = p[i + 1 < cnt ? i + 1 : 0];
        // Counting a vertex as left only when its X is below x0 makes every closed part cross the
        // line an even number of times. It also excludes vertical edges, so the division below
        // never has a zero divisor.
        if ((a.X < x0) == (b.X < x0)) continue;
        ys.push_back(a.Y + (x0 - a.X) * (b.Y - a.Y) / (b.X - a.X));
      }
    });
    std::sort(ys.begin(), ys.end());
    // The widest stretches only: a finely jagged border gives a line
    // thousands of stretches, and each test costs a pass over the points.
    spans.clear();
    // Sorted crossings pair up as entry and exit: with 1, 4, 6, 9 the inner stretches are 1 to 4
    // and 6 to 9, while 4 to 6 is a hole or a bay.
    for (size_t i = 0; i + 1 < ys.size(); i += 2) spans.push_back(i);
    const size_t tries = std::min<size_t>(kSpansPerLine, spans.size());
    std::partial_sort(spans.begin(), spans.begin() + static_cast<std::ptrdiff_t>(tries), spans.end(),
                      [&](size_t a, size_t b) { return ys[a + 1] - ys[a] > ys[b + 1] - ys[b]; });
    for (size_t t = 0; t < tries; ++t) {
      const size_t i = spans[t];
      const double y = ys[i] / 2 + ys[i + 1] / 2;
      if (PointInPolyMetric(m, x0, y) != 1) continue;
      // Candidates are ranked by their distance to the nearest outer vertex; the vertices of holes
      // do not count.
      const double q = MinDist2(outer, outerCnt, x0, y);
      if (!found || q > best) {
        found = true;
        best = q;
        X = x0;
        Y = y;
      }
    }
  }
  return found;
}

// Delphi's text-to-number conversion takes digits, a sign, one decimal
// point and an exponent; words such as "inf" or "nan" are text.
[[nodiscard]] bool ListNumber(const std::string& s, double& v) {
  bool digit = false;
  for (unsigned char c : s) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != '.' && c != '+' && c != '-' && c != 'e' && c != 'E' && c != ' ') {
      return false;
    }
  }
  // The digit flag refuses strings such as "-" or "e" that pass the character filter; the parser
  // then judges the form.
  return digit && sys::ParseDoubleText(s, v) && std::isfinite(v);
}

gdi::Rect ToGdi(const TRect& r) { return gdi::Rect{r.Left, r.Top, r.Right, r.Bottom}; }

}  // namespace

// ---------------------------------------------------------------------------
// Geometry

[[nodiscard]] bool CalcMinDistToVertexes(const TPolyMetric* Metric, double& D, double X, double Y) {
  // D is the squared distance to the nearest vertex of the first part, and stays 0 on failure.
  // More than three points are required, as a closed triangle that repeats its first point has
  // four.
  D = 0;
  if (Metric == nullptr) return false;
  const AreaView v = View(*Metric);
  if (!v.ok || v.parts == 0 || v.counts[0] <= 3) return false;
  D = MinDist2(v.pts, v.counts[0], X, Y);
  return true;
}

// With Flag set, a vertex mean inside the area is accepted at once; otherwise it is only the first
// candidate and chord midpoints may beat it. When the search itself fails, X and Y hold the mean,
// not zero.
[[nodiscard]] bool CalcLabelPoint(bool Flag, const TPolyMetric* Metric, double& X, double& Y) {
  X = 0;
  Y = 0;
  if (Metric == nullptr) return false;
  const AreaView v = View(*Metric);
  if (!v.ok || v.parts == 0) return false;
  const TPointDouble* p = v.pts;
  const int n = v.counts[0];
  if (n <= 3 || CalcAreaPoints(p, n) == 0) return false;

  double sx = 0, sy = 0;
  for (int i = 0; i < n; ++i) {
    sx += p[i].X;
    sy += p[i].Y;
  }
  X = sx / n;
  Y = sy / n;

  bool result = false;
  double best = -std::numeric_limits<double>::max();
  if (PointInPolyMetric(*Metric, X, Y) == 1) {
    if (Flag) return true;
    best = MinDist2(p, n, X, Y);
    result = true;
  }

  // Tries chords spanning half the vertices, then a quarter. For n = 40 the first pass has g = 20
  // and h = 2, joining vertices 1 and 21, 3 and 23 and so on; the second has g = 10 and h = 1.
  for (int divisor : {2, 4}) {
    const int g = std::max(2, RoundInt(static_cast<double>(n) / divisor));
    const int h = std::max(1, RoundInt(g / 8.0));
    for (int i = 1; i < g; i += h) {
      const int j = std::min(i + g, n);
      const TPointDouble& a = p[i - 1];
      const TPointDouble& b = p[j - 1];
      if (IsCrossSegmentPointsOther(a, b, p, n)) continue;
      const double cx = a.X / 2 + b.X / 2;
      const double cy = a.Y / 2 + b.Y / 2;
      if (PointInPolyMetric(*Metric, cx, cy) != 1) continue;
      result = true;
      const double q = MinDist2(p, n, cx, cy);
      // A mean that lay inside has already set best, so a chord midpoint must be farther from the
      // vertices to replace it.
      if (q > best) {
        best = q;
        X = cx;
        Y = cy;
      }
    }
    if (result) break;  // a pass that found a point (or a mean inside) ends the search
  }
  if (result) return true;

  // Neither the mean nor a chord lies inside (a hole in the middle, a thin
  // bend): without a label point the object could not be marked at all.
  double lx = X, ly = Y;
  if (ScanLabelPoint(*Metric, v, p, n, lx, ly)) {
    X = lx;
    Y = ly;
    return true;
  }
  return false;
}

// The ratio is 1 for a circle and smaller for other shapes: area 1 with length 4, a unit square,
// gives about 0.886. The absolute area makes the contour's direction irrelevant.
[[nodiscard]] bool CalcCompactness(const TPointDouble* Points, int32_t Count, double& K) {
  K = 0;
  if (Points == nullptr || Count < 3) return false;
  const double L = CalcLengthPoints(Points, Count);
  // Written as a negated comparison so that a NaN length is refused along with a vanishing one.
  if (!(std::fabs(L) > 1e-12)) return false;
  const double A = CalcAreaPoints(Points, Count);
  K = 2 * std::sqrt(std::numbers::pi * std::fabs(A)) / L;
  return true;
}

// R is P2 moved at right angles to P1-P2 by the distance from P2 to P3, towards P3's side. For
// (0,0), (10,0) and (13,4) the distance is 5, so R is (10,5) or (10,-5). R is left alone when P1
// and P2 coincide.
[[nodiscard]] bool CalcPerpendicularPoint(const TPointDouble& P1, const TPointDouble& P2, const TPointDouble& P3,
                                          TPointDouble& R) {
  const double dx = P2.X - P1.X;
  const double dy = P2.Y - P1.Y;
  if (dx == 0 && dy == 0) return false;
  const double len = std::hypot(dx, dy);
  const double dist = std::hypot(P3.X - P2.X, P3.Y - P2.Y);
  // (-dY, dX) points to the right of P1->P2 on a map drawn north up.
  double ux = -dy / len;
  double uy = dx / len;
  if (CalcVectProduct(P2.X, P2.Y, P1.X, P1.Y, P3.X, P3.Y) > 0) {  // P3 on the left
    ux = -ux;
    uy = -uy;
  }
  R = TPointDouble{P2.X + ux * dist, P2.Y + uy * dist};
  return true;
}

// The results are not themselves converted, so a second call changes nothing.
void ConvertLocToBase(int32_t& Loc) {
  switch (Loc) {
    case 9: Loc = 3; break;
    case 8: Loc = 2; break;
    case 7: Loc = 4; break;
    case 6: Loc = 1; break;
    default: break;
  }
}

// Codes 8 and 9 demand at least two parts, each with enough points. A code not listed accepts any
// geometry that has points.
[[nodiscard]] bool IsMetricValidForLoc(int32_t Loc, const TPolyMetric* Metric) {
  if (Metric == nullptr) return false;
  const int n = Metric->CountPoints();
  if (n == 0) return false;
  auto partsAtLeast = [&](int minPoints) {
    if (Metric->CountPoly() < 2) return false;
    for (int k = 1; k <= Metric->CountPoly(); ++k) {
      if (Metric->GetArrCountVal(k) < minPoints) return false;
    }
    return true;
  };
  switch (Loc) {
    case 1: return n <= 2;
    case 2: return n >= 2;
    case 3: return n >= 3;
    case 8: return partsAtLeast(2);
    case 9: return partsAtLeast(3);
    default: return true;
  }
}

[[nodiscard]] bool CorrectMetricForLoc(int32_t Loc, TPolyMetric* Metric) {
  if (Metric == nullptr) return false;
  TPolyMetric& m = *Metric;
  const int n = m.CountPoints();
  if (n == 0) {
    m.Clear();
    return true;
  }
  switch (Loc) {
    case 1:
      if (n <= 2) return false;
      // Keeps the first two points, the most that code 1 accepts.
      return m.DelPoints(3, n);
    case 2:
      if (n >= 2) return false;
      m.Clear();
      return true;
    case 3:
      if (n >= 3) return false;
      m.Clear();
      return true;
    case 8:
      if (m.CountPoly() < 2) {
        if (n < 2) m.Clear();
        return true;
      }
      return m.KeepSubObjs([](int, int cnt) { return cnt >= 2; });
    case 9: {
      if (m.CountPoly() < 2) return true;
      // Part 1 stays whatever its count, because dropping it would make the next part the first,
      // which this code treats as the outer contour.
      const bool dropped = m.KeepSubObjs([](int k, int cnt) { return k == 1 || cnt >= 3; });
      if (m.CountPoints() < 3) {
        m.Clear();
        return true;
      }
      return dropped;
    }
    default:
      return false;
  }
}

void PackMapZap(int32_t NumbZap, int32_t NumbMap, int32_t NumbContour, TPoint& P) {
  P.X = NumbZap;
  // Formed in 64 bits and wrapped, as the 32-bit sum of the original wraps.
  P.Y = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(NumbMap) +
                                                   static_cast<int64_t>(NumbContour) * 10000));
}

// Reverses the packing: map 123 with contour 7 is stored as 70123 and splits back into 7 and 123.
// The round trip needs a map number from 0 to 9999 and a sum that fits 32 bits.
[[nodiscard]] bool UnpackMapZap(const TPoint& P, int32_t& NumbZap, int32_t& NumbMap, int32_t& NumbContour) {
  NumbZap = P.X;
  NumbContour = P.Y / 10000;
  NumbMap = P.Y % 10000;
  return true;
}

// ---------------------------------------------------------------------------
// View and platform helpers

[[nodiscard]] bool TransRastrToScr(int32_t XBeg, int32_t YBeg, int32_t Scale, const TPointDouble& P,
                                   TPointDouble& Out) {
  // A positive Scale divides and a negative one multiplies by its size. With XBeg 100, X = 50 goes
  // to 112 at Scale 4 (112.5 truncated) and to 200 at Scale -2.
  if (Scale > 0) {
    Out.X = std::trunc(P.X / Scale + XBeg);
    Out.Y = std::trunc(P.Y / Scale + YBeg);
  } else {
    const double k = -static_cast<double>(Scale);
    Out.X = std::trunc(P.X * k + XBeg);
    Out.Y = std::trunc(P.Y * k + YBeg);
  }
  return true;
}

// Undoes the conversion above only up to truncation: at Scale 4 and XBeg 100, screen 112 gives 48,
// not the 50 it came from.
[[nodiscard]] bool TransScrToRastr(int32_t XBeg, int32_t YBeg, int32_t Scale, const TPointDouble& P,
                                   TPointDouble& Out) {
  if (Scale > 0) {
    Out.X = std::trunc((P.X - XBeg) * Scale);
    Out.Y = std::trunc((P.Y - YBeg) * Scale);
    return true;
  }
  if (Scale < 0) {
    const double k = -static_cast<double>(Scale);
    Out.X = std::trunc((P.X - XBeg) / k);
    Out.Y = std::trunc((P.Y - YBeg) / k);
    return true;
  }
  return false;  // a zero step has no inverse
}

// The sign is kept and sizes below 2 are left alone. 5 becomes 4, while 6 is as near to 4 as to 8
// and becomes 8. A size of Max or more becomes Max itself, power of two or not.
void SnapScaleToPow2(int32_t& Scale, int32_t Max) {
  const int64_t m = std::llabs(static_cast<int64_t>(Scale));
  if (m < 2) return;
  const int64_t sign = Scale < 0 ? -1 : 1;
  if (m >= Max) {
    Scale = static_cast<int32_t>(sign * Max);
    return;
  }
  int64_t best = 2;
  for (int64_t p = 2; p <= 32768; p *= 2) {
    if (std::llabs(p - m) <= std::llabs(best - m)) best = p;  // the larger wins a tie
  }
  Scale = static_cast<int32_t>(sign * best);
}

// Messages are processed at least once, even for Ms = 0. Handlers may run during the wait, so a
// caller must expect its state to have changed on return.
void DelayProcessMessages(uint32_t Ms) {
  const uint32_t start = sys::TickCount();
  for (;;) {
    ui::ProcessMessages();
    const uint32_t spent = sys::TickCount() - start;  // wraps like the tick count
    if (spent >= Ms) break;
    sys::SleepMs(std::min<uint32_t>(5, Ms - spent));
  }
}

void CopyCanvasRect(gdi::Canvas& Source, gdi::Canvas& Dest, const TRect& SourceRect, const TRect& DestRect) {
  Dest.CopyRect(ToGdi(DestRect), Source, ToGdi(SourceRect));
}

void CopyCanvasRectMode(gdi::Canvas& Source, gdi::Canvas& Dest, const TRect& SourceRect, const TRect& DestRect,
                        uint32_t Mode) {
  // The mode belongs to the destination canvas, so it is put back for later copies.
  const uint32_t old = Dest.copyMode;
  Dest.copyMode = Mode;
  Dest.CopyRect(ToGdi(DestRect), Source, ToGdi(SourceRect));
  Dest.copyMode = old;
}

// Red sits in the lowest byte of C and blue in the third: 0x112233 gives 0x11, 0x22, 0x33. The top
// byte is dropped.
void ColorToBGR(int32_t C, uint8_t (&B)[3]) {
  const uint32_t c = static_cast<uint32_t>(C);
  B[0] = static_cast<uint8_t>(c >> 16);
  B[1] = static_cast<uint8_t>(c >> 8);
  B[2] = static_cast<uint8_t>(c);
}

void ColorToBGRBuf(uint8_t* Buf, int32_t C) {
  if (Buf == nullptr) return;
  const uint32_t c = static_cast<uint32_t>(C);
  Buf[0] = static_cast<uint8_t>(c >> 16);
  Buf[1] = static_cast<uint8_t>(c >> 8);
  Buf[2] = static_cast<uint8_t>(c);
}

void ColorToRGBBytes(int32_t C, uint8_t (&B)[3]) {
  const uint32_t c = static_cast<uint32_t>(C);
  B[0] = static_cast<uint8_t>(c);
  B[1] = static_cast<uint8_t>(c >> 8);
  B[2] = static_cast<uint8_t>(c >> 16);
}

int32_t ColorMask24(int32_t C) { return static_cast<int32_t>(static_cast<uint32_t>(C) & 0x00FFFFFFu); }

// Data is the column: 0 is the caption and k is subitem k - 1. A negative column or a missing item
// compares as equal.
void CompareListItems(ui::ListItem* Item1, ui::ListItem* Item2, int Data, int& Compare) {
  Compare = 0;
  if (Data < 0 || Item1 == nullptr || Item2 == nullptr) return;
  Compare = CompareListTexts(Data == 0 ? Item1->Caption() : Item1->SubItem(Data - 1),
                             Data == 0 ? Item2->Caption() : Item2->SubItem(Data - 1));
}

// Numbers count only when both texts are numeric: "10" sorts after "9", but before "9a", where
// bytes decide.
int CompareListTexts(const std::string& A, const std::string& B) {
  double va = 0, vb = 0;
  if (ListNumber(A, va) && ListNumber(B, vb)) return va > vb ? 1 : (va < vb ? -1 : 0);
  const int c = A.compare(B);  // bytes as unsigned codes
  return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

[[nodiscard]] bool ListCellNumber(const std::string& S, double& V) { return ListNumber(S, V); }

// ---------------------------------------------------------------------------
// TGetMouseRect

void TGetMouseRect::Start() { fFlagInUse = true; }

// Both corners start at the pressed point, so nothing is drawn until the mouse moves. The canvas
// is only borrowed and must live until Finish.
bool TGetMouseRect::Beg(int32_t Xscr, int32_t Yscr, gdi::Canvas* Canvas) {
  if (fFlagInUse) {
    fX1 = fX2 = Xscr;
    fY1 = fY2 = Yscr;
    fCanvasDraw = Canvas;
  }
  return false;
}

void TGetMouseRect::Draw() {
  // A rectangle without extent is skipped both when drawing and when erasing, so the XOR pairs
  // stay matched.
  if (fCanvasDraw == nullptr || (fX1 == fX2 && fY1 == fY2)) return;
  gdi::Canvas& c = *fCanvasDraw;
  fOldMode = c.pen.mode;
  fOldStyle = c.brush.style;
  fOldColor = c.brush.color;
  fOldWidth = c.pen.width;
  c.pen.mode = gdi::PenMode::Xor;
  c.pen.width = fWidthDraw;
  c.pen.style = gdi::PenStyle::Solid;
  c.pen.color = fColorDraw;
  c.brush.style = gdi::BrushStyle::Clear;
  c.Rectangle(fX1, fY1, fX2, fY2);
  c.pen.mode = fOldMode;
  c.brush.style = fOldStyle;
  c.brush.color = fOldColor;
  c.pen.width = fOldWidth;
}

bool TGetMouseRect::Continue(int32_t Xscr, int32_t Yscr) {
  if (!fFlagInUse) return false;
  if ((Xscr != fX2 || Yscr != fY2) && fCanvasDraw != nullptr) {
    // Must run before the corner moves, since XOR erases only the very same rectangle.
    Draw();  // erases the one on the screen
    fX2 = Xscr;
    fY2 = Yscr;
    Draw();
  }
  return true;
}

bool TGetMouseRect::Finish(TRect& Rect) {
  Rect = TRect{0, 0, 0, 0};
  if (!fFlagInUse) return false;
  // Without a canvas there is nothing to erase or report; the rectangle is empty and the selection
  // stays in use.
  if (fCanvasDraw == nullptr) return true;
  Draw();
  // The corners come in drag order, not sorted: a drag from (50,40) to (10,20) gives Left 50 and
  // Right 10.
  Rect = TRect{fX1, fY1, fX2, fY2};
  fFlagInUse = false;
  fX1 = fY1 = fX2 = fY2 = 0;
  fCanvasDraw = nullptr;
  return true;
}
