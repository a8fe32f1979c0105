// Fixture maps for the cut by a polygon, made from a seed, and the cutting
// polygon (an uneven ring with a square hole). Shared by the cut test and by
// tools/cut_reference.cc, which measures the same geometries with GEOS.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

namespace cutfix {

struct P {
  double x, y;
};
using Ring = std::vector<P>;
struct Obj {
  char loc;                 // '2' line, '3' area, '9' area with a hole
  std::vector<Ring> parts;  // for an area: the outer ring, then its holes
};

struct Rng {
  uint64_t s;
  uint64_t Next() {
    s += 0x9E3779B97F4A7C15ull;
    uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Int(int lo, int hi) { return double(lo + int(Next() % uint64_t(hi - lo + 1))); }
};

// Rectangles (every third with a hole), triangles and zigzag lines spread
// over 0..1000.
inline std::vector<Obj> MakeFixture(uint64_t seed) {
  Rng r{seed};
  std::vector<Obj> v;
  for (int i = 0; i < 12; ++i) {
    const double x = r.Int(0, 900), y = r.Int(0, 900), w = r.Int(40, 220), h = r.Int(40, 220);
    if (i % 4 == 3) {
      v.push_back({'3', {{{x, y}, {x + w, y + h / 3}, {x + w / 2, y + h}, {x, y}}}});
      continue;
    }
    Obj o{'3', {{{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}}}};
    if (i % 3 == 0) {
      o.loc = '9';
      o.parts.push_back({{x + 15, y + 15}, {x + w - 15, y + 15}, {x + w - 15, y + h - 15}, {x + 15, y + h - 15}, {x + 15, y + 15}});
    }
    v.push_back(o);
  }
  for (int i = 0; i < 8; ++i) {
    Ring l;
    double x = r.Int(-100, 300), y = r.Int(0, 1000);
    for (int k = 0; k < 6; ++k) {
      l.push_back({x, y});
      x += r.Int(60, 200);
      y += r.Int(-250, 250);
    }
    v.push_back({'2', {l}});
  }
  return v;
}

// An uneven 24-point ring about (500, 500) with the square 430..570 as its
// hole.
inline std::vector<Ring> CutPolygon() {
  Ring outer;
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < 24; ++i) {
    const double a = 2 * pi * i / 24, rad = 300 + 40 * ((i * 7) % 5);
    outer.push_back({std::round(500 + rad * std::cos(a)), std::round(500 + rad * std::sin(a))});
  }
  outer.push_back(outer.front());
  Ring hole = {{430, 430}, {430, 570}, {570, 570}, {570, 430}, {430, 430}};
  return {outer, hole};
}

inline constexpr uint64_t kSeeds[] = {1, 2, 3, 4};

}  // namespace cutfix
