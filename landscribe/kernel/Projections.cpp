/*
 * Converts latitude and longitude in radians to plane metres and back. Each projection is a
 * forward and inverse pair built on the same constants, scale and origin, so a change to one side
 * needs its match in the other. The general transverse Mercator functions add or strip the zone
 * around formulas that work from the central meridian. Both Lambert inverses compute the cone and
 * pass it to LambertInverse; only that step iterates, so only it and its two callers report
 * failure.
 */
#include "landscribe/kernel/Projections.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kDeg = std::numbers::pi / 180;
constexpr double kZoneWidth = std::numbers::pi / 30;  // 6 degrees
constexpr double kSphereRadius = 6378137.0;
constexpr int kLambertPasses = 100;
constexpr double kLambertEps = 1e-08;

// Angles above one full turn are taken modulo the turn; negative ones are
// left alone.
inline double ReduceTurn(double v) {
  if (v > kTwoPi) {
    // Keeps the fraction of a turn: 370 degrees is 1.0278 turns, and 0.0278 of a turn is 10
    // degrees. Exactly one turn is not above the limit and stays as it is.
    const double q = v / kTwoPi;
    v = (q - std::trunc(q)) * kTwoPi;
  }
  return v;
}

// Zone of a longitude in radians; floor keeps longitudes west of Greenwich
// in the zone that holds them.
inline int ZoneOfL(double L) { return static_cast<int>(std::floor(L / kZoneWidth + 1)); }
// 7 400 000 is zone 7; -500 000, the central meridian of zone -1, gives -1.
inline int ZoneOfY(double Y) { return static_cast<int>(std::floor(Y / 1000000.0)); }
// Zone 7 gives 39 degrees, zone 0 gives -3.
inline double CentralMeridian(int n) { return (6.0 * n - 3.0) * kDeg; }
inline double ScaleOf(bool Gauss) { return Gauss ? 1.0 : 0.9996; }

// The cone constant n from the two standard parallels. They must differ, since equal ones give 0 /
// 0, and must not mirror each other across the equator, where m1 equals m2 and n becomes 0, by
// which the callers divide.
double LambertN(const TParEll& E, double Phi1, double Phi2) {
  const double m1 = CalcLambertM(E, Phi1), m2 = CalcLambertM(E, Phi2);
  const double t1 = CalcLambertT(E, Phi1), t2 = CalcLambertT(E, Phi2);
  return (std::log(m1) - std::log(m2)) / (std::log(t1) - std::log(t2));
}

// Shared inverse of both Lambert forms; aF is a * F (times the scale), rF the
// radius of the origin parallel.
[[nodiscard]] bool LambertInverse(const TParEll& Ell, double E, double N, double n, double aF, double rF, double Lam0,
                                  double& B, double& L) {
  B = 0;
  L = 0;
  double dx = E;
  // The forward forms set E = r * sin(theta) and N = rF - r * cos(theta), so dx and dy are the two
  // legs, and atan2(dx, dy) gives back theta.
  double dy = rF - N;
  double rho = std::sqrt(dx * dx + dy * dy);
  if (n < 0) {
    // A cone opening to the south: the radius and both components of the
    // position change sign together, or the longitude comes out off by pi/n.
    rho = -rho;
    dx = -dx;
    dy = -dy;
  }
  // aF carries the sign of n, so after the flip above the ratio is positive and pow has a real
  // result.
  const double t = std::pow(rho / aF, 1 / n);
  const double lon = std::atan2(dx, dy) / n + Lam0;
  const double e = std::sqrt(Ell.e2);
  // The first guess is the latitude on a sphere; each pass then corrects it for the eccentricity,
  // using the latitude of the pass before.
  double phi = kPi / 2 - 2 * std::atan(t);
  for (int pass = 0; pass < kLambertPasses; ++pass) {
    const double es = e * std::sin(phi);
    const double next = kPi / 2 - 2 * std::atan(t * std::pow((1 - es) / (1 + es), e / 2));
    // 1e-08 radians is about 6 cm along a meridian. A NaN fails this comparison on every pass, so
    // it ends in the false return.
    if (std::fabs(next - phi) < kLambertEps) {
      B = next;
      L = lon;
      return true;
    }
    phi = next;
  }
  return false;
}

}  // namespace

