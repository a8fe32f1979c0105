// Shapes the kernel tests build from literal points, and what they read
// back from a metric.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "landscribe/kernel/PolyMetric.h"

namespace testshapes {

using Pts = std::vector<TPointDouble>;

// The parts loaded as one block of points and part counts.
inline void LoadParts(TPolyMetric& m, const std::vector<Pts>& parts) {
  Pts all;
  std::vector<int32_t> counts;
  for (const Pts& p : parts) {
    all.insert(all.end(), p.begin(), p.end());
    counts.push_back(static_cast<int32_t>(p.size()));
  }
  m.Clear();
  ASSERT_TRUE(m.SetMetric(all.data(), counts.data(), static_cast<int>(counts.size())));
}

// The point count of every part.
inline std::vector<int> Counts(const TPolyMetric& m) {
  std::vector<int> c;
  for (int k = 1; k <= m.CountPoly(); ++k) c.push_back(m.GetArrCountVal(k));
  return c;
}

// Both lists hold the same points, exactly, in the same order.
inline bool SamePoints(const Pts& a, const Pts& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].X != b[i].X || a[i].Y != b[i].Y) return false;
  }
  return true;
}

// The contour closed by its first point repeated.
inline Pts Closed(Pts p) {
  p.push_back(p.front());
  return p;
}

// n points along the X axis from x0, one apart.
inline Pts Line(int n, double x0) {
  Pts p;
  for (int i = 0; i < n; ++i) p.push_back({x0 + i, 0});
  return p;
}

// The grid frames a search along a segment covers: the frames of both ends
// (columns ix, jx; rows iy, jy), the shorter side widened to a square
// around its middle.
struct FrameBlock {
  int32_t x1, x2, y1, y2;
};

inline FrameBlock SquareFrameBlock(int32_t ix, int32_t iy, int32_t jx, int32_t jy) {
  FrameBlock b{std::min(ix, jx), std::max(ix, jx), std::min(iy, jy), std::max(iy, jy)};
  if (b.y2 - b.y1 < b.x2 - b.x1) {
    int32_t mid = (b.y1 + b.y2) / 2, d = b.x2 - b.x1;
    b.y1 = mid - d / 2;
    b.y2 = b.y1 + d;
  } else if (b.x2 - b.x1 < b.y2 - b.y1) {
    int32_t mid = (b.x1 + b.x2) / 2, d = b.y2 - b.y1;
    b.x1 = mid - d / 2;
    b.x2 = b.x1 + d;
  }
  return b;
}

}  // namespace testshapes
