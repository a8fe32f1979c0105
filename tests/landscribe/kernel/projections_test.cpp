#include "landscribe/kernel/Projections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kDeg = std::numbers::pi / 180;
constexpr double kMm = 1e-3;
// About a millimetre on the ground, as an angle.
constexpr double kMmAngle = 1e-3 / 6371000;

struct PlanePoint {
  double lon, lat;  // degrees
  double east, north;
};

// Reference values of PROJ 9.1 (Debian proj-bin):
//   cs2cs -f "%.4f" +proj=longlat +ellps=krass +to +proj=tmerc +ellps=krass
//         +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +algo=poder_engsager
const PlanePoint kGaussZone7[] = {
    {37, 55, 7372018.4912, 6099167.2395},     {39, 55, 7500000.0000, 6097337.1916},
    {41.9, 55.5, 7683243.0897, 6156825.3285}, {36.1, 43.2, 7264289.1924, 4789108.5633},
    {39, 0.5, 7500000.0000, 55288.1415},      {38.5, -33.9, 7453752.5488, -3752748.4186},
    {40.7, 68.3, 7570168.7847, 7580443.0222},
};
// The same with +ellps=WGS84 and +k=0.9996: UTM scale, zone 7 in the
// millions of the easting.
const PlanePoint kUtmScaleZone7[] = {
    {37, 55, 7372071.8086, 6096620.7065},     {39, 55, 7500000.0000, 6094791.4210},
    {41.9, 55.5, 7683166.7509, 6154254.7576}, {36.1, 43.2, 7264387.4132, 4787108.4129},
    {39, 0.5, 7500000.0000, 55265.0371},      {38.5, -33.9, 7453771.8237, -3751180.7698},
    {40.7, 68.3, 7570139.5587, 7577279.1305},
};
// Zone 1 (+lon_0=3 +x_0=1500000) and zone -1 west of Greenwich
// (+lon_0=-9 +x_0=-500000), Krasovsky, k=1.
const PlanePoint kGaussOtherZones[] = {
    {0, 0, 1165882.1409, 0.0},
    {1.5, 60, 1416303.3881, 6655137.9791},
    {5.9, -45, 1728659.7651, -4989125.9026},
    {-10, 50, -571696.3193, 5541423.7797},
    {-7.5, 40, -371904.4975, 4430685.3072},
};

TEST(Projections, ZoneNumbers) {
  EXPECT_EQ(CalcNZoneByL(0), 1);
  EXPECT_EQ(CalcNZoneByL(37), 7);
  EXPECT_EQ(CalcNZoneByL(359.9), 60);
  EXPECT_EQ(CalcNZoneByL(-3), 0);
  // West of -6 degrees the zone is the one that holds the longitude.
  EXPECT_EQ(CalcNZoneByL(-10), -1);
  EXPECT_EQ(CalcNZoneByL(-13), -2);
  EXPECT_EQ(CalcNZoneByY(7372018.49), 7);
  EXPECT_EQ(CalcNZoneByY(500000), 0);
  EXPECT_EQ(CalcNZoneByY(-571696.3), -1);
}

TEST(Projections, GaussKruegerSeriesAgreesWithProj) {
  auto check = [](const PlanePoint& p) {
    double X, Y;
    TransBL_XY_Gauss(p.lat * kDeg, p.lon * kDeg, X, Y);
    EXPECT_NEAR(X, p.north, kMm) << p.lon << " " << p.lat;
    EXPECT_NEAR(Y, p.east, kMm) << p.lon << " " << p.lat;
    double B, L;
    TransXY_BL_Gauss(p.north, p.east, B, L);
    EXPECT_NEAR(B, p.lat * kDeg, kMmAngle);
    EXPECT_NEAR((L - p.lon * kDeg) * std::cos(B), 0, kMmAngle);
    // The Gauss flag of the general routine gives the same point.
    TransBL_XY_TM(ParEllKrasovsky, true, p.lat * kDeg, p.lon * kDeg, X, Y);
    EXPECT_NEAR(X, p.north, kMm);
    EXPECT_NEAR(Y, p.east, kMm);
    TransXY_BL_TM(ParEllKrasovsky, true, p.north, p.east, B, L);
    EXPECT_NEAR(B, p.lat * kDeg, kMmAngle);
    EXPECT_NEAR((L - p.lon * kDeg) * std::cos(B), 0, kMmAngle);
  };
  for (const PlanePoint& p : kGaussZone7) check(p);
  for (const PlanePoint& p : kGaussOtherZones) check(p);
}

