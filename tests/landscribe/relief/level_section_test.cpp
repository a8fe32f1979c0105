// The isolines' section of a triangle by a level gives the kernel's points
// bit for bit: random triangles, triangles with vertices on the level, flat
// edges, repeated vertices, and far coordinates that go to the kernel.
#include <gtest/gtest.h>

#include <random>

#include "landscribe/kernel/GeomUnit.h"
#include "landscribe/relief/isolines/LevelSection.h"

namespace {

int gCut = 0;

void Same(const TXYZ& a, const TXYZ& b, const TXYZ& c, double H) {
  TPointDouble k1{7, 7}, k2{7, 7}, f1{9, 9}, f2{9, 9};
  const bool rk = CalcTriangleSection(a, b, c, k1, k2, H);
  const bool rf = LevelSection(a, b, c, f1, f2, H);
  ASSERT_EQ(rk, rf) << a.X << " " << a.Z << " " << H;
  gCut += rk;
  ASSERT_EQ(k1.X, f1.X);
  ASSERT_EQ(k1.Y, f1.Y);
  ASSERT_EQ(k2.X, f2.X);
  ASSERT_EQ(k2.Y, f2.Y);
}

TEST(LevelSection, SameAsTheKernelBitForBit) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  const double scales[] = {1, 1000, 7.3e6, 1e-3};
  for (int k = 0; k < 200000; ++k) {
    const double s = scales[k % 4];
    const double ox = (k % 3) * 5e6, oy = (k % 5) * 3e5;
    TXYZ v[3];
    for (TXYZ& p : v) p = TXYZ{ox + s * u(rng), oy + s * u(rng), std::round(u(rng) * 8) / 2};
    if (k % 7 == 0) v[1].Z = v[0].Z;                  // a flat edge
    if (k % 11 == 0) v[2].X = v[0].X;                 // equal X
    if (k % 13 == 0) v[2] = v[1];                     // a repeated vertex
    if (k % 2 == 0) v[0].Z += u(rng) * 1e-3;          // off the half steps
    const double H = (k % 3 == 0) ? v[k % 3].Z : std::round(u(rng) * 8) / 2 + (k % 5 == 0 ? u(rng) : 0);
    Same(v[0], v[1], v[2], H);
  }
  EXPECT_GT(gCut, 60000);
}

TEST(LevelSection, FarAndNonFiniteCoordinatesGoToTheKernel) {
  Same({3e38, 0, 0}, {-3e38, 1, 10}, {0, 5, 5}, 3);
  Same({1e37, 0, 0}, {2e37, 1, 10}, {0, 5, 5}, 3);
  Same({NAN, 0, 0}, {1, 1, 10}, {0, 5, 5}, 3);
  Same({0, 0, 0}, {1, 1, 10}, {0, 5, 5}, NAN);
}

}  // namespace
