// The nearness test of the buffer as it was first written (cells of edges,
// block of the last query sorted and kept): the reference that the faster
// one must answer the same as, point by point.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/kernel/MyTypes.h"
#include "landscribe/kernel/PolyMetric.h"

// Nearness to the source line: a point is near when it lies nearer than
// lim to a source vertex, or to a source edge with the foot of the
// perpendicular on the edge (edges within each part, no closing edges).
// A short source is simply tested whole. A longer one has its edges filed
// by the square cells of side 2 * lim that their boxes cover, so the
// lim-neighbourhood of a point meets at most 2 x 2 cells. The cells are one
// table over the extent when that is not much larger than the number of
// filings (the items of the last block of cells are then kept, each once),
// else a sorted list of (cell, item). An edge whose box, widened by lim,
// misses the point is passed over with its ends; otherwise the exact test
// decides only when the plain distance is too close to the limit to tell.
struct TSourceNearReference {
  TSourceNearReference(const TPolyMetric& Src, double Eps)
      : S(const_cast<TPolyMetric&>(Src).GetPointerToPoints()),
        nS(Src.CountPoints()),
        lim(0.999999 * Eps),
        lim2(lim * lim),
        cell(2 * lim),
        reach(lim * (1 + 1e-6)),
        srcParts(SourceParts(Src)) {
    if (nS <= kWhole) return;
    gridOk = std::isfinite(cell) && cell > 0;
    struct Filing {
      int64_t ix, iy;
      int32_t item;
    };
    std::vector<Filing> filings;
    filings.reserve(size_t(nS) * 2);
    int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
    for (const auto& [off, c] : srcParts) {
      if (!gridOk) break;
      for (int i = 0; i < c; ++i) {
        const int g = off + i + 1;
        if (i + 1 >= c && c > 1) break;
        const TPointDouble a = S[g - 1];
        const TPointDouble b = (i + 1 < c) ? S[g] : a;
        const double bx0 = std::min(a.X, b.X), bx1 = std::max(a.X, b.X), by0 = std::min(a.Y, b.Y),
                     by1 = std::max(a.Y, b.Y);
        const double spanX = (bx1 - bx0) / cell, spanY = (by1 - by0) / cell;
        if (!(spanX < 1e6 && spanY < 1e6 && (spanX + 1) * (spanY + 1) < 1e7) || !std::isfinite(bx0) ||
            !std::isfinite(by0) || !(std::fabs(bx0) / cell < 1e15) || !(std::fabs(by0) / cell < 1e15) ||
            !(std::fabs(bx1) / cell < 1e15) || !(std::fabs(by1) / cell < 1e15)) {
          gridOk = false;  // cells too many or coordinates too far: test every source edge instead
          break;
        }
        const int64_t ix0 = CellOf(bx0), ix1 = CellOf(bx1), iy0 = CellOf(by0), iy1 = CellOf(by1);
        minX = std::min(minX, ix0), maxX = std::max(maxX, ix1), minY = std::min(minY, iy0), maxY = std::max(maxY, iy1);
        for (int64_t ix = ix0; ix <= ix1; ++ix)
          for (int64_t iy = iy0; iy <= iy1; ++iy) filings.push_back({ix, iy, c > 1 ? g : -g});
      }
    }
    if (!gridOk || filings.empty()) {
      gridOk = false;
      return;
    }
    const double cells = (double(maxX) - double(minX) + 1) * (double(maxY) - double(minY) + 1);
    if (cells <= 4.0 * double(filings.size()) + 1024) {
      dense = true;
      x0 = minX, y0 = minY;
      nx = maxX - minX + 1, ny = maxY - minY + 1;
      start.assign(size_t(nx * ny) + 1, 0);
      for (const Filing& f : filings) ++start[size_t((f.iy - y0) * nx + (f.ix - x0)) + 1];
      for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
      items.resize(filings.size());
      std::vector<int32_t> pos(start.begin(), start.end() - 1);
      for (const Filing& f : filings) items[size_t(pos[size_t((f.iy - y0) * nx + (f.ix - x0))]++)] = f.item;
      return;
    }
    filed.reserve(filings.size());
    for (const Filing& f : filings) filed.push_back({Key(f.ix, f.iy), f.item});
    std::sort(filed.begin(), filed.end());
  }

