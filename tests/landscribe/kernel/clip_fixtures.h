// Fixtures of the rectangle clipping checks, shared by the test and by the
// program that computed the reference values with GEOS (tools/).
#pragma once

#include <cmath>
#include <vector>

namespace clipfix {

struct XY {
  double x, y;
};
using Ring = std::vector<XY>;

struct Case {
  const char* name;
  bool polygon;
  std::vector<Ring> parts;  // polygon: part 1 outer, the others holes
};

// The clip rectangle: x 0..10, y 0..10.
constexpr double kXmin = 0, kYmin = 0, kXmax = 10, kYmax = 10;

// The 2n vertices alternate between radius r1 at even i and r2 at odd i, in angle steps of pi/n.
// Star(24, 5, 5, 9, 4) gives 48 vertices plus the closing one, and its long points reach up to 9
// from the centre, past the frame, which lies 5 away. n must be at least 1, since front() needs a
// point.
inline Ring Star(int n, double cx, double cy, double r1, double r2) {
  Ring r;
  for (int i = 0; i < 2 * n; ++i) {
    const double a = M_PI * i / n;
    const double rr = (i % 2 == 0) ? r1 : r2;
    r.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
  }
  // Copying the first point closes the ring exactly; computing it at angle 2 pi would leave a
  // rounding difference.
  r.push_back(r.front());
  return r;
}

// For n > 0 gives n + 1 points with t running from -5 to 15 and y swinging between -3 and 13, so
// the curve crosses the frame on several sides.
inline Ring Wave(int n) {
  Ring r;
  for (int i = 0; i <= n; ++i) {
    const double t = 20.0 * i / n - 5;
    r.push_back({t, 5 + 8 * std::sin(t * 1.3)});
  }
  return r;
}

// The order and names matter: the clipping test pairs its reference values with these cases by
// index and checks that the names agree.
inline std::vector<Case> Cases() {
  return {
      {"line inside", false, {{{1, 1}, {5, 5}, {9, 2}}}},
      {"line through", false, {{{-5, 5}, {15, 5}}}},
      {"line out and back", false, {{{5, 5}, {15, 5}, {15, 8}, {5, 8}}}},
      {"line zigzag", false, {{{-2, -2}, {12, 3}, {-1, 6}, {11, 12}, {3, 14}}}},
      {"line diagonal", false, {{{-5, -5}, {15, 15}}}},
      {"line ends on frame", false, {{{-3, 4}, {10, 4}}}},
      {"line from frame across", false, {{{10, 4}, {-5, 4}}}},
      {"line outside", false, {{{11, 1}, {14, 5}, {12, 9}}}},
      {"line two parts", false, {{{-1, 2}, {4, 2}, {4, 12}}, {{8, -3}, {8, 13}}}},
      {"line wave", false, {Wave(400)}},
      {"polygon covering", true, {{{-5, -5}, {15, -5}, {15, 15}, {-5, 15}, {-5, -5}}}},
      {"polygon triangle", true, {{{5, 5}, {15, 5}, {5, 15}, {5, 5}}}},
      {"polygon inside", true, {{{2, 2}, {2, 6}, {7, 6}, {7, 2}, {2, 2}}}},
      {"polygon u cut in two", true,
       {{{2, 12}, {2, -5}, {8, -5}, {8, 12}, {6, 12}, {6, -2}, {4, -2}, {4, 12}, {2, 12}}}},
      {"polygon with hole", true,
       {{{-1, -1}, {11, -1}, {11, 11}, {-1, 11}, {-1, -1}}, {{8, 3}, {12, 3}, {12, 7}, {8, 7}, {8, 3}}}},
      {"polygon vertex on frame", true, {{{0, 5}, {5, -3}, {10, 5}, {5, 13}, {0, 5}}}},
      {"polygon star", true, {Star(24, 5, 5, 9, 4)}},
  };
}

}  // namespace clipfix
