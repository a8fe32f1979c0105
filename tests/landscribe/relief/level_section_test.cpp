// The isolines' section of a triangle by a level gives the kernel's points
// bit for bit: random triangles, triangles with vertices on the level, flat
// edges, repeated vertices, and far coordinates that go to the kernel.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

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
    if (k % 17 == 0) v[1].Y = v[2].Y;                 // equal Y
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

// Crossings kept for the other triangle of an edge: on a steep network
// whose triangles hold many levels, each taken in a random order of
// triangles and levels, every section equals the one found alone, bit for
// bit (so a crossing is never handed to another level or another edge).
TEST(LevelSection, SharedCrossingsAsFoundAlone) {
  constexpr int kSide = 40;
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<TXYZ> pts;
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i)
      pts.push_back({1000 + i * 7.5 + u(rng), 2000 + j * 7.5 + u(rng), std::round(u(rng) * 300) / 4});
  struct TTri {
    int32_t N[3];
  };
  std::vector<TTri> tris;
  for (int j = 0; j + 1 < kSide; ++j)
    for (int i = 0; i + 1 < kSide; ++i) {
      const int32_t a = j * kSide + i + 1, b = a + 1, c = a + kSide, d = c + 1;
      tris.push_back({{a, b, d}});
      tris.push_back({{a, d, c}});
    }
  std::vector<std::pair<int32_t, int32_t>> work;  // (triangle, level)
  for (int32_t t = 0; t < int32_t(tris.size()); ++t)
    for (int32_t l = 0; l <= 75; ++l) work.push_back({t, l});
  std::shuffle(work.begin(), work.end(), rng);
  // Runs of neighbours too, where the kept crossings are met again soonest.
  std::sort(work.begin(), work.begin() + int64_t(work.size() / 2));
  // The usual number of crossings kept, and four, where every slot serves
  // many edges and levels.
  for (const uint32_t bits : {12u, 2u}) {
    TEdgeCuts cuts(bits);
    int cut = 0;
    for (const auto& [t, l] : work) {
      const TTri& T = tris[size_t(t)];
      const TXYZ* v[3] = {&pts[size_t(T.N[0] - 1)], &pts[size_t(T.N[1] - 1)], &pts[size_t(T.N[2] - 1)]};
      const double H = l;
      TPointDouble a1{7, 7}, a2{7, 7}, s1{9, 9}, s2{9, 9};
      const bool ra = LevelSection(*v[0], *v[1], *v[2], a1, a2, H);
      const bool rs = LevelSection(v, T.N, s1, s2, H, l + 1, cuts);
      ASSERT_EQ(ra, rs) << t << " " << l << " " << bits;
      cut += ra;
      ASSERT_EQ(a1.X, s1.X);
      ASSERT_EQ(a1.Y, s1.Y);
      ASSERT_EQ(a2.X, s2.X);
      ASSERT_EQ(a2.Y, s2.Y);
    }
    EXPECT_GT(cut, 20000);
  }
}

}  // namespace
