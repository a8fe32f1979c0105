#include "landscribe/kernel/CorridorThinning.h"

#include <algorithm>
#include <cmath>

namespace {

// Coordinates and tolerances outside this range walk point by point only:
// the arcs' products must neither overflow nor lose their bits.
constexpr double kHugeCoord = 1e100;
constexpr double kTinyCoord = 1e-100;
// The guard G, as a share of the largest coordinate (or of Eps when that is
// larger): 2^17 times the rounding unit. The point-by-point test and the
// arcs round each by a few dozen units of the largest coordinate; every
// margin below is one or more G.
const double kGuardShare = std::ldexp(1.0, -36);

[[nodiscard]] bool AllInCorridor(const TPointDouble* P, int32_t a, int32_t e, double Eps2) {
  // The answer does not depend on the order; the newest points fail first.
  for (int32_t k = e - 1; k > a; --k)
    if (!InThinningCorridor(P[a], P[e], P[k], Eps2)) return false;
  return true;
}

// The directions from the anchor A for which every point added so far
// would pass with room to spare: an arc counter-clockwise from Lo to Hi,
// narrower than a half turn (vectors of any length; only their directions
// count). For a point at v = P - A, r = |v|, the directions d with
// |d x v| / |d| <= Eps - 3G (distance from the line) and d . v / |d| >= 3G
// (foot past the anchor) form the arc of half-width alpha about v; it is
// taken as the pair (c, s) with tan alpha = s / c, rounded towards the
// narrower arc. That the foot lies before the end is checked by lengths:
// no point farther from A than |d| - 2G.
class TCorridorArc {
 public:
  TCorridorArc(double Eps, double G) : fE(Eps - 3 * G), fG(G) {}

  void Restart() {
    fOpen = fE > 0;
    fAny = false;
    fRMax = 0;
  }
  [[nodiscard]] bool Open() const { return fOpen; }

  void Add(const TPointDouble& A, const TPointDouble& P) {
    if (!fOpen) return;
    const double vx = P.X - A.X, vy = P.Y - A.Y;
    const double r2 = vx * vx + vy * vy;
    // The rounding of r2 (and of v itself) is covered by G * (|vx| + |vy|),
    // which is at least G * r.
    const double slack = fG * (std::fabs(vx) + std::fabs(vy));
    const double g = 3 * fG;
    // The foot-past-the-anchor arc: cos alpha = g / r, s under-estimated.
    const double sp2 = r2 - g * g - slack;
    if (!(sp2 > 0)) {
      fOpen = false;
      return;
    }
    double c = g, s = std::sqrt(sp2);
    // The distance arc, when narrower: sin alpha = fE / r, c over-estimated.
    const double ce2 = r2 - fE * fE + slack;
    if (ce2 > 0) {
      const double ce = std::sqrt(ce2);
      if (fE * g < s * ce) c = ce, s = fE;
    }
    fRMax = std::max(fRMax, std::sqrt(r2));
    // v turned clockwise and counter-clockwise by alpha.
    const double lx = c * vx + s * vy, ly = c * vy - s * vx;
    const double hx = c * vx - s * vy, hy = c * vy + s * vx;
    if (!fAny) {
      fLoX = lx, fLoY = ly, fHiX = hx, fHiY = hy;
      fAny = true;
      return;
    }
    // Two arcs narrower than a half turn meet in one arc, which starts at
    // the start of one of them that lies in the other, and ends likewise.
    if (Within(lx, ly, fLoX, fLoY, fHiX, fHiY)) {
      fLoX = lx, fLoY = ly;
    } else if (!Within(fLoX, fLoY, lx, ly, hx, hy)) {
      fOpen = false;
      return;
    }
    if (Within(hx, hy, fLoX, fLoY, fHiX, fHiY)) {
      fHiX = hx, fHiY = hy;
    } else if (!Within(fHiX, fHiY, lx, ly, hx, hy)) {
      fOpen = false;
    }
  }

  // Every point added passes the corridor test for the segment from A along
  // (dx, dy), whatever that test's rounding.
  [[nodiscard]] bool Covers(double dx, double dy) const {
    if (!fOpen || !fAny) return false;
    if (!(fRMax + 2 * fG <= std::sqrt(dx * dx + dy * dy))) return false;
    return Within(dx, dy, fLoX, fLoY, fHiX, fHiY);
  }

 private:
  // (x, y) lies on the arc from (ax, ay) counter-clockwise to (bx, by).
  [[nodiscard]] static bool Within(double x, double y, double ax, double ay, double bx, double by) {
    return ax * y - ay * x >= 0 && x * by - y * bx >= 0;
  }

  const double fE, fG;
  bool fOpen = false, fAny = false;
  double fLoX = 0, fLoY = 0, fHiX = 0, fHiY = 0;
  double fRMax = 0;
};

}  // namespace

int32_t CorridorThinningWalk(TPointDouble* P, int32_t N, double Eps) {
  const double eps2 = Eps * Eps;
  double m = 0;
  bool fast = Eps >= kTinyCoord && Eps <= kHugeCoord;
  for (int32_t i = 0; i < N && fast; ++i) {
    const double c = std::max(std::fabs(P[i].X), std::fabs(P[i].Y));
    if (!(c <= kHugeCoord)) fast = false;
    m = std::max(m, c);
  }
  if (m < kTinyCoord) fast = false;
  TCorridorArc arc(Eps, kGuardShare * std::max(m, Eps));
  int32_t w = 1, a = 0;
  while (a <= N - 3) {
    int32_t E = a + 1;
    arc.Restart();
    for (int32_t e = a + 2; e < N; ++e) {
      if (fast) {
        arc.Add(P[a], P[e - 1]);
        if (arc.Covers(P[e].X - P[a].X, P[e].Y - P[a].Y)) {
          E = e;
          continue;
        }
      }
      if (!AllInCorridor(P, a, e, eps2)) break;
      E = e;
    }
    P[w++] = P[E];
    a = E;
  }
  while (a + 1 < N) P[w++] = P[++a];
  return w;
}
