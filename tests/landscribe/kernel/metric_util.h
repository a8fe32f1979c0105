// Small helpers of the kernel tests: geometries built from literal parts and
// read back as plain vectors.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "landscribe/kernel/PolyMetric.h"

namespace metricutil {

using Pts = std::vector<TPointDouble>;

inline TPointDouble P(double x, double y) { return TPointDouble{x, y}; }

// Clearing first makes the new parts count from 1. A refused part is a non-fatal failure, so the
// parts after it are still loaded.
inline void Load(TPolyMetric& m, const std::vector<Pts>& parts) {
  m.Clear();
  for (const Pts& p : parts) EXPECT_TRUE(m.AddSubObj(p.data(), static_cast<int>(p.size())));
}

inline std::vector<Pts> Parts(const TPolyMetric& m) {
  std::vector<Pts> out;
  // Runs on across the parts, because points are numbered from 1 over the whole geometry.
  int g = 1;
  for (int k = 1; k <= m.CountPoly(); ++k) {
    Pts p;
    for (int i = 0; i < m.GetArrCountVal(k); ++i) p.push_back(m.GetMetricVal(g++));
    out.push_back(p);
  }
  return out;
}

// Signed, positive when counter-clockwise. The closing term lets open and closed rings agree:
// (0,0) (2,0) (2,2) (0,2) sums to 8 and gives 4.
inline double Area(const Pts& r) {
  double s = 0;
  for (size_t i = 0; i + 1 < r.size(); ++i) s += r[i].X * r[i + 1].Y - r[i + 1].X * r[i].Y;
  if (!r.empty()) s += r.back().X * r.front().Y - r.front().X * r.back().Y;
  return s / 2;
}

inline double Length(const Pts& r) {
  double s = 0;
  for (size_t i = 0; i + 1 < r.size(); ++i) s += std::hypot(r[i + 1].X - r[i].X, r[i + 1].Y - r[i].Y);
  return s;
}

}  // namespace metricutil
