/*
 * Converts coordinates between geodetic form (latitude B and longitude L in radians, height H) and
 * geocentric X, Y, Z, and carries either form from one datum to another. The arithmetic sits in
 * four general functions, TransXYZ, TransBLH, CalcXYZ and CalcBLH, which take their parameters and
 * ellipsoids as arguments. The named routes at the end only pick a parameter set, and for geodetic
 * input an ellipsoid pair, and pass them on. The parameter sets belong to the object and are
 * filled by its constructor, while the ellipsoids are shared constants with a writable copy.
 */
#include "landscribe/kernel/Geodesy.h"

#include <cmath>
#include <numbers>

namespace {

// The flattening and e2 are formed in extended precision from the
// reciprocal flattening and rounded once when stored.
constexpr TParEll MakeEll(long double a, long double rf, std::string_view name) {
  // For rf = 298.3 this gives al of about 0.0033523, and e2 = 2al - al² of about 0.0066934.
  const long double al = 1.0L / rf;
  return TParEll{static_cast<double>(a), static_cast<double>(al),
                 static_cast<double>(2.0L * al - al * al), name};
}

// Position is the index, so the order must match the copy in ParEllTable. An initializer shorter
// than ParEllCount would compile and leave zeroed ellipsoids at the end.
constexpr TParEll kEllipsoids[ParEllCount] = {
    MakeEll(6378245L, 298.3L, "Красовский 1940"),
    MakeEll(6378137L, 298.257223563L, "WGS84"),
    MakeEll(6378136L, 298.257839L, "ПЗ90"),
    MakeEll(6378206.4L, 294.978698214L, "Кларк 1866"),
    MakeEll(6378249.145L, 293.465L, "Кларк 1880"),
    MakeEll(6378388L, 297L, "Международный 1924"),
    MakeEll(6377397.155L, 299.152813L, "Бессель 1841"),
    MakeEll(6377563.396L, 299.324965L, "Airy 1830"),
    MakeEll(6378137L, 298.257222101L, "GRS80"),
    MakeEll(6377340.189L, 299.324965L, "Airy (Modified)"),
    MakeEll(6378160L, 298.25L, "Australian National"),
    MakeEll(6377483.865L, 299.152813L, "Бессель 1841 (Namibia)"),
    MakeEll(6377298.556L, 300.8017L, "Everest (Sabah & Sarawak)"),
    MakeEll(6377276.345L, 300.8017L, "Everest 1830"),
    MakeEll(6377304.063L, 300.8017L, "Everest 1948"),
    MakeEll(6377301.243L, 300.8017L, "Everest 1956-57"),
    MakeEll(6377295.664L, 300.8017L, "Everest 1969"),
    MakeEll(6378166L, 298.3L, "Fischer 1960"),
    MakeEll(6378155L, 298.3L, "Fischer 1960 Modified"),
    MakeEll(6378150L, 298.3L, "Fischer 1968"),
    MakeEll(6378200L, 298.3L, "Helmert 1906"),
    MakeEll(6378270L, 297L, "Hough (Хаф 1960)"),
    MakeEll(6378136L, 298.257L, "SGS85"),
    MakeEll(6378160L, 298.25L, "South American 1969"),
    MakeEll(6378388L, 297L, "Хейфорд 1909"),
    MakeEll(6378136.49L, 298.25645L, "IERS 1996"),
    MakeEll(6378160L, 298.247L, "Индонезийский 1974г"),
    MakeEll(6378165L, 298.3L, "WGS-60"),
    MakeEll(6378145L, 298.25L, "WGS-66"),
    MakeEll(6378135L, 298.26L, "WGS-72"),
};

// The inverse to first order only: there and back leaves products of small terms. With the SK42
// set the largest is about 3.2e-6 * 141 m, roughly half a millimetre.
constexpr TParTrans Negated(const TParTrans& p) {
  return TParTrans{-p.OmX, -p.OmY, -p.OmZ, -p.dX, -p.dY, -p.dZ, -p.m};
}

constexpr double kPi = std::numbers::pi;

// Passes of the latitude iteration. It settles in a handful; the cap only
// stops input that can never settle (NaN, infinities, points deep inside
// the earth where the arcsine leaves its domain).
constexpr int kMaxBLHPasses = 50;

}  // namespace

