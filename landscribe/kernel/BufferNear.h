// Whether a point lies within a half-width of a source line: asked for every
// point of both side lines of a buffer, so the test itself is kept inline.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/MyTypes.h"
#include "landscribe/kernel/PolyMetric.h"

// Nearness to the source line: a point is near when it lies nearer than
// lim = 0.999999 * Eps to a source vertex, or to a source edge with the foot
// of the perpendicular on the edge (edges within each part, no closing
// edges).
//
// Every edge (with both its ends) and every lone vertex of a one-point part
// is an item with a record made once: its box widened by a little more than
// lim, its start and direction, and a bound on the squared cross product
// beyond which the point lies too far from the edge's whole line for the
// edge or its ends to be near. A point outside the widened box, or beyond
// that bound, is passed over at once; only the rest go to the exact test,
// which decides by the plain distance and, when that is too close to the
// limit to tell, by the perpendicular foot.
//
// A short source is simply tested whole. A longer one files its items in
// the square cells that their widened boxes meet, so that the one cell
// holding the point lists every item that could be near it. The cells are
// one table over the extent when that is not much larger than the number of
// filings, else a sorted list of (cell, item).
//
// One object may be built again for each source (Reset): its storage is
// kept, so a run of many buffers takes no fresh memory.
struct TSourceNear {
  TSourceNear() = default;
  TSourceNear(const TPolyMetric& Src, double Eps) { Reset(Src, Eps); }

  void Reset(const TPolyMetric& Src, double Eps);

  // Own names source edges the caller vouches Q lies at least Eps from (a
  // point of their own offset, with its ends): 0 none, else the edge
  // Own / 2 (global numbers: Own / 2 -> Own / 2 + 1), and the one after it
  // too when Own is odd. Their records are passed over: the exact test of a
  // point a hair outside the limit is the costly one.
  [[nodiscard]] bool Test(const TPointDouble& Q, uint32_t Own = 0) {
    if (gridOk && std::fabs(Q.X) < farOff && std::fabs(Q.Y) < farOff) {
      const int64_t ix = CellOf(Q.X), iy = CellOf(Q.Y);
      size_t begin, end;
      if (dense) {
        if (ix < x0 || iy < y0 || ix >= x0 + nx || iy >= y0 + ny) return false;
        const size_t c = size_t((iy - y0) * nx + (ix - x0));
        begin = size_t(start[c]), end = size_t(start[c + 1]);
      } else {
        const uint64_t key = Key(ix, iy);
        if (!(lastValid && key == lastKey)) FindCell(key);
        begin = lastBegin, end = lastEnd;
      }
      return TestCell(begin, end, Grain(Q.X) - kGrains * ix, Grain(Q.Y) - kGrains * iy, Q, Own);
    }
    // Short sources, and points or sources the cells cannot hold.
    for (const Rec& r : recs)
      if (!Skipped(r, Own) && TestRec(r, Q)) return true;
    return false;
  }

 private:
  struct Rec {
    double x0, x1, y0, y1;  // box widened by reach (a lone vertex: by 2 * reach)
    double ax, ay, dx, dy;  // start, and end minus start
    double bx, by, l2;      // end, and squared length
    double cut;             // cross product squared beyond this: too far from the line
    int32_t item;           // g > 0: the edge g -> g + 1 (global numbers); -g: the lone vertex g
    int32_t pad;
  };

