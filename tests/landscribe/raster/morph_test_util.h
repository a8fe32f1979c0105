// Binary images for the morphology and skeleton tests (and the skeleton
// benchmark): pictures written as rows of '#' (line) and '.', and
// generated line work: straight strokes 1 to 7 pixels wide, crossings,
// corners and rings, one item in each square cell of the image so that
// items stay at least 3 pixels apart.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace mtest {

struct Image {
  int W = 0, H = 0;
  std::vector<uint8_t> px;  // 0 line, 255 background

  Image(int w, int h) : W(w), H(h), px(size_t(w) * size_t(h), 255) {}
  explicit Image(const std::vector<std::string>& rows) : Image(int(rows[0].size()), int(rows.size())) {
    for (int y = 1; y <= H; ++y)
      for (int x = 1; x <= W; ++x) Set(x, y, rows[size_t(y - 1)][size_t(x - 1)] == '#');
  }
  uint8_t* Data() { return px.data(); }
  bool Line(int x, int y) const { return px[size_t(y - 1) * size_t(W) + size_t(x - 1)] == 0; }
  void Set(int x, int y, bool line) { px[size_t(y - 1) * size_t(W) + size_t(x - 1)] = line ? 0 : 255; }
  int64_t LinePixels() const { return std::count(px.begin(), px.end(), uint8_t(0)); }
  std::string Text() const {
    std::string s;
    for (int y = 1; y <= H; ++y) {
      for (int x = 1; x <= W; ++x) s += Line(x, y) ? '#' : '.';
      s += '\n';
    }
    return s;
  }
};

// One generated item: its segments (pixel centres, 1-based), width, the
// cell it lies in, and whether it is a ring.
struct Item {
  struct Seg {
    double x1, y1, x2, y2;
  };
  std::vector<Seg> segs;
  double width = 1;
  bool ring = false;
  double cx = 0, cy = 0, radius = 0;
  int cellX0 = 0, cellY0 = 0, cellX1 = 0, cellY1 = 0;  // 1-based, inclusive
  // Length of the centre line in 8-connected steps.
  double Steps() const {
    if (ring) return 0;
    double s = 0;
    for (const Seg& g : segs) s += std::max(std::fabs(g.x2 - g.x1), std::fabs(g.y2 - g.y1));
    return s;
  }
};

inline double SegDist(double px, double py, const Item::Seg& g) {
  const double dx = g.x2 - g.x1, dy = g.y2 - g.y1, l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((px - g.x1) * dx + (py - g.y1) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - g.x1 - t * dx, py - g.y1 - t * dy);
}

inline void DrawItem(Image& im, const Item& it) {
  for (int y = it.cellY0; y <= it.cellY1; ++y)
    for (int x = it.cellX0; x <= it.cellX1; ++x) {
      bool in = false;
      if (it.ring)
        in = std::fabs(std::hypot(x - it.cx, y - it.cy) - it.radius) <= it.width / 2;
      for (const Item::Seg& g : it.segs) in = in || SegDist(x, y, g) <= it.width / 2;
      if (in) im.Set(x, y, true);
    }
}

// w x h pixels of line work in cells of Cell pixels; the items drawn go to
// Items when given.
inline Image LineWork(int w, int h, uint32_t seed, std::vector<Item>* Items = nullptr, int Cell = 110) {
  Image im(w, h);
  std::mt19937 rng(seed);
  auto uni = [&rng](double a, double b) { return a + (b - a) * double(rng() % 100000) / 100000.0; };
  const double kPi = 3.14159265358979323846;
  int k = int(seed % 10);
  for (int y0 = 1; y0 + Cell - 1 <= h; y0 += Cell)
    for (int x0 = 1; x0 + Cell - 1 <= w; x0 += Cell, ++k) {
      Item it;
      it.cellX0 = x0, it.cellY0 = y0, it.cellX1 = x0 + Cell - 1, it.cellY1 = y0 + Cell - 1;
      const double m = 6, cx = x0 + (Cell - 1) / 2.0, cy = y0 + (Cell - 1) / 2.0, half = (Cell - 1) / 2.0 - m;
      const int kind = k % 10;
      if (kind <= 6) {  // a straight stroke, kind + 1 wide
        it.width = kind + 1;
        const double a = uni(0, kPi), r = half - it.width / 2;
        it.segs.push_back({cx - r * std::cos(a), cy - r * std::sin(a), cx + r * std::cos(a), cy + r * std::sin(a)});
      } else if (kind == 7) {  // a crossing
        it.width = 1 + rng() % 3;
        const double a = uni(0, kPi / 2), r = half - it.width / 2;
        for (double b : {a, a + kPi / 2})
          it.segs.push_back({cx - r * std::cos(b), cy - r * std::sin(b), cx + r * std::cos(b), cy + r * std::sin(b)});
      } else if (kind == 8) {  // a ring
        it.width = 1 + rng() % 3;
        it.ring = true;
        it.cx = cx, it.cy = cy, it.radius = half * 0.7;
      } else {  // a corner
        it.width = 1 + rng() % 4;
        const double r = half - it.width / 2;
        it.segs.push_back({cx - r, cy - r, cx - r, cy + r});
        it.segs.push_back({cx - r, cy + r, cx + r * std::cos(uni(0, 1)), cy + r - r * std::sin(uni(0, 1))});
      }
      DrawItem(im, it);
      if (Items != nullptr) Items->push_back(it);
    }
  return im;
}

}  // namespace mtest