TEST(Projections, UtmScaleKeepsTheZoneInTheMillions) {
  for (const PlanePoint& p : kUtmScaleZone7) {
    double X, Y;
    TransBL_XY_TM(ParEllWGS84, false, p.lat * kDeg, p.lon * kDeg, X, Y);
    EXPECT_NEAR(X, p.north, kMm);
    EXPECT_NEAR(Y, p.east, kMm);
    EXPECT_EQ(CalcNZoneByY(Y), 7);
    double B, L;
    TransXY_BL_TM(ParEllWGS84, false, X, Y, B, L);
    EXPECT_NEAR(B, p.lat * kDeg, kMmAngle);
    EXPECT_NEAR((L - p.lon * kDeg) * std::cos(B), 0, kMmAngle);
    // The zone forms: bare easting forward, full easting back.
    double Xz, Ez;
    TransBL_XY_TMZone(7, ParEllWGS84, false, p.lat * kDeg, p.lon * kDeg, Xz, Ez);
    EXPECT_EQ(Xz, X);
    EXPECT_NEAR(Ez + 500000 + 7000000, Y, 1e-6);
    TransXY_BL_TMZone(7, ParEllWGS84, false, X, Y, B, L);
    EXPECT_NEAR(B, p.lat * kDeg, kMmAngle);
  }
}

TEST(Projections, TransverseMercatorRoundTripsAcrossTheZone) {
  for (const TParEll* e : {&ParEllKrasovsky, &ParEllWGS84, &ParEllClarke1880}) {
    for (bool gauss : {true, false}) {
      for (double lat = -80; lat <= 80; lat += 8) {
        for (double dl = -3; dl < 3; dl += 0.5) {
          const double B = lat * kDeg, L = (75 + dl) * kDeg;
          double X, Y, B2, L2;
          TransBL_XY_TM(*e, gauss, B, L, X, Y);
          TransXY_BL_TM(*e, gauss, X, Y, B2, L2);
          EXPECT_NEAR(B2, B, kMmAngle);
          EXPECT_NEAR((L2 - L) * std::cos(B), 0, kMmAngle);
        }
      }
    }
  }
}

TEST(Projections, AnglesAboveAFullTurnAreReduced) {
  double X1, Y1, X2, Y2;
  TransBL_XY_Gauss(0.9, 0.1, X1, Y1);
  TransBL_XY_Gauss(0.9, 2 * std::numbers::pi + 0.1, X2, Y2);
  EXPECT_NEAR(X1, X2, 1e-6);
  EXPECT_NEAR(Y1, Y2, 1e-6);
  TransBL_XY_TM(ParEllKrasovsky, true, 0.9, 2 * std::numbers::pi + 0.1, X2, Y2);
  EXPECT_NEAR(Y2, Y1, 1e-3);
}

// Mercator references:
//   cs2cs -f "%.4f" +proj=longlat +ellps=krass +to +proj=merc +ellps=krass
//         +lon_0=0 +lat_ts=0
//   cs2cs -f "%.4f" +proj=longlat +a=6378137 +b=6378137 +to +proj=merc
//         +a=6378137 +b=6378137
TEST(Projections, MercatorAgreesWithProj) {
  const PlanePoint ell[] = {
      {37, 55, 4118890.9027, 7326966.8015},
      {-70, -40, -7792496.3024, -4838557.2636},
      {150, 10, 16698206.3623, 1111494.9849},
  };
  for (const PlanePoint& p : ell) {
    double E, N, B, L;
    TransBL_XY_Merc(ParEllKrasovsky, p.lat * kDeg, p.lon * kDeg, E, N);
    EXPECT_NEAR(E, p.east, kMm);
    EXPECT_NEAR(N, p.north, kMm);
    TransXY_BL_Merc(ParEllKrasovsky, E, N, B, L);
    EXPECT_NEAR(B, p.lat * kDeg, kMmAngle);
    EXPECT_NEAR(L, p.lon * kDeg, kMmAngle);
  }
  const PlanePoint sphere[] = {
      {37, 55, 4118821.1594, 7361866.1131},
      {-70, -40, -7792364.3555, -4865942.2795},
  };
  for (const PlanePoint& p : sphere) {
    double E, N, B, L;
    TransBL_XY_MercSphere(p.lat * kDeg, p.lon * kDeg, E, N);
    EXPECT_NEAR(E, p.east, kMm);
    EXPECT_NEAR(N, p.north, kMm);
    TransXY_BL_MercSphere(E, N, B, L);
    EXPECT_NEAR(B, p.lat * kDeg, 1e-14);
    EXPECT_NEAR(L, p.lon * kDeg, 1e-14);
  }
}

