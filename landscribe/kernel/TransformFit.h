// Plane transforms fitted to control points and applied to single points:
// affine (six coefficients), projective (eight) and the four-parameter
// similarity (Helmert). Every fit takes the target points first and the
// source points second and carries the source points onto the target points.
// Failures leave the output coefficients or points as they were
// (CalcKoefAfCont zeroes its coefficients before it starts).
#pragma once

#include <cstdint>

#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/kernel/MyTypes.h"

// x' = (a x + b y + c) / (g x + h y + 1), y' = (d x + e y + f) / (g x + h y + 1).
struct KoefProjType {
  double a, b, c, d, e, f, g, h;
};

// x' = a x + b y + c, y' = -b x + a y + d.
struct KoefHelmertType {
  double a, b, c, d;
};

static_assert(sizeof(KoefProjType) == 64);
static_assert(sizeof(KoefHelmertType) == 32);

// Solves the n x n system A X = B (A by rows) by Gaussian elimination with
// partial pivoting. False for n outside 1..100 and for a singular or nearly
// singular matrix; X (n values) is zeroed first.
[[nodiscard]] bool SolveLinSystem(int32_t n, const long double* A, const long double* B, long double* X);

// 0 on success, -1 for fewer than 4, more than 100 or unequal counts, -3 when
// the points do not determine the transform.
int32_t CalcKoefProj(const TArrPointsXY& Target, const TArrPointsXY& Source, KoefProjType& Koef);
// 0, or -1 for a point on the transform's line at infinity.
int32_t TransPointProj(const KoefProjType& Koef, double x, double y, double& xOut, double& yOut);

[[nodiscard]] bool CalcKoefAf(const TArrPointsXY& Target, const TArrPointsXY& Source, KoefAfType& Koef);
[[nodiscard]] bool CalcKoefAfCont(const TDoubleDoubleCont& Target, const TDoubleDoubleCont& Source,
                    KoefAfType& Koef);
void TransPointAf(const KoefAfType& Koef, double x, double y, double& xOut, double& yOut);
[[nodiscard]] bool TransPointAfBack(const KoefAfType& Koef, double xIn, double yIn, double& x, double& y);

// Exact similarity from the first two points of each list.
[[nodiscard]] bool CalcKoefHelmert2P(const TArrPointsXY& Target, const TArrPointsXY& Source,
                       KoefHelmertType& Koef);
// Least-squares similarity over all points.
[[nodiscard]] bool CalcKoefHelmert(const TDoubleDoubleCont& Target, const TDoubleDoubleCont& Source,
                     KoefHelmertType& Koef);
void TransPointHelmert(const KoefHelmertType& Koef, double x, double y, double& xOut,
                       double& yOut);
[[nodiscard]] bool TransPointHelmertBack(const KoefHelmertType& Koef, double xIn, double yIn, double& x,
                           double& y);
