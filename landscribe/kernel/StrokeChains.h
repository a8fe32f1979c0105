// Joining of clean strokes by their equal ends: the lines JoinStrokesToLines
// gives without duplicate removal, found with one hash table instead of its
// index of ends near each other.
//
// Strokes are clean when every coordinate is finite, ends that lie within
// Eps of each other are equal, at most two ends lie at any point, and the
// two ends of a stroke differ. Sections of a triangulated surface by a level
// are clean but where the level runs through a vertex: neighbouring
// triangles cut their common edge at the same point, and nothing else meets
// there. Then every end meets one other end or none, the strokes form
// chains and rings, and JoinStrokesToLines' walk reduces to following each
// end's twin: open chains first, from their first free end, then rings from
// the stroke before their first end, closed exactly.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "landscribe/kernel/MyTypes.h"

class TStrokeChains {
 public:
  // The lines' points: a list whose new items are left as they come (the
  // walk writes every point it keeps), so that making room for a level's
  // lines does not clear megabytes first.
  template <class T>
  struct TUnclearedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
      using other = TUnclearedAllocator<U>;
    };
    TUnclearedAllocator() = default;
    template <class U>
    TUnclearedAllocator(const TUnclearedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... a) {
      ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
  };
  using TPointList = std::vector<TPointDouble, TUnclearedAllocator<TPointDouble>>;

  // Ends: 2 NStrokes points, stroke s from Ends[2 s] to Ends[2 s + 1].
  // True with the lines in Points and Counts (one count a line), exactly
  // as JoinStrokesToLines(Strokes, Lines, false, false, Eps) gives them;
  // false, with nothing joined, when the strokes are not clean (or the
  // memory cannot be had): join them with JoinStrokesToLines.
  [[nodiscard]] bool Join(const TPointDouble* Ends, int32_t NStrokes, double Eps);
  const TPointList& Points() const { return fPoints; }
  const std::vector<int32_t>& Counts() const { return fCounts; }

 private:
  [[nodiscard]] bool Match(const TPointDouble* Ends, int32_t NEnds, double Eps);
  void Walk(const TPointDouble* Ends, int32_t NEnds, double Eps);

  // Work arrays, kept from one call to the next.
  std::vector<uint64_t> fTable;  // hash of the points: see Match
  std::vector<int32_t> fTwin;   // the other end at an end's point, -1 for none
  std::vector<uint8_t> fUsed;   // by stroke
  std::vector<int32_t> fNearZero;
  TPointList fPoints;
  std::vector<int32_t> fCounts;
};