// Writable, unlike kEllipsoids. constinit fills it before any dynamic initialization runs, so
// static objects elsewhere may read it from their constructors.
constinit TParEll ParEllTable[ParEllCount] = {
    kEllipsoids[0],  kEllipsoids[1],  kEllipsoids[2],  kEllipsoids[3],  kEllipsoids[4],
    kEllipsoids[5],  kEllipsoids[6],  kEllipsoids[7],  kEllipsoids[8],  kEllipsoids[9],
    kEllipsoids[10], kEllipsoids[11], kEllipsoids[12], kEllipsoids[13], kEllipsoids[14],
    kEllipsoids[15], kEllipsoids[16], kEllipsoids[17], kEllipsoids[18], kEllipsoids[19],
    kEllipsoids[20], kEllipsoids[21], kEllipsoids[22], kEllipsoids[23], kEllipsoids[24],
    kEllipsoids[25], kEllipsoids[26], kEllipsoids[27], kEllipsoids[28], kEllipsoids[29],
};

// Starts null; a TTransSK must be constructed and assigned before any route is called through it.
TTransSK* CoordTrans = nullptr;

// Puts the constants back, discarding whatever was written to ParEllTable since the start.
void InitParEll() {
  for (int i = 0; i < ParEllCount; ++i) ParEllTable[i] = kEllipsoids[i];
}

// Values run OmX, OmY, OmZ in radians, dX, dY, dZ in metres, then m, the scale change as a plain
// fraction. Only one direction of each pair is written out; the other is derived from it.
TTransSK::TTransSK() {
  // Rotations are the radian values of -0.2", -0.35", -0.66" and -0.554".
  ParTransPZ9002_WGS84 = {0, 0, 0, -0.36, 0.08, 0.18, 0};
  // The scale term matters at this size: 1.2e-07 of a radius of 6378 km is about 0.77 m.
  ParTransPZ90_WGS84 = {0, 0, -9.696273622190719e-07, -1.1, -0.3, -0.9, -1.2e-07};
  // At the earth's surface an OmZ of 3.2e-6 alone moves an equatorial point by about 20 m, so the
  // rotations count as much as the shifts.
  ParTransSK42_PZ90 = {0, -1.696847883883376e-06, -3.1997702953229374e-06, 25, -141, -80, 0};
  ParTransSK95_PZ90 = {0, 0, 0, 25.9, -130.94, -81.76, 0};
  ParTransNAD27_WGS84 = {0, 0, 0, -10, 158, 187, 0};
  ParTransEurop1950_WGS84 = {0, 0, 0, -87, -98, -121, 0};
  ParTransOSGB36_WGS84 = {0, 0, 0, 371, -111, 434, 0};
  ParTransIndia1962_WGS84 = {0, 0, 0, 283, 682, 231, 0};
  ParTransWGS72_WGS84 = {0, 0, -2.6858677933468294e-06, 0, 0, 4.5, 2.19e-07};

  // These must follow the assignments above, since each copies the finished set. Changing a
  // forward set later does not update its reverse.
  ParTransWGS84_PZ9002 = Negated(ParTransPZ9002_WGS84);
  ParTransWGS84_PZ90 = Negated(ParTransPZ90_WGS84);
  ParTransPZ90_SK42 = Negated(ParTransSK42_PZ90);
  ParTransPZ90_SK95 = Negated(ParTransSK95_PZ90);
  ParTransWGS84_NAD27 = Negated(ParTransNAD27_WGS84);
  ParTransWGS84_Europ1950 = Negated(ParTransEurop1950_WGS84);
  ParTransWGS84_OSGB36 = Negated(ParTransOSGB36_WGS84);
  ParTransWGS84_India1962 = Negated(ParTransIndia1962_WGS84);
  ParTransWGS84_WGS72 = Negated(ParTransWGS72_WGS84);
}

// Small-angle rotation, then scale, then shift. With the SK42 to PZ90 set, (6378000, 0, 0) becomes
// about (6378025, -120.59, -90.82): Y is 20.41 - 141 and Z is -10.82 - 80.
void TTransSK::TransXYZ(const TXYZ& Source, TXYZ& Target, const TParTrans& P) {
  // The copy lets Source and Target be the same object; otherwise the new X would leak into Y and
  // Z.
  const TXYZ s = Source;
  const double k = 1.0 + P.m;
  Target.X = k * (s.X + P.OmZ * s.Y - P.OmY * s.Z) + P.dX;
  Target.Y = k * (-P.OmZ * s.X + s.Y + P.OmX * s.Z) + P.dY;
  Target.Z = k * (P.OmY * s.X - P.OmX * s.Y + s.Z) + P.dZ;
}

