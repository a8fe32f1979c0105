// Fixture maps for the hole pass and the deletion of points near areas,
// made from a seed: four large notched areas (code 711) with a hole each
// and small areas (code 721, some with a hole of their own) that lie inside
// them, in their holes, across their borders or touching them, and height
// points scattered over all. Shared by the area clean-up test and by
// tools/hole_reference.cc, which relates the same geometries with GEOS.
//
// Every coordinate of a large area and of a small area is 5 modulo 10, so
// borders meet often; the small areas keep to cells of 50 x 50 with a gap
// of 10 between any two, so they never touch each other and each meets
// large areas only. Points sit at quarter units, never at a tie with Dist 12.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "cut_fixtures.h"

namespace holefix {

struct P {
  double x, y;
};
using Ring = std::vector<P>;
struct Area {
  bool large;
  std::vector<Ring> parts;  // the outer ring, then its holes
};
struct Fixture {
  std::vector<Area> areas;  // the large ones first
  std::vector<P> points;
};

// The fixture generator of the cut test (splitmix64).
using Rng = cutfix::Rng;

inline Ring Rect(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

inline Fixture MakeFixture(uint64_t seed) {
  Rng r{seed};
  Fixture f;
  std::vector<int> around;  // cells of small holes, filled whole
  // Large areas: one per quarter of 0..1000, a rectangle with a notch cut
  // down from its top edge and a rectangular hole, a large one or one that
  // fits inside a cell of the small areas.
  for (int q = 0; q < 4; ++q) {
    const double cx = 500.0 * (q % 2), cy = 500.0 * (q / 2);
    const double x0 = cx + 10 * r.Int(2, 5) + 5, y0 = cy + 10 * r.Int(2, 5) + 5;
    const double x1 = cx + 500 - 10 * r.Int(2, 5) - 5, y1 = cy + 500 - 10 * r.Int(2, 5) - 5;
    const double n0 = cx + 10 * r.Int(18, 22) + 5, n1 = n0 + 10 * r.Int(4, 10), nb = cy + 10 * r.Int(25, 32) + 5;
    Area a{true, {{{x0, y0}, {x1, y0}, {x1, y1}, {n1, y1}, {n1, nb}, {n0, nb}, {n0, y1}, {x0, y1}, {x0, y0}}}};
    if (q % 2 == 0) {
      const double h0 = cx + 10 * r.Int(7, 10) + 5, k0 = cy + 10 * r.Int(7, 10) + 5;
      a.parts.push_back(Rect(h0, k0, h0 + 10 * r.Int(6, 9), k0 + 10 * r.Int(6, 9)));
    } else {
      // A small hole inside one cell of the small areas, which may hold it.
      const double h0 = cx + 50 * r.Int(2, 3) + 15, k0 = cy + 50 * r.Int(2, 4) + 15;
      a.parts.push_back(Rect(h0, k0, h0 + 10 * r.Int(1, 2), k0 + 10 * r.Int(1, 2)));
      around.push_back(int(h0 / 50) + 20 * int(k0 / 50));
    }
    f.areas.push_back(a);
  }
  // Small areas: in about half of the 20 x 20 cells, a rectangle or a
  // triangle with corners at 5, 15, ..., 45 within the cell.
  for (int cy = 0; cy < 20; ++cy)
    for (int cx = 0; cx < 20; ++cx) {
      if (r.Int(0, 1) == 0 && std::find(around.begin(), around.end(), cx + 20 * cy) == around.end()) continue;
      const double bx = 50.0 * cx, by = 50.0 * cy;
      int i0 = int(r.Int(0, 3)), j0 = int(r.Int(0, 3));
      int i1 = int(r.Int(i0 + 1, 4)), j1 = int(r.Int(j0 + 1, 4));
      const bool whole = std::find(around.begin(), around.end(), cx + 20 * cy) != around.end();
      if (whole) i0 = j0 = 0, i1 = j1 = 4;
      const double x0 = bx + 10 * i0 + 5, y0 = by + 10 * j0 + 5, x1 = bx + 10 * i1 + 5, y1 = by + 10 * j1 + 5;
      const int shape = int(r.Int(0, 5));
      if (shape == 0 && !whole) {
        f.areas.push_back({false, {{{x0, y0}, {x1, y0}, {x0, y1}, {x0, y0}}}});
      } else if (shape == 1 && !whole && x1 - x0 >= 30 && y1 - y0 >= 30) {
        // A hole a third of the way in, at half units.
        const double dx = (x1 - x0) / 3, dy = (y1 - y0) / 3;
        f.areas.push_back({false, {Rect(x0, y0, x1, y1), Rect(x0 + dx, y0 + dy, x1 - dx, y1 - dy)}});
      } else {
        f.areas.push_back({false, {Rect(x0, y0, x1, y1)}});
      }
    }
  for (int i = 0; i < 120; ++i) {
    const double x = r.Int(0, 1999) * 0.5 + 0.25;
    f.points.push_back({x, r.Int(0, 1999) * 0.5 + 0.25});
  }
  return f;
}

inline constexpr uint64_t kSeeds[] = {1, 2, 3, 4};
inline constexpr double kDist = 12;

}  // namespace holefix
