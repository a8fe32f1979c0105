#include "landscribe/relief/isolines/LevelSection.h"

#include <algorithm>
#include <cmath>

#include "landscribe/kernel/GeomUnit.h"

namespace {

using ld = long double;

// The kernel's far end of a level line and its zero of extended products.
constexpr double kFar = 3.4028234663852886e38;
constexpr ld kZeroExt = 1e-16L;
// Relative distance from the level beyond which an edge end is clear of it.
constexpr double kClearOfLevel = 1e-9;

// The crossings of the level line (-kFar, H) - (kFar, H) with an edge in
// the (X, H) and the (Y, H) plane, as the kernel's CrossSegments finds
// them. The kernel orders each segment's ends by U, then by height, and
// finds t = (d1x wy - d1y wx) / den along it: with d1y = 0 that is
// (d1x wy) / (d2y d1x), which depends only on which end comes first, so it
// is computed at most once per end. Its s along the level line lies within
// 0.03 of 0.5 for coordinates below kLevelSectionFar and is not needed.
const ld kD1x = ld(kFar) - (-kFar);

// t from the end at height CZ towards the end at DZ; false for none.
inline bool CutAt(double CZ, double DZ, double H, ld& T) {
  const ld d2y = ld(DZ) - CZ, wy = ld(H) - CZ;
  const ld den = d2y * kD1x;
  if (std::fabs(den) <= kZeroExt) return false;
  T = kD1x * wy / den;
  return T >= 0 && T <= 1;
}

inline double Along(double CU, double DU, ld T) { return static_cast<double>(CU + T * (ld(DU) - CU)); }

// The crossing of edge A, B: X in the (X, H) plane, then Y in the (Y, H)
// plane, each from the end that comes first in its plane. The ends' order
// and the kind of edge are chosen by selection rather than by branches:
// which of them an edge is depends on the network, at no foreseeable
// place.
inline bool EdgeCut(const TXYZ& A, const TXYZ& B, double H, TPointDouble& P) {
  const bool aFirstX = !(A.X > B.X || (A.X == B.X && A.Z > B.Z));
  const bool aFirstY = !(A.Y > B.Y || (A.Y == B.Y && A.Z > B.Z));
  const TXYZ& f = aFirstX ? A : B;
  const TXYZ& s = aFirstX ? B : A;
  const bool opposite = aFirstY != aFirstX;
  // Whether the level lies between the heights of the ends (the ends
  // included). Then the level line's t from either end lies within
  // [0, 1]: the extended differences and products keep the order of the
  // exact ones.
  const bool between = (f.Z <= s.Z) ? (f.Z <= H) & (H <= s.Z) : (s.Z <= H) & (H <= f.Z);
  // With the ends in opposite orders in the two planes, an edge along Y
  // is cut in the (Y, H) plane only: X is the ends' own, exactly, as t
  // times their zero difference leaves it. An edge along X is cut in the
  // (X, H) plane only, its Y left the ends' own the same way. Each such
  // cut lies within [0, 1], and its divisor is the other plane's,
  // negated: either both are too small or neither.
  const bool alongY = opposite & (f.X == s.X) & (f.X != 0) & between;
  const bool alongX = opposite & !alongY & (f.Y == s.Y) & (f.Y != 0) & between;
  ld t;
  if (!CutAt(alongY ? s.Z : f.Z, alongY ? f.Z : s.Z, H, t)) return false;
  ld ty = t;
  // Any other edge whose ends come in opposite orders is cut in both.
  if (opposite & !alongY & !alongX && !CutAt(s.Z, f.Z, H, ty)) return false;
  P.X = Along(f.X, s.X, t);
  P.Y = opposite ? Along(s.Y, f.Y, ty) : Along(f.Y, s.Y, ty);
  return true;
}

inline bool Near(const TXYZ& V) {
  return std::fabs(V.X) < kLevelSectionFar && std::fabs(V.Y) < kLevelSectionFar;
}


// An edge wholly above or below the level by far more than the extended
// precision can blur has no crossing.
inline bool ClearOfLevel(const TXYZ& A, const TXYZ& B, double H, double AbsH) {
  const double m = kClearOfLevel * (std::fabs(A.Z) + std::fabs(B.Z) + AbsH);
  return (A.Z - H > m && B.Z - H > m) || (H - A.Z > m && H - B.Z > m);
}

// The edges of a triangle in the order the kernel takes them.
constexpr int kEdge[3][2] = {{0, 1}, {0, 2}, {1, 2}};

// The section, each edge's crossing found by Cut(edge, its ends, point).
template <class FCut>
bool Section(const TXYZ* const V[3], TPointDouble& P1, TPointDouble& P2, double H, FCut&& Cut) {
  const TXYZ &V1 = *V[0], &V2 = *V[1], &V3 = *V[2];
  if (!Near(V1) || !Near(V2) || !Near(V3)) return CalcTriangleSection(V1, V2, V3, P1, P2, H);
  P1 = P2 = TPointDouble{0, 0};
  const double zmin = std::min({V1.Z, V2.Z, V3.Z}), zmax = std::max({V1.Z, V2.Z, V3.Z});
  if (H < zmin || H > zmax) return false;
  const double ah = std::fabs(H);
  // Nearly always one edge is clear of the level and the loop below cuts
  // the other two: those two are then cut straight away, in the loop's
  // order, and their crossings are the section (PickSectionEnds with two
  // found). Which edge is clear is told once, by the three tests
  // together, rather than by a branch an edge.
  unsigned clear = unsigned(ClearOfLevel(V1, V2, H, ah)) | unsigned(ClearOfLevel(V1, V3, H, ah)) << 1 |
                   unsigned(ClearOfLevel(V2, V3, H, ah)) << 2;
  TPointDouble f1, f2;
  bool c1 = false, c2 = false;
  switch (clear) {
    case 1:  // the edges 1-3 and 2-3
      c1 = Cut(kEdge[1], V1, V3, f1);
      c2 = Cut(kEdge[2], V2, V3, f2);
      break;
    case 2:  // 1-2 and 2-3
      c1 = Cut(kEdge[0], V1, V2, f1);
      c2 = Cut(kEdge[2], V2, V3, f2);
      break;
    case 4:  // 1-2 and 1-3
      c1 = Cut(kEdge[0], V1, V2, f1);
      c2 = Cut(kEdge[1], V1, V3, f2);
      break;
    default:
      clear = 0;
  }
  if (clear != 0) {
    if (!(c1 && c2)) return false;
    P1 = f1;
    P2 = f2;
    return true;
  }
  TPointDouble found[3];
  int n = 0;
  for (const auto& e : kEdge) {
    const TXYZ& a = *V[e[0]];
    const TXYZ& b = *V[e[1]];
    if (!ClearOfLevel(a, b, H, ah) && Cut(e, a, b, found[n])) ++n;
  }
  return PickSectionEnds(found, n, P1, P2);
}

}  // namespace

