/*
 * Draws the objects of a vector sign, scaled and turned about the sign's anchor, which lands at
 * (X, Y). DrawSignObject checks the point count, sets the pen and brush, maps the points through
 * TPlacement and calls the canvas primitive for the kind. Results pass through RoundPx, which
 * keeps coordinates in a range where later sums cannot overflow. Ellipses need a path of their
 * own, because the canvas primitive only draws them parallel to the axes.
 */
#include "landscribe/mapview/symbols/SignDraw.h"

#include <cmath>
#include <numbers>

#include "platform/gdi/canvas.h"

namespace {

// Coordinates beyond this are useless on any bitmap and would overflow when
// the drawing layer adds or subtracts them.
constexpr double kMaxCoord = 1 << 28;

// Scaling comes before turning, so Kx and Ky act along the sign's own axes. Y grows downwards, so
// positive angles turn clockwise: with anchor (10, 10), factors 1 and 90 degrees, the point (20,
// 10) maps to (X, Y + 10).
struct TPlacement {
  double ax, ay, X, Y, Kx, Ky, a;
  gdi::Point Map(double x, double y) const {
    const double dx = Kx * (x - ax), dy = Ky * (y - ay);
    const double r = std::sqrt(dx * dx + dy * dy);
    const double t = (dx == 0 && dy == 0) ? 0.0 : std::atan2(dy, dx);
    return {RoundPx(X + r * std::cos(t + a)), RoundPx(Y + r * std::sin(t + a))};
  }
};

// Minimal point counts of the kinds that read fixed points.
int NeededPoints(int32_t kind) {
  switch (kind) {
    case 1: return 2;
    case 4: return 4;
    case 7: return 3;
    case 10: return 2;
    case 9: return 2;
    case 2: case 5: case 6: case 8: return 2;
    default: return 0;
  }
}

void DrawEllipseObject(gdi::Canvas& c, const TDrawObj& o, const TPlacement& pl, int32_t angle, bool filled) {
  const auto& p = o.Points;
  // At these angles the turned ellipse is still parallel to the axes, and only the point that
  // gives each side changes. At 90 degrees the top point q[0] has moved to the right, so its X is
  // the right side.
  if (angle == 360 || angle == 90 || angle == 180 || angle == 270) {
    gdi::Point q[4];
    for (int i = 0; i < 4; ++i) q[i] = pl.Map(p[size_t(i)].x, p[size_t(i)].y);
    switch (angle) {
      case 360: c.Ellipse(q[3].x, q[0].y, q[1].x, q[2].y); break;
      case 90: c.Ellipse(q[2].x, q[3].y, q[0].x, q[1].y); break;
      case 180: c.Ellipse(q[1].x, q[2].y, q[3].x, q[0].y); break;
      default: c.Ellipse(q[0].x, q[1].y, q[2].x, q[3].y); break;
    }
    return;
  }
  const double L = p[3].x, T = p[0].y, R = p[1].x, B = p[2].y;
  const double w = R - L, h = B - T;
  const double cx = std::nearbyint(L + w / 2), cy = std::nearbyint(T + h / 2);
  // The ellipse becomes four Bezier curves: a start point and 12 more, three for each. The control
  // points follow the usual circle factor of about 0.55, as (1 - 0.55) / 2 = 0.225; a width of 40
  // puts them at 9 and 31. The right and bottom edges are drawn one unit in.
  const double x1 = std::nearbyint(L + 0.225 * w), x2 = std::nearbyint(L + 0.775 * w);
  const double y1 = std::nearbyint(T + 0.225 * h), y2 = std::nearbyint(T + 0.775 * h);
  const double pts[13][2] = {{L, cy},     {L, y1},     {x1, T},     {cx, T},     {x2, T},
                             {R - 1, y1}, {R - 1, cy}, {R - 1, y2}, {x2, B - 1}, {cx, B - 1},
                             {x1, B - 1}, {L, y2},     {L, cy}};
  gdi::Point m[13];
  for (int i = 0; i < 13; ++i) m[i] = pl.Map(pts[i][0], pts[i][1]);
  c.MoveTo(m[0].x, m[0].y);
  c.PolyBezierTo(m + 1, 12);
  // The curve is only an outline, so the inside is flooded from the centre until the pen's colour
  // is met. Below 2 pixels there is no inside to fill.
  if (filled && pl.Kx * w >= 2 && pl.Ky * h >= 2) {
    const gdi::Point centre = pl.Map(cx, cy);
    // False when the centre lies on the outline: the sign then stays unfilled.
    (void)c.FloodFill(centre.x, centre.y, gdi::Color(o.Head.Color) & 0xFFFFFF, gdi::FloodFillType::Border);
  }
}

}  // namespace