struct LambertCase {
  const TParEll* ell;
  double phi1, phi2, phiF, lamF;  // degrees; phi2 unused with one parallel
  PlanePoint p;
};

// Two standard parallels:
//   cs2cs -f "%.4f" +proj=longlat +ellps=WGS84 +to +proj=lcc +ellps=WGS84
//         +lat_1=33 +lat_2=45 +lat_0=23 +lon_0=-96 +x_0=0 +y_0=0
//   cs2cs ... +ellps=krass +lat_1=-30 +lat_2=-50 +lat_0=-40 +lon_0=25
// (the second a cone opening to the south).
const LambertCase kLambert2[] = {
    {&ParEllWGS84, 33, 45, 23, -96, {-75, 35, 1894366.8236, 1564695.5629}},
    {&ParEllWGS84, 33, 45, 23, -96, {-120, 48, -1783057.7904, 3022113.8426}},
    {&ParEllKrasovsky, -30, -50, -40, 25, {20, -35, -451126.2338, 534592.2900}},
    {&ParEllKrasovsky, -30, -50, -40, 25, {35, -55, 652222.7710, -1698509.9632}},
};
// One standard parallel:
//   cs2cs ... +ellps=krass +lat_1=50 +lat_0=50 +lon_0=30 +k_0=1
//   cs2cs ... +ellps=krass +lat_1=-45 +lat_0=-45 +lon_0=170 +k_0=1
const LambertCase kLambert1[] = {
    {&ParEllKrasovsky, 50, 0, 0, 30, {20, 45, -789031.1547, -503774.0407}},
    {&ParEllKrasovsky, 50, 0, 0, 30, {41, 62, 588479.0520, 1390061.7767}},
    {&ParEllKrasovsky, -45, 0, 0, 170, {165, -40, -428284.7930, 542895.6468}},
    {&ParEllKrasovsky, -45, 0, 0, 170, {178, -50, 574893.3381, -585036.2829}},
};

TEST(Projections, LambertAgreesWithProjOnBothHemispheres) {
  for (const LambertCase& c : kLambert2) {
    double E, N, B = 1, L = 1;
    TransBL_XY_Lamb2(*c.ell, c.p.lat * kDeg, c.p.lon * kDeg, c.phi1 * kDeg, c.phi2 * kDeg,
                     c.phiF * kDeg, c.lamF * kDeg, E, N);
    EXPECT_NEAR(E, c.p.east, kMm) << c.p.lon << " " << c.p.lat;
    EXPECT_NEAR(N, c.p.north, kMm);
    ASSERT_TRUE(TransXY_BL_Lamb2(*c.ell, c.p.east, c.p.north, c.phi1 * kDeg, c.phi2 * kDeg,
                                 c.phiF * kDeg, c.lamF * kDeg, B, L));
    EXPECT_NEAR(B, c.p.lat * kDeg, kMmAngle);
    EXPECT_NEAR(L, c.p.lon * kDeg, kMmAngle) << c.p.lon << " " << c.p.lat;
  }
  for (const LambertCase& c : kLambert1) {
    double E, N, B = 1, L = 1;
    TransBL_XY_Lamb1(*c.ell, c.p.lat * kDeg, c.p.lon * kDeg, c.phi1 * kDeg, c.lamF * kDeg, E, N);
    EXPECT_NEAR(E, c.p.east, kMm) << c.p.lon << " " << c.p.lat;
    EXPECT_NEAR(N, c.p.north, kMm);
    ASSERT_TRUE(TransXY_BL_Lamb1(*c.ell, c.p.east, c.p.north, c.phi1 * kDeg, c.lamF * kDeg, B,
                                 L));
    EXPECT_NEAR(B, c.p.lat * kDeg, kMmAngle);
    EXPECT_NEAR(L, c.p.lon * kDeg, kMmAngle) << c.p.lon << " " << c.p.lat;
  }
}

TEST(Projections, LambertInverseReportsNoConvergence) {
  double B = 5, L = 5;
  const double nan = std::nan("");
  EXPECT_FALSE(TransXY_BL_Lamb1(ParEllWGS84, nan, 0, 50 * kDeg, 0, B, L));
  EXPECT_EQ(B, 0);
  EXPECT_EQ(L, 0);
  B = L = 5;
  EXPECT_FALSE(TransXY_BL_Lamb2(ParEllWGS84, 0, nan, 33 * kDeg, 45 * kDeg, 23 * kDeg, 0, B, L));
  EXPECT_EQ(B, 0);
  EXPECT_EQ(L, 0);
}

}  // namespace
