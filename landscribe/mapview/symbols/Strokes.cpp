#include "landscribe/mapview/symbols/Strokes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "landscribe/mapview/symbols/SignDraw.h"
#include "platform/gdi/canvas.h"

namespace {

// Scratch lists reused by every call (drawing runs on the GUI thread only).
struct TStrokeScratch {
  std::vector<gdi::Point> offset, cleaned, ext, dashOffset;
  std::vector<double> lengths;
};
TStrokeScratch& Scratch() {
  static TStrokeScratch s;
  return s;
}

// A pixel plus a rounded step, kept in the drawable range (the step is
// rounded on its own, halves to even, before it is added).
int32_t AddPx(int32_t a, double step) { return RoundPx(double(a) + RoundPx(step)); }

double Len(gdi::Point a, gdi::Point b) { return std::hypot(double(b.x) - a.x, double(b.y) - a.y); }

double Degrees(double rad) { return rad * 180.0 / std::numbers::pi; }

// P moved square to the direction P -> Q by s (to the left of travel on
// screen for a positive s).
gdi::Point Shift(gdi::Point P, gdi::Point Q, double s) {
  if (s == 0 || P == Q) return P;
  const double l = Len(P, Q);
  return {RoundPx(P.x + s * (double(Q.y) - P.y) / l), RoundPx(P.y + s * (double(P.x) - Q.x) / l)};
}

gdi::Point Corner(gdi::Point A, gdi::Point B, gdi::Point C, gdi::Point D) {
  if (std::abs(int64_t(C.x) - B.x) <= 1 && std::abs(int64_t(C.y) - B.y) <= 1) return B;
  const double x1 = A.x, y1 = A.y, x2 = B.x, y2 = B.y, x3 = C.x, y3 = C.y, x4 = D.x, y4 = D.y;
  const double den = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
  if (den == 0) return {RoundPx((x2 + x3) / 2), RoundPx((y2 + y3) / 2)};
  const double a = x1 * y2 - y1 * x2, b = x3 * y4 - y3 * x4;
  return {RoundPx((a * (x3 - x4) - (x1 - x2) * b) / den), RoundPx((a * (y3 - y4) - (y1 - y2) * b) / den)};
}

gdi::Pen GeometricPen(int32_t width, gdi::Color color, gdi::PenMode mix) {
  gdi::Pen pn;
  pn.color = color & 0xFFFFFF;
  pn.width = width;
  pn.mode = mix;
  pn.geometric = true;
  pn.cap = gdi::PenCap::Flat;
  pn.join = gdi::PenJoin::Round;
  return pn;
}

// Narrows [u0, u1] to the bitmap's shadow on the line from a towards b
// (length L). A dash drawn with flat caps reaches across the line by half
// the pen's width but along it only as far as the dash itself, so however
// wide the pen, only dashes within the shadow can touch the bitmap; growing
// the box by the width instead let a damaged library's pen millions of
// pixels wide make every dash of a long line "visible".
void NarrowToShadow(gdi::Point a, gdi::Point b, double L, int w, int h, double halfWidth, double& u0, double& u1) {
  const double dx = (double(b.x) - a.x) / L, dy = (double(b.y) - a.y) / L;
  double p0 = HUGE_VAL, p1 = -HUGE_VAL, q0 = HUGE_VAL, q1 = -HUGE_VAL;
  for (const double cx : {0.0, double(w)})
    for (const double cy : {0.0, double(h)}) {
      const double ex = cx - a.x, ey = cy - a.y;
      const double along = ex * dx + ey * dy, across = ey * dx - ex * dy;
      p0 = std::min(p0, along), p1 = std::max(p1, along);
      q0 = std::min(q0, across), q1 = std::max(q1, across);
    }
  // Two pixels for the rounding of dash ends and of the pen's edge.
  if (q1 < -halfWidth - 2 || q0 > halfWidth + 2) {
    u0 = HUGE_VAL, u1 = -HUGE_VAL;
    return;
  }
  u0 = std::max(u0, p0 - 2);
  u1 = std::min(u1, p1 + 2);
}

// The interval [u0, u1] of arc length along the line from a towards b
// (length L) that lies in the rectangle (0, 0, w, h) grown by `margin`;
// u0 > u1 when the line misses it. Dashes and signs wholly outside it are
// not drawn: a corner far outside the bitmap would otherwise make millions
// of them nobody sees.
void VisibleSpan(gdi::Point a, gdi::Point b, double L, int w, int h, double margin, double& u0, double& u1) {
  u0 = -HUGE_VAL;
  u1 = HUGE_VAL;
  const double dx = (double(b.x) - a.x) / L, dy = (double(b.y) - a.y) / L;
  auto clip = [&](double p0, double d, double lo, double hi) {
    if (d == 0) {
      if (p0 < lo || p0 > hi) u0 = HUGE_VAL, u1 = -HUGE_VAL;
      return;
    }
    double t0 = (lo - p0) / d, t1 = (hi - p0) / d;
    if (t0 > t1) std::swap(t0, t1);
    u0 = std::max(u0, t0);
    u1 = std::min(u1, t1);
  };
  clip(a.x, dx, -margin, w + margin);
  clip(a.y, dy, -margin, h + margin);
}

// The sign list placed at one point.
void PlaceSigns(gdi::Canvas& c, const TSignListRec& list, const TDrawObjs& objs, int32_t x, int32_t y,
                int32_t angle) {
  DrawSignObjects(c, objs, list.AnchorX, list.AnchorY, x, y, 1.0f, 1.0f, angle, true);
}

}  // namespace

