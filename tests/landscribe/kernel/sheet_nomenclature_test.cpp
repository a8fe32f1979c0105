#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "landscribe/kernel/PolyMetric.h"
#include "landscribe/kernel/SheetNomenclature.h"

#include "test_shapes.h"

namespace {

struct SheetCase {
  double L, B;
  const char* name;
  const char* code;
};

TEST(SheetNomenclature, NamesAndCodes) {
  const SheetCase cases[] = {
      {37.6, 55.75, "N-37-02", "n55e37c"},
      {40.5, 64.5, "Q-37-35", "n64e40s"},
      {41.5, 64.5, "Q-37-35", "n64e40s"},  // double-width cells north of 60
      {-75.5, 40.2, "K-18-33", "n40w76s"},
      {0.5, 0.1, "A-31-31", "n0e0s"},
      {-0.5, 0.9, "A-30-30", "n0w1n"},
      {179.9, 83.99, "U-60-05", "n83e178c"},
      {-179.9, 60.0, "P-1-31", "n60w180s"},
      {37.0, 56.0, "O-37-32", "n56e37s"},     // a corner belongs to the sheet to its north-east
      {37.6, 55.3333333333, "N-37-08", "n54e37n"},
      // South of the equator the cells are numbered from the sheet's
      // north-west corner too, that is from the side of the equator.
      {-75.5, -40.2, "K-18-03", "s41w76c"},
      {-75.5, -43.9, "K-18-33", "s44w76s"},
      {20.2, -0.5, "A-34-03", "s1e20c"},
      {20.2, -4.0, "B-34-03", "s5e20c"},
  };
  for (const SheetCase& c : cases) {
    std::string name = "old", code = "old";
    ASSERT_TRUE(GetNomenclature200(name, code, c.L, c.B)) << c.L << " " << c.B;
    EXPECT_EQ(name, c.name) << c.L << " " << c.B;
    EXPECT_EQ(code, c.code) << c.L << " " << c.B;
  }
}

// The cells of the examples: west and south edges in degrees (longitudes
// shifted back from 0..360), 1 degree wide (2 north of 60) and 40' high.
TEST(SheetNomenclature, FramesOfTheExamples) {
  struct Frame {
    double L, B;
    int number;
    double west, south;
  } frames[] = {
    {37.6, 55.75, 2, 37, 55 + 1.0 / 3},
    {40.5, 64.5, 35, 40, 64},
    {41.5, 64.5, 35, 40, 64},
    {-75.5, 40.2, 33, -76, 40},
    {-75.5, -40.2, 3, -76, -40 - 2.0 / 3},
  };
  for (const Frame& f : frames) {
    const int r = static_cast<int>(std::fabs(f.B) / 4);
    const int c0 = static_cast<int>((f.L + 180) / 6);
    const double lo = f.B >= 0 ? 4.0 * r : -4.0 * (r + 1);
    double W = 0, S = 0;
    EXPECT_EQ(CalcSheet200Numb(W, S, 6.0 * c0, lo, 6.0 * c0 + 6, lo + 4, f.L + 180, f.B), f.number);
    EXPECT_NEAR(W - 180, f.west, 1e-12) << f.L << " " << f.B;
    EXPECT_NEAR(S, f.south, 1e-12) << f.L << " " << f.B;
  }
}

TEST(SheetNomenclature, OutsideTheGridIsRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // L = 180 would be column 61 and |B| >= 84 has no row letter.
  const double bad[][2] = {{-180, 10}, {180, 10}, {10, 90.5}, {10, -90.5}, {10, 84},
                           {10, -84},  {10, 90}, {nan, 10}, {10, nan},   {1e300, 10}};
  for (const auto& p : bad) {
    std::string name = "keep", code = "keep";
    EXPECT_FALSE(GetNomenclature200(name, code, p[0], p[1])) << p[0] << " " << p[1];
    EXPECT_EQ(name, "keep");
    EXPECT_EQ(code, "keep");
  }
}

TEST(SheetNomenclature, EveryPointGetsAWellFormedName) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> dl(-179.999, 179.999), db(-83.999, 83.999);
  for (int i = 0; i < 20000; ++i) {
    const double L = dl(rng), B = db(rng);
    std::string name, code;
    ASSERT_TRUE(GetNomenclature200(name, code, L, B));
    const int n = std::stoi(name.substr(name.rfind('-') + 1));
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 36);
    if (std::fabs(B) >= 60) {
      ASSERT_EQ(n % 2, 1) << name;
    }
    // The cell really holds the point: its west edge and its south edge (or
    // north edge in the south) lie within one cell size of it.
    double W = 0, S = 0;
    const int r = static_cast<int>(std::fabs(B) / 4);
    const int c0 = static_cast<int>((L + 180) / 6);
    const double lo = B >= 0 ? 4.0 * r : -4.0 * (r + 1);
    ASSERT_EQ(CalcSheet200Numb(W, S, 6.0 * c0, lo, 6.0 * c0 + 6, lo + 4, L + 180, B), n);
    ASSERT_LE(W, L + 180 + 1e-9);
    ASSERT_LT(L + 180 - W, std::fabs(B) >= 60 ? 2.0 : 1.0);
    ASSERT_LE(S, B + 1e-9);
    ASSERT_LT(B - S, 2.0 / 3.0 + 1e-9);
  }
}

