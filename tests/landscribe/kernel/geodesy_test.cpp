#include "landscribe/kernel/Geodesy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kDeg = std::numbers::pi / 180;

void ExpectNegated(const TParTrans& f, const TParTrans& b) {
  EXPECT_EQ(b.OmX, -f.OmX);
  EXPECT_EQ(b.OmY, -f.OmY);
  EXPECT_EQ(b.OmZ, -f.OmZ);
  EXPECT_EQ(b.dX, -f.dX);
  EXPECT_EQ(b.dY, -f.dY);
  EXPECT_EQ(b.dZ, -f.dZ);
  EXPECT_EQ(b.m, -f.m);
}

TEST(Ellipsoids, TableHoldsTheReferenceValues) {
  InitParEll();
  EXPECT_DOUBLE_EQ(ParEllKrasovsky.a, 6378245);
  EXPECT_EQ(ParEllKrasovsky.e2, 0.006693421622965943);
  EXPECT_EQ(ParEllWGS84.e2, 0.006694379990141317);
  EXPECT_EQ(ParEllKrasovsky.al, 1 / 298.3);
  // NAD27 sits on Clarke 1880, not Clarke 1866.
  EXPECT_EQ(ParEllClarke1880.a, 6378249.145);
  EXPECT_EQ(ParEllClarke1880.al, 1 / 293.465);
  EXPECT_EQ(ParEllClarke1880.Name, "Кларк 1880");
  EXPECT_EQ(ParEllTable[3].Name, "Кларк 1866");
  EXPECT_EQ(ParEllWGS72.a, 6378135);
  EXPECT_EQ(ParEllWGS72.Name, "WGS-72");
  EXPECT_EQ(ParEllEverest1956.Name, "Everest 1956-57");
  EXPECT_EQ(ParEllAiry1830.a, 6377563.396);
  EXPECT_EQ(ParEllInternational1924.a, 6378388);
  EXPECT_EQ(ParEllPZ90.al, 1 / 298.257839);
  for (const TParEll& e : ParEllTable) {
    EXPECT_GT(e.a, 6377000);
    EXPECT_NEAR(e.e2, 2 * e.al - e.al * e.al, 1e-18) << e.a;
  }
}

TEST(TransSK, OppositeSetsAreNegatedAndRotationsInRadians) {
  TTransSK t;
  ExpectNegated(t.ParTransPZ9002_WGS84, t.ParTransWGS84_PZ9002);
  ExpectNegated(t.ParTransPZ90_WGS84, t.ParTransWGS84_PZ90);
  ExpectNegated(t.ParTransSK42_PZ90, t.ParTransPZ90_SK42);
  ExpectNegated(t.ParTransSK95_PZ90, t.ParTransPZ90_SK95);
  ExpectNegated(t.ParTransNAD27_WGS84, t.ParTransWGS84_NAD27);
  ExpectNegated(t.ParTransEurop1950_WGS84, t.ParTransWGS84_Europ1950);
  ExpectNegated(t.ParTransOSGB36_WGS84, t.ParTransWGS84_OSGB36);
  ExpectNegated(t.ParTransIndia1962_WGS84, t.ParTransWGS84_India1962);
  ExpectNegated(t.ParTransWGS72_WGS84, t.ParTransWGS84_WGS72);
  EXPECT_NEAR(t.ParTransSK42_PZ90.OmZ, -0.66 * ArcSecond, 1e-20);
  EXPECT_NEAR(t.ParTransWGS72_WGS84.OmZ, -0.554 * ArcSecond, 1e-20);
  EXPECT_EQ(t.ParTransPZ90_WGS84.m, -1.2e-07);
}

// Linearised seven-parameter shifts agree with PROJ's helmert operation
// (small-angle form, coordinate frame convention), computed by
//   echo "2846290.1 2144784.6 5201219.9" | cct -d 4 +proj=helmert <set>
//   SK42->PZ90:  +x=25 +y=-141 +z=-80 +rx=0 +ry=-0.35 +rz=-0.66 +s=0
//   PZ90->WGS84: +x=-1.1 +y=-0.3 +z=-0.9 +rx=0 +ry=0 +rz=-0.2 +s=-0.12
//   WGS72->WGS84: +x=0 +y=0 +z=4.5 +rx=0 +ry=0 +rz=-0.554 +s=0.219
// each with +convention=coordinate_frame.
TEST(TransSK, GeocentricShiftsMatchProjHelmert) {
  TTransSK t;
  const TXYZ p{2846290.1, 2144784.6, 5201219.9};
  struct Case {
    void (TTransSK::*route)(const TXYZ&, TXYZ&) const;
    TXYZ expected;
  };
  const Case cases[] = {
      {&TTransSK::TransSK42_PZ90, {2846317.0629, 2144652.7075, 5201135.0703}},
      {&TTransSK::TransPZ90_WGS84, {2846286.5788, 2144786.8025, 5201218.3759}},
      {&TTransSK::TransWGS72_WGS84, {2846284.9627, 2144792.7145, 5201225.5391}},
  };
  for (const Case& c : cases) {
    TXYZ r;
    (t.*c.route)(p, r);
    EXPECT_NEAR(r.X, c.expected.X, 1e-3);
    EXPECT_NEAR(r.Y, c.expected.Y, 1e-3);
    EXPECT_NEAR(r.Z, c.expected.Z, 1e-3);
  }
  TXYZ r, back;
  t.TransSK42_WGS84(p, r);
  t.TransWGS84_SK42(r, back);
  EXPECT_NEAR(back.X, p.X, 1e-3);
  EXPECT_NEAR(back.Y, p.Y, 1e-3);
  EXPECT_NEAR(back.Z, p.Z, 1e-3);
  TXYZ mid, two;
  t.TransSK42_PZ90(p, mid);
  t.TransPZ90_WGS84(mid, two);
  EXPECT_EQ(two.X, r.X);
  EXPECT_EQ(two.Y, r.Y);
  EXPECT_EQ(two.Z, r.Z);
}

