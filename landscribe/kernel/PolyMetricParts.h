// Part bookkeeping shared by TPolyMetric and its companions: every geometry
// keeps its points in one run and the point count of each part in another,
// and a point is addressed by one 1-based number across all parts.
// Internal to the geometry classes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace polyparts {

// 0-based offset of the first point of part SubObj (1-based) and its count.
// False when the part does not exist or its range does not lie within the
// points (counts left inconsistent by a caller writing raw arrays).
inline bool PartRange(const int32_t* counts, int parts, int nPoints, int SubObj, int& Beg, int& Cnt) {
  Beg = 0;
  Cnt = 0;
  if (SubObj < 1 || SubObj > parts || counts == nullptr) return false;
  int64_t off = 0;
  for (int k = 0; k < SubObj - 1; ++k) off += counts[k];
  const int64_t n = counts[SubObj - 1];
  if (off < 0 || n < 0 || off + n > nPoints) return false;
  Beg = static_cast<int>(off);
  Cnt = static_cast<int>(n);
  return true;
}

// Part number and index within the part of global index ind.
inline bool NumbSubObj(const int32_t* counts, int parts, int nPoints, int ind, int& SubObj, int& SubInd) {
  SubObj = 0;
  SubInd = 0;
  if (ind < 1 || ind > nPoints) return false;
  int64_t s = 0;
  for (int k = 0; k < parts; ++k) {
    const int64_t c = counts[k];
    if (c > 0 && ind > s && ind <= s + c) {
      SubObj = k + 1;
      SubInd = static_cast<int>(ind - s);
      return true;
    }
    s += c;
  }
  return false;
}

// Global index of (part, index within the part).
inline bool TransparentInd(const int32_t* counts, int parts, int nPoints, int SubObj, int SubInd, int& ind) {
  ind = 0;
  if (SubObj < 1 || SubObj > parts) return false;
  if (SubInd < 0 || SubInd > nPoints) return false;
  int64_t s = 0;
  for (int k = 0; k < SubObj - 1; ++k) s += counts[k];
  s += SubInd;
  if (s < INT32_MIN || s > INT32_MAX) return false;
  ind = static_cast<int>(s);
  return true;
}

// The counts are not negative and add up to the number of points.
inline bool Consistent(const int32_t* counts, int parts, int nPoints) {
  int64_t sum = 0;
  for (int k = 0; k < parts; ++k) {
    if (counts[k] < 0) return false;
    sum += counts[k];
  }
  return sum == nPoints;
}

// Distance test of the duplicate removal: a zero tolerance selects exactly
// equal points (|dX| + |dY|), any other the Euclidean distance.
template <class Pt>
bool WithinEps(const Pt& a, const Pt& b, double Eps) {
  const double dx = a.X - b.X;
  const double dy = a.Y - b.Y;
  if (Eps == 0) return std::fabs(dx) + std::fabs(dy) <= Eps;
  return std::sqrt(dx * dx + dy * dy) <= Eps;
}

// One byte per part for RebuildParts.
enum : uint8_t { kKeep = 1, kClose = 2, kReverse = 4 };

template <class Pt>
bool SameXY(const Pt& a, const Pt& b) {
  return a.X == b.X && a.Y == b.Y;
}

