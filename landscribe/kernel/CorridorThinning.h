// The walk of corridor thinning (TDoubleDoubleCont::FiltrMetr): from anchor
// a the end e is pushed on from a + 2 while every point strictly between a
// and e has its perpendicular foot on the segment (a, e) and lies within
// Eps of it; the points between a and the last accepted end go, and that
// end becomes the next anchor.
//
// Testing every point between anchor and end for every end costs the square
// of a straight run's length. Here each end is first checked against the
// arc of directions from the anchor that keeps all points so far well
// inside their corridor (one arc per point, intersected as the end moves
// on); only an end outside that arc, or too near it for the rounding of
// the point-by-point test to be sure, is tested point by point. The arcs
// are narrowed by far more than that test's rounding, so the kept points
// are exactly those of the point-by-point walk, and a run costs its length.
#pragma once
#include <cstdint>

#include "landscribe/kernel/MyTypes.h"

// The corridor test of P for the segment (A, E) with the squared tolerance
// Eps2, as the walk evaluates it.
[[nodiscard]] inline bool InThinningCorridor(const TPointDouble& A, const TPointDouble& E, const TPointDouble& P, double Eps2) {
  double dx = E.X - A.X, dy = E.Y - A.Y;
  double l2 = dx * dx + dy * dy;
  if (!(l2 > 0)) return false;  // no segment to project on
  double t = ((P.X - A.X) * dx + (P.Y - A.Y) * dy) / l2;
  if (!(t >= 0 && t <= 1)) return false;
  double fx = P.X - (A.X + t * dx), fy = P.Y - (A.Y + t * dy);
  return fx * fx + fy * fy <= Eps2;
}

// Walks the N points of P (N >= 3), compacting the kept ones to the front
// in place; returns their count. The first and last points are always kept.
int32_t CorridorThinningWalk(TPointDouble* P, int32_t N, double Eps);
