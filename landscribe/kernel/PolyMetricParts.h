// Part bookkeeping shared by TPolyMetric and its companions: every geometry
// keeps its points in one run and the point count of each part in another,
// and a point is addressed by one 1-based number across all parts.
// Internal to the geometry classes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace polyparts {

// 0-based offset of the first point of part SubObj (1-based) and its count.
// False when the part does not exist or its range does not lie within the
// points (counts left inconsistent by a caller writing raw arrays).
[[nodiscard]] inline bool PartRange(const int32_t* counts, int parts, int nPoints, int SubObj, int& Beg, int& Cnt) {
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
[[nodiscard]] inline bool NumbSubObj(const int32_t* counts, int parts, int nPoints, int ind, int& SubObj, int& SubInd) {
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
[[nodiscard]] inline bool TransparentInd(const int32_t* counts, int parts, int nPoints, int SubObj, int SubInd, int& ind) {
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
[[nodiscard]] inline bool Consistent(const int32_t* counts, int parts, int nPoints) {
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
[[nodiscard]] bool WithinEps(const Pt& a, const Pt& b, double Eps) {
  const double dx = a.X - b.X;
  const double dy = a.Y - b.Y;
  if (Eps == 0) return std::fabs(dx) + std::fabs(dy) <= Eps;
  return std::sqrt(dx * dx + dy * dy) <= Eps;
}

// One byte per part for RebuildParts.
enum : uint8_t { kKeep = 1, kClose = 2, kReverse = 4 };

template <class Pt>
[[nodiscard]] bool SameXY(const Pt& a, const Pt& b) {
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
[[nodiscard]] bool RebuildParts(Pt* base, int nPoints, std::vector<int32_t>& counts, const uint8_t* Plan, ResizeFn Resize,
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

// ---------------------------------------------------------------------------
// Count bookkeeping of the point edits. Counts is the list of part counts
// (TIntCont: 1-based GetValue, SetValue, AddVal, DelVal, DelArrVal); the
// point list itself is changed by the function object each helper takes,
// so one piece of code serves every kind of point and list.

// Part SubObj now holds NewCount points; a part left without points goes.
template <class Counts>
void SetPartCount(Counts& counts, int SubObj, int NewCount) {
  if (NewCount <= 0) {
    (void)counts.DelVal(SubObj);  // SubObj is a part the caller just found in the counts
  } else {
    counts.SetValue(SubObj, NewCount);
  }
}

// Added points joined part SubObj; with no part yet (0) they become part 1,
// so that the counts still cover every point.
template <class Counts>
void GrowPart(Counts& counts, int SubObj, int Added) {
  if (SubObj == 0) {
    counts.AddVal(Added);
  } else {
    counts.SetValue(SubObj, counts.GetValue(SubObj) + Added);
  }
}

// Address of the first point of part SubObj in the points at base, null
// when the part does not exist or there are no points.
template <class Pt>
Pt* PartPointer(Pt* base, const int32_t* counts, int parts, int nPoints, int SubObj) {
  int beg = 0;
  int cnt = 0;
  if (!PartRange(counts, parts, nPoints, SubObj, beg, cnt)) return nullptr;
  return base == nullptr ? nullptr : base + beg;
}

// Turns part SubObj the other way; false when it does not exist.
template <class Pt>
[[nodiscard]] bool ReversePart(Pt* base, const int32_t* counts, int parts, int nPoints, int SubObj) {
  int beg = 0;
  int cnt = 0;
  if (!PartRange(counts, parts, nPoints, SubObj, beg, cnt)) return false;
  if (cnt > 1) std::reverse(base + beg, base + beg + cnt);
  return true;
}

// Deleting part SubObj, which must hold points; Delete(beg, end) removes
// its points from the list.
template <class Counts, class DeleteFn>
[[nodiscard]] bool DelPart(Counts& counts, int nPoints, int SubObj, DeleteFn Delete) {
  int beg = 0;
  int cnt = 0;
  if (!PartRange(counts.GetPointerToData(), counts.Count(), nPoints, SubObj, beg, cnt) || cnt == 0) return false;
  if (!Delete(beg + 1, beg + cnt)) return false;
  return counts.DelVal(SubObj);
}

// Closing part SubObj by repeating its first point after its last (an
// empty or closed part stays as it is). InsertAfter(ind, pt) inserts into
// the part of ind; Base() gives the first point.
template <class Counts, class BaseFn, class InsertAfterFn>
[[nodiscard]] bool ClosePart(Counts& counts, int nPoints, int SubObj, BaseFn Base, InsertAfterFn InsertAfter) {
  if (nPoints == 0 || SubObj < 1 || SubObj > counts.Count()) return false;
  int beg = 0;
  int cnt = 0;
  if (!PartRange(counts.GetPointerToData(), counts.Count(), nPoints, SubObj, beg, cnt)) return false;
  if (cnt == 0) return true;
  const auto first = Base()[beg];
  if (SameXY(first, Base()[beg + cnt - 1])) return true;
  return InsertAfter(beg + cnt, first);
}

// Empties the geometry, then makes room for CountPointsMetric zero points
// and CountSubObj zero counts (none when CountSubObj <= 0) to be written
// through the pointers. Resize(n) sizes the point list; on any refusal
// Clear() empties everything again.
template <class Counts, class ResizeFn, class ClearFn>
[[nodiscard]] bool PrepareDirect(Counts& counts, int CountPointsMetric, int CountSubObj, ResizeFn Resize, ClearFn Clear) {
  Clear();
  if (CountPointsMetric <= 0) return false;
  if (!Resize(CountPointsMetric)) {
    Clear();
    return false;
  }
  if (CountSubObj > 0) {
    counts.SetValue(CountSubObj, 0);
    if (counts.Count() != CountSubObj) {
      Clear();
      return false;
    }
  }
  return true;
}

// Appending CountPointsIn points as a new part (none: an empty part), or to
// the last part (creating it when there is none). Add() appends them to the
// point list; the counts take what the list actually accepted.
template <class Counts, class AddFn, class CountFn>
[[nodiscard]] bool AddPart(Counts& counts, const void* MetricIn, int CountPointsIn, AddFn Add, CountFn Count) {
  if (CountPointsIn < 0) return false;
  int added = 0;
  if (MetricIn != nullptr && CountPointsIn > 0) {
    const int before = Count();
    Add();
    added = Count() - before;
  }
  counts.AddVal(added);
  return true;
}

template <class Counts, class AddFn, class CountFn>
[[nodiscard]] bool AddToLastPart(Counts& counts, const void* MetricIn, int CountPointsIn, AddFn Add, CountFn Count) {
  if (MetricIn == nullptr || CountPointsIn <= 0) return false;
  const int before = Count();
  Add();
  GrowPart(counts, counts.Count(), Count() - before);
  return true;
}

// Inserting before point ind (1 .. nPoints + 1; past the end the points join
// the last part). Insert() changes the point list and returns false when it
// refused; Count() is the number of points afterwards.
template <class Counts, class InsertFn, class CountFn>
[[nodiscard]] bool InsertAt(Counts& counts, int nPoints, int ind, InsertFn Insert, CountFn Count) {
  if (ind < 1 || ind > nPoints + 1) return false;
  int part = 0;
  if (ind <= nPoints) {
    int sub = 0;
    if (!NumbSubObj(counts.GetPointerToData(), counts.Count(), nPoints, ind, part, sub)) return false;
  } else {
    part = counts.Count();
  }
  if (!Insert()) return false;
  GrowPart(counts, part, Count() - nPoints);
  return true;
}

// Inserting one point after point ind, into the part of ind.
template <class Counts, class InsertFn>
[[nodiscard]] bool InsertAfter(Counts& counts, int nPoints, int ind, InsertFn Insert) {
  int part = 0;
  int sub = 0;
  if (!NumbSubObj(counts.GetPointerToData(), counts.Count(), nPoints, ind, part, sub)) return false;
  if (!Insert()) return false;
  counts.SetValue(part, counts.GetValue(part) + 1);
  return true;
}

// Deleting points IndBeg .. IndEnd (either order) across parts; Delete(beg,
// end) removes them from the point list. Parts left empty go.
template <class Counts, class DeleteFn>
[[nodiscard]] bool DelRange(Counts& counts, int nPoints, int IndBeg, int IndEnd, DeleteFn Delete) {
  if (IndBeg > IndEnd) std::swap(IndBeg, IndEnd);
  const int32_t* c = counts.GetPointerToData();
  const int parts = counts.Count();
  int p1 = 0, i1 = 0, p2 = 0, i2 = 0;
  if (!NumbSubObj(c, parts, nPoints, IndBeg, p1, i1) || !NumbSubObj(c, parts, nPoints, IndEnd, p2, i2)) return false;
  if (!Delete(IndBeg, IndEnd)) return false;
  if (p1 == p2) {
    SetPartCount(counts, p1, counts.GetValue(p1) - (i2 - i1 + 1));
    return true;
  }
  // Higher part numbers first, so that the lower ones keep their numbers.
  SetPartCount(counts, p2, counts.GetValue(p2) - i2);
  if (p2 - p1 > 1) (void)counts.DelArrVal(p1 + 1, p2 - 1);  // parts found by NumbSubObj above
  SetPartCount(counts, p1, i1 - 1);
  return true;
}

// Near-duplicate removal inside part SubObj; DelDbl(beg, end, deleted) runs
// the list's own removal over points beg .. end.
template <class Counts, class DelDblFn>
[[nodiscard]] bool DelDblPart(Counts& counts, int nPoints, int SubObj, double Eps, DelDblFn DelDbl) {
  int beg = 0;
  int cnt = 0;
  if (!PartRange(counts.GetPointerToData(), counts.Count(), nPoints, SubObj, beg, cnt) || cnt == 0) return false;
  if (nPoints < 2 || !(Eps >= 0) || cnt == 1) return false;
  int32_t countDel = 0;
  DelDbl(beg + 1, beg + cnt, countDel);
  if (countDel > 0) SetPartCount(counts, SubObj, cnt - countDel);
  return true;
}

// Near-duplicate removal in all parts: one pass over the points instead of
// one move of the tail per part. Base() is the first point, DelDblSub(k)
// the one-part removal (used when the counts do not describe the points),
// Resize(n) cuts the list to n points.
template <class Pt, class Counts, class BaseFn, class SubFn, class ResizeFn>
[[nodiscard]] bool DelDblAll(Counts& counts, int nPoints, double Eps, BaseFn Base, SubFn DelDblSub, ResizeFn Resize) {
  const int parts = counts.Count();
  if (parts == 0 || nPoints < 2) return false;
  if (!(Eps >= 0)) return true;  // every part refuses a negative tolerance
  if (!Consistent(counts.GetPointerToData(), parts, nPoints)) {
    for (int k = parts; k >= 1; --k) DelDblSub(k);
    return true;
  }
  const int64_t left = SqueezeDuplicates(Base(), counts.GetPointerToData(), parts,
                                         [Eps](const Pt& a, const Pt& b) { return WithinEps(a, b, Eps); });
  if (left != nPoints) Resize(static_cast<int>(left));
  return true;
}

// Copies the plane coordinates and the part counts of geometry In (any
// kind of point) into an emptied geometry: Clear() empties it, Resize(n)
// makes its point list n points long and returns the first point (nullptr
// when refused). Other fields of the target points are zero. False, with
// the target empty, when In is empty or the list refused.
template <class Geo, class Counts, class ResizeFn, class ClearFn>
[[nodiscard]] bool CopyPlanar(const Geo& In, Counts& counts, ResizeFn Resize, ClearFn Clear) {
  Clear();
  const int n = In.CountPoints();
  if (n == 0) return false;
  auto* dst = Resize(n);
  if (dst == nullptr) {
    Clear();
    return false;
  }
  using Dst = std::remove_pointer_t<decltype(dst)>;
  Geo& in = const_cast<Geo&>(In);  // some geometries give their pointers only to a changeable object
  const auto* src = in.GetPointerToPoints();
  for (int i = 0; i < n; ++i) {
    Dst d{};
    d.X = static_cast<double>(src[i].X);
    d.Y = static_cast<double>(src[i].Y);
    dst[i] = d;
  }
  const int parts = In.CountPoly();
  return parts == 0 || counts.SetArrData(in.GetPointerToArrCount(), parts);
}

}  // namespace polyparts
