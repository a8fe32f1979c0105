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
class TEdgeCut {
 public:
  TEdgeCut(const TXYZ& A, const TXYZ& B, double H) : fA(A), fB(B), fH(H) {}
  // U of the crossing in the plane of coordinate U (X or Y).
  bool Cross(double UA, double UB, double& U) {
    const bool aFirst = !(UA > UB || (UA == UB && fA.Z > fB.Z));
    const int e = aFirst ? 0 : 1;
    if (fKnown[e] == 0) {
      const double cz = aFirst ? fA.Z : fB.Z, dz = aFirst ? fB.Z : fA.Z;
      const ld d1x = ld(kFar) - (-kFar);
      const ld d2y = ld(dz) - cz, wy = ld(fH) - cz;
      const ld den = d2y * d1x;
      fKnown[e] = 2;
      if (std::fabs(den) <= kZeroExt) return false;
      const ld t = d1x * wy / den;
      if (!(t >= 0 && t <= 1)) return false;
      fT[e] = t;
      fKnown[e] = 1;
    }
    if (fKnown[e] != 1) return false;
    const double cu = aFirst ? UA : UB, du = aFirst ? UB : UA;
    U = static_cast<double>(cu + fT[e] * (ld(du) - cu));
    return true;
  }

 private:
  const TXYZ& fA;
  const TXYZ& fB;
  double fH;
  ld fT[2] = {0, 0};
  int fKnown[2] = {0, 0};  // per first end: 0 not yet, 1 a crossing, 2 none
};

inline bool Near(const TXYZ& V) {
  return std::fabs(V.X) < kLevelSectionFar && std::fabs(V.Y) < kLevelSectionFar;
}

}  // namespace

bool LevelSection(const TXYZ& V1, const TXYZ& V2, const TXYZ& V3, TPointDouble& P1, TPointDouble& P2, double H) {
  if (!Near(V1) || !Near(V2) || !Near(V3)) return CalcTriangleSection(V1, V2, V3, P1, P2, H);
  P1 = P2 = TPointDouble{0, 0};
  const double zmin = std::min({V1.Z, V2.Z, V3.Z}), zmax = std::max({V1.Z, V2.Z, V3.Z});
  if (H < zmin || H > zmax) return false;
  const TXYZ* edges[3][2] = {{&V1, &V2}, {&V1, &V3}, {&V2, &V3}};
  TPointDouble found[3];
  int n = 0;
  for (const auto& e : edges) {
    const TXYZ& a = *e[0];
    const TXYZ& b = *e[1];
    // An edge wholly above or below the level by far more than the
    // extended precision can blur has no crossing.
    const double m = kClearOfLevel * (std::fabs(a.Z) + std::fabs(b.Z) + std::fabs(H));
    if ((a.Z - H > m && b.Z - H > m) || (H - a.Z > m && H - b.Z > m)) continue;
    TEdgeCut cut(a, b, H);
    double x, y;
    if (!cut.Cross(a.X, b.X, x)) continue;
    if (!cut.Cross(a.Y, b.Y, y)) continue;
    found[n++] = TPointDouble{x, y};
  }
  return PickSectionEnds(found, n, P1, P2);
}