void CleanRepeats(const gdi::Point* p, int n, std::vector<gdi::Point>& out) {
  out.clear();
  for (int i = 0; i < n; ++i)
    if (out.empty() || !(out.back() == p[i])) out.push_back(p[i]);
}

void OffsetLine(const gdi::Point* p, int n, double d, std::vector<gdi::Point>& out) {
  out.clear();
  if (n < 2) {
    out.assign(p, p + std::max(n, 0));
    return;
  }
  out.reserve(size_t(n));
  out.push_back(Shift(p[0], p[1], d));
  for (int i = 0; i + 2 < n; ++i) {
    const gdi::Point A = Shift(p[i], p[i + 1], d), B = Shift(p[i + 1], p[i], -d);
    const gdi::Point C = Shift(p[i + 1], p[i + 2], d), D = Shift(p[i + 2], p[i + 1], -d);
    out.push_back(Corner(A, B, C, D));
  }
  out.push_back(Shift(p[n - 1], p[n - 2], -d));
}

void OffsetRing(const gdi::Point* p, int n, double d, std::vector<gdi::Point>& out) {
  if (n < 3) {
    OffsetLine(p, n, d, out);
    return;
  }
  std::vector<gdi::Point>& ext = Scratch().ext;
  ext.assign(p, p + n);
  ext.push_back(p[1]);
  OffsetLine(ext.data(), int(ext.size()), d, out);
  out[0] = out[size_t(n) - 1];
  out.resize(size_t(n));
}