// Takes degrees as given, without the reduction of full turns that TransBL_XY_TM applies: 370
// gives zone 62 here and zone 2 there.
int CalcNZoneByL(double LDeg) { return static_cast<int>(std::floor(LDeg / 6 + 1)); }

int CalcNZoneByY(double Y) { return ZoneOfY(Y); }

void TransBL_XY_Gauss(double B, double L, double& X, double& Y) {
  B = ReduceTurn(B);
  L = ReduceTurn(L);
  const int n = static_cast<int>(std::floor(L * 30 / kPi)) + 1;
  // The longitude from the central meridian; the constant is 3 degrees in radians. 37 degrees
  // gives n = 7 and l = 37 + 3 - 42 = -2 degrees.
  const double l = L + 0.05235987755982989 - n * kPi / 30;
  const double sB = std::sin(B), cB = std::cos(B);
  const double sin2B = 2 * sB * cB;
  const double s2 = sB * sB, s4 = s2 * s2, s6 = s4 * s2;
  const double l2 = l * l;
  // X holds only even powers of l and y only odd ones, so points mirrored about the central
  // meridian share X and differ in the sign of y. At l = 0 X is the plain meridian arc and y is 0.
  X = 6367558.4968 * B -
      sin2B * (16002.89 + 66.9607 * s2 + 0.3515 * s4 -
               l2 * (1594561.25 + 5336.535 * s2 + 26.79 * s4 + 0.149 * s6 +
                     l2 * (672483.4 - 811219.9 * s2 + 5420 * s4 - 10.6 * s6 +
                           l2 * (278194 - 830174 * s2 + 572434 * s4 - 16010 * s6 +
                                 l2 * (109500 - 574700 * s2 + 863700 * s4 - 398600 * s6)))));
  const double y =
      l * cB *
      (6378245 + 21346.1414 * s2 + 107.159 * s4 + 0.5977 * s6 +
       l2 * (1070204.16 - 2136826.66 * s2 + 17.98 * s4 - 11.99 * s6 +
             l2 * (270806 - 1523417 * s2 + 1327645 * s4 - 21701 * s6 +
                   l2 * (79690 - 866190 * s2 + 1730360 * s4 - 945460 * s6))));
  Y = y + 500000 + n * 1000000.0;
}

void TransXY_BL_Gauss(double X, double Y, double& B, double& L) {
  const int n = ZoneOfY(Y);
  // 7 400 000 gives n = 7 and y = -100 000, a point west of the 39 degree meridian.
  const double y = Y - n * 1000000.0 - 500000;
  const double beta = X / 6367558.4968;
  const double sb = std::sin(beta), cb = std::cos(beta);
  const double sb2 = sb * sb;
  // Turns beta, the arc X as an angle, into B0, the latitude on the central meridian with the same
  // X; 2 * sb * cb is sin(2 * beta).
  const double delta = 2 * sb * cb * (0.00252588685 - 1.49186e-05 * sb2 + 1.1904e-07 * sb2 * sb2);
  const double B0 = beta + delta;
  // |delta| < 0.0026, so short series give its sine and cosine to full
  // precision and B0 needs no trigonometric call of its own.
  const double d2 = delta * delta;
  // Nested Taylor terms: 6, 6 * 20 and 6 * 20 * 42 are 3!, 5! and 7!, and in the cosine 2, 2 * 12
  // and 2 * 12 * 30 are 2!, 4! and 6!.
  const double sd = delta * (1 - d2 / 6 * (1 - d2 / 20 * (1 - d2 / 42)));
  const double cd = 1 - d2 / 2 * (1 - d2 / 12 * (1 - d2 / 30));
  const double sB0 = sb * cd + cb * sd, cB0 = cb * cd - sb * sd;
  const double s2 = sB0 * sB0, s4 = s2 * s2, s6 = s4 * s2;
  const double z = y / (6378245 * cB0);
  const double z2 = z * z;
  const double dB =
      -z2 * 2 * sB0 * cB0 *
      (0.251684631 - 0.003369263 * s2 + 1.1276e-05 * s4 -
       z2 * (0.10500614 - 0.04559916 * s2 + 0.00228901 * s4 - 2.987e-05 * s6 -
             z2 * (0.042858 - 0.025318 * s2 + 0.014346 * s4 - 0.001264 * s6 -
                   z2 * (0.01672 - 0.0063 * s2 + 0.01188 * s4 - 0.00328 * s6))));
  const double l =
      z * (1 - 0.0033467108 * s2 - 5.6002e-06 * s4 - 1.87e-08 * s6 -
           z2 * (0.16778975 + 0.16273586 * s2 - 0.0005249 * s4 - 8.46e-06 * s6 -
                 z2 * (0.0420025 + 0.1487407 * s2 + 0.005942 * s4 - 1.5e-05 * s6 -
                       z2 * (0.01225 + 0.09477 * s2 + 0.03282 * s4 - 0.00034 * s6 -
                             z2 * (0.0038 + 0.0524 * s2 + 0.0482 * s4 + 0.0032 * s6)))));
  B = B0 + dB;
  L = CentralMeridian(n) + l;
}