TEST(SheetNomenclature, CellOfASheet) {
  double W = -1, S = -1;
  EXPECT_EQ(CalcSheet200Numb(W, S, 216, 52, 222, 56, 217.6, 55.75), 2);
  EXPECT_DOUBLE_EQ(W, 217);
  EXPECT_NEAR(S, 55 + 1.0 / 3, 1e-12);
  // A point on the north or east edge counts to the last cell, not a 7th.
  EXPECT_EQ(CalcSheet200Numb(W, S, 216, 52, 222, 56, 222, 56), 6);
  EXPECT_EQ(CalcSheet200Numb(W, S, 216, 52, 222, 56, 216, 52), 31);
  // Empty bounds and points that are no numbers give no cell.
  EXPECT_EQ(CalcSheet200Numb(W, S, 216, 52, 216, 56, 217, 53), 0);
  EXPECT_EQ(CalcSheet200Numb(W, S, 216, 52, 222, 56, std::nan(""), 53), 0);
}

TEST(SheetNomenclature, DegreeMinuteSecondConversions) {
  double d = 0, m = 0, s = 0, v = 0;
  DegToDegMinSec(55.7525, d, m, s);
  EXPECT_EQ(d, 55);
  EXPECT_EQ(m, 45);
  EXPECT_NEAR(s, 9, 1e-9);
  DegMinSecToDeg(55, 45, 9, v);
  EXPECT_NEAR(v, 55.7525, 1e-14);
  // Every component keeps the sign.
  DegToDegMinSec(-30.5, d, m, s);
  EXPECT_EQ(d, -30);
  EXPECT_EQ(m, -30);
  EXPECT_NEAR(s, 0, 1e-9);
  DegToDegMin(-30.25, d, m);
  EXPECT_EQ(d, -30);
  EXPECT_EQ(m, -15);
  DegMinToDeg(-30, -15, v);
  EXPECT_EQ(v, -30.25);

  std::mt19937 rng(3);
  std::uniform_real_distribution<double> any(-180, 180);
  for (int i = 0; i < 10000; ++i) {
    const double x = any(rng);
    DegToDegMinSec(x, d, m, s);
    ASSERT_EQ(d, std::trunc(d));
    ASSERT_EQ(m, std::trunc(m));
    ASSERT_LT(std::fabs(m), 60);
    ASSERT_LT(std::fabs(s), 60 + 1e-9);
    DegMinSecToDeg(d, m, s, v);
    ASSERT_NEAR(v, x, 1e-12) << x;
    DegToDegMin(x, d, m);
    DegMinToDeg(d, m, v);
    ASSERT_NEAR(v, x, 1e-12) << x;
  }
}

TEST(SheetNomenclature, SnappingToMinutes) {
  struct Case {
    int step;
    double in, out;
  } cases[] = {
      {15, 37.99, 38},              // 59.4 minutes snap to 60 and carry
      {10, 55.75, 55 + 40.0 / 60},  // 45 / 10 = 4.5 goes to the even 4
      {10, 55 + 26.0 / 60, 55.5},
      {20, -37.99, -38},
      {30, -10.3, -10.5},
      {0, 12.345, 12.345},  // no step: unchanged
  };
  for (const Case& c : cases) {
    double v = c.in;
    EXPECT_TRUE(RoundDegToMinStep(c.step, v));
    EXPECT_NEAR(v, c.out, 1e-12) << c.step << " " << c.in;
  }
  double inf = std::numeric_limits<double>::infinity();
  EXPECT_TRUE(RoundDegToMinStep(10, inf));
  EXPECT_TRUE(std::isinf(inf));
}