// Adds first-order corrections straight to B, L and H, without passing through X, Y, Z. P must
// lead from SourceEll to TargetEll, because the signs of da and de2 depend on that direction.
void TTransSK::TransBLH(const TBLH& Source, TBLH& Target, const TParTrans& P,
                        const TParEll& SourceEll, const TParEll& TargetEll) {
  const TBLH s = Source;
  const double da = TargetEll.a - SourceEll.a;
  const double de2 = TargetEll.e2 - SourceEll.e2;
  // Using the mean ellipsoid keeps the coefficients the same when source and target are swapped,
  // so a reverse route mirrors its forward one.
  const double a = (TargetEll.a + SourceEll.a) / 2;
  const double e2 = (TargetEll.e2 + SourceEll.e2) / 2;

  const double sB = std::sin(s.B), cB = std::cos(s.B);
  const double sL = std::sin(s.L), cL = std::cos(s.L);
  const double sBcB = sB * cB;
  const double W = 1 - e2 * sB * sB;
  const double sqW = std::sqrt(W);
  // M is the radius of curvature along the meridian and N the one across it. They turn metres on
  // the ground into radians of latitude and longitude.
  const double M = a * (1 - e2) / (W * sqW);
  const double N = a / sqW;
  const double Na = N / a;
  const double cos2B = cB * cB - sB * sB;
  const double rot = 1 + e2 * cos2B;
  // The horizontal shift resolved along the point's own meridian; its remaining, eastward part
  // appears only in dL.
  const double shiftXY = P.dX * cL + P.dY * sL;

  // The bracket is in metres and M + H makes it radians: 31 m northward is about one arc second.
  // The rotation terms are angles already and are added undivided.
  const double dB =
      (Na * e2 * sBcB * da + (Na * Na + 1) * N * sBcB * de2 / 2 - shiftXY * sB + P.dZ * cB) /
          (M + s.H) -
      P.OmX * sL * rot + P.OmY * cL * rot - e2 * P.m * sBcB;
  // (N + H) * cB is the radius of the parallel, so the same eastward shift gives a larger dL
  // nearer the poles.
  const double dL = (-P.dX * sL + P.dY * cL) / ((N + s.H) * cB) +
                    (sB / cB) * (1 - e2) * (P.OmX * cL + P.OmY * sL) - P.OmZ;
  // On the equator a / N is 1, so going from Krasovsky to WGS84 (da = -108 m) raises the height by
  // 108 m before the other terms.
  const double dH = -(a / N) * da + N * sB * sB * de2 / 2 + shiftXY * cB + P.dZ * sB -
                    N * e2 * sBcB * (P.OmX * sL - P.OmY * cL) + (a * a / N + s.H) * P.m;

  // L is not wrapped: a longitude just below 2π can come out slightly above it.
  Target.B = s.B + dB;
  Target.L = s.L + dL;
  Target.H = s.H + dH;
}

// Closed form with no iteration. N reaches along the normal to the polar axis, and the factor 1 -
// e2 in Z shortens it to the equatorial plane.
void TTransSK::CalcXYZ(const TBLH& BLH, TXYZ& XYZ, const TParEll& E) {
  const TBLH s = BLH;
  const double sB = std::sin(s.B), cB = std::cos(s.B);
  const double N = E.a / std::sqrt(1 - E.e2 * sB * sB);
  XYZ.X = (N + s.H) * cB * std::cos(s.L);
  XYZ.Y = (N + s.H) * cB * std::sin(s.L);
  XYZ.Z = ((1 - E.e2) * N + s.H) * sB;
}