// Y comes back without zone or 500 000, while TransXY_BL_TMZone expects both. To invert this
// result directly, use TransXY_BL_TMCore and add the central meridian to its L.
void TransBL_XY_TMZone(int NZone, const TParEll& Ell, bool Gauss, double B, double L, double& X,
                       double& Y) {
  B = ReduceTurn(B);
  L = ReduceTurn(L);
  const double k0 = ScaleOf(Gauss);
  const double dL = L - CentralMeridian(NZone);
  const double e2 = Ell.e2, e4 = e2 * e2, e6 = e4 * e2;
  const double ep2 = e2 / (1 - e2);
  const double sB = std::sin(B), cB = std::cos(B);
  // Multiple-angle sines from one sine and cosine.
  const double sin2 = 2 * sB * cB, cos2 = cB * cB - sB * sB;
  const double sin4 = 2 * sin2 * cos2, cos4 = cos2 * cos2 - sin2 * sin2;
  const double sin6 = sin4 * cos2 + cos4 * sin2;
  // The meridian arc from the equator to B, still unscaled; k0 is applied once, to the whole of X
  // and Y below.
  const double M = Ell.a * ((1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256) * B -
                            (3 * e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024) * sin2 +
                            (15 * e4 / 256 + 45 * e6 / 1024) * sin4 - (35 * e6 / 3072) * sin6);
  const double N = Ell.a / std::sqrt(1 - e2 * sB * sB);
  const double A = dL * cB, A2 = A * A, A4 = A2 * A2;
  const double tB = sB / cB;
  const double T = tB * tB;
  const double C = ep2 * cB * cB;
  X = k0 * (M + N * tB *
                    (A2 / 2 + (5 - T + 9 * C + 4 * C * C) * A4 / 24 +
                     (61 - 58 * T + T * T + 600 * C - 330 * ep2) * A4 * A2 / 720));
  Y = k0 * N *
      (A + (1 - T + C) * A2 * A / 6 + (5 - 18 * T + T * T + 72 * C - 58 * ep2) * A4 * A / 120);
}

void TransBL_XY_TM(const TParEll& Ell, bool Gauss, double B, double L, double& X, double& Y) {
  B = ReduceTurn(B);
  L = ReduceTurn(L);
  // The zone must come from the reduced longitude, because the zone form measures from that zone's
  // meridian: 370 degrees becomes 10, zone 2, meridian 9.
  const int n = ZoneOfL(L);
  TransBL_XY_TMZone(n, Ell, Gauss, B, L, X, Y);
  Y += 500000 + n * 1000000.0;
}