void DashWalk(gdi::Canvas& c, const gdi::Point* p, int n, int32_t phase, int32_t dash, int32_t gap, int32_t width,
              gdi::Color color) {
  const double period = double(dash) + double(gap);
  if (n < 2 || width <= 0 || period <= 0) return;
  std::vector<double>& L = Scratch().lengths;
  L.assign(size_t(n), 0.0);
  for (int k = 1; k < n; ++k) L[size_t(k)] = Len(p[k - 1], p[k]);

  double pos = phase;
  // Dashes more than a period before the start lie wholly on the line's
  // backward extension; skipping them keeps a huge negative phase from
  // walking for ever.
  if (pos < -period) pos += std::floor(-pos / period) * period;
  double cc = dash;
  const gdi::Pen oldPen = c.pen;
  c.pen = GeometricPen(width, color, oldPen.mode);
  c.BeginPath();
  const double margin = double(width) + 2;
  for (int k = 1; k < n; ++k) {
    const double Lk = L[size_t(k)];
    if (Lk <= 0) continue;
    double u0, u1;
    VisibleSpan(p[k - 1], p[k], Lk, c.Width(), c.Height(), margin, u0, u1);
    NarrowToShadow(p[k - 1], p[k], Lk, c.Width(), c.Height(), width / 2.0, u0, u1);
    if (u0 > u1) u0 = u1 = Lk;
    while (Lk > pos) {
      // Whole periods whose dash ends before the visible part, or starts
      // after it and ends in this segment, are passed over. A negative dash
      // (a damaged library's) is drawn back from its position.
      const double lo = pos + std::min(dash, 0), hi = pos + std::max(dash, 0);
      const double before = std::floor((u0 - hi) / period);
      if (before >= 1) {
        pos += before * period;
        continue;
      }
      if (lo > u1 && hi <= Lk) {
        pos += (std::floor((Lk - hi) / period) + 1) * period;
        continue;
      }
      const gdi::Point a = p[k - 1], b = p[k];
      const gdi::Point start{AddPx(a.x, (double(b.x) - a.x) * pos / Lk), AddPx(a.y, (double(b.y) - a.y) * pos / Lk)};
      c.MoveTo(start.x, start.y);
      gdi::Point last = start;
      double end = pos + dash;
      int j = k;
      while (j < n && L[size_t(j)] < end) {
        c.LineTo(p[j].x, p[j].y);
        last = p[j];
        end -= L[size_t(j)];
        cc = std::min(std::nearbyint(end), double(dash));
        ++j;
      }
      if (j < n) {
        const double Lj = L[size_t(j)];
        const double dx = double(p[j].x) - p[j - 1].x, dy = double(p[j].y) - p[j - 1].y;
        gdi::Point e{AddPx(last.x, dx * cc / Lj), AddPx(last.y, dy * cc / Lj)};
        // Every dash covers at least one pixel (within its segment: at the
        // edge of the drawable range a point cannot move on).
        while (e == last && cc != 0 && std::abs(cc) <= Lj) {
          cc += 1;
          e = {AddPx(last.x, dx * cc / Lj), AddPx(last.y, dy * cc / Lj)};
        }
        c.LineTo(e.x, e.y);
        cc = dash;
      }
      pos += period;
    }
    pos -= Lk;
  }
  c.EndPath();
  c.StrokePath();
  c.pen = oldPen;
}

void SignsAlongLine(gdi::Canvas& c, const gdi::Point* p, int n, int32_t phase, int32_t spacing, bool orient,
                    const TSignListRec& list, const TDrawObjs& objs) {
  if (n < 2 || spacing <= 0 || objs.empty()) return;
  double f = phase + spacing / 2.0;
  // As for dashes: signs more than a spacing before the start are skipped.
  if (f < -double(spacing)) f += std::floor(-f / spacing) * spacing;
  // How far a sign reaches from its anchor: signs farther than that outside
  // the bitmap are not placed.
  double reach = 2;
  for (const TDrawObj& o : objs) {
    double r = 0;
    for (const gdi::Point& q : o.Points) r = std::max(r, std::hypot(double(q.x) - list.AnchorX, double(q.y) - list.AnchorY));
    reach = std::max(reach, 2 * r + std::abs(double(o.Head.Weiht)) + 2);
  }
  // A damaged library can give a sign a reach of millions of pixels, which
  // made every position of a long line "visible" and the drawing endless.
  // No sign of a real library is larger than the bitmap: ones anchored
  // farther out than that are not placed.
  reach = std::min(reach, 2.0 * (double(c.Width()) + c.Height()) + 1024);
  for (int k = 0; k + 1 < n; ++k) {
    const double dx = double(p[k + 1].x) - p[k].x, dy = double(p[k + 1].y) - p[k].y;
    const double o = std::hypot(dx, dy);
    const double t = o == 0 ? 0.0 : std::atan2(dy, dx);
    const int32_t angle = orient ? RoundPx(Degrees(t)) : 0;
    double u0 = -HUGE_VAL, u1 = HUGE_VAL;
    if (o > 0) VisibleSpan(p[k], p[k + 1], o, c.Width(), c.Height(), reach, u0, u1);
    if (u0 > u1) u0 = u1 = o;
    while (f < o) {
      if (f < u0 - 1) {
        f += std::ceil((u0 - 1 - f) / spacing) * spacing;
        continue;
      }
      if (f > u1 + 1) {
        f += std::ceil((o - f) / spacing) * spacing;
        break;
      }
      PlaceSigns(c, list, objs, AddPx(p[k].x, f * std::cos(t)), AddPx(p[k].y, f * std::sin(t)), angle);
      f += spacing;
    }
    f -= o;
  }
}

