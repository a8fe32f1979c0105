// The map of the map-reading benchmarks: 1,000,000 objects (points, 20-point
// lines, areas of a 20-point contour with two 10-point holes; about
// 20,000,000 points).
#pragma once
#include <cmath>
#include <string>

#include "landscribe/mapstore/SfRawWriter.h"

namespace mapread {

constexpr int kObjects = 1000000;

// Object i: kind i % 3 (0 point, 1 line, 2 area with two holes).
inline void MakeObject(int i, TSfRawObject& o) {
  const double x0 = 5000000.0 + (i % 1000) * 100.0, y0 = 7000000.0 + (i / 1000) * 100.0;
  o.Points.clear();
  o.Parts.clear();
  o.AttribLine = "141:" + std::to_string(100 + i % 900) + ".5/9:obj" + std::to_string(i) + "/";
  switch (i % 3) {
    case 0:
      o.Code = "12500000";
      o.Loc = '1';
      o.Points.push_back(TXYZ{x0, y0, 0});
      break;
    case 1:
      o.Code = "31110000";
      o.Loc = '2';
      for (int k = 0; k < 20; ++k) o.Points.push_back(TXYZ{x0 + k * 4.0, y0 + std::sin(k * 0.3) * 10.0, 0});
      break;
    default: {
      o.Code = "71100000";
      o.Loc = '9';
      auto ring = [&](double cx, double cy, double r, int n, double dir) {
        for (int k = 0; k < n - 1; ++k) {
          double a = dir * 2 * M_PI * k / (n - 1);
          o.Points.push_back(TXYZ{cx + r * std::cos(a), cy + r * std::sin(a), 0});
        }
        o.Points.push_back(o.Points[o.Points.size() - size_t(n - 1)]);
        o.Parts.push_back(n);
      };
      ring(x0 + 50, y0 + 50, 45, 20, -1);
      ring(x0 + 30, y0 + 50, 8, 10, 1);
      ring(x0 + 70, y0 + 50, 8, 10, 1);
    }
  }
}

}  // namespace mapread