void TransXY_BL_TMCore(const TParEll& Ell, bool Gauss, double X, double Y, double& B,
                       double& L) {
  const double k0 = ScaleOf(Gauss);
  const double e2 = Ell.e2, e4 = e2 * e2, e6 = e4 * e2;
  const double ep2 = e2 / (1 - e2);
  const double M = X / k0;
  const double mu = M / (Ell.a * (1 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256));
  const double r = std::sqrt(1 - e2);
  const double e1 = (1 - r) / (1 + r), e1_2 = e1 * e1, e1_3 = e1_2 * e1, e1_4 = e1_2 * e1_2;
  const double sm = std::sin(mu), cm = std::cos(mu);
  const double sin2 = 2 * sm * cm, cos2 = cm * cm - sm * sm;
  const double sin4 = 2 * sin2 * cos2, cos4 = cos2 * cos2 - sin2 * sin2;
  const double sin6 = sin4 * cos2 + cos4 * sin2;
  const double sin8 = 2 * sin4 * cos4;
  // The footpoint latitude: the one on the central meridian whose arc equals M. The terms below
  // move from it to the point, and with Y = 0 they vanish, leaving B = phi1 and L = 0.
  const double phi1 = mu + (3 * e1 / 2 - 27 * e1_3 / 32) * sin2 +
                      (21 * e1_2 / 16 - 55 * e1_4 / 32) * sin4 + (151 * e1_3 / 96) * sin6 +
                      (1097 * e1_4 / 512) * sin8;
  const double sp = std::sin(phi1), cp = std::cos(phi1);
  const double tp = sp / cp;
  const double C1 = ep2 * cp * cp;
  const double T1 = tp * tp;
  const double s = std::sqrt(1 - e2 * sp * sp);
  const double N1 = Ell.a / s;
  const double R1 = Ell.a * (1 - e2) / (s * s * s);
  const double D = Y / (N1 * k0), D2 = D * D, D4 = D2 * D2;
  B = phi1 - (N1 * tp / R1) *
                 (D2 / 2 - (5 + 3 * T1 + 10 * C1 - 4 * C1 * C1 - 9 * ep2) * D4 / 24 +
                  (61 + 90 * T1 + 298 * C1 + 45 * T1 * T1 - 252 * ep2 - 3 * C1 * C1) * D4 * D2 /
                      720);
  L = (D - (1 + 2 * T1 + C1) * D2 * D / 6 +
       (5 - 2 * C1 + 28 * T1 - 3 * C1 * C1 + 8 * ep2 + 24 * T1 * T1) * D4 * D / 120) /
      cp;
}

// Takes the zone from the caller, not from the millions of Y, so an easting that has run over
// still resolves: 8 010 000 with zone 7 is 510 000 east of the 39 degree meridian, while
// TransXY_BL_TM would read it as zone 8.
void TransXY_BL_TMZone(int NZone, const TParEll& Ell, bool Gauss, double X, double Y, double& B,
                       double& L) {
  TransXY_BL_TMCore(Ell, Gauss, X, Y - NZone * 1000000.0 - 500000, B, L);
  L += CentralMeridian(NZone);
}

void TransXY_BL_TM(const TParEll& Ell, bool Gauss, double X, double Y, double& B, double& L) {
  TransXY_BL_TMZone(ZoneOfY(Y), Ell, Gauss, X, Y, B, L);
}

// N grows without bound towards the poles, so B must stay short of them. L is not reduced here:
// one full turn more moves E by 2 * pi * a.
void TransBL_XY_Merc(const TParEll& Ell, double B, double L, double& E, double& N) {
  const double e = std::sqrt(Ell.e2);
  const double es = e * std::sin(B);
  E = Ell.a * L;
  N = Ell.a * std::log(std::tan(kPi / 4 + B / 2) * std::pow((1 - es) / (1 + es), e / 2));
}

void TransXY_BL_Merc(const TParEll& Ell, double E, double N, double& B, double& L) {
  const double e2 = Ell.e2, e4 = e2 * e2, e6 = e4 * e2, e8 = e4 * e4;
  // chi is the conformal latitude, exact from N; the sine series then turns it into the geodetic
  // latitude without iterating.
  const double chi = 2 * std::atan(std::exp(N / Ell.a)) - kPi / 2;
  const double sc = std::sin(chi), cc = std::cos(chi);
  const double sin2 = 2 * sc * cc, cos2 = cc * cc - sc * sc;
  const double sin4 = 2 * sin2 * cos2, cos4 = cos2 * cos2 - sin2 * sin2;
  const double sin6 = sin4 * cos2 + cos4 * sin2;
  const double sin8 = 2 * sin4 * cos4;
  B = chi + (e2 / 2 + 5 * e4 / 24 + e6 / 12 + 13 * e8 / 360) * sin2 +
      (7 * e4 / 48 + 29 * e6 / 240 + 811 * e8 / 11520) * sin4 +
      (7 * e6 / 120 + 81 * e8 / 1120) * sin6 + (4279 * e8 / 161280) * sin8;
  L = E / Ell.a;
}

