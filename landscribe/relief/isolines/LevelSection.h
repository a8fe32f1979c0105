// The section of a triangle by a level, the same two points the kernel's
// CalcTriangleSection gives, bit for bit, at a fraction of its cost: the
// kernel cuts each edge in the (X, H) and (Y, H) planes by a level line
// running from -3.4e38 to 3.4e38 in extended precision, after checks that
// an end of that line coincides with an end of the edge. Those checks can
// only succeed for coordinates near the far ends; below kLevelSectionFar
// they are left out and the same operations run in the same order. Larger
// or non-finite coordinates go to the kernel's routine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "landscribe/kernel/MyTypes.h"

constexpr double kLevelSectionFar = 1e37;

[[nodiscard]] bool LevelSection(const TXYZ& V1, const TXYZ& V2, const TXYZ& V3, TPointDouble& P1, TPointDouble& P2, double H);

// The crossings of edges with levels lately found, for the other triangle
// of each edge: a crossing depends on the edge's two ends and the level
// only, whichever triangle asks.
class TEdgeCuts {
 public:
  // 2^Bits crossings are kept (1 to 24 bits).
  explicit TEdgeCuts(uint32_t Bits = 12)
      : fShift(32 - std::clamp(Bits, 1u, 24u)), fSlots(size_t(1) << (32 - fShift)) {}

 private:
  friend bool LevelSection(const TXYZ*[3], const int32_t[3], TPointDouble&, TPointDouble&, double, int32_t,
                           TEdgeCuts&);
  // The crossing as two plain doubles, aligned (the point type is packed).
  struct TSlot {
    double X = 0, Y = 0;
    uint32_t Lo = 0, Hi = 0;  // the ends' numbers, 0 for an empty slot
    int32_t Level = 0;
    bool Cut = false;
  };
  uint32_t fShift;
  std::vector<TSlot> fSlots;
};
// LevelSection of the vertices V (numbered N, 1 and up, one number for one
// point) by the level numbered Level (one number for one height H), with
// the edges' crossings taken from Cuts where another triangle found them.
[[nodiscard]] bool LevelSection(const TXYZ* V[3], const int32_t N[3], TPointDouble& P1, TPointDouble& P2, double H, int32_t Level,
                  TEdgeCuts& Cuts);
