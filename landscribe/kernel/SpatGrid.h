// Arithmetic shared by the two grid indices.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace spatgrid {

// Trunc of a non-negative count held in a range that an int64 holds safely
// (NaN gives 0, very large or infinite values 2^40).
inline int64_t TruncCount(double v) {
  if (!(v > 0)) return 0;
  if (v >= 1099511627776.0) return 1099511627776LL;
  return int64_t(v);
}

// Trunc of a 1-based fractional frame position c, held to 1..n. Points
// outside the extent (and NaN coordinates) fall into a border frame.
inline int32_t ClampFrame(double c, int32_t n) {
  if (!(c >= 1)) return 1;
  if (c >= double(n)) return n;
  int32_t i = int32_t(c);
  return i > n ? n : i;
}

// Trunc(v) + 1 held to 1..n: the frame of the point-number grid, whose
// offset is truncated before the 1 is added (for offsets just below a
// whole number the two orders of rounding differ).
inline int32_t ClampFrameTrunc(double v, int32_t n) {
  double t = std::trunc(v) + 1;
  if (!(t >= 1)) return 1;
  if (t >= double(n)) return n;
  return int32_t(t);
}

// The block of frames covering a segment whose ends lie in frames (ix1, iy1)
// and (ix2, iy2): the corners ordered, then the shorter side widened to the
// longer one around its middle, so that the block is square.
inline void SquareBlock(int32_t& ix1, int32_t& iy1, int32_t& ix2, int32_t& iy2) {
  if (ix1 > ix2) std::swap(ix1, ix2);
  if (iy1 > iy2) std::swap(iy1, iy2);
  int32_t dx = ix2 - ix1, dy = iy2 - iy1;
  if (dy < dx) {
    int32_t m = (iy1 + iy2) / 2;
    iy1 = m - dx / 2;
    iy2 = iy1 + dx;
  } else if (dx < dy) {
    int32_t m = (ix1 + ix2) / 2;
    ix1 = m - dy / 2;
    ix2 = ix1 + dy;
  }
}

// Widens the frame block x1..x2, y1..y2 by E frames on every side (a
// negative E counts as 0), held to the nx by ny grid.
inline void ExpandClamp(int32_t& x1, int32_t& x2, int32_t& y1, int32_t& y2, int32_t E, int32_t nx, int32_t ny) {
  if (E < 0) E = 0;
  x1 = int32_t(std::max<int64_t>(1, int64_t(x1) - E));
  x2 = int32_t(std::min<int64_t>(nx, int64_t(x2) + E));
  y1 = int32_t(std::max<int64_t>(1, int64_t(y1) - E));
  y2 = int32_t(std::min<int64_t>(ny, int64_t(y2) + E));
}

// Widens the block of frame (ix, iy) by one frame towards each side that
// the point lies within Eps (in frames) of, held to the nx by ny grid. Fx,
// Fy: the point's frame position from 1, before it is held to the grid.
inline void WidenNearSides(double Fx, double Fy, int32_t ix, int32_t iy, double Eps, int32_t& x1, int32_t& x2,
                           int32_t& y1, int32_t& y2, int32_t nx, int32_t ny) {
  auto clampF = [](double f, int32_t n) {
    if (!(f >= 1)) return 1.0;
    return std::min(f, n + 0.999);
  };
  Fx = clampF(Fx, nx);
  Fy = clampF(Fy, ny);
  if (Fx - ix <= Eps) --x1;
  if ((ix + 1) - Fx <= Eps) ++x2;
  if (Fy - iy <= Eps) --y1;
  if ((iy + 1) - Fy <= Eps) ++y2;
  x1 = std::max(1, x1);
  x2 = std::min(nx, x2);
  y1 = std::max(1, y1);
  y2 = std::min(ny, y2);
}

// Calls Row(b, e) for every row y1..y2 of the block with the range of
// entries its frames x1..x2 hold. Start holds the first entry of every
// frame (frames row by row, one more for the end); the frames of one row
// lie side by side, so each row is one range.
template <class Start, class RowFn>
void ForEachBlockRow(const Start& start, int32_t nx, int32_t x1, int32_t x2, int32_t y1, int32_t y2, RowFn Row) {
  for (int32_t iy = y1; iy <= y2; ++iy) {
    size_t row = size_t(iy - 1) * size_t(nx);
    Row(start[row + size_t(x1 - 1)], start[row + size_t(x2)]);
  }
}

// Number of entries in the frames of the block.
template <class Start>
int64_t BlockCount(const Start& start, int32_t nx, int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  int64_t total = 0;
  ForEachBlockRow(start, nx, x1, x2, y1, y2, [&](int64_t b, int64_t e) { total += e - b; });
  return total;
}

// Mean count of the non-empty frames among the first nfr.
template <class Start>
double MeanFilled(const Start& start, int32_t nfr) {
  int64_t sum = 0, nonEmpty = 0;
  for (int32_t f = 0; f < nfr; ++f) {
    int64_t c = int64_t(start[size_t(f) + 1]) - int64_t(start[size_t(f)]);
    if (c > 0) {
      sum += c;
      ++nonEmpty;
    }
  }
  return nonEmpty > 0 ? double(sum) / double(nonEmpty) : 0;
}

// Side of a square frame that holds about PointsPerFrame of cnt points
// spread over a W by H extent; false when the extent has no area.
[[nodiscard]] inline bool FrameSide(double W, double H, int32_t cnt, int32_t PointsPerFrame, double& cell) {
  int32_t n = std::max(1, cnt / PointsPerFrame);
  double area = W * H;
  if (!(area > 0) || !std::isfinite(area)) return false;
  cell = std::sqrt(area / n);
  return cell > 0;
}

// The line number a new line gets: index2 itself, or the next free number
// when it is 0; Max keeps the highest number given so far.
inline int32_t TakeLineNumber(int32_t index2, int32_t& Max) {
  if (index2 == 0) return ++Max;
  if (index2 > Max) Max = index2;
  return index2;
}

// The point lists of an index: the points and their two numbers, kept side
// by side. Reserve makes room for Count of each (held below the largest
// list), Add appends one.
template <class Points, class Numbers>
void ReserveLists(Points& points, Numbers& ind1, Numbers& ind2, uint32_t Count) {
  int32_t n = Count > uint32_t(INT32_MAX - 16) ? INT32_MAX - 16 : int32_t(Count);
  // A reservation only: refused memory has told the user, and the appends
  // that follow grow the lists or fail on their own.
  (void)points.SetMem(n);
  (void)ind1.SetMem(n);
  (void)ind2.SetMem(n);
}

// False when a list refused to grow (the user has been told); the lists may
// then be out of step, and the index is to be filled afresh.
template <class Points, class Numbers, class Pt>
[[nodiscard]] bool AddToLists(Points& points, Numbers& ind1, Numbers& ind2, const Pt& Point, int32_t index1,
                              int32_t index2) {
  const int32_t p = points.Count(), a = ind1.Count(), b = ind2.Count();
  points.AddVal(Point);
  ind1.AddVal(index1);
  ind2.AddVal(index2);
  return points.Count() > p && ind1.Count() > a && ind2.Count() > b;
}

}  // namespace spatgrid
