// Exterior orientation: the projections of a vertical photo both ways, angles
// and centre recovered from points made by an independent projection, and
// the failures on degenerate input.
#include <gtest/gtest.h>

#include <cmath>

#include "landscribe/raster/georef/OrientUnit.h"

namespace {

constexpr double kDeg = M_PI / 180;

struct Truth {
  double alfa, omega, kappa, Xc, Yc, H, f;
};

// Ground to photo through the rotation matrix built here from the angles.
void ProjectPoint(const Truth& t, double X, double Y, double Z, double& x, double& y) {
  const double sa = std::sin(t.alfa), ca = std::cos(t.alfa), so = std::sin(t.omega), co = std::cos(t.omega),
               sk = std::sin(t.kappa), ck = std::cos(t.kappa);
  const double a1 = ca * ck - sa * so * sk, a2 = -ca * sk - sa * so * ck, a3 = -sa * co;
  const double b1 = co * sk, b2 = co * ck, b3 = -so;
  const double c1 = sa * ck + ca * so * sk, c2 = -sa * sk + ca * so * ck, c3 = ca * co;
  const double dX = X - t.Xc, dY = Y - t.Yc, dZ = Z - t.H;
  const double D = a3 * dX + b3 * dY + c3 * dZ;
  x = -t.f * (a1 * dX + b1 * dY + c1 * dZ) / D;
  y = -t.f * (a2 * dX + b2 * dY + c2 * dZ) / D;
}

void AddPoints(TPriv& p, const Truth& t, bool level) {
  int id = 0;
  for (double gx : {-600.0, -150.0, 250.0, 700.0})
    for (double gy : {-500.0, 50.0, 550.0}) {
      const double X = t.Xc + gx, Y = t.Yc + gy, Z = level ? 120.0 : 100.0 + 0.05 * gx - 0.08 * gy;
      double x, y;
      ProjectPoint(t, X, Y, Z, x, y);
      ASSERT_TRUE(p.AddOpozn(OpoznRec{++id, x, y, X, Y, Z, 1.0}));
    }
}

TEST(Orientation, VerticalPhotoBothWays) {
  TPriv p;
  p.SetFoc(100);
  p.VneshPar[kParXc].Par = 5000;
  p.VneshPar[kParYc].Par = 7000;
  p.VneshPar[kParH].Par = 1500;
  double x, y;
  EXPECT_FALSE(p.Suf_Foto(5100, 7000, 500, x, y));  // no solution yet
  EXPECT_EQ(x, 0);
  // A solution of a vertical photo: three points straight from the model.
  Truth t{0, 0, 0, 5000, 7000, 1500, 100};
  AddPoints(p, t, true);
  VneshParArr par{};
  ASSERT_TRUE(p.CalcVneshPar(par));
  EXPECT_NEAR(par[kParAlfa].Par, 0, 1e-12);
  ASSERT_TRUE(p.Suf_Foto(5100, 7000, 500, x, y));
  EXPECT_NEAR(x, 10, 1e-9);
  EXPECT_NEAR(y, 0, 1e-9);
  double X, Y;
  ASSERT_TRUE(p.Foto_Suf(10, 0, 500, X, Y));
  EXPECT_NEAR(X, 5100, 1e-8);
  EXPECT_NEAR(Y, 7000, 1e-8);
  p.ClearAll();
  EXPECT_FALSE(p.Suf_Foto(5100, 7000, 500, x, y));
  EXPECT_FALSE(p.Foto_Suf(10, 0, 500, X, Y));
  EXPECT_EQ(X, 0);
}

TEST(Orientation, RecoversKnownAnglesAndCentre) {
  const Truth cases[] = {
      {2 * kDeg, -1.5 * kDeg, 3 * kDeg, 412000, 6120000, 1800, 100},
      {-3 * kDeg, 2.5 * kDeg, -4 * kDeg, 0, 0, 1200, 150},
      {1 * kDeg, 1 * kDeg, 10 * kDeg, 5e5, 5e5, 3000, 70},
  };
  const double arcsec = kOrientConverged;
  for (const Truth& t : cases) {
    for (bool level : {true, false}) {
      SCOPED_TRACE(testing::Message() << "f " << t.f << " level " << level);
      TPriv p;
      p.SetFoc(t.f);
      AddPoints(p, t, level);
      VneshParArr par{};
      ASSERT_TRUE(p.CalcVneshPar(par));
      EXPECT_NEAR(par[kParAlfa].Par, t.alfa, arcsec);
      EXPECT_NEAR(par[kParOmega].Par, t.omega, arcsec);
      EXPECT_NEAR(par[kParKappa].Par, t.kappa, arcsec);
      if (level) {  // the centre formula is exact on level ground
        EXPECT_NEAR(par[kParXc].Par, t.Xc, 0.01);
        EXPECT_NEAR(par[kParYc].Par, t.Yc, 0.01);
        EXPECT_NEAR(par[kParH].Par, t.H, 0.01);
      }
      // A second solution from the held angles gives the same.
      VneshParArr again{};
      ASSERT_TRUE(p.CalcVneshPar(again));
      EXPECT_NEAR(again[kParAlfa].Par, t.alfa, arcsec);
      EXPECT_NEAR(again[kParKappa].Par, t.kappa, arcsec);
    }
  }
}

TEST(Orientation, DegenerateInputFailsAndLeavesTheSolution) {
  Truth t{1 * kDeg, 0, 0, 1000, 1000, 1000, 100};
  {  // fewer than three points
    TPriv p;
    p.SetFoc(100);
    double x, y;
    ProjectPoint(t, 1100, 1000, 0, x, y);
    ASSERT_TRUE(p.AddOpozn({1, x, y, 1100, 1000, 0, 1}));
    ASSERT_TRUE(p.AddOpozn({2, x + 1, y, 1110, 1000, 0, 1}));
    VneshParArr par{};
    par[kParAlfa].Par = 42;
    EXPECT_FALSE(p.CalcVneshPar(par));
    EXPECT_EQ(par[kParAlfa].Par, 42);
    EXPECT_FALSE(p.FlagCalcVneshPar);
  }
  {  // every point on one ground spot: Q of each pair is 0
    TPriv p;
    p.SetFoc(100);
    for (int i = 1; i <= 4; ++i) ASSERT_TRUE(p.AddOpozn({i, double(i), double(i * i), 500, 500, 0, 1}));
    VneshParArr par{};
    EXPECT_FALSE(p.CalcVneshPar(par));
    EXPECT_FALSE(p.FlagCalcVneshPar);
  }
  {  // a zero focal length
    TPriv p;
    AddPoints(p, t, true);
    p.SetFoc(0);
    VneshParArr par{};
    EXPECT_FALSE(p.CalcVneshPar(par));
  }
  {  // a failed solution after a good one keeps the good one
    TPriv p;
    p.SetFoc(100);
    AddPoints(p, t, true);
    VneshParArr par{};
    ASSERT_TRUE(p.CalcVneshPar(par));
    const double H = p.VneshPar[kParH].Par;
    p.ClearOpozn();
    ASSERT_TRUE(p.AddOpozn({1, 0, 0, 0, 0, 0, 1}));
    EXPECT_FALSE(p.CalcVneshPar(par));
    EXPECT_EQ(p.VneshPar[kParH].Par, H);
    EXPECT_TRUE(std::isfinite(p.VneshPar[kParAlfa].Par));
  }
}

}  // namespace
