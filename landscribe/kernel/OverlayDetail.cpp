/*
 * Turns attributed geometries into clean rings and answers where points lie against them. RingsOf
 * drops repeats and flat parts, and LoadRings hands the result to a TSpatInside for repeated
 * lookups, while LocateInRing tests one ring directly. Locations are 1 inside, 0 on the border and
 * -1 outside, and callers that need a side move on to another point when they get 0.
 */
#include "landscribe/kernel/OverlayDetail.h"

#include <algorithm>
#include <cmath>

namespace overlay {

double Area2(const Ring& r) {
  const size_t n = r.size();
  if (n < 3) return 0;
  // Relative to the first point, which keeps the sum exact for far-off
  // coordinates as long as the ring itself is small.
  const double ox = r[0].X, oy = r[0].Y;
  double s = 0;
  for (size_t i = 1; i + 1 < n; ++i) {
    const double ax = r[i].X - ox, ay = r[i].Y - oy;
    const double bx = r[i + 1].X - ox, by = r[i + 1].Y - oy;
    // Each step adds twice the area of a triangle fanned from the first point: the square (0,0),
    // (1,0), (1,1), (0,1) gives 1 + 1 = 2.
    s += ax * by - bx * ay;
  }
  return s;
}

std::vector<Ring> RingsOf(const TAttrMetric& m) { return RingsOf(m, nullptr, nullptr); }

std::vector<Ring> RingsOf(const TAttrMetric& m, const signed char* Status, std::vector<std::vector<signed char>>* Stat) {
  std::vector<Ring> out;
  if (Stat) Stat->clear();
  const int parts = m.CountPoly();
  const TPointAttr* base = m.GetPointerToPoints();
  const int n = m.CountPoints();
  int64_t off = 0;
  for (int k = 1; k <= parts; ++k) {
    const int c = m.GetArrCountVal(k);
    // A part count that is negative or runs past the points ends the reading; rings gathered
    // before it are still returned.
    if (c < 0 || off + c > n) break;
    Ring r;
    std::vector<signed char> st;
    r.reserve(static_cast<size_t>(c));
    for (int i = 0; i < c; ++i) {
      const Pt p{base[off + i].X, base[off + i].Y};
      // The first of equal neighbours stays, and its status with it.
      if (!r.empty() && Same(r.back(), p)) continue;
      r.push_back(p);
      if (Stat) st.push_back(Status ? Status[off + i] : 0);
    }
    while (r.size() > 1 && Same(r.front(), r.back())) {
      r.pop_back();
      if (Stat) st.pop_back();
    }
    // Advances by the stored count, not the cleaned size, and before the skips below, so the next
    // part starts at its own points.
    off += c;
    if (r.size() < 3) continue;
    if (Area2(r) == 0) continue;
    out.push_back(std::move(r));
    if (Stat) Stat->push_back(std::move(st));
  }
  return out;
}

int LocateInRing(const Ring& r, double x, double y) {
  const size_t n = r.size();
  if (n < 2) return -1;
  bool in = false;
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Pt& a = r[j];
    const Pt& b = r[i];
    if (y >= std::min(a.Y, b.Y) && y <= std::max(a.Y, b.Y) && x >= std::min(a.X, b.X) &&
        x <= std::max(a.X, b.X)) {
      // Inside the edge's box, a zero cross product means the point is exactly on the edge.
      if ((b.X - a.X) * (y - a.Y) - (x - a.X) * (b.Y - a.Y) == 0) return 0;
    }
    // Half-open in Y: at y = 1 the edge from (2,0) to (2,1) is not counted but the one from (2,1)
    // to (2,2) is, so a shared vertex flips the parity once. Horizontal edges never pass, which
    // keeps the division below from a zero divisor.
    if ((a.Y > y) != (b.Y > y)) {
      const double xi = a.X + (y - a.Y) * (b.X - a.X) / (b.Y - a.Y);
      if (x < xi) in = !in;
    }
  }
  return in ? 1 : -1;
}

void LoadRings(TSpatInside& S, const std::vector<Ring>& rings) {
  // Work geometry kept between calls: the overlay prepares its polygons
  // anew for every operation.
  thread_local TPolyMetric m;
  thread_local std::vector<TPointDouble> pts;
  thread_local std::vector<int32_t> counts;
  pts.clear();
  counts.clear();
  for (const Ring& r : rings) {
    // A skipped ring shifts the part numbers of those after it, so ring k is part k + 1 only when
    // no ring before it is empty.
    if (r.empty()) continue;
    for (const Pt& p : r) pts.push_back(TPointDouble{p.X, p.Y});
    pts.push_back(TPointDouble{r.front().X, r.front().Y});
    counts.push_back(static_cast<int32_t>(r.size() + 1));
  }
  m.Clear();
  // Refused memory (the user told) leaves m empty, and an empty m loads as
  // an area with nothing inside.
  if (!counts.empty()) (void)!m.SetMetric(pts.data(), counts.data(), static_cast<int>(counts.size()));
  (void)S.LoadRings(0, m);
}

int LocateInArea(const TAttrMetric& m, double x, double y) {
  TSpatInside S;
  LoadRings(S, RingsOf(m));
  return S.Locate(x, y);
}

bool TestPointOff(const Ring& r, const Ring& o, int& Loc) {
  for (const Pt& p : r) {
    const int l = LocateInRing(o, p.X, p.Y);
    if (l != 0) {
      Loc = l;
      return true;
    }
  }
  // All vertices lie on the border of o; an edge midpoint can still leave it, as where a chord
  // cuts across o.
  const size_t n = r.size();
  for (size_t i = 0; i < n; ++i) {
    const Pt& a = r[i];
    const Pt& b = r[(i + 1) % n];
    const int l = LocateInRing(o, (a.X + b.X) / 2, (a.Y + b.Y) / 2);
    if (l != 0) {
      Loc = l;
      return true;
    }
  }
  Loc = 0;
  return false;
}


std::vector<bool> RingRoles(const std::vector<Ring>& rings) {
  if (rings.size() < 2) return std::vector<bool>(rings.size(), true);
  TSpatInside loc;
  LoadRings(loc, rings);
  return RingRoles(rings, loc);
}

std::vector<bool> RingRoles(const std::vector<Ring>& rings, TSpatInside& loc) {
  const size_t n = rings.size();
  std::vector<bool> outer(n, true);
  if (n < 2) return outer;
  for (size_t i = 0; i < n; ++i) {
    // The parity of the other rings around a point of this ring that lies
    // on none of their borders.
    const Ring& r = rings[i];
    const size_t m = r.size();
    int l = 0;
    // Part i + 1 is this ring itself, left out of the parity.
    for (size_t k = 0; k < m && l == 0; ++k) l = loc.Locate(r[k].X, r[k].Y, static_cast<int32_t>(i) + 1);
    for (size_t k = 0; k < m && l == 0; ++k) {
      const Pt& a = r[k];
      const Pt& b = r[(k + 1) % m];
      l = loc.Locate((a.X + b.X) / 2, (a.Y + b.Y) / 2, static_cast<int32_t>(i) + 1);
    }
    // Inside an odd number of other rings means a hole; an island within a hole lies in two and is
    // outer again. A ring with every tested point on borders keeps 0 and counts as outer.
    outer[i] = l != 1;
  }
  return outer;
}

}  // namespace overlay
