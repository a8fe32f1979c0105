// Small helpers shared by the units of TTriangle: the edge key of the int64
// index, the side test, and clamped conversions to cell numbers.
#pragma once
#include <algorithm>
#include <cstdint>

namespace tin_detail {

// Pending window messages are handled at most this often while building
// (the stop flag is still read every 100 edges).
constexpr uint32_t kMessagesEveryMs = 40;

// Largest grid side, of a refined grid and of a grid read from a file.
constexpr int32_t kMaxGridSide = 3000;

// High half the larger, low half the smaller point number: one key per
// undirected pair.
inline int64_t EdgeKey(int32_t A, int32_t B) {
  const int32_t hi = std::max(A, B), lo = std::min(A, B);
  return (static_cast<int64_t>(hi) << 32) | static_cast<uint32_t>(lo);
}

// (B - A) x (P - A): positive when P lies left of A -> B. With contraction
// off, P = A or P = B gives exactly 0.
inline double Cross(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// v truncated into lo..hi; NaN gives lo.
inline int32_t ClampInt(double v, int32_t lo, int32_t hi) {
  if (!(v >= lo)) return lo;
  if (v > hi) return hi;
  return static_cast<int32_t>(v);
}

}  // namespace tin_detail