// Geodetic to geocentric agrees with PROJ:
//   echo "37 55 150" | cct -d 4 +proj=cart +ellps=krass
TEST(TransSK, GeodeticGeocentricAgreeWithProjAndRoundTrip) {
  TTransSK t;
  TXYZ x;
  t.CalcXYZ_SK42(TBLH{55 * kDeg, 37 * kDeg, 150}, x);
  EXPECT_NEAR(x.X, 2928389.1378, 1e-3);
  EXPECT_NEAR(x.Y, 2206699.4951, 1e-3);
  EXPECT_NEAR(x.Z, 5201597.8087, 1e-3);
  t.CalcXYZ_SK42(TBLH{-40 * kDeg, -70 * kDeg, 0}, x);
  EXPECT_NEAR(x.X, 1673432.5579, 1e-3);
  EXPECT_NEAR(x.Y, -4597718.1658, 1e-3);
  EXPECT_NEAR(x.Z, -4078057.7491, 1e-3);

  for (double lat : {-89.9, -60.0, -10.0, 0.3, 45.0, 80.0}) {
    for (double lon : {0.0, 95.0, 180.0, 250.0, 359.0}) {
      for (double h : {-400.0, 0.0, 9000.0}) {
        const TBLH s{lat * kDeg, lon * kDeg, h};
        TXYZ g;
        TBLH b;
        t.CalcXYZ_WGS84(s, g);
        ASSERT_TRUE(t.CalcBLH_WGS84(g, b));
        EXPECT_NEAR(b.B, s.B, 2 * GeodesyEps);
        EXPECT_NEAR(b.L, s.L, 1e-12);
        EXPECT_NEAR(b.H, s.H, 1e-4);
      }
    }
  }
  // Negative longitudes come back reduced to [0, 2*pi).
  TXYZ g;
  TBLH b;
  t.CalcXYZ_PZ90(TBLH{30 * kDeg, -20 * kDeg, 0}, g);
  ASSERT_TRUE(t.CalcBLH_PZ90(g, b));
  EXPECT_NEAR(b.L, 340 * kDeg, 1e-12);
}

TEST(TransSK, CalcBLHOnTheAxesAndInEveryQuadrant) {
  const TParEll& e = ParEllKrasovsky;
  struct Case {
    TXYZ p;
    double B, L, H;
  } const cases[] = {
      {{0, 0, 6400000}, std::numbers::pi / 2, 0, 6400000 - e.a * std::sqrt(1 - e.e2)},
      {{0, 0, -6400000}, -std::numbers::pi / 2, 0, 6400000 - e.a * std::sqrt(1 - e.e2)},
      {{0, 0, 0}, 0, 0, -e.a},
      {{-6378245, 0, 0}, 0, std::numbers::pi, 0},
      {{0, 6378300, 0}, 0, std::numbers::pi / 2, 55},
  };
  for (const Case& c : cases) {
    TBLH r;
    EXPECT_TRUE(TTransSK::CalcBLH(c.p, r, e));
    EXPECT_NEAR(r.B, c.B, 1e-12);
    EXPECT_NEAR(r.L, c.L, 1e-12);
    EXPECT_NEAR(r.H, c.H, 1e-6);
  }
  TBLH r;
  ASSERT_TRUE(TTransSK::CalcBLH(TXYZ{-3000000, 0, 4000000}, r, e));
  EXPECT_NEAR(r.L, std::numbers::pi, 1e-12);
  ASSERT_TRUE(TTransSK::CalcBLH(TXYZ{3000000, -1000, 4000000}, r, e));
  EXPECT_GT(r.L, 1.5 * std::numbers::pi);
  EXPECT_LT(r.L, 2 * std::numbers::pi);
}

TEST(TransSK, CalcBLHStopsOnInputThatCannotConverge) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const TXYZ bad[] = {
      {nan, 1, 1}, {1, nan, 1}, {1, 1, nan}, {inf, 0, 5}, {1e6, 1e6, -inf},
      // Near the centre the arcsine of the iteration leaves its domain.
      {1, 1, 1},
  };
  for (const TXYZ& p : bad) {
    TBLH r{1, 1, 1};
    EXPECT_FALSE(TTransSK::CalcBLH(p, r, ParEllWGS84));
    EXPECT_TRUE(std::isnan(r.B));
    EXPECT_TRUE(std::isnan(r.H));
  }
}

