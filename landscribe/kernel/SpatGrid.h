// Arithmetic shared by the two grid indices.
#pragma once

#include <algorithm>
#include <cmath>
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

}  // namespace spatgrid