// NaN is tested first because it passes both comparisons and has no integer value. Halves go to
// the even neighbour in the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int32_t RoundPx(double v) {
  if (std::isnan(v)) return 0;
  if (v > kMaxCoord) v = kMaxCoord;
  if (v < -kMaxCoord) v = -kMaxCoord;
  return int32_t(std::nearbyint(v));
}

// Zero becomes 360, the value the ellipse code tests for an unturned sign. The remainder keeps its
// sign: 450 gives 90, -450 gives -90.
int32_t NormalizeSignAngle(int32_t angle) {
  if (angle == 0) return 360;
  if (angle > 360 || angle < -360) return angle % 360;
  return angle;
}

void DrawSignObject(gdi::Canvas& c, const TDrawObj& o, int32_t ax, int32_t ay, int32_t X, int32_t Y, float Kx,
                    float Ky, int32_t angle, bool fill) {
  const int32_t kind = o.Head.TypeObj;
  const int need = NeededPoints(kind);
  // Kinds that read fixed points draw nothing without them; unknown kinds
  // draw nothing at all.
  if (need == 0 || int(o.Points.size()) < need) return;
  angle = NormalizeSignAngle(angle);
  const TPlacement pl{double(ax), double(ay), double(X), double(Y), double(Kx), double(Ky),
                      angle * std::numbers::pi / 180.0};

  const gdi::Pen oldPen = c.pen;
  const gdi::Brush oldBrush = c.brush;
  const bool filled = o.Head.Fill != 0 && fill;
  // The pen mode is taken over from the caller's pen, so an inverting mode set outside still holds
  // for signs.
  c.pen = gdi::Pen{gdi::Color(o.Head.Color) & 0xFFFFFF, o.Head.Weiht, gdi::PenStyle::Solid, oldPen.mode};
  c.brush = filled ? gdi::Brush{gdi::Color(o.Head.ColorFill) & 0xFFFFFF, gdi::BrushStyle::Solid}
                   : gdi::Brush{gdi::clWhite, gdi::BrushStyle::Clear};

  const auto& p = o.Points;
  switch (kind) {
    case 1: {
      const gdi::Point a = pl.Map(p[0].x, p[0].y), b = pl.Map(p[1].x, p[1].y);
      c.MoveTo(a.x, a.y);
      c.LineTo(b.x, b.y);
      break;
    }
    case 2: case 5: case 6: case 8: case 9: {
      std::vector<gdi::Point> m(p.size());
      for (size_t i = 0; i < p.size(); ++i) m[i] = pl.Map(p[i].x, p[i].y);
      if (kind == 9)
        c.Polyline(m.data(), int(m.size()));
      else
        c.Polygon(m.data(), int(m.size()));
      break;
    }
    case 7: {
      const gdi::Point q1 = pl.Map(p[0].x, p[0].y), q2 = pl.Map(p[1].x, p[1].y), q3 = pl.Map(p[2].x, p[2].y);
      // The radius is measured between the mapped points, so it already includes the scale.
      const int32_t r = RoundPx(std::hypot(double(q2.x) - q1.x, double(q2.y) - q1.y));
      c.Pie(q1.x - r, q1.y - r, q1.x + r, q1.y + r, q2.x, q2.y, q3.x, q3.y);
      break;
    }
    case 10: {
      // Only the centre is mapped; the radii are scaled but not turned.
      const gdi::Point ctr = pl.Map(p[0].x, p[1].y);
      const double R = double(p[1].x) - p[0].x;
      const int32_t rx = RoundPx(double(Kx) * R), ry = RoundPx(double(Ky) * R);
      c.Ellipse(ctr.x - rx, ctr.y - ry, ctr.x + rx, ctr.y + ry);
      break;
    }
    case 4: DrawEllipseObject(c, o, pl, angle, filled); break;
    default: break;
  }
  c.pen = oldPen;
  c.brush = oldBrush;
}

void DrawSignObjects(gdi::Canvas& c, const TDrawObjs& objs, int32_t ax, int32_t ay, int32_t X, int32_t Y, float Kx,
                     float Ky, int32_t angle, bool fill) {
  // Later objects cover earlier ones, so the list's order is part of the sign.
  for (const TDrawObj& o : objs) DrawSignObject(c, o, ax, ay, X, Y, Kx, Ky, angle, fill);
}