// The differential SK-42 -> WGS-84 shift (two steps through PZ-90) against
// PROJ's rigorous chain
//   echo "37 55 0" | cct -d 9 +proj=pipeline +step +proj=cart +ellps=krass
//     +step +proj=helmert +x=25 +y=-141 +z=-80 +rx=0 +ry=-0.35 +rz=-0.66 +s=0
//           +convention=coordinate_frame
//     +step +proj=helmert +x=-1.1 +y=-0.3 +z=-0.9 +rx=0 +ry=0 +rz=-0.2
//           +s=-0.12 +convention=coordinate_frame
//     +step +inv +proj=cart +ellps=WGS84
// gives 36.998167730 55.000013844 4.926629638. The linearised differential
// formulas stay within about a centimetre of it.
TEST(TransSK, DifferentialShiftSK42ToWGS84) {
  TTransSK t;
  const TBLH s{55 * kDeg, 37 * kDeg, 0};
  TBLH r;
  t.TransBLHSK42_WGS84(s, r);
  EXPECT_NEAR(r.B / kDeg, 55.000013844, 0.02 / 111000);
  EXPECT_NEAR(r.L / kDeg, 36.998167730, 0.02 / 64000);
  EXPECT_NEAR(r.H, 4.926629638, 0.02);
  EXPECT_NEAR(r.B / kDeg, 55.0000139, 1e-7);
  EXPECT_NEAR(r.L / kDeg, 36.9981677, 1e-7);

  TBLH mid, two;
  t.TransBLHSK42_PZ90(s, mid);
  t.TransBLHPZ90_WGS84(mid, two);
  EXPECT_EQ(two.B, r.B);
  EXPECT_EQ(two.L, r.L);
  EXPECT_EQ(two.H, r.H);

  TBLH back;
  t.TransBLHWGS84_SK42(r, back);
  EXPECT_NEAR(back.B, s.B, 4e-8 * kDeg);
  EXPECT_NEAR(back.L, s.L, 4e-8 * kDeg);
  EXPECT_NEAR(back.H, s.H, 3e-3);

  // Source and target may be one variable.
  TBLH same = s;
  t.TransBLHSK42_WGS84(same, same);
  EXPECT_EQ(same.B, r.B);
  EXPECT_EQ(same.H, r.H);
}

// Three-parameter routes against PROJ's rigorous chains, e.g.
//   echo "-1.5 52.5 50" | cct -d 9 +proj=pipeline
//     +step +proj=cart +a=6377563.396 +rf=299.324965
//     +step +proj=helmert +x=371 +y=-111 +z=434 +convention=coordinate_frame
//     +step +inv +proj=cart +ellps=WGS84
// gives -1.501490934 52.500388772 97.412958170. Longitudes west of Greenwich
// go through unreduced.
TEST(TransSK, DifferentialShiftOSGB36AndRoundTrips) {
  TTransSK t;
  const TBLH s{52.5 * kDeg, -1.5 * kDeg, 50};
  TBLH r;
  t.TransBLHOSGB36_WGS84(s, r);
  EXPECT_NEAR(r.B / kDeg, 52.500388772, 0.05 / 111000);
  EXPECT_NEAR(r.L / kDeg, -1.501490934, 0.05 / 68000);
  EXPECT_NEAR(r.H, 97.412958170, 0.05);

  using Route = void (TTransSK::*)(const TBLH&, TBLH&) const;
  const std::pair<Route, Route> pairs[] = {
      {&TTransSK::TransBLHSK95_WGS84, &TTransSK::TransBLHWGS84_SK95},
      {&TTransSK::TransBLHSK42_SK95, &TTransSK::TransBLHSK95_SK42},
      {&TTransSK::TransBLHNAD27_WGS84, &TTransSK::TransBLHWGS84_NAD27},
      {&TTransSK::TransBLHEurop1950_WGS84, &TTransSK::TransBLHWGS84_Europ1950},
      {&TTransSK::TransBLHIndia1962_WGS84, &TTransSK::TransBLHWGS84_India1962},
      {&TTransSK::TransBLHWGS72_WGS84, &TTransSK::TransBLHWGS84_WGS72},
      {&TTransSK::TransBLHPZ9002_WGS84, &TTransSK::TransBLHWGS84_PZ9002},
  };
  for (const auto& [fwd, inv] : pairs) {
    TBLH a, b;
    (t.*fwd)(TBLH{40 * kDeg, 20 * kDeg, 100}, a);
    (t.*inv)(a, b);
    // The differential formulas are not exact inverses: shifts of several
    // hundred metres come back within a few centimetres.
    EXPECT_NEAR(b.B, 40 * kDeg, 1e-8);
    EXPECT_NEAR(b.L, 20 * kDeg, 1e-8);
    EXPECT_NEAR(b.H, 100, 0.1);
  }
}

}  // namespace