// Rewrites all parts in one pass over the points: drops the parts whose plan
// lacks kKeep, appends a copy of the first point to those with kClose and
// reverses those with kReverse (after closing). counts holds the old counts
// on entry and the new ones on return. Resize(total) makes the point list
// total points long and returns its new base (nullptr when it refused).
// Moved tells whether points were added or removed. False only when the
// list refused to grow; then nothing has changed.
template <class Pt, class ResizeFn>
bool RebuildParts(Pt* base, int nPoints, std::vector<int32_t>& counts, const uint8_t* Plan, ResizeFn Resize,
                  bool& Moved) {
  const int parts = static_cast<int>(counts.size());
  Moved = false;
  int closures = 0;
  for (int k = 0; k < parts; ++k) {
    if (!(Plan[k] & kKeep) && counts[k] > 0) Moved = true;
    if ((Plan[k] & kKeep) && (Plan[k] & kClose) && counts[k] > 0) ++closures;
  }
  if (closures > 0) Moved = true;

  std::vector<int32_t> newCounts;
  newCounts.reserve(parts);
  if (!Moved) {
    // Only reversals (and empty parts dropped): no point leaves its slot run.
    int64_t off = 0;
    for (int k = 0; k < parts; ++k) {
      if ((Plan[k] & kReverse) && counts[k] > 1) std::reverse(base + off, base + off + counts[k]);
      off += counts[k];
      if (Plan[k] & kKeep) newCounts.push_back(counts[k]);
    }
    counts.swap(newCounts);
    return true;
  }

  int64_t kept = 0;
  for (int k = 0; k < parts; ++k) {
    if (Plan[k] & kKeep) kept += counts[k];
  }
  const int64_t total = kept + closures;
  if (total > nPoints) {
    // Grow first, so that a refusal leaves everything as it was.
    Pt* nb = Resize(static_cast<int>(total));
    if (nb == nullptr) return false;
    base = nb;
  }

  // Forward pass: squeeze out the dropped parts (every kept part moves
  // towards the start, so a forward copy never overwrites unread points).
  std::vector<int64_t> packed(parts, 0);
  int64_t rd = 0;
  int64_t wr = 0;
  for (int k = 0; k < parts; ++k) {
    const int64_t c = counts[k];
    if (Plan[k] & kKeep) {
      if (wr != rd && c > 0) std::memmove(static_cast<void*>(base + wr), base + rd, static_cast<size_t>(c) * sizeof(Pt));
      packed[k] = wr;
      wr += c;
    }
    rd += c;
  }

  // Backward pass: spread the parts out to make room for the closing points
  // (every part moves towards the end).
  int64_t end = total;
  for (int k = parts - 1; k >= 0; --k) {
    if (!(Plan[k] & kKeep)) continue;
    const int64_t c = counts[k];
    const bool close = (Plan[k] & kClose) && c > 0;
    const int64_t c2 = c + (close ? 1 : 0);
    const int64_t dst = end - c2;
    if (dst != packed[k] && c > 0) std::memmove(static_cast<void*>(base + dst), base + packed[k], static_cast<size_t>(c) * sizeof(Pt));
    if (close) base[dst + c] = base[dst];
    if ((Plan[k] & kReverse) && c2 > 1) std::reverse(base + dst, base + dst + c2);
    end = dst;
  }
  for (int k = 0; k < parts; ++k) {
    if (!(Plan[k] & kKeep)) continue;
    newCounts.push_back(counts[k] + (((Plan[k] & kClose) && counts[k] > 0) ? 1 : 0));
  }
  counts.swap(newCounts);
  // Shrinking only cuts off the tail and cannot be refused; the same size
  // still goes through Resize so that the list records the change.
  if (total <= nPoints) Resize(static_cast<int>(total));
  return true;
}

// Near-duplicate removal inside every part at once: each kept point
// swallows the points that follow it within Eps of it (measured from the
// kept point), never across a part boundary. Dist(a, b, Eps) is the test.
// Returns the new number of points; counts are updated in place.
template <class Pt, class WithinFn>
int64_t SqueezeDuplicates(Pt* base, int32_t* counts, int parts, WithinFn Within) {
  int64_t rd = 0;
  int64_t wr = 0;
  for (int k = 0; k < parts; ++k) {
    const int64_t c = counts[k];
    if (c == 0) continue;
    const int64_t partWr = wr;
    if (wr != rd) base[wr] = base[rd];
    int64_t anchor = wr++;
    for (int64_t i = 1; i < c; ++i) {
      if (Within(base[anchor], base[rd + i])) continue;
      if (wr != rd + i) base[wr] = base[rd + i];
      anchor = wr++;
    }
    counts[k] = static_cast<int32_t>(wr - partWr);
    rd += c;
  }
  return wr;
}

}  // namespace polyparts