  // The coarse boxes: coordinates in grains, kGrains to a cell, counted
  // from the corner of the cell filed in and clipped to a signed byte, kept
  // as x0, y0, -x1, -y1 in one word. The point's (x, y, -x, -y), counted the
  // same way, has a byte below its mate only when the point lies outside the
  // box itself: the grain of a coordinate never falls as the coordinate
  // grows, nor does a difference or a clip, so a point inside the box has
  // every byte at least its mate's. The coarse box thus passes over only
  // records whose first test in TestRec would turn them down.
  static constexpr int64_t kGrains = 100;
  int64_t Grain(double v) const { return static_cast<int64_t>(v * grainScale); }
  static uint32_t Byte(int64_t g) { return uint32_t(uint8_t(int8_t(std::clamp<int64_t>(g, -127, 127)))); }
  static uint32_t Word(int64_t gx0, int64_t gy0, int64_t gx1, int64_t gy1) {
    return Byte(gx0) | Byte(gy0) << 8 | Byte(-gx1) << 16 | Byte(-gy1) << 24;
  }
  // Bit j set when the coarse box g[j] (j < 4) holds the point q.
  static unsigned Hold4(const uint32_t* g, uint32_t q) {
#if defined(__SSE2__)
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g));
    const __m128i below = _mm_cmplt_epi8(_mm_set1_epi32(int32_t(q)), b);
    return unsigned(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(below, _mm_setzero_si128()))));
#else
    unsigned hold = 0;
    for (unsigned j = 0; j < 4; ++j) {
      bool below = false;
      for (unsigned l = 0; l < 32; l += 8) below |= int8_t(q >> l) < int8_t(g[j] >> l);
      hold |= unsigned(!below) << j;
    }
    return hold;