// Inverse of CalcXYZ, with L from 0 to 2π. Points on the axis and in the equatorial plane are
// solved directly, the rest by iteration. On false, B and H are NaN.
bool TTransSK::CalcBLH(const TXYZ& XYZ, TBLH& BLH, const TParEll& E) {
  const TXYZ s = XYZ;
  const double nan = std::nan("");
  if (!std::isfinite(s.X) || !std::isfinite(s.Y) || !std::isfinite(s.Z)) {
    BLH = TBLH{nan, nan, nan};
    return false;
  }
  const double D = std::sqrt(s.X * s.X + s.Y * s.Y);
  // On the axis longitude is undefined and Y / D would be 0 / 0, so L is set to 0. The centre gets
  // B = 0 and H = -a, which CalcXYZ turns back into (0, 0, 0).
  if (D == 0) {
    BLH.L = 0;
    if (s.Z == 0) {
      BLH.B = 0;
      BLH.H = -E.a;
    } else {
      const double B = s.Z > 0 ? kPi / 2 : -kPi / 2;
      const double sB = std::sin(B);
      BLH.B = B;
      // Amounts to |Z| minus the polar semi-axis, as a * sqrt(1 - e2) is that semi-axis.
      BLH.H = s.Z * sB - E.a * std::sqrt(1 - E.e2 * sB * sB);
    }
    return true;
  }

  const double La = std::asin(std::fabs(s.Y) / D);
  double L;
  // La is only the acute angle; the signs choose the quadrant. X = -1, Y = 1 gives π - π/4 = 3π/4.
  // The half axes fall to exactly one branch each: 0, π/2, π and 3π/2.
  if (s.X > 0 && s.Y >= 0)
    L = La;
  else if (s.X <= 0 && s.Y > 0)
    L = kPi - La;
  else if (s.X < 0 && s.Y <= 0)
    L = kPi + La;
  else
    L = 2 * kPi - La;

  if (s.Z == 0) {
    BLH.B = 0;
    BLH.L = L;
    BLH.H = D - E.a;
    return true;
  }

  const double R = std::sqrt(s.X * s.X + s.Y * s.Y + s.Z * s.Z);
  // c is the geocentric latitude. The loop seeks the small angle to add to it for the geodetic
  // one, at most about 0.0034 rad near the surface.
  const double c = std::asin(s.Z / R);
  const double p = E.e2 * E.a / (2 * R);
  double sPrev = 0;
  double b = c;
  bool converged = false;
  for (int pass = 0; pass < kMaxBLHPasses; ++pass) {
    b = c + sPrev;
    const double sb = std::sin(b);
    const double s1 = std::asin(p * std::sin(2 * b) / std::sqrt(1 - E.e2 * sb * sb));
    // NaN from the arcsine fails this test on every pass, so such input ends at the cap and is
    // reported as not converged.
    if (std::fabs(s1 - sPrev) < GeodesyEps) {
      converged = true;
      break;
    }
    sPrev = s1;
  }
  if (!converged) {
    // Longitude does not depend on the iteration, so it is still returned.
    BLH = TBLH{nan, L, nan};
    return false;
  }
  const double sB = std::sin(b);
  BLH.B = b;
  BLH.L = L;
  // This form has no division by cos(b), so it holds close to the poles as well.
  BLH.H = D * std::cos(b) + s.Z * sB - E.a * std::sqrt(1 - E.e2 * sB * sB);
  return true;
}

// SK42 and SK95 share the Krasovsky ellipsoid, so their conversions are identical; the datums
// differ only in the Trans routes.
void TTransSK::CalcXYZ_SK42(const TBLH& S, TXYZ& T) const { CalcXYZ(S, T, ParEllKrasovsky); }
void TTransSK::CalcXYZ_SK95(const TBLH& S, TXYZ& T) const { CalcXYZ(S, T, ParEllKrasovsky); }
void TTransSK::CalcXYZ_PZ90(const TBLH& S, TXYZ& T) const { CalcXYZ(S, T, ParEllPZ90); }
void TTransSK::CalcXYZ_WGS84(const TBLH& S, TXYZ& T) const { CalcXYZ(S, T, ParEllWGS84); }
bool TTransSK::CalcBLH_SK42(const TXYZ& S, TBLH& T) const { return CalcBLH(S, T, ParEllKrasovsky); }
bool TTransSK::CalcBLH_SK95(const TXYZ& S, TBLH& T) const { return CalcBLH(S, T, ParEllKrasovsky); }
bool TTransSK::CalcBLH_PZ90(const TXYZ& S, TBLH& T) const { return CalcBLH(S, T, ParEllPZ90); }
bool TTransSK::CalcBLH_WGS84(const TXYZ& S, TBLH& T) const { return CalcBLH(S, T, ParEllWGS84); }

#define LS_BLH_ROUTE(Name, Set, From, To) \
  void TTransSK::TransBLH##Name(const TBLH& S, TBLH& T) const { TransBLH(S, T, Set, From, To); }