void SignsAtEnds(gdi::Canvas& c, const gdi::Point* p, int n, const TSignListRec& start, const TDrawObjs& startObjs,
                 const TSignListRec& end, const TDrawObjs& endObjs, const TSignListRec& middle,
                 const TDrawObjs& middleObjs, bool middleOrient) {
  if (n < 2) return;
  auto dirDeg = [&](gdi::Point a, gdi::Point b) {
    return RoundPx(Degrees(std::atan2(double(b.y) - a.y, double(b.x) - a.x)));
  };
  if (!startObjs.empty()) PlaceSigns(c, start, startObjs, p[0].x, p[0].y, dirDeg(p[0], p[1]));
  if (!endObjs.empty()) PlaceSigns(c, end, endObjs, p[n - 1].x, p[n - 1].y, dirDeg(p[n - 2], p[n - 1]));
  if (middleObjs.empty()) return;
  double total = 0;
  for (int k = 1; k < n; ++k) total += Len(p[k - 1], p[k]);
  const double h = total / 2;
  double run = 0;
  for (int k = 1; k < n; ++k) {
    const double l = Len(p[k - 1], p[k]);
    if (run + l > h) {
      const double t = std::atan2(double(p[k].y) - p[k - 1].y, double(p[k].x) - p[k - 1].x);
      const double s = h - run;
      PlaceSigns(c, middle, middleObjs, AddPx(p[k - 1].x, s * std::cos(t)), AddPx(p[k - 1].y, s * std::sin(t)),
                 middleOrient ? RoundPx(Degrees(t)) : 0);
      return;
    }
    run += l;
  }
}

void StrokeLine(gdi::Canvas& c, const gdi::Point* p, int n, int32_t width, gdi::Color color, bool closed) {
  if (width <= 0 || n < 2) return;
  const gdi::Pen oldPen = c.pen;
  c.pen = GeometricPen(width, color, oldPen.mode);
  c.BeginPath();
  if (closed)
    c.Polygon(p, n - 1);
  else
    c.Polyline(p, n);
  c.EndPath();
  c.StrokePath();
  c.pen = oldPen;
}

gdi::Pen SimpleLinePen(const TSimpleLineEl& e, gdi::PenMode mix) {
  gdi::Pen pn;
  pn.color = gdi::Color(e.Color) & 0xFFFFFF;
  pn.width = e.Width;
  pn.style = (e.PenStyle >= 0 && e.PenStyle <= 6) ? gdi::PenStyle(e.PenStyle) : gdi::PenStyle::Solid;
  if (pn.style == gdi::PenStyle::InsideFrame) pn.style = gdi::PenStyle::Solid;
  pn.mode = mix;
  return pn;
}

namespace {

// Draws one style on one line; the element lines are made on demand.
class TElementPainter {
 public:
  TElementPainter(gdi::Canvas& c, const gdi::Point* p, int n, bool closed) : c_(c), p_(p), n_(n), closed_(closed) {}

  // The line shifted by d (the given points when d is 0), into out.
  const std::vector<gdi::Point>& Shifted(double d, std::vector<gdi::Point>& out) const {
    if (d == 0)
      out.assign(p_, p_ + n_);
    else if (closed_)
      OffsetRing(p_, n_, d, out);
    else
      OffsetLine(p_, n_, d, out);
    return out;
  }
  // The shifted line cleaned of repeats; empty below 2 points.
  const std::vector<gdi::Point>& ShiftedClean(double d) {
    std::vector<gdi::Point>& cl = Scratch().cleaned;
    Shifted(d, Scratch().dashOffset);
    CleanRepeats(Scratch().dashOffset.data(), int(Scratch().dashOffset.size()), cl);
    if (cl.size() < 2 || (closed_ && cl.size() < 3)) cl.clear();
    return cl;
  }
  void Stroke(const std::vector<gdi::Point>& l, int32_t width, int32_t color) {
    StrokeLine(c_, l.data(), int(l.size()), width, gdi::Color(color), closed_);
  }

