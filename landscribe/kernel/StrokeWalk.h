// JoinStrokesToLines' walk over strokes whose ends meet in pairs: every end
// has one twin (an end within Eps, never of its own stroke) or none, and
// the twins are mutual. Then a line never has a choice at a point, and the
// walk reduces to following each end's twin: open chains first, from their
// free ends in end order, then rings.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/MyTypes.h"

namespace strokewalk {

// The distance test of JoinStrokesToLines, operation for operation.
inline double Dist2(const TPointDouble& a, const TPointDouble& b) {
  const double dx = a.X - b.X, dy = a.Y - b.Y;
  return dx * dx + dy * dy;
}

[[nodiscard]] inline bool Same(const TPointDouble& a, const TPointDouble& b) { return a.X == b.X && a.Y == b.Y; }

// Ends: NEnds points, stroke s from Ends[2 s] to Ends[2 s + 1]; Twin: each
// end's twin or -1; Used: room for one mark a stroke. Pts gets the lines'
// points (room for NEnds: each line has one point more than its strokes, at
// most two a stroke), Counts one count a line; the number of points is
// returned. RingStart(e, t) says whether a ring whose first free end is e,
// its twin t, runs on from e (its first point the other end of e's stroke)
// rather than from e's stroke onwards. Tick() is called once an end and a
// step.
template <class RingStartFn, class TickFn>
size_t Walk(const TPointDouble* Ends, const int32_t* Twin, uint8_t* Used, int32_t NEnds, double Eps,
            TPointDouble* Pts, std::vector<int32_t>& Counts, RingStartFn RingStart, TickFn Tick) {
  std::fill(Used, Used + NEnds / 2, uint8_t(0));
  size_t n = 0;
  auto freeTwin = [&](int32_t e) { return Twin[e] >= 0 && !Used[Twin[e] >> 1]; };
  auto line = [&](int32_t first, int32_t second) {
    const size_t beg = n;
    Pts[n++] = Ends[first];
    Pts[n++] = Ends[second];
    Used[first >> 1] = 1;
    for (int32_t c = second; freeTwin(c);) {
      Tick();
      const int32_t next = Twin[c];
      Used[next >> 1] = 1;
      c = next ^ 1;
      Pts[n++] = Ends[c];
    }
    // Closed when it comes back within Eps of its start: the last point
    // gives way to the first, or goes when the point before it is the
    // first already.
    if (n - beg >= 4 && !(CalcDistPoints(Pts[beg], Pts[n - 1]) > Eps)) {
      if (Same(Pts[n - 2], Pts[beg]))
        --n;
      else
        Pts[n - 1] = Pts[beg];
    }
    Counts.push_back(int32_t(n - beg));
  };
  // Open chains: from ends that meet no free end. One pass finds them all:
  // a line takes whole chains, so a stroke left free keeps free twins, and
  // an end without a twin is started from when the pass reaches it.
  for (int32_t e = 0; e < NEnds; ++e) {
    Tick();
    if (Used[e >> 1] || freeTwin(e)) continue;
    line(e, e ^ 1);
  }
  // Rings: every end left meets its free twin.
  for (int32_t e = 0; e < NEnds; ++e) {
    Tick();
    if (Used[e >> 1]) continue;
    if (freeTwin(e) && RingStart(e, Twin[e]))
      line(e ^ 1, e);
    else
      line(e, e ^ 1);
  }
  return n;
}

}  // namespace strokewalk
