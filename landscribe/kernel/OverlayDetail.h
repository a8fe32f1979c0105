// Helpers shared by the polygon overlay and the line clipping: exact point
// keys, point location through prepared polygons and ring bookkeeping. Internal to
// the kernel.
#pragma once

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "landscribe/kernel/MyTypes.h"
#include "landscribe/kernel/PolyMetricVariants.h"
#include "landscribe/kernel/SpatInside.h"

namespace overlay {

struct Pt {
  double X;
  double Y;
};

[[nodiscard]] inline bool Same(const Pt& a, const Pt& b) { return a.X == b.X && a.Y == b.Y; }

// Hash of exact coordinates (+0 and -0 hash alike, as they compare equal).
struct PtHash {
  size_t operator()(const Pt& p) const {
    const double x = p.X == 0 ? 0.0 : p.X;
    const double y = p.Y == 0 ? 0.0 : p.Y;
    uint64_t a, b;
    std::memcpy(&a, &x, 8);
    std::memcpy(&b, &y, 8);
    uint64_t h = a * 0x9E3779B97F4A7C15ull;
    h ^= (b + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2));
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(h ^ (h >> 31));
  }
};
struct PtEq {
  [[nodiscard]] bool operator()(const Pt& a, const Pt& b) const { return Same(a, b); }
};

// A ring: its distinct points in order, without the closing repeat.
using Ring = std::vector<Pt>;

// Twice the signed area in the plane (X, Y) taken as a right-handed frame:
// positive for a ring whose interior lies to the left of its direction,
// which is a non-positive trapezoid sum (an outer contour).
double Area2(const Ring& r);

// The rings of an attributed geometry: every part with its closing repeat
// and exactly repeated neighbours removed; parts of fewer than 3 points
// and parts without area are left out.
std::vector<Ring> RingsOf(const TAttrMetric& m);
// The same, carrying a value per point (Status, one per point of m, may be
// null) into Stat, one list per ring.
std::vector<Ring> RingsOf(const TAttrMetric& m, const signed char* Status, std::vector<std::vector<signed char>>* Stat);

// Prepares a set of rings (an area with its holes, or several areas) for
// point location: ring k becomes the closed part k + 1. Locate and Holders
// of the prepared polygon then take every ring alike (even-odd).
void LoadRings(TSpatInside& S, const std::vector<Ring>& rings);
// One-off even-odd location of a point against the rings of a geometry.
int LocateInArea(const TAttrMetric& m, double x, double y);

// Location of a point against one ring (ray test, exact border test).
int LocateInRing(const Ring& r, double x, double y);

// Rings of a set as roles: true for an outer contour (contained in an even
// number of the other rings), false for a hole.
std::vector<bool> RingRoles(const std::vector<Ring>& rings);
// The same with a locator already built over these rings (or over rings of
// the same areas in the same order).
std::vector<bool> RingRoles(const std::vector<Ring>& rings, TSpatInside& loc);

// A point of ring r strictly inside or outside ring o (not on its border);
// false when every vertex and edge midpoint of r lies on o's border.
[[nodiscard]] bool TestPointOff(const Ring& r, const Ring& o, int& Loc);

}  // namespace overlay