#endif
  }
  // The filings begin .. end of one cell, for a point gx, gy grains from its
  // corner: sixteen at a time (the arrays run on for sixteen past the last),
  // so that a cell of the usual few takes one round with no branch on each.
  // Whether the record is one of the edges named by Own (a lone vertex,
  // numbered below 0, never is; Own 0 names none).
  [[nodiscard]] static bool Skipped(const Rec& r, uint32_t Own) { return uint32_t(r.item) - (Own >> 1) <= (Own & 1); }
  [[nodiscard]] bool TestCell(size_t begin, size_t end, int64_t gx, int64_t gy, const TPointDouble& Q, uint32_t Own) const {
    const uint32_t q = Word(gx, gy, gx, gy);
    for (size_t k = begin; k < end; k += kRound) {
      const uint32_t* g = grains.data() + k;
      unsigned hold = Hold4(g, q) | Hold4(g + 4, q) << 4 | Hold4(g + 8, q) << 8 | Hold4(g + 12, q) << 12;
      if (end - k < kRound) hold &= (1u << (end - k)) - 1;
      for (; hold; hold &= hold - 1) {
        const Rec& r = recs[size_t(items[k + size_t(std::countr_zero(hold))])];
        if (!Skipped(r, Own) && TestRec(r, Q)) return true;
      }
    }
    return false;
  }

  [[nodiscard]] bool TestRec(const Rec& r, const TPointDouble& Q) const {
    if (Q.X < r.x0 || Q.X > r.x1 || Q.Y < r.y0 || Q.Y > r.y1) return false;
    const double px = Q.X - r.ax, py = Q.Y - r.ay;
    const double cr = px * r.dy - py * r.dx, cr2 = cr * cr;
    if (cr2 > r.cut) return false;
    // The answers of the exact test that its plain distances already give,
    // reckoned the same way (with margins where a quotient is left out).
    const double d2a = px * px + py * py;
    if (d2a < nearVal) return true;
    const double qx = Q.X - r.bx, qy = Q.Y - r.by, d2b = qx * qx + qy * qy;
    if (d2b < nearVal) return true;
    const double dot = px * r.dx + py * r.dy, l2 = r.l2;
    if (dot > kInTol * l2 && dot < (1 - kInTol) * l2 && cr2 < nearEdge * l2) return true;
    if (d2a > farVal && d2b > farVal && (dot < -kInTol * l2 || dot > (1 + kInTol) * l2 || cr2 > farEdge * l2))
      return false;
    return TestItem(r.item, Q);
  }
  // The exact test of one item.
  [[nodiscard]] bool TestItem(int32_t item, const TPointDouble& Q) const {
    if (item < 0) return VertexNear(S[-item - 1], Q);
    const TPointDouble a = S[item - 1], b = S[item];
    if (Q.X < std::min(a.X, b.X) - reach || Q.X > std::max(a.X, b.X) + reach || Q.Y < std::min(a.Y, b.Y) - reach ||
        Q.Y > std::max(a.Y, b.Y) + reach)
      return false;
    return VertexNear(a, Q) || VertexNear(b, Q) || EdgeNear(a, b, Q);
  }
  [[nodiscard]] bool EdgeNear(const TPointDouble& a, const TPointDouble& b, const TPointDouble& Q) const {
    const double dx = b.X - a.X, dy = b.Y - a.Y, l2 = dx * dx + dy * dy;
    if (l2 > 0) {
      const double t = ((Q.X - a.X) * dx + (Q.Y - a.Y) * dy) / l2;
      if (t < -1e-9 || t > 1 + 1e-9) return false;
      const double cr = (Q.X - a.X) * dy - (Q.Y - a.Y) * dx;
      const double d2 = cr * cr / l2;
      if (d2 > lim2 * (1 + 1e-9)) return false;
      if (d2 < lim2 * (1 - 1e-9) && t > 1e-9 && t < 1 - 1e-9) return true;
    }
    double d2;
    TPointDouble foot;
    return CalcPerpendicularToSegment(Q, a, b, d2, foot) && d2 < lim2;
  }
  [[nodiscard]] bool VertexNear(const TPointDouble& p, const TPointDouble& Q) const {
    const double dx = Q.X - p.X, dy = Q.Y - p.Y, d2 = dx * dx + dy * dy;
    if (d2 > lim2 * (1 + 1e-9)) return false;
    if (d2 < lim2 * (1 - 1e-9)) return true;
    return CalcDistPoints(Q, p) < lim;
  }

  // Cell numbers need only grow with the coordinate, the same way for the
  // filing and the query: a product and a truncation toward minus infinity
  // (|v| / cell below 1e15, so the integer holds it).
  int64_t CellOf(double v) const {
    const double f = v * invCell;
    const int64_t i = static_cast<int64_t>(f);
    return i - (double(i) > f);
  }
  static uint64_t Key(int64_t ix, int64_t iy) {
    return (static_cast<uint64_t>(ix) << 32) ^ static_cast<uint32_t>(static_cast<uint64_t>(iy));
  }
  // The items of one cell of the sorted list, kept for the next point.
  void FindCell(uint64_t key);

  const TPointDouble* S = nullptr;
  double lim = 0, lim2 = 0, cell = 0, reach = 0;
  double invCell = 0, farOff = 0, grainScale = 0;
  // Squared distances of the exact test's plain decisions: nearer than
  // nearVal, farther than farVal; for edges, as bounds on the squared cross
  // product over the squared length.
  double nearVal = 0, farVal = 0, nearEdge = 0, farEdge = 0;
  // The foot's share of the edge is decided with this much to spare on the
  // exact test's 1e-9.
  static constexpr double kInTol = 1.001e-9;  // 1 / cell; coordinates from this on are not filed
  std::vector<Rec> recs;
  bool gridOk = false;
  // One table of cells x0.. x0 + nx - 1, y0.. y0 + ny - 1: cell c holds
  // items[start[c] .. start[c + 1]) (numbers of records).
  bool dense = false;
  int64_t x0 = 0, y0 = 0, nx = 0, ny = 0;
  // grains[k]: the coarse box of items[k] in its cell; both run on for
  // kRound entries past the last filing.
  static constexpr size_t kRound = 16;
  std::vector<int32_t> start, items;
  std::vector<uint32_t> grains;
  // Else: keys[k] is the cell of items[k], sorted.
  std::vector<uint64_t> keys;
  bool lastValid = false;
  uint64_t lastKey = 0;
  size_t lastBegin = 0, lastEnd = 0;
  // Cells met by each record's box: x from, x to, y from, y to.
  std::vector<int64_t> spans;
};