bool LevelSection(const TXYZ& V1, const TXYZ& V2, const TXYZ& V3, TPointDouble& P1, TPointDouble& P2, double H) {
  const TXYZ* v[3] = {&V1, &V2, &V3};
  return Section(v, P1, P2, H, [H](const int*, const TXYZ& a, const TXYZ& b, TPointDouble& p) {
    return EdgeCut(a, b, H, p);
  });
}

bool LevelSection(const TXYZ* V[3], const int32_t N[3], TPointDouble& P1, TPointDouble& P2, double H, int32_t Level,
                  TEdgeCuts& Cuts) {
  return Section(V, P1, P2, H, [&](const int* e, const TXYZ& a, const TXYZ& b, TPointDouble& p) {
    const uint32_t na = uint32_t(N[e[0]]), nb = uint32_t(N[e[1]]);
    const uint32_t lo = std::min(na, nb), hi = std::max(na, nb);
    const uint32_t key = (lo * 0x9E3779B1u) ^ (hi * 0x85EBCA77u) ^ (uint32_t(Level) * 0xC2B2AE3Du);
    TEdgeCuts::TSlot& s = Cuts.fSlots[key >> Cuts.fShift];
    if (s.Lo == lo && s.Hi == hi && s.Level == Level && lo != 0) {
      p = TPointDouble{s.X, s.Y};
      return s.Cut;
    }
    // The same ends whichever triangle asks: the cut orders them itself.
    const bool cut = EdgeCut(a, b, H, p);
    s = TEdgeCuts::TSlot{p.X, p.Y, lo, hi, Level, cut};
    return cut;
  });
}
