// Lines and triangles of values written into a georeferenced height raster.
// Both work in raster positions (XY2ColRow of the map points), where cell
// (column, row) has its centre at the integer position itself, and both
// write under one rule of modes (WriteHeight).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "geokern/api/raster.h"

namespace {

using base::VERTEX;

constexpr int16_t kOcean = 9998;     // counts as height 0 when compared
constexpr int16_t kUndefined = 9999;  // this and above: always overwritten
// Cells are written as their first two bytes carrying the value; wider cells
// than this are not written at all.
constexpr int32_t kMaxCellBytes = 4096;
// Positions this far out (in cells) cannot be sampled one cell at a time in
// double precision; such an end is refused.
constexpr double kMaxSteps = 1125899906842624.0;  // 2^50
// Samples this far outside the raster (in cells) are still taken, so that
// the conversion of the sample point and the rounding decide alone.
constexpr double kClipMargin = 2;

[[nodiscard]] bool Finite(const VERTEX& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A value as 16 bits: its integer part (already truncated or rounded by the
// caller) reduced modulo 2^16; NaN and values beyond int64 give 0.
uint16_t Low16(double integral) {
  if (!(integral > -9.2e18 && integral < 9.2e18)) return 0;
  return uint16_t(uint64_t(int64_t(integral)));
}

class THeightWriter {
 public:
  THeightWriter(ITransformedRaster* r, int32_t mode)
      : raster_(r),
        mode_(mode),
        width_(r->GetImageWidth()),
        height_(r->GetImageHeight()),
        cell_(size_t(std::clamp(r->GetCellSize(), 2, kMaxCellBytes)), 0),
        writable_(r->GetCellSize() >= 1 && r->GetCellSize() <= kMaxCellBytes) {}

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  // Mode 0 writes; other modes read the cell first (9998 counting as 0) and
  // always replace 9999 and above; below that mode 1 writes over a lower
  // cell, mode 2 over a higher one, as signed 16-bit values.
  void Write(double col, double row, uint16_t value) {
    if (!writable_ || !(col >= 0 && col < width_ && row >= 0 && row < height_)) return;
    const int32_t c = int32_t(col), r = int32_t(row);
    if (mode_ != 0) {
      if (!raster_->GetPixel(c, r, cell_.data())) return;
      int16_t old;
      std::memcpy(&old, cell_.data(), 2);
      if (old == kOcean) old = 0;
      const int16_t now = int16_t(value);
      const bool write = old >= kUndefined || (mode_ == 1 && old < now) || (mode_ == 2 && old > now);
      if (!write) return;
    }
    std::fill(cell_.begin(), cell_.end(), 0);
    std::memcpy(cell_.data(), &value, 2);
    if (!raster_->SetPixel(c, r, cell_.data())) failed_ = true;
  }

  // Whether a cell the drawing meant to write was refused by the raster.
  bool Failed() const { return failed_; }

 private:
  ITransformedRaster* raster_;
  int32_t mode_;
  int32_t width_, height_;
  std::vector<uint8_t> cell_;  // one cell, at least two bytes
  bool writable_;
  bool failed_ = false;
};

// The part [t0, t1] of [0, 1] where a + t (b - a) lies in [lo, hi]; false
// when there is none.
[[nodiscard]] bool ClipAxis(double a, double b, double lo, double hi, double& t0, double& t1) {
  const double d = b - a;
  if (d == 0) return a >= lo && a <= hi;
  double ta = (lo - a) / d, tb = (hi - a) / d;
  if (ta > tb) std::swap(ta, tb);
  t0 = std::max(t0, ta);
  t1 = std::min(t1, tb);
  return t0 <= t1;
}

}  // namespace

GK_API bool RasterizeLineBounded(ITransformedRaster* raster, const BOUND* bound, const VERTEX* from, const VERTEX* to,
                                 double fromValue, double toValue, int32_t mode) {
  if (!raster || !from || !to || !Finite(*from) || !Finite(*to)) return false;
  const VERTEX ends[2] = {*from, *to};
  VERTEX pos[2];
  if (!raster->XY2ColRow(pos, ends, 2)) return true;
  if (!Finite(pos[0]) || !Finite(pos[1])) return false;
  const double steps = std::max(1.0, std::ceil(std::max(std::fabs(pos[1].x - pos[0].x), std::fabs(pos[1].y - pos[0].y))));
  if (steps > kMaxSteps) return false;
  const double samples = 2 * steps;
  THeightWriter out(raster, mode);

  // Only the samples near the raster can reach a cell: the rest of the
  // segment is skipped without changing which sample lands where.
  double t0 = 0, t1 = 1;
  if (!ClipAxis(pos[0].x, pos[1].x, -0.5 - kClipMargin, out.Width() - 0.5 + kClipMargin, t0, t1) ||
      !ClipAxis(pos[0].y, pos[1].y, -0.5 - kClipMargin, out.Height() - 0.5 + kClipMargin, t0, t1))
    return true;
  const double first = std::max(0.0, std::floor(t0 * samples) - 1);
  const double last = std::min(samples, std::ceil(t1 * samples) + 1);

  for (double i = first; i <= last; ++i) {
    const double t = i / samples;
    const VERTEX p{from->x + t * (to->x - from->x), from->y + t * (to->y - from->y)};
    if (bound && (p.x < bound->minx || p.x > bound->maxx || p.y < bound->miny || p.y > bound->maxy)) continue;
    VERTEX q;
    if (!raster->XY2ColRow(&q, &p, 1)) continue;
    out.Write(std::floor(q.x + 0.5), std::floor(q.y + 0.5), Low16(std::trunc(fromValue + t * (toValue - fromValue))));
  }
  return !out.Failed();
}
GK_ALIAS(RasterizeLineBounded)

GK_API bool RasterizeTriangle(ITransformedRaster* raster, const VERTEX* /*corner*/, double /*cellWidth*/,
                              double /*cellHeight*/, const VERTEX* triangle, const double* values, int32_t mode) {
  if (!raster || !triangle || !values) return false;
  VERTEX p[3];
  if (!raster->XY2ColRow(p, triangle, 3)) return false;
  for (int k = 0; k < 3; ++k)
    if (!Finite(p[k]) || !std::isfinite(values[k])) return false;
  // The plane through the three values, in raster positions: an affine
  // georeference keeps it the plane of the map points.
  const double ax = p[1].x - p[0].x, ay = p[1].y - p[0].y, bx = p[2].x - p[0].x, by = p[2].y - p[0].y;
  const double det = ax * by - bx * ay;
  if (det == 0 || !std::isfinite(det)) return true;  // no cell centre lies inside
  const double dv1 = values[1] - values[0], dv2 = values[2] - values[0];
  const double gx = (dv1 * by - dv2 * ay) / det, gy = (dv2 * ax - dv1 * bx) / det;
  THeightWriter out(raster, mode);

  // Each edge from its lower end (in rows) to its upper end, so that two
  // triangles sharing it compute the same crossings.
  struct Edge {
    VERTEX a, b;
  };
  Edge edges[3];
  for (int k = 0; k < 3; ++k) {
    VERTEX a = p[k], b = p[(k + 1) % 3];
    if (b.y < a.y || (b.y == a.y && b.x < a.x)) std::swap(a, b);
    edges[k] = {a, b};
  }
  const double ymin = std::min({p[0].y, p[1].y, p[2].y}), ymax = std::max({p[0].y, p[1].y, p[2].y});
  // Rows whose centre lies in [ymin, ymax), columns in [xl, xr): a centre on
  // an edge shared with a neighbour belongs to exactly one of the two.
  const double rowFirst = std::max(0.0, std::ceil(ymin));
  const double rowLast = std::min(double(out.Height()) - 1, std::ceil(ymax) - 1);
  for (double y = rowFirst; y <= rowLast; ++y) {
    double xl = HUGE_VAL, xr = -HUGE_VAL;
    int crossings = 0;
    for (const Edge& e : edges) {
      if (!(y >= e.a.y && y < e.b.y)) continue;
      const double x = e.a.x + (y - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y);
      xl = std::min(xl, x);
      xr = std::max(xr, x);
      ++crossings;
    }
    if (crossings < 2) continue;
    const double colFirst = std::max(0.0, std::ceil(xl));
    const double colLast = std::min(double(out.Width()) - 1, std::ceil(xr) - 1);
    for (double x = colFirst; x <= colLast; ++x) {
      const double v = values[0] + gx * (x - p[0].x) + gy * (y - p[0].y);
      out.Write(x, y, Low16(std::floor(v + 0.5)));
    }
  }
  return !out.Failed();
}
GK_ALIAS(RasterizeTriangle)