// A reverse route needs both the negated set and the swapped ellipsoids; changing only one would
// give da and de2 the wrong sign for the shifts.
LS_BLH_ROUTE(SK42_PZ90, ParTransSK42_PZ90, ParEllKrasovsky, ParEllPZ90)
LS_BLH_ROUTE(PZ90_SK42, ParTransPZ90_SK42, ParEllPZ90, ParEllKrasovsky)
LS_BLH_ROUTE(SK95_PZ90, ParTransSK95_PZ90, ParEllKrasovsky, ParEllPZ90)
LS_BLH_ROUTE(PZ90_SK95, ParTransPZ90_SK95, ParEllPZ90, ParEllKrasovsky)
LS_BLH_ROUTE(WGS84_PZ90, ParTransWGS84_PZ90, ParEllWGS84, ParEllPZ90)
LS_BLH_ROUTE(PZ90_WGS84, ParTransPZ90_WGS84, ParEllPZ90, ParEllWGS84)
LS_BLH_ROUTE(WGS84_PZ9002, ParTransWGS84_PZ9002, ParEllWGS84, ParEllPZ90)
LS_BLH_ROUTE(PZ9002_WGS84, ParTransPZ9002_WGS84, ParEllPZ90, ParEllWGS84)
LS_BLH_ROUTE(NAD27_WGS84, ParTransNAD27_WGS84, ParEllClarke1880, ParEllWGS84)
LS_BLH_ROUTE(WGS84_NAD27, ParTransWGS84_NAD27, ParEllWGS84, ParEllClarke1880)
LS_BLH_ROUTE(Europ1950_WGS84, ParTransEurop1950_WGS84, ParEllInternational1924, ParEllWGS84)
LS_BLH_ROUTE(WGS84_Europ1950, ParTransWGS84_Europ1950, ParEllWGS84, ParEllInternational1924)
LS_BLH_ROUTE(OSGB36_WGS84, ParTransOSGB36_WGS84, ParEllAiry1830, ParEllWGS84)
LS_BLH_ROUTE(WGS84_OSGB36, ParTransWGS84_OSGB36, ParEllWGS84, ParEllAiry1830)
LS_BLH_ROUTE(India1962_WGS84, ParTransIndia1962_WGS84, ParEllEverest1956, ParEllWGS84)
LS_BLH_ROUTE(WGS84_India1962, ParTransWGS84_India1962, ParEllWGS84, ParEllEverest1956)
LS_BLH_ROUTE(WGS72_WGS84, ParTransWGS72_WGS84, ParEllWGS72, ParEllWGS84)
LS_BLH_ROUTE(WGS84_WGS72, ParTransWGS84_WGS72, ParEllWGS84, ParEllWGS72)
#undef LS_BLH_ROUTE

// The routes between the Krasovsky datums and WGS84 (and between SK42 and
// SK95) go through PZ90. Kind is BLH for geodetic coordinates and empty for
// geocentric ones.
#define LS_VIA_PZ90(Kind, Type, From, To)                                  \
  void TTransSK::Trans##Kind##From##_##To(const Type& S, Type& T) const { \
    Type mid;                                                             \
    Trans##Kind##From##_PZ90(S, mid);                                     \
    Trans##Kind##PZ90_##To(mid, T);                                       \
  }

LS_VIA_PZ90(BLH, TBLH, SK42, WGS84)
LS_VIA_PZ90(BLH, TBLH, WGS84, SK42)
LS_VIA_PZ90(BLH, TBLH, SK95, WGS84)
LS_VIA_PZ90(BLH, TBLH, WGS84, SK95)
LS_VIA_PZ90(BLH, TBLH, SK42, SK95)
LS_VIA_PZ90(BLH, TBLH, SK95, SK42)

#define LS_XYZ_ROUTE(Name) \
  void TTransSK::Trans##Name(const TXYZ& S, TXYZ& T) const { TransXYZ(S, T, ParTrans##Name); }

LS_XYZ_ROUTE(SK42_PZ90)
LS_XYZ_ROUTE(PZ90_SK42)
LS_XYZ_ROUTE(SK95_PZ90)
LS_XYZ_ROUTE(PZ90_SK95)
LS_XYZ_ROUTE(WGS84_PZ90)
LS_XYZ_ROUTE(PZ90_WGS84)
LS_XYZ_ROUTE(WGS84_PZ9002)
LS_XYZ_ROUTE(PZ9002_WGS84)
LS_XYZ_ROUTE(NAD27_WGS84)
LS_XYZ_ROUTE(WGS84_NAD27)
LS_XYZ_ROUTE(Europ1950_WGS84)
LS_XYZ_ROUTE(WGS84_Europ1950)
LS_XYZ_ROUTE(OSGB36_WGS84)
LS_XYZ_ROUTE(WGS84_OSGB36)
LS_XYZ_ROUTE(India1962_WGS84)
LS_XYZ_ROUTE(WGS84_India1962)
LS_XYZ_ROUTE(WGS72_WGS84)
LS_XYZ_ROUTE(WGS84_WGS72)
#undef LS_XYZ_ROUTE

LS_VIA_PZ90(, TXYZ, SK42, WGS84)
LS_VIA_PZ90(, TXYZ, WGS84, SK42)
LS_VIA_PZ90(, TXYZ, SK95, WGS84)
LS_VIA_PZ90(, TXYZ, WGS84, SK95)
#undef LS_VIA_PZ90