TEST(SheetNomenclature, FrameSnapping) {
  const TFrameDouble f0{55.74, 37.26, 55.74, 37.49, 55.58, 37.49, 55.58, 37.26};
  TFrameDouble f = f0;
  EXPECT_FALSE(RoundFrameToSheet(25000, f));
  EXPECT_EQ(std::memcmp(&f, &f0, sizeof f), 0);

  f = f0;
  EXPECT_TRUE(RoundFrameToSheet(1000000, f));
  const double all[8] = {f.X1, f.Y1, f.X2, f.Y2, f.X3, f.Y3, f.X4, f.Y4};
  const double want[8] = {56, 37, 56, 37, 56, 37, 56, 37};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(all[i], want[i]) << i;

  f = f0;
  EXPECT_TRUE(RoundFrameToSheet(50000, f));
  EXPECT_NEAR(+f.X1, 55 + 40.0 / 60, 1e-12);  // 44.4' to 10'
  EXPECT_NEAR(+f.Y1, 37.25, 1e-12);           // 15.6' to 15'
  EXPECT_NEAR(+f.Y2, 37.5, 1e-12);            // 29.4' to 30'
  EXPECT_NEAR(+f.X3, 55 + 30.0 / 60, 1e-12);  // 34.8' to 30'

  f = f0;
  EXPECT_TRUE(RoundFrameToSheet(100000, f));
  EXPECT_NEAR(+f.X1, 55 + 40.0 / 60, 1e-12);
  EXPECT_NEAR(+f.Y1, 37.5, 1e-12);  // 15.6' to 30' (nearest of 0 and 30)

  f = f0;
  EXPECT_TRUE(RoundFrameToSheet(200000, f));
  EXPECT_NEAR(+f.X3, 55 + 40.0 / 60, 1e-12);  // 34.8' to 40'
  EXPECT_EQ(+f.Y1, 37);
  EXPECT_EQ(+f.Y2, 37);
}

using testshapes::Pts;
using testshapes::LoadParts;

void ExpectPoint(const TPointDouble& p, double x, double y) {
  EXPECT_EQ(+p.X, x);
  EXPECT_EQ(+p.Y, y);
}

TEST(SheetNomenclature, FrameCorners) {
  TPolyMetric m;
  TPointDouble c1, c2, c3, c4;
  // Drawn from corner (0, 0): corners come out as drawing vertices 2, 3, 4, 1.
  LoadParts(m, {{{0, 0}, {0, 10}, {8, 10}, {8, 0}, {0, 0}}});
  ASSERT_TRUE(FindRectCorners(m, c1, c2, c3, c4));
  ExpectPoint(c1, 0, 10);
  ExpectPoint(c2, 8, 10);
  ExpectPoint(c3, 8, 0);
  ExpectPoint(c4, 0, 0);

  // Not closed, with a repeated vertex and a point in the middle of a side:
  // the metric is cleaned and closed, the straight vertex skipped.
  LoadParts(m, {{{0, 0}, {0, 5}, {0, 10}, {0, 10}, {8, 11}, {8, 0}}});
  ASSERT_TRUE(FindRectCorners(m, c1, c2, c3, c4));
  EXPECT_EQ(m.CountPoints(), 6);
  ExpectPoint(c1, 0, 10);
  ExpectPoint(c4, 0, 0);

  // A triangle, a two-part polygon, and a shape with only three right angles.
  LoadParts(m, {{{0, 0}, {0, 10}, {8, 0}, {0, 0}}});
  EXPECT_FALSE(FindRectCorners(m, c1, c2, c3, c4));
  ExpectPoint(c1, 0, 0);
  LoadParts(m, {{{0, 0}, {0, 10}, {8, 10}, {8, 0}, {0, 0}}, {{2, 2}, {2, 3}, {3, 3}, {2, 2}}});
  EXPECT_FALSE(FindRectCorners(m, c1, c2, c3, c4));
  LoadParts(m, {{{0, 0}, {0, 10}, {8, 10}, {0, 0}}});
  EXPECT_FALSE(FindRectCorners(m, c1, c2, c3, c4));
  LoadParts(m, {{{0, 0}, {0, 10}, {10, 10}, {20, 0}, {0, 0}}});  // right angles at 10 and 0 only
  EXPECT_FALSE(FindRectCorners(m, c1, c2, c3, c4));
  ExpectPoint(c1, 0, 10);
  ExpectPoint(c2, 0, 0);
  ExpectPoint(c3, 0, 0);
}

}  // namespace
