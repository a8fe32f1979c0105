// Whether a point lies within a half-width of a source line: asked for every
// point of both side lines of a buffer, so the test itself is kept inline.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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

  bool Test(const TPointDouble& Q) {
    if (gridOk && std::fabs(Q.X) < farOff && std::fabs(Q.Y) < farOff) {
      const int64_t ix = CellOf(Q.X), iy = CellOf(Q.Y);
      const int32_t* it;
      const int32_t* end;
      if (dense) {
        if (ix < x0 || iy < y0 || ix >= x0 + nx || iy >= y0 + ny) return false;
        const size_t c = size_t((iy - y0) * nx + (ix - x0));
        it = items.data() + start[c];
        end = items.data() + start[c + 1];
      } else {
        const uint64_t key = Key(ix, iy);
        if (!(lastValid && key == lastKey)) FindCell(key);
        it = items.data() + lastBegin;
        end = items.data() + lastEnd;
      }
      for (; it != end; ++it)
        if (TestRec(recs[size_t(*it)], Q)) return true;
      return false;
    }
    // Short sources, and points or sources the cells cannot hold.
    for (const Rec& r : recs)
      if (TestRec(r, Q)) return true;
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

  bool TestRec(const Rec& r, const TPointDouble& Q) const {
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
  bool TestItem(int32_t item, const TPointDouble& Q) const {
    if (item < 0) return VertexNear(S[-item - 1], Q);
    const TPointDouble a = S[item - 1], b = S[item];
    if (Q.X < std::min(a.X, b.X) - reach || Q.X > std::max(a.X, b.X) + reach || Q.Y < std::min(a.Y, b.Y) - reach ||
        Q.Y > std::max(a.Y, b.Y) + reach)
      return false;
    return VertexNear(a, Q) || VertexNear(b, Q) || EdgeNear(a, b, Q);
  }
  bool EdgeNear(const TPointDouble& a, const TPointDouble& b, const TPointDouble& Q) const {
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
  bool VertexNear(const TPointDouble& p, const TPointDouble& Q) const {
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
  double invCell = 0, farOff = 0;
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
  std::vector<int32_t> start, items;
  // Else: keys[k] is the cell of items[k], sorted.
  std::vector<uint64_t> keys;
  bool lastValid = false;
  uint64_t lastKey = 0;
  size_t lastBegin = 0, lastEnd = 0;
  // Cells met by each record's box: x from, x to, y from, y to.
  std::vector<int64_t> spans;
};