  void Simple(const TSimpleLineEl& e, const gdi::Pen* pen) {
    if (e.Width <= 0) return;
    const std::vector<gdi::Point>& l = Shifted(e.Offset, Scratch().offset);
    const gdi::Pen oldPen = c_.pen;
    c_.pen = pen ? *pen : SimpleLinePen(e, oldPen.mode);
    c_.pen.mode = oldPen.mode;
    if (closed_)
      c_.Polygon(l.data(), int(l.size()) - 1);
    else
      c_.Polyline(l.data(), int(l.size()));
    c_.pen = oldPen;
  }
  void Dashed(const TDashLineEl& e) {
    if (e.Width <= 0) return;
    const std::vector<gdi::Point>& l = ShiftedClean(e.Offset);
    DashWalk(c_, l.data(), int(l.size()), e.Phase, e.Dash, e.Gap, e.Width, gdi::Color(e.Color));
  }
  void Double(const TDoubleLineEl& e) {
    const std::vector<gdi::Point>& l = Shifted(e.Offset, Scratch().offset);
    Stroke(l, e.WidthLow, e.ColorLow);
    Stroke(l, e.WidthUp, e.ColorUp);
  }
  void DashOver(const TDashOverLineEl& e) {
    Stroke(Shifted(e.Offset, Scratch().offset), e.LineWidth, e.LineColor);
    if (e.DashWidth <= 0) return;
    const std::vector<gdi::Point>& l = ShiftedClean(double(e.Offset) + double(e.ExtraOffset));
    DashWalk(c_, l.data(), int(l.size()), e.Phase, e.Dash, e.Gap, e.DashWidth, gdi::Color(e.DashColor));
  }
  void WithSigns(const TSignLineEl& e, const TDrawObjs& objs) {
    Stroke(Shifted(e.Offset, Scratch().offset), e.Width, e.Color);
    const std::vector<gdi::Point>& l = ShiftedClean(e.Offset);
    SignsAlongLine(c_, l.data(), int(l.size()), e.Phase, e.Spacing, e.Orient != 0, e.Signs, objs);
  }
  void WithEnds(const TEndSignLineEl& e, const TDrawObjs& s, const TDrawObjs& m, const TDrawObjs& en) {
    Stroke(Shifted(e.Offset, Scratch().offset), e.Width, e.Color);
    const std::vector<gdi::Point>& l = ShiftedClean(e.Offset);
    SignsAtEnds(c_, l.data(), int(l.size()), e.Start, s, e.End, en, e.Middle, m, e.MiddleOrient != 0);
  }

 private:
  gdi::Canvas& c_;
  const gdi::Point* p_;
  int n_;
  bool closed_;
};

}  // namespace

void DrawStyleElements(gdi::Canvas& c, const TLineStyle& s, const gdi::Pen* pens, const gdi::Point* p, int n,
                       bool closed) {
  if (n < 2 || (closed && n < 3)) return;
  const TLineStyleRec& r = s.Rec;
  // Counts come checked from the reader; clamped again for records built in
  // memory.
  auto cnt = [](int32_t v) { return std::clamp(v, 0, kStyleSlots); };
  const int ns = cnt(r.NSimple), nd = cnt(r.NDash), nw = cnt(r.NDouble), no = cnt(r.NDashOver), ng = cnt(r.NSign),
            ne = cnt(r.NEnd);
  const int m = ns + nd + nw + no + ng + ne;
  TElementPainter painter(c, p, n, closed);
  for (int i = 0; i < m; ++i) {
    for (int k = 0; k < ns; ++k)
      if (r.Simple[k].Order == i) painter.Simple(r.Simple[k], pens ? &pens[k] : nullptr);
    for (int k = 0; k < nd; ++k)
      if (r.Dash[k].Order == i) painter.Dashed(r.Dash[k]);
    for (int k = 0; k < nw; ++k)
      if (r.Double[k].Order == i) painter.Double(r.Double[k]);
    for (int k = 0; k < no; ++k)
      if (r.DashOver[k].Order == i) painter.DashOver(r.DashOver[k]);
    for (int k = 0; k < ng; ++k)
      if (r.Sign[k].Order == i) painter.WithSigns(r.Sign[k], s.Signs[k]);
    for (int k = 0; k < ne; ++k)
      if (r.End[k].Order == i) painter.WithEnds(r.End[k], s.StartSigns[k], s.MiddleSigns[k], s.EndSigns[k]);
  }
}