  bool Test(const TPointDouble& Q) {
    if (gridOk && std::fabs(Q.X) / cell < 1e15 && std::fabs(Q.Y) / cell < 1e15) {
      const int64_t ix0 = CellOf(Q.X - lim), ix1 = CellOf(Q.X + lim);
      const int64_t iy0 = CellOf(Q.Y - lim), iy1 = CellOf(Q.Y + lim);
      if (dense) {
        // Points come along the side line: the block of cells of the last
        // query is often asked again. Its items are kept once each (an edge
        // is filed in every cell its box meets).
        if (!(blockValid && ix0 == bx0 && ix1 == bx1 && iy0 == by0 && iy1 == by1)) {
          block.clear();
          for (int64_t ix = std::max(ix0, x0); ix <= std::min(ix1, x0 + nx - 1); ++ix) {
            for (int64_t iy = std::max(iy0, y0); iy <= std::min(iy1, y0 + ny - 1); ++iy) {
              const size_t c = size_t((iy - y0) * nx + (ix - x0));
              block.insert(block.end(), items.begin() + start[c], items.begin() + start[c + 1]);
            }
          }
          std::sort(block.begin(), block.end());
          block.erase(std::unique(block.begin(), block.end()), block.end());
          blockValid = true, bx0 = ix0, bx1 = ix1, by0 = iy0, by1 = iy1;
          // The widened boxes of the block's edges side by side: most points
          // are near none of them, and are passed over on these alone.
          blockBox.resize(block.size() * 4);
          for (size_t k = 0; k < block.size(); ++k) {
            double* bb = &blockBox[4 * k];
            const int32_t item = block[k];
            if (item < 0) {
              bb[0] = bb[2] = -std::numeric_limits<double>::infinity();
              bb[1] = bb[3] = std::numeric_limits<double>::infinity();
              continue;
            }
            const TPointDouble a = S[item - 1], b = S[item];
            bb[0] = std::min(a.X, b.X) - reach;
            bb[1] = std::max(a.X, b.X) + reach;
            bb[2] = std::min(a.Y, b.Y) - reach;
            bb[3] = std::max(a.Y, b.Y) + reach;
          }
        }
        const double* bb = blockBox.data();
        for (size_t k = 0; k < block.size(); ++k, bb += 4) {
          if (Q.X < bb[0] || Q.X > bb[1] || Q.Y < bb[2] || Q.Y > bb[3]) continue;
          if (TestItem(block[k], Q)) return true;
        }
        return false;
      }
      for (int64_t ix = ix0; ix <= ix1; ++ix) {
        for (int64_t iy = iy0; iy <= iy1; ++iy) {
          auto it = std::lower_bound(filed.begin(), filed.end(), std::pair<uint64_t, int32_t>{Key(ix, iy), INT32_MIN});
          for (; it != filed.end() && it->first == Key(ix, iy); ++it)
            if (TestItem(it->second, Q)) return true;
        }
      }
      return false;
    }
    // Short sources, and points or sources the cells cannot hold.
    for (const auto& [off, c] : srcParts) {
      if (c == 1 && TestItem(-(off + 1), Q)) return true;
      for (int v = 1; v < c; ++v)
        if (TestItem(off + v, Q)) return true;
    }
    return false;
  }

 private:
  // Parts as (first 0-based offset, count).
  static std::vector<std::pair<int, int>> SourceParts(const TPolyMetric& m) {
    std::vector<std::pair<int, int>> r;
    int off = 0;
    for (int s = 1; s <= m.CountPoly(); ++s) {
      const int c = std::max(0, m.GetArrCountVal(s));
      r.push_back({off, c});
      off += c;
    }
    return r;
  }
  // Sources of at most this many points are tested whole.
  static constexpr int kWhole = 48;

  int64_t CellOf(double v) const { return static_cast<int64_t>(std::floor(v / cell)); }
  static uint64_t Key(int64_t ix, int64_t iy) {
    return (static_cast<uint64_t>(ix) << 32) ^ static_cast<uint32_t>(static_cast<uint64_t>(iy));
  }
  // Item g > 0: the edge g -> g + 1 with both its ends; -g: the lone vertex
  // g (global numbers).
  bool TestItem(int32_t item, const TPointDouble& Q) const {
    if (item < 0) return VertexNear(S[-item - 1], Q);
    const TPointDouble a = S[item - 1], b = S[item];
    if (Q.X < std::min(a.X, b.X) - reach || Q.X > std::max(a.X, b.X) + reach || Q.Y < std::min(a.Y, b.Y) - reach ||
        Q.Y > std::max(a.Y, b.Y) + reach)
      return false;
    return VertexNear(a, Q) || VertexNear(b, Q) || EdgeNear(a, b, Q);
  }
  bool EdgeNear(const TPointDouble& a, const TPointDouble& b, const TPointDouble& Q) const {
    const double dx = b.X - a.X, dy = b.Y - a.Y, l2 = dx * dx + dy * dy;
    if (l2 > 0) {
      const double t = ((Q.X - a.X) * dx + (Q.Y - a.Y) * dy) / l2;
      if (t < -1e-9 || t > 1 + 1e-9) return false;
      const double cr = (Q.X - a.X) * dy - (Q.Y - a.Y) * dx;
      const double d2 = cr * cr / l2;
      if (d2 > lim2 * (1 + 1e-9)) return false;
      if (d2 < lim2 * (1 - 1e-9) && t > 1e-9 && t < 1 - 1e-9) return true;
    }
    double d2;
    TPointDouble foot;
    return CalcPerpendicularToSegment(Q, a, b, d2, foot) && d2 < lim2;
  }
  bool VertexNear(const TPointDouble& p, const TPointDouble& Q) const {
    const double dx = Q.X - p.X, dy = Q.Y - p.Y, d2 = dx * dx + dy * dy;
    if (d2 > lim2 * (1 + 1e-9)) return false;
    if (d2 < lim2 * (1 - 1e-9)) return true;
    return CalcDistPoints(Q, p) < lim;
  }

  const TPointDouble* S;
  int nS;
  double lim, lim2, cell, reach;
  std::vector<std::pair<int, int>> srcParts;
  bool gridOk = false;
  // One table of cells x0.. x0 + nx - 1, y0.. y0 + ny - 1: cell c holds
  // items[start[c] .. start[c + 1]).
  bool dense = false;
  int64_t x0 = 0, y0 = 0, nx = 0, ny = 0;
  std::vector<int32_t> start, items;
  // The items of the block of cells of the last query, each once.
  std::vector<int32_t> block;
  std::vector<double> blockBox;  // per item: Xmin, Xmax, Ymin, Ymax widened by reach
  bool blockValid = false;
  int64_t bx0 = 0, bx1 = 0, by0 = 0, by1 = 0;
  std::vector<std::pair<uint64_t, int32_t>> filed;  // (cell, item), sorted
};
