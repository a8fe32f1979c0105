// Contour strokes of a synthetic height grid, cut cell by cell (marching
// squares), shared by the stroke-joining test and by the program that
// computed the GEOS reference values (tools/).
#pragma once

#include <cmath>
#include <vector>

namespace strokefix {

struct Seg {
  double x1, y1, x2, y2;
};

// Two hills and a pit on an n x n grid of unit cells; contours at the
// level cross the border of the grid, so both closed and open lines occur.
inline double Height(double x, double y, int n) {
  const double s = n / 10.0;
  auto bump = [&](double cx, double cy, double r, double h) {
    const double dx = (x - cx * s) / (r * s), dy = (y - cy * s) / (r * s);
    return h * std::exp(-(dx * dx + dy * dy));
  };
  return bump(3, 3, 1.6, 10) + bump(7.5, 6, 2.0, 8) - bump(5, 8.5, 1.2, 6) + 0.3 * std::sin(x / s * 1.7) +
         bump(0, 9.5, 2.5, 7);
}

// The crossing on the edge between two grid nodes, always computed from the
// node with the smaller (i, j) first so that both cells get the same point.
inline void EdgePoint(int i1, int j1, int i2, int j2, const std::vector<double>& h, int n, double level,
                      double& x, double& y) {
  if (i2 < i1 || (i2 == i1 && j2 < j1)) {
    std::swap(i1, i2);
    std::swap(j1, j2);
  }
  const double h1 = h[size_t(j1) * (n + 1) + i1], h2 = h[size_t(j2) * (n + 1) + i2];
  const double t = (level - h1) / (h2 - h1);
  x = i1 + t * (i2 - i1);
  y = j1 + t * (j2 - j1);
}

inline std::vector<Seg> ContourStrokes(int n, double level) {
  std::vector<double> h(size_t(n + 1) * (n + 1));
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) h[size_t(j) * (n + 1) + i] = Height(i, j, n);
  std::vector<Seg> out;
  // Corners 0 (i, j), 1 (i+1, j), 2 (i+1, j+1), 3 (i, j+1); edges 0..3 run
  // between corners k and k+1.
  const int ci[4] = {0, 1, 1, 0}, cj[4] = {0, 0, 1, 1};
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      bool above[4];
      for (int k = 0; k < 4; ++k) above[k] = h[size_t(j + cj[k]) * (n + 1) + i + ci[k]] > level;
      double px[4], py[4];
      int edges[4], ne = 0;
      for (int k = 0; k < 4; ++k) {
        const int k2 = (k + 1) % 4;
        if (above[k] != above[k2]) {
          EdgePoint(i + ci[k], j + cj[k], i + ci[k2], j + cj[k2], h, n, level, px[ne], py[ne]);
          edges[ne++] = k;
        }
      }
      if (ne == 2) {
        out.push_back({px[0], py[0], px[1], py[1]});
      } else if (ne == 4) {
        // A saddle: pair the crossings so that the corner above the level
        // at (i, j) is cut off.
        (void)edges;
        if (above[0]) {
          out.push_back({px[0], py[0], px[3], py[3]});
          out.push_back({px[1], py[1], px[2], py[2]});
        } else {
          out.push_back({px[0], py[0], px[1], py[1]});
          out.push_back({px[2], py[2], px[3], py[3]});
        }
      }
    }
  }
  return out;
}

}  // namespace strokefix
