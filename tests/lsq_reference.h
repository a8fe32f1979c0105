// An independent least-squares solve by Householder QR in extended
// precision, for reference values in the tests of fitted transforms.
#pragma once
#include <cmath>
#include <vector>

namespace lsqref {

// The x that minimises |A x - b| (A has m rows of n values, m >= n).
inline std::vector<long double> QrLeastSquares(std::vector<std::vector<long double>> A, std::vector<long double> b) {
  const size_t m = A.size(), n = A[0].size();
  for (size_t k = 0; k < n; ++k) {
    long double norm = 0;
    for (size_t i = k; i < m; ++i) norm += A[i][k] * A[i][k];
    norm = std::sqrt(norm);
    const long double alpha = A[k][k] > 0 ? -norm : norm;
    std::vector<long double> v(m, 0);
    for (size_t i = k; i < m; ++i) v[i] = A[i][k];
    v[k] -= alpha;
    long double vv = 0;
    for (size_t i = k; i < m; ++i) vv += v[i] * v[i];
    if (vv == 0) continue;
    for (size_t j = k; j < n; ++j) {
      long double s = 0;
      for (size_t i = k; i < m; ++i) s += v[i] * A[i][j];
      for (size_t i = k; i < m; ++i) A[i][j] -= 2 * s / vv * v[i];
    }
    long double s = 0;
    for (size_t i = k; i < m; ++i) s += v[i] * b[i];
    for (size_t i = k; i < m; ++i) b[i] -= 2 * s / vv * v[i];
  }
  std::vector<long double> x(n);
  for (size_t r = n; r-- > 0;) {
    long double s = b[r];
    for (size_t j = r + 1; j < n; ++j) s -= A[r][j] * x[j];
    x[r] = s / A[r][r];
  }
  return x;
}

}  // namespace lsqref