void TransBL_XY_MercSphere(double B, double L, double& E, double& N) {
  E = kSphereRadius * L;
  N = kSphereRadius * std::log(std::tan(kPi / 4 + B / 2));
}

void TransXY_BL_MercSphere(double E, double N, double& B, double& L) {
  // With no eccentricity the forward formula inverts exactly, so no series follows.
  B = 2 * std::atan(std::exp(N / kSphereRadius)) - kPi / 2;
  L = E / kSphereRadius;
}

double CalcLambertM(const TParEll& Ell, double Phi) {
  const double s = std::sin(Phi);
  return std::cos(Phi) / std::sqrt(1 - Ell.e2 * s * s);
}

// Equals 1 at the equator, falls to 0 at the north pole and grows without bound towards the south
// pole. Raised to n and scaled, it is the radius of a parallel on the cone.
double CalcLambertT(const TParEll& Ell, double Phi) {
  const double e = std::sqrt(Ell.e2);
  const double es = e * std::sin(Phi);
  return std::tan(kPi / 4 - Phi / 2) / std::pow((1 - es) / (1 + es), e / 2);
}

void TransBL_XY_Lamb2(const TParEll& Ell, double B, double L, double Phi1, double Phi2,
                      double PhiF, double LamF, double& E, double& N) {
  B = ReduceTurn(B);
  L = ReduceTurn(L);
  const double n = LambertN(Ell, Phi1, Phi2);
  // Chosen so that the parallel Phi1 keeps true scale; n makes Phi2 do the same. At (PhiF, LamF)
  // theta is 0 and r equals rF, so the false origin maps to (0, 0).
  const double F = CalcLambertM(Ell, Phi1) / (n * std::pow(CalcLambertT(Ell, Phi1), n));
  const double r = Ell.a * F * std::pow(CalcLambertT(Ell, B), n);
  const double rF = Ell.a * F * std::pow(CalcLambertT(Ell, PhiF), n);
  const double theta = n * (L - LamF);
  E = r * std::sin(theta);
  N = rF - r * std::cos(theta);
}

bool TransXY_BL_Lamb2(const TParEll& Ell, double E, double N, double Phi1, double Phi2,
                      double PhiF, double LamF, double& B, double& L) {
  const double n = LambertN(Ell, Phi1, Phi2);
  const double F = CalcLambertM(Ell, Phi1) / (n * std::pow(CalcLambertT(Ell, Phi1), n));
  const double rF = Ell.a * F * std::pow(CalcLambertT(Ell, PhiF), n);
  return LambertInverse(Ell, E, N, n, Ell.a * F, rF, LamF, B, L);
}

// The cone touches at one parallel, so n is simply sin(Phi0). Phi0 must not be 0, where n is 0 and
// F divides by it.
void TransBL_XY_Lamb1(const TParEll& Ell, double B, double L, double Phi0, double Lam0,
                      double& E, double& N) {
  B = ReduceTurn(B);
  L = ReduceTurn(L);
  const double k0 = 1.0;
  const double n = std::sin(Phi0);
  const double t0 = CalcLambertT(Ell, Phi0);
  const double F = CalcLambertM(Ell, Phi0) / (n * std::pow(t0, n));
  const double r = Ell.a * F * std::pow(CalcLambertT(Ell, B), n) * k0;
  const double r0 = Ell.a * F * std::pow(t0, n) * k0;
  const double theta = n * (L - Lam0);
  E = r * std::sin(theta);
  N = r0 - r * std::cos(theta);
}

bool TransXY_BL_Lamb1(const TParEll& Ell, double E, double N, double Phi0, double Lam0,
                      double& B, double& L) {
  // Must equal the k0 of TransBL_XY_Lamb1; it scales both r0 and the aF argument, as it scales
  // both radii there.
  const double k0 = 1.0;
  const double n = std::sin(Phi0);
  const double t0 = CalcLambertT(Ell, Phi0);
  const double F = CalcLambertM(Ell, Phi0) / (n * std::pow(t0, n));
  const double r0 = Ell.a * F * std::pow(t0, n) * k0;
  return LambertInverse(Ell, E, N, n, Ell.a * F * k0, r0, Lam0, B, L);
}
