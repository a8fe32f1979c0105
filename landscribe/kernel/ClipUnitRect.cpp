/*
 * Clips lines and polygons with several parts to an upright rectangle in double coordinates. The
 * frame and a source are set first; a clip call then leaves its result in fMetricOut, which can be
 * copied out rounded to integers. Lines are cut segment by segment against the frame contour, and
 * each inside stretch becomes a part of its own. Polygons go through four passes, one per side,
 * and each ring stays one ring. Both ways overwrite the source copy in fMetricIsx, so it has to be
 * set again before another clip.
 */
#include "landscribe/kernel/ClipUnitRect.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "landscribe/kernel/GeomUnit.h"

namespace {

TPointDouble Pt(double X, double Y) {
  TPointDouble p;
  p.X = X;
  p.Y = Y;
  return p;
}

int32_t RoundToInt32(double V) {
  const double r = std::nearbyint(V);
  // The negated test also lets NaN in, which every comparison fails; it becomes 0.
  if (!(r >= static_cast<double>(std::numeric_limits<int32_t>::min()))) {
    return std::isnan(r) ? 0 : std::numeric_limits<int32_t>::min();
  }
  if (r > static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(r);
}

}  // namespace

TClipping::TClipping() { Clear(); }

TClipping::~TClipping() { ClearAll(); }

// The frame goes too: both clip calls return false until SetOgrRect is called again.
void TClipping::Clear() {
  fMetricOgrCCW.Clear();
  fCrossCont.Clear();
  fMetricIsx.Clear();
  fMetricOut.Clear();
  fMetricCurr.Clear();
  fMetricProm.Clear();
  fFlagRect = false;
  fRectOgr = TGabarit{0, 0, 0, 0};
}

void TClipping::ClearAll() {
  Clear();
  fMetricOgrCCW.ClearAll();
  fCrossCont.ClearAll();
  fMetricIsx.ClearAll();
  fMetricOut.ClearAll();
  fMetricCurr.ClearAll();
  fMetricProm.ClearAll();
}

// The first corner is repeated at the end, so the five points give four edges: bottom, right, top,
// left. The bounds are taken as given, so Xmin must not exceed Xmax, nor Ymin Ymax.
bool TClipping::SetOgrRect(const TGabarit& Rect) {
  fFlagRect = true;
  fRectOgr = Rect;
  const TGabarit r = Rect;
  fMetricOgrCCW.Clear();
  fMetricOgrCCW.AddVal(Pt(r.Xmin, r.Ymin));
  fMetricOgrCCW.AddVal(Pt(r.Xmax, r.Ymin));
  fMetricOgrCCW.AddVal(Pt(r.Xmax, r.Ymax));
  fMetricOgrCCW.AddVal(Pt(r.Xmin, r.Ymax));
  fMetricOgrCCW.AddVal(Pt(r.Xmin, r.Ymin));
  return true;
}

bool TClipping::SetMetricLine(const TPolyMetric& PolyMetric) { return fMetricIsx.CopyFrom(PolyMetric); }

// An empty polygon is refused before the copy, so the previous source stays in place.
bool TClipping::SetMetricPolygon(const TPolyMetric& PolyMetric) {
  if (PolyMetric.CountPoints() == 0) return false;
  if (!fMetricIsx.CopyFrom(PolyMetric)) return false;
  // Refused only for points without parts, which clip as they are, or by
  // memory (the user told).
  (void)fMetricIsx.LockMetric();
  return true;
}

// Returns 1 inside, 0 on the frame, -1 outside. Code adds 1 for left, 2 for right, 4 for below and
// 8 for above, so a point left of and below the frame gets 5.
int TClipping::PointPosition(const TPointDouble& P, int& Code) const {
  const TGabarit r = fRectOgr;
  Code = 0;
  if (P.X < r.Xmin) Code += 1;
  if (P.X > r.Xmax) Code += 2;
  if (P.Y < r.Ymin) Code += 4;
  if (P.Y > r.Ymax) Code += 8;
  if (Code != 0) return -1;
  if (P.X == r.Xmin || P.X == r.Xmax || P.Y == r.Ymin || P.Y == r.Ymax) return 0;
  return 1;
}

// Refills fCrossCont with the crossings in the order of the frame's edges, not along PQ, so
// callers must pick or sort by distance. The third value is the edge number, from 1.
void TClipping::CollectCrossings(const TPointDouble& P, const TPointDouble& Q) {
  fCrossCont.Clear();
  const TPointDouble* fr = fMetricOgrCCW.GetPointerToMetric();
  const int edges = fMetricOgrCCW.Count() - 1;
  for (int e = 0; e < edges; ++e) {
    TPointDouble c;
    if (CrossSegments(P, Q, fr[e], fr[e + 1], c)) fCrossCont.AddVal(TXYZ{c.X, c.Y, double(e + 1)});
  }
}

bool TClipping::ClippingLine() {
  fMetricOut.Clear();
  if (fMetricIsx.CountPoints() < 2 || fMetricOgrCCW.Count() < 4) return false;

  const int parts = fMetricIsx.CountPoly();
  const int total = fMetricIsx.CountPoints();
  TPointDouble* pts = fMetricIsx.GetPointerToPoints();
  const int32_t* counts = fMetricIsx.GetPointerToArrCount();

  // Appends points [from, to] (0-based) as a new part of the result and
  // returns the index of its last point in the result.
  auto appendRun = [&](int from, int to) {
    // A run of at least one point is refused only by memory (the user told).
    (void)fMetricOut.AddSubObj(pts + from, to - from + 1);
    return fMetricOut.CountPoints();
  };

  int beg = 0;
  for (int s = 0; s < parts; ++s) {
    const int cnt = counts[s];
    // A part whose count runs past the stored points is skipped rather than read out of bounds.
    if (cnt <= 0 || beg + cnt > total) {
      beg += cnt > 0 ? cnt : 0;
      continue;
    }
    const int last = beg + cnt - 1;
    int runStart = beg;
    int codeP = 0, codeQ = 0;
    int posP = PointPosition(pts[beg], codeP);
    for (int i = beg; i < last; ++i) {
      const TPointDouble P = pts[i];
      const TPointDouble Q = pts[i + 1];
      const int posQ = PointPosition(Q, codeQ);
      if (posP < 0 && posQ >= 0) {
        // Entering: of the crossings with the frame (the entry and perhaps Q
        // itself on the frame) the entry is the one nearest to P.
        CollectCrossings(P, Q);
        if (fCrossCont.Count() > 0) {
          int best = 1;
          double bestD = std::numeric_limits<double>::infinity();
          for (int k = 1; k <= fCrossCont.Count(); ++k) {
            const TXYZ c = fCrossCont.GetVal(k);
            const double d = CalcDist2Points(P, Pt(c.X, c.Y));
            if (d < bestD) {
              bestD = d;
              best = k;
            }
          }
          const TXYZ c = fCrossCont.GetVal(best);
          // The entry replaces the outside point in the source itself, so the run can later be
          // appended as one contiguous block. P was copied before, so the distances above are
          // unaffected.
          pts[i] = Pt(c.X, c.Y);
        }
        runStart = i;
      } else if (posP >= 0 && posQ < 0) {
        // Leaving: the exit is the crossing farthest from P (P itself may
        // lie on the frame and be a crossing too).
        const int outLast = appendRun(runStart, i + 1);
        CollectCrossings(P, Q);
        if (fCrossCont.Count() > 0) {
          int best = 1;
          double bestD = -1;
          for (int k = 1; k <= fCrossCont.Count(); ++k) {
            const TXYZ c = fCrossCont.GetVal(k);
            const double d = CalcDist2Points(P, Pt(c.X, c.Y));
            if (d > bestD) {
              bestD = d;
              best = k;
            }
          }
          const TXYZ c = fCrossCont.GetVal(best);
          fMetricOut.SetMetricVal(outLast, Pt(c.X, c.Y));
        }
      } else if (posP < 0 && posQ < 0) {
        // Two points with the same code lie beyond the same side, so the segment cannot meet the
        // frame. Other pairs, such as 1 and 5, are left to the crossing search.
        if (!(codeP == codeQ && codeP != 0)) {
          CollectCrossings(P, Q);
          // A crossing at a corner is found on both edges that meet there.
          std::vector<TPointDouble> cr;
          for (int k = 1; k <= fCrossCont.Count(); ++k) {
            const TXYZ c = fCrossCont.GetVal(k);
            const TPointDouble p = Pt(c.X, c.Y);
            bool dup = false;
            for (const TPointDouble& q : cr) dup = dup || IsEqualPoints(p, q);
            if (!dup) cr.push_back(p);
          }
          // A single crossing means the segment only touches a corner, and nothing is output.
          if (cr.size() >= 2) {
            TPointDouble seg[2] = {cr[0], cr[1]};
            // Keeps the direction of the line. With a frame from 0 to 10 and a segment from (-5,5)
            // to (15,5), the right edge is found first, giving (10,5) and then (0,5); the swap
            // puts (0,5) first.
            if (!(CalcDist2Points(P, seg[0]) < CalcDist2Points(P, seg[1]))) std::swap(seg[0], seg[1]);
            if (!fMetricOut.AddSubObj(seg, 2)) return false;
          }
        }
      }
      posP = posQ;
      codeP = codeQ;
    }
    // The part ended inside or on the frame, so its open run is still to be written; a part of one
    // such point yields a one-point part.
    if (posP >= 0) appendRun(runStart, last);
    beg += cnt;
  }
  return true;
}

// Keeps what lies on the inner side of one side line: 1 left, 2 right, 3 top, otherwise bottom.
// Src is written to as well, since entry points replace outside ones. For Xmin = 0 the ring
// (-2,0), (2,0), (2,4), (-2,0) becomes (0,0), (2,0), (2,4), (0,2).
bool TClipping::ClipPass(TPolyMetric& Src, TPolyMetric& Dst, int Side) {
  Dst.Clear();
  if (Src.CountPoints() < 3) return false;
  const TGabarit r = fRectOgr;
  // The side line as two points on it, and the side of a point.
  TPointDouble L1, L2;
  switch (Side) {
    case 1: L1 = Pt(r.Xmin, r.Ymin); L2 = Pt(r.Xmin, r.Ymax); break;
    case 2: L1 = Pt(r.Xmax, r.Ymin); L2 = Pt(r.Xmax, r.Ymax); break;
    case 3: L1 = Pt(r.Xmin, r.Ymax); L2 = Pt(r.Xmax, r.Ymax); break;
    default: L1 = Pt(r.Xmin, r.Ymin); L2 = Pt(r.Xmax, r.Ymin); break;
  }
  auto side = [&](const TPointDouble& p) -> int {
    double d;
    switch (Side) {
      case 1: d = p.X - r.Xmin; break;
      case 2: d = r.Xmax - p.X; break;
      case 3: d = r.Ymax - p.Y; break;
      default: d = p.Y - r.Ymin; break;
    }
    return d > 0 ? 1 : (d == 0 ? 0 : -1);
  };
  auto cross = [&](const TPointDouble& P, const TPointDouble& Q, TPointDouble& C) {
    if (!CrossLines(P, Q, L1, L2, C)) return false;
    // Exactly on the side line, whatever the rounding of the crossing.
    switch (Side) {
      case 1: C.X = r.Xmin; break;
      case 2: C.X = r.Xmax; break;
      case 3: C.Y = r.Ymax; break;
      default: C.Y = r.Ymin; break;
    }
    return true;
  };

  const int parts = Src.CountPoly();
  const int total = Src.CountPoints();
  TPointDouble* pts = Src.GetPointerToPoints();
  const int32_t* counts = Src.GetPointerToArrCount();
  int beg = 0;
  for (int s = 0; s < parts; ++s) {
    const int cnt = counts[s];
    if (cnt <= 0 || beg + cnt > total) {
      beg += cnt > 0 ? cnt : 0;
      continue;
    }
    const int last = beg + cnt - 1;
    fMetricCurr.Clear();
    // All runs of a source part are gathered in this one part, so successive runs are joined by
    // edges along the side line.
    if (!fMetricCurr.AddEmptySubObj()) return false;
    int runStart = beg;
    int sP = side(pts[beg]);
    // Only edges between stored neighbours are walked, so a ring must repeat its first point for
    // its closing edge to be clipped.
    for (int i = beg; i < last; ++i) {
      const TPointDouble P = pts[i];
      const TPointDouble Q = pts[i + 1];
      const int sQ = side(Q);
      if (sP < 0 && sQ >= 0) {
        TPointDouble c;
        if (cross(P, Q, c)) pts[i] = c;
        runStart = i;
      } else if (sP >= 0 && sQ < 0) {
        if (!fMetricCurr.AddPointsToLastSubObj(pts + runStart, i + 1 - runStart + 1)) return false;
        TPointDouble c;
        if (cross(P, Q, c)) fMetricCurr.SetMetricVal(fMetricCurr.CountPoints(), c);
      }
      sP = sQ;
    }
    if (sP >= 0 && !fMetricCurr.AddPointsToLastSubObj(pts + runStart, last - runStart + 1)) return false;
    // Fewer than three points enclose no area, so such a remainder is dropped.
    if (fMetricCurr.CountPoints() > 2 &&
        (!fMetricCurr.LockMetric() || !Dst.AddSubObj(fMetricCurr.GetPointerToPoints(), fMetricCurr.CountPoints())))
      return false;
    beg += cnt;
  }
  return true;
}

// The passes hand their results along from fMetricIsx to fMetricOut, back to fMetricIsx, to
// fMetricProm and into fMetricOut. A polygon that vanishes in one of the first three makes the
// next pass return false, and fMetricOut may then still hold the first pass's result; one that
// vanishes in the fourth gives true with no points.
bool TClipping::ClippingPolygonRect() {
  if (fMetricIsx.CountPoints() < 2 || !fFlagRect) return false;
  if (!ClipPass(fMetricIsx, fMetricOut, 1)) return false;
  if (!ClipPass(fMetricOut, fMetricIsx, 2)) return false;
  if (!ClipPass(fMetricIsx, fMetricProm, 3)) return false;
  if (!ClipPass(fMetricProm, fMetricOut, 4)) return false;
  return true;
}

bool TClipping::CopyOutToPolyMetricInt(TPolyMetricInt& PolyMetricInt) const {
  PolyMetricInt.Clear();
  const int n = fMetricOut.CountPoints();
  if (n == 0) return false;
  std::vector<TPoint> pts(static_cast<size_t>(n));
  // The cast is needed to reach the point and count arrays from a const method; the points are
  // only read here.
  TPolyMetric& out = const_cast<TPolyMetric&>(fMetricOut);
  const TPointDouble* src = out.GetPointerToPoints();
  for (int i = n - 1; i >= 0; --i) {
    const TPointDouble p = src[i];
    pts[i].X = RoundToInt32(p.X);
    pts[i].Y = RoundToInt32(p.Y);
  }
  const int parts = fMetricOut.CountPoly();
  return PolyMetricInt.SetMetric(pts.data(), out.GetPointerToArrCount(), parts);
}
