/*
 * Checks the linear solver and the projective, affine and Helmert fits against known transforms
 * and against separate least-squares solutions in long double. A typical test sends source points
 * through known coefficients, may add a little noise, fits the result and compares transformed
 * points or coefficients. The fits take the target points first and the source points second;
 * exchanged, they would give the inverse mapping. Refusal tests preload the outputs with marker
 * values to show whether a failed call keeps or zeroes them.
 */
#include "landscribe/kernel/TransformFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "lsq_reference.h"

namespace {

using ld = long double;

using lsqref::QrLeastSquares;

// A linear congruential generator with a constant seed, so each test that makes its own Rng sees
// the same numbers on every run.
struct Rng {
  uint64_t s = 12345;
  double Next() {  // in [-1, 1)
    // Unsigned arithmetic wraps modulo 2^64, which the recurrence relies on.
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    // The upper 53 bits fit a double exactly; divided by 2^52 they lie in [0, 2), and subtracting
    // 1 gives [-1, 1).
    return static_cast<double>(s >> 11) / 4503599627370496.0 - 1.0;
  }
};

// The value initialisation leaves the entries past Count at zero. The list must fit the X and Y
// arrays of the structure.
TArrPointsXY Arr(const std::vector<TPointDouble>& pts) {
  TArrPointsXY a{};
  a.Count = static_cast<int32_t>(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    a.X[i] = pts[i].X;
    a.Y[i] = pts[i].Y;
  }
  return a;
}

// Clearing first lets a test refill the same container with another point set.
void Fill(TDoubleDoubleCont& c, const std::vector<TPointDouble>& pts) {
  c.Clear();
  for (const auto& p : pts) c.AddVal(p);
}

TEST(SolveLinSystem, PivotsAndReportsSingularSystems) {
  {
    // The first pivot is zero, so elimination has to exchange rows at once. The solution checks by
    // hand: in the first row 4/3 + 5/3 = 3.
    const ld A[9] = {0, 1, 1, 1, 2, 1, 1, 0, 2}, B[3] = {3, 4, 3};
    ld X[3];
    ASSERT_TRUE(SolveLinSystem(3, A, B, X));
    EXPECT_NEAR(double(X[0]), -1.0 / 3, 1e-15);
    EXPECT_NEAR(double(X[1]), 4.0 / 3, 1e-15);
    EXPECT_NEAR(double(X[2]), 5.0 / 3, 1e-15);
  }
  {
    // A zero on the diagonal is no reason to fail: rows are exchanged.
    const ld A[4] = {0, 1, 1, 0}, B[2] = {7, 9};
    ld X[2];
    ASSERT_TRUE(SolveLinSystem(2, A, B, X));
    EXPECT_EQ(X[0], 9);
    EXPECT_EQ(X[1], 7);
  }
  // In the third matrix the determinant is about 1e10 * 1e-9 = 10, so its size alone would not
  // reveal that the rows nearly coincide; the solver has to judge the pivots relative to the
  // entries.
  struct Bad {
    ld a[4];
  } const bad[] = {
      {{1, 2, 2, 4}},             // singular
      {{1, 1, 1, 1 + 1e-17L}},    // singular to working precision
      {{1e10L, 1, 1e10L, 1.0L + 1e-9L}},  // nearly dependent rows of unequal size
      {{0, 0, 1, 1}},             // a zero row
  };
  for (const Bad& b : bad) {
    const ld B[2] = {1, 2};
    // Preset to 5, so the zero expected below shows that a failed solve overwrites the output.
    ld X[2] = {5, 5};
    EXPECT_FALSE(SolveLinSystem(2, b.a, B, X)) << double(b.a[3]);
    EXPECT_EQ(X[0], 0);
  }
  ld X[1];
  const ld one[1] = {1};
  EXPECT_FALSE(SolveLinSystem(0, one, one, X));
  std::vector<ld> big(101 * 101, 1), rhs(101, 1), out(101);
  EXPECT_FALSE(SolveLinSystem(101, big.data(), rhs.data(), out.data()));

  // A well-conditioned system of order 12 with a known solution.
  Rng r;
  // The right side is built from a chosen x, so the solver must give that x back. The 4 added on
  // the diagonal outweighs the single entries, which lie in [-1, 1).
  const int n = 12;
  std::vector<ld> A(n * n), x(n), B(n, 0), got(n);
  for (int i = 0; i < n; ++i) {
    x[i] = r.Next() * 100;
    for (int j = 0; j < n; ++j) A[i * n + j] = r.Next() + (i == j ? 4 : 0);
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) B[i] += A[i * n + j] * x[j];
  ASSERT_TRUE(SolveLinSystem(n, A.data(), B.data(), got.data()));
  for (int i = 0; i < n; ++i) EXPECT_NEAR(double(got[i]), double(x[i]), 1e-12);
}

// Gauss-Krueger-sized coordinates: map sheets lie millions of metres from
// the origin.
const std::vector<TPointDouble> kSource = {{6100000, 7370000}, {6100900, 7370100}, {6101200, 7371300},
                                           {6099800, 7371100}, {6100400, 7370600}, {6100050, 7371450}};

TEST(TransformFit, ProjectiveReproducesAnExactTransform) {
  // The mapping divides by w = g x + h y + 1. At x = 6100000, y = 7370000 the tiny g and h still
  // give w = 1 + 0.0122 - 0.0111, about 1.0011, so they cannot be neglected.
  const KoefProjType k{1.0001,  0.002,  -1200.5, -0.003, 0.9998,
                       2500.25, 2e-9, -1.5e-9};
  std::vector<TPointDouble> tgt;
  for (const auto& p : kSource) {
    double x, y;
    ASSERT_EQ(TransPointProj(k, p.X, p.Y, x, y), 0);
    tgt.push_back({x, y});
  }
  // Four points give eight equations for the eight coefficients; six points give a surplus of
  // equations that agree with each other.
  for (size_t n : {size_t(4), kSource.size()}) {
    const std::vector<TPointDouble> s(kSource.begin(), kSource.begin() + n),
        t(tgt.begin(), tgt.begin() + n);
    KoefProjType fit{};
    ASSERT_EQ(CalcKoefProj(Arr(t), Arr(s), fit), 0) << n;
    // All six points are checked even when only four were fitted, so the transform must also hold
    // away from its own support. Points are compared rather than coefficients, because far from
    // the origin small changes in several coefficients can offset each other.
    for (const auto& p : kSource) {
      double x1, y1, x2, y2;
      TransPointProj(k, p.X, p.Y, x1, y1);
      TransPointProj(fit, p.X, p.Y, x2, y2);
      EXPECT_NEAR(x2, x1, 1e-6);
      EXPECT_NEAR(y2, y1, 1e-6);
    }
  }
}

TEST(TransformFit, ProjectiveFailures) {
  KoefProjType fit{1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<TPointDouble> three(kSource.begin(), kSource.begin() + 3);
  // Three points give only six equations for eight unknowns.
  EXPECT_EQ(CalcKoefProj(Arr(three), Arr(three), fit), -1);
  const std::vector<TPointDouble> four(kSource.begin(), kSource.begin() + 4);
  // Unequal counts are refused here, whereas CalcKoefAf below falls back to the shorter list.
  EXPECT_EQ(CalcKoefProj(Arr(kSource), Arr(four), fit), -1);
  TArrPointsXY many = Arr(kSource);
  // Only Count changes; the arrays still hold the six points, so the refusal has to come from the
  // count itself.
  many.Count = 101;
  EXPECT_EQ(CalcKoefProj(many, many, fit), -1);
  many.Count = -5;
  EXPECT_EQ(CalcKoefProj(many, many, fit), -1);
  // All source points on one line: no transform.
  const std::vector<TPointDouble> line = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  EXPECT_EQ(CalcKoefProj(Arr(four), Arr(line), fit), -3);
  // The first and last coefficients still hold their presets: a degenerate fit leaves the caller's
  // transform alone.
  EXPECT_EQ(fit.a, 1);
  EXPECT_EQ(fit.h, 8);
  double x = 9, y = 9;
  // With g = 1 and x = -1 the denominator is -1 + 1 = 0, so the point has no image and the outputs
  // keep their values.
  EXPECT_EQ(TransPointProj(KoefProjType{1, 0, 0, 0, 1, 0, 1, 0}, -1, 5, x, y), -1);
  EXPECT_EQ(x, 9);
}

TEST(TransformFit, ProjectiveLeastSquaresMatchesAReferenceSolve) {
  // Algebraic least squares in centred coordinates scaled to unit RMS
  // spread, solved here by QR.
  const KoefProjType k{0.9, 0.3, 10, -0.2, 1.1, -5, 0.01, -0.02};
  Rng r;
  std::vector<TPointDouble> src, tgt;
  for (int i = 0; i < 12; ++i) {
    const double x = 3 * r.Next(), y = 3 * r.Next();
    double X, Y;
    TransPointProj(k, x, y, X, Y);
    src.push_back({x, y});
    tgt.push_back({X + 0.01 * r.Next(), Y + 0.01 * r.Next()});
  }
  // Returns the centroid and the RMS spread per coordinate; the sum covers both coordinates, hence
  // the division by 2n. An algebraic solution depends on this scaling, so the reference must use
  // the same one as the fit.
  auto frame = [](const std::vector<TPointDouble>& p, ld& mx, ld& my, ld& s) {
    mx = my = 0;
    for (const auto& q : p) {
      mx += q.X;
      my += q.Y;
    }
    mx /= p.size();
    my /= p.size();
    ld ss = 0;
    for (const auto& q : p) ss += (q.X - mx) * (q.X - mx) + (q.Y - my) * (q.Y - my);
    s = std::sqrt(ss / (2 * p.size()));
  };
  ld smx, smy, ss, tmx, tmy, ts;
  frame(src, smx, smy, ss);
  frame(tgt, tmx, tmy, ts);
  std::vector<std::vector<ld>> A;
  std::vector<ld> b;
  for (size_t i = 0; i < src.size(); ++i) {
    const ld x = (src[i].X - smx) / ss, y = (src[i].Y - smy) / ss;
    const ld X = (tgt[i].X - tmx) / ts, Y = (tgt[i].Y - tmy) / ts;
    // Multiplying X = (a x + b y + c) / (g x + h y + 1) by its denominator makes it linear in the
    // unknowns: a x + b y + c - g x X - h y X = X. Each point adds one such row for X and one for
    // Y.
    A.push_back({x, y, 1, 0, 0, 0, -x * X, -y * X});
    b.push_back(X);
    A.push_back({0, 0, 0, x, y, 1, -x * Y, -y * Y});
    b.push_back(Y);
  }
  const std::vector<ld> h = QrLeastSquares(A, b);
  KoefProjType fit{};
  ASSERT_EQ(CalcKoefProj(Arr(tgt), Arr(src), fit), 0);
  for (const auto& p : src) {
    const ld x = (p.X - smx) / ss, y = (p.Y - smy) / ss;
    const ld w = h[6] * x + h[7] * y + 1;
    // The reference works in scaled coordinates, so its result is multiplied by the target spread
    // and moved back by the target centroid.
    const double refX = double(tmx + ts * (h[0] * x + h[1] * y + h[2]) / w);
    const double refY = double(tmy + ts * (h[3] * x + h[4] * y + h[5]) / w);
    double X, Y;
    ASSERT_EQ(TransPointProj(fit, p.X, p.Y, X, Y), 0);
    EXPECT_NEAR(X, refX, 1e-9);
    EXPECT_NEAR(Y, refY, 1e-9);
  }
}

TEST(TransformFit, AffineExactNoisyAndDegenerate) {
  // The order is x' = a x + b y + c, y' = d x + e y + f.
  const KoefAfType k{0.9998, 0.0123, -5000.5, -0.0121, 1.0002, 3000.25};
  std::vector<TPointDouble> tgt;
  for (const auto& p : kSource) {
    double x, y;
    TransPointAf(k, p.X, p.Y, x, y);
    tgt.push_back({x, y});
  }
  KoefAfType fit{};
  ASSERT_TRUE(CalcKoefAf(Arr(tgt), Arr(kSource), fit));
  for (const auto& p : kSource) {
    double x1, y1, x2, y2;
    TransPointAf(k, p.X, p.Y, x1, y1);
    TransPointAf(fit, p.X, p.Y, x2, y2);
    EXPECT_NEAR(x2, x1, 1e-6);
    EXPECT_NEAR(y2, y1, 1e-6);
    double bx, by;
    ASSERT_TRUE(TransPointAfBack(fit, x2, y2, bx, by));
    EXPECT_NEAR(bx, p.X, 1e-6);
    EXPECT_NEAR(by, p.Y, 1e-6);
  }
  // Five target points and three source points: the first three of each.
  std::vector<TPointDouble> tgt5 = tgt;
  tgt5.resize(5);
  // These two points are far off the transform; a fit that read beyond the three source points
  // would be spoilt by them.
  tgt5[3] = {0, 0};
  tgt5[4] = {1e9, 1e9};
  const std::vector<TPointDouble> src3(kSource.begin(), kSource.begin() + 3);
  KoefAfType fit3{};
  ASSERT_TRUE(CalcKoefAf(Arr(tgt5), Arr(src3), fit3));
  EXPECT_NEAR(fit3.a, k.a, 1e-9);
  // The shift tolerance is wider because an error in d or e is multiplied by the coordinates:
  // 1e-10 * 7370000 is already about 7e-4.
  EXPECT_NEAR(fit3.f, k.f, 1e-3);

  // Noisy points against the reference solve of x' = a x + b y + c.
  Rng r;
  std::vector<TPointDouble> src, noisy;
  for (int i = 0; i < 30; ++i) {
    const TPointDouble p{6100000 + 2000 * r.Next(), 7370000 + 2000 * r.Next()};
    double x, y;
    TransPointAf(k, p.X, p.Y, x, y);
    src.push_back(p);
    noisy.push_back({x + 0.05 * r.Next(), y + 0.05 * r.Next()});
  }
  std::vector<std::vector<ld>> A;
  std::vector<ld> bx, by;
  for (size_t i = 0; i < src.size(); ++i) {
    // Shifting the origin into the point cloud keeps the columns from being nearly proportional to
    // the constant column.
    A.push_back({ld(src[i].X) - 6100000, ld(src[i].Y) - 7370000, 1});
    bx.push_back(noisy[i].X);
    by.push_back(noisy[i].Y);
  }
  // x' and y' share no coefficients, so the same design is solved twice with three unknowns each.
  const std::vector<ld> rx = QrLeastSquares(A, bx), ry = QrLeastSquares(A, by);
  TDoubleDoubleCont cs, ct;
  Fill(cs, src);
  Fill(ct, noisy);
  ASSERT_TRUE(CalcKoefAfCont(ct, cs, fit));
  EXPECT_NEAR(fit.a, double(rx[0]), 1e-11);
  EXPECT_NEAR(fit.b, double(rx[1]), 1e-11);
  // Undoes the shift: a (x - 6100000) + b (y - 7370000) + c0 has the constant term c0 - 6100000 a
  // - 7370000 b.
  EXPECT_NEAR(fit.c, double(rx[2] - rx[0] * 6100000 - rx[1] * 7370000), 1e-4);
  EXPECT_NEAR(fit.d, double(ry[0]), 1e-11);
  EXPECT_NEAR(fit.e, double(ry[1]), 1e-11);
  EXPECT_NEAR(fit.f, double(ry[2] - ry[0] * 6100000 - ry[1] * 7370000), 1e-4);

  // Source points with one x, or all at x = 0: no fit, coefficients kept.
  KoefAfType keep{1, 2, 3, 4, 5, 6};
  // With one x the first column is a multiple of the constant column, so a and c cannot be told
  // apart.
  const std::vector<TPointDouble> sameX = {{5, 0}, {5, 1}, {5, 7}, {5, 3}};
  const std::vector<TPointDouble> zeroX = {{0, 0}, {0, 1}, {0, 7}};
  EXPECT_FALSE(CalcKoefAf(Arr(sameX), Arr(sameX), keep));
  EXPECT_FALSE(CalcKoefAf(Arr(zeroX), Arr(zeroX), keep));
  EXPECT_EQ(keep.a, 1);
  EXPECT_EQ(keep.f, 6);
  // Unequal lists: false with the coefficients zeroed.
  cs.AddVal({1, 1});
  EXPECT_FALSE(CalcKoefAfCont(ct, cs, keep));
  EXPECT_EQ(keep.a, 0);
  EXPECT_EQ(keep.f, 0);

  double x = 1, y = 2;
  // The determinant is 1 * 4 - 2 * 2 = 0, so no inverse exists and x and y are kept.
  EXPECT_FALSE(TransPointAfBack(KoefAfType{1, 2, 0, 2, 4, 0}, 5, 5, x, y));
  EXPECT_EQ(x, 1);
  // The identity and the exchange of X and Y.
  TransPointAf(KoefAfType{1, 0, 0, 0, 1, 0}, 3, 4, x, y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  TransPointAf(KoefAfType{0, 1, 0, 1, 0, 0}, 3, 4, x, y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 3);
}

TEST(TransformFit, HelmertTwoPointsAndQuarterTurn) {
  // The model is x' = a x + b y + c, y' = -b x + a y + d. The point (0, 0) gives c = 10, d = 20;
  // the point (1, 0) then gives a = 0 and 22 = -b + 20, so b = -2.
  const std::vector<TPointDouble> src = {{0, 0}, {1, 0}}, tgt = {{10, 20}, {10, 22}};
  KoefHelmertType k{};
  ASSERT_TRUE(CalcKoefHelmert2P(Arr(tgt), Arr(src), k));
  EXPECT_NEAR(k.a, 0, 1e-15);
  EXPECT_DOUBLE_EQ(k.b, -2);
  EXPECT_DOUBLE_EQ(k.c, 10);
  EXPECT_DOUBLE_EQ(k.d, 20);
  // A quarter turn is invertible like any other.
  double x, y;
  ASSERT_TRUE(TransPointHelmertBack(k, 10, 22, x, y));
  EXPECT_NEAR(x, 1, 1e-15);
  EXPECT_NEAR(y, 0, 1e-15);
  // Covers a general turn, a quarter turn with a = 0 and a half turn with b = 0; an inverse that
  // divided by a or b alone would fail on one of them.
  for (const KoefHelmertType& h : {KoefHelmertType{0.8, 0.6, 100, -50}, KoefHelmertType{0, -3, 5, 5},
                                   KoefHelmertType{-1, 0, 0, 0}}) {
    double X, Y;
    TransPointHelmert(h, 123.5, -77.25, X, Y);
    ASSERT_TRUE(TransPointHelmertBack(h, X, Y, x, y));
    EXPECT_NEAR(x, 123.5, 1e-12);
    EXPECT_NEAR(y, -77.25, 1e-12);
  }
  // With a and b both zero every point lands on (1, 1), which cannot be undone.
  KoefHelmertType zero{0, 0, 1, 1};
  x = y = 7;
  EXPECT_FALSE(TransPointHelmertBack(zero, 1, 1, x, y));
  EXPECT_EQ(x, 7);
  // Two equal source points fix neither scale nor direction.
  const std::vector<TPointDouble> same = {{3, 3}, {3, 3}};
  KoefHelmertType keep{9, 9, 9, 9};
  EXPECT_FALSE(CalcKoefHelmert2P(Arr(tgt), Arr(same), keep));
  EXPECT_FALSE(CalcKoefHelmert2P(Arr(tgt), Arr({{1, 1}}), keep));
  EXPECT_EQ(keep.a, 9);
}

TEST(TransformFit, HelmertLeastSquares) {
  // Exact: scale 1.5 turned a quarter, far from the origin.
  const KoefHelmertType k{0, 1.5, 100000, -20000};
  std::vector<TPointDouble> tgt;
  for (const auto& p : kSource) {
    double x, y;
    TransPointHelmert(k, p.X, p.Y, x, y);
    tgt.push_back({x, y});
  }
  TDoubleDoubleCont cs, ct;
  Fill(cs, kSource);
  Fill(ct, tgt);
  KoefHelmertType fit{};
  ASSERT_TRUE(CalcKoefHelmert(ct, cs, fit));
  EXPECT_NEAR(fit.a, 0, 1e-12);
  EXPECT_NEAR(fit.b, 1.5, 1e-12);
  // The shift may be off by the error of b times the coordinate: 1e-12 * 7370000 is about 7e-6.
  EXPECT_NEAR(fit.c, 100000, 1e-5);
  EXPECT_NEAR(fit.d, -20000, 1e-5);

  // Noisy against the reference solve of the 2N x 4 design.
  Rng r;
  std::vector<TPointDouble> src, noisy;
  const KoefHelmertType k2{0.99, 0.14, 250, -400};
  for (int i = 0; i < 25; ++i) {
    const TPointDouble p{500 * r.Next(), 500 * r.Next()};
    double x, y;
    TransPointHelmert(k2, p.X, p.Y, x, y);
    src.push_back(p);
    noisy.push_back({x + 0.1 * r.Next(), y + 0.1 * r.Next()});
  }
  // Both coordinates share a and b, so unlike the affine case they must be solved together: 25
  // points give 50 rows, first those for x', then those for y'.
  std::vector<std::vector<ld>> A;
  std::vector<ld> b;
  for (size_t i = 0; i < src.size(); ++i) {
    A.push_back({src[i].X, src[i].Y, 1, 0});
    b.push_back(noisy[i].X);
  }
  for (size_t i = 0; i < src.size(); ++i) {
    A.push_back({src[i].Y, -src[i].X, 0, 1});
    b.push_back(noisy[i].Y);
  }
  const std::vector<ld> ref = QrLeastSquares(A, b);
  Fill(cs, src);
  Fill(ct, noisy);
  ASSERT_TRUE(CalcKoefHelmert(ct, cs, fit));
  EXPECT_NEAR(fit.a, double(ref[0]), 1e-12);
  EXPECT_NEAR(fit.b, double(ref[1]), 1e-12);
  EXPECT_NEAR(fit.c, double(ref[2]), 1e-9);
  EXPECT_NEAR(fit.d, double(ref[3]), 1e-9);

  // Unequal counts, one point, or all source points in one place: false.
  KoefHelmertType keep{9, 9, 9, 9};
  // One point gives two equations for four unknowns; two coincident points add nothing to that.
  TDoubleDoubleCont one, two;
  one.AddVal({1, 1});
  EXPECT_FALSE(CalcKoefHelmert(one, one, keep));
  EXPECT_FALSE(CalcKoefHelmert(ct, one, keep));
  two.AddVal({1, 1});
  two.AddVal({1, 1});
  EXPECT_FALSE(CalcKoefHelmert(two, two, keep));
  EXPECT_EQ(keep.a, 9);
}

}  // namespace
