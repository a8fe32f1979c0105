#include "landscribe/kernel/TransformFit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using ld = long double;

constexpr int32_t kMaxOrder = 100;
constexpr int32_t kMaxControlPoints = 100;
// A pivot smaller than this part of its row's largest original entry marks
// the matrix as singular for all practical purposes.
constexpr ld kSingularRel = 1e-14L;

struct PointSet {
  std::vector<ld> x, y;
};

// Control points of a fixed record, the count clamped to what the record can
// hold.
int32_t SafeCount(const TArrPointsXY& P) { return std::clamp<int32_t>(P.Count, 0, kMaxControlPoints); }

PointSet FromArr(const TArrPointsXY& P, int32_t n) {
  // The record is packed: its arrays are not aligned, so they are read
  // element by element through the record.
  PointSet s;
  s.x.resize(n);
  s.y.resize(n);
  for (int32_t i = 0; i < n; ++i) {
    s.x[i] = P.X[i];
    s.y[i] = P.Y[i];
  }
  return s;
}

PointSet FromCont(const TDoubleDoubleCont& C) {
  PointSet s;
  const TPointDouble* p = C.GetPointerToMetric();
  const int32_t n = C.Count();
  s.x.resize(n);
  s.y.resize(n);
  for (int32_t i = 0; i < n; ++i) {
    s.x[i] = p[i].X;
    s.y[i] = p[i].Y;
  }
  return s;
}

// Centre and scale of a point set: the centroid, and the RMS distance from
// it divided by sqrt(2) (1 when all points coincide).
struct Frame {
  ld mx = 0, my = 0, s = 1;
};

Frame FrameOf(const PointSet& p) {
  Frame f;
  const size_t n = p.x.size();
  if (n == 0) return f;
  for (size_t i = 0; i < n; ++i) {
    f.mx += p.x[i];
    f.my += p.y[i];
  }
  f.mx /= n;
  f.my /= n;
  ld ss = 0;
  for (size_t i = 0; i < n; ++i) {
    const ld dx = p.x[i] - f.mx, dy = p.y[i] - f.my;
    ss += dx * dx + dy * dy;
  }
  const ld rms = std::sqrt(ss / (2 * n));
  if (rms > 0 && std::isfinite(rms)) f.s = rms;
  return f;
}

PointSet Normalised(const PointSet& p, const Frame& f) {
  PointSet r;
  const size_t n = p.x.size();
  r.x.resize(n);
  r.y.resize(n);
  for (size_t i = 0; i < n; ++i) {
    r.x[i] = (p.x[i] - f.mx) / f.s;
    r.y[i] = (p.y[i] - f.my) / f.s;
  }
  return r;
}

// Accumulates the normal equations of one design row.
template <int N>
void AddRow(ld (&M)[N][N], ld (&R)[N], const ld (&row)[N], ld obs) {
  for (int i = 0; i < N; ++i) {
    if (row[i] == 0) continue;
    for (int j = 0; j < N; ++j) M[i][j] += row[i] * row[j];
    R[i] += row[i] * obs;
  }
}

// Least-squares affine fit over n points; false when the source points are
// collinear.
[[nodiscard]] bool FitAffine(const PointSet& tgt, const PointSet& src, size_t n, KoefAfType& Koef) {
  if (n == 0) return false;
  PointSet s = src, t = tgt;
  s.x.resize(n);
  s.y.resize(n);
  t.x.resize(n);
  t.y.resize(n);
  // Moving the origin to the centroids leaves the least-squares solution as
  // it is and keeps the sums free of the cancellation that map coordinates
  // in the millions would cause.
  const Frame fs = FrameOf(s), ft = FrameOf(t);
  ld Sxx = 0, Sxy = 0, Sx = 0, Syy = 0, Sy = 0;
  ld R1x = 0, R2x = 0, R3x = 0, R1y = 0, R2y = 0, R3y = 0;
  for (size_t i = 0; i < n; ++i) {
    const ld x = s.x[i] - fs.mx, y = s.y[i] - fs.my;
    const ld X = t.x[i] - ft.mx, Y = t.y[i] - ft.my;
    Sxx += x * x;
    Sxy += x * y;
    Sx += x;
    Syy += y * y;
    Sy += y;
    R1x -= x * X;
    R2x -= y * X;
    R3x -= X;
    R1y -= x * Y;
    R2y -= y * Y;
    R3y -= Y;
  }
  const ld cnt = n;
  const ld F = Sxy * Sx - Sxx * Sy;
  const ld G = -F;
  const ld H = Sxx * Syy - Sxy * Sxy;
  const ld D = F * G + H * (Sxx * cnt - Sx * Sx);
  // H is Sxx Syy (1 - r^2) for the correlation r of the source x and y: a
  // vanishing H relative to Sxx Syy means collinear source points.
  if (Sxx == 0 || !(H > kSingularRel * Sxx * Syy) || D == 0 || !std::isfinite(D)) return false;
  auto solve = [&](ld R1, ld R2, ld R3, ld& a, ld& b, ld& c) {
    const ld M = Sxy * R1 - Sxx * R2;
    c = (H * (Sx * R1 - Sxx * R3) + M * F) / D;
    b = (M - G * c) / H;
    a = -(R1 + Sx * c + Sxy * b) / Sxx;
  };
  ld a, b, c, d, e, f;
  solve(R1x, R2x, R3x, a, b, c);
  solve(R1y, R2y, R3y, d, e, f);
  Koef.a = static_cast<double>(a);
  Koef.b = static_cast<double>(b);
  Koef.c = static_cast<double>(ft.mx + c - a * fs.mx - b * fs.my);
  Koef.d = static_cast<double>(d);
  Koef.e = static_cast<double>(e);
  Koef.f = static_cast<double>(ft.my + f - d * fs.mx - e * fs.my);
  return true;
}

}  // namespace

bool SolveLinSystem(int32_t n, const long double* A, const long double* B, long double* X) {
  if (n < 1 || n > kMaxOrder || !A || !B || !X) return false;
  std::fill(X, X + n, 0.0L);
  std::vector<ld> a(A, A + size_t(n) * n), b(B, B + n), scale(n, 0);
  std::vector<int32_t> row(n);
  for (int32_t i = 0; i < n; ++i) {
    row[i] = i;
    for (int32_t j = 0; j < n; ++j) scale[i] = std::max(scale[i], std::fabs(a[size_t(i) * n + j]));
    if (!(scale[i] > 0) || !std::isfinite(scale[i])) return false;  // a zero row
  }
  auto at = [&](int32_t i, int32_t j) -> ld& { return a[size_t(row[i]) * n + j]; };
  for (int32_t k = 0; k < n; ++k) {
    // Scaled partial pivoting: the largest entry relative to its row.
    int32_t best = k;
    ld bestRel = -1;
    for (int32_t i = k; i < n; ++i) {
      const ld rel = std::fabs(at(i, k)) / scale[row[i]];
      if (rel > bestRel) {
        bestRel = rel;
        best = i;
      }
    }
    std::swap(row[k], row[best]);
    const ld pivot = at(k, k);
    if (!(std::fabs(pivot) > kSingularRel * scale[row[k]])) return false;
    for (int32_t i = k + 1; i < n; ++i) {
      const ld l = at(i, k) / pivot;
      if (l == 0) continue;
      for (int32_t j = k + 1; j < n; ++j) at(i, j) -= l * at(k, j);
      at(i, k) = 0;
      b[row[i]] -= l * b[row[k]];
    }
  }
  std::vector<ld> x(n);
  for (int32_t r = n - 1; r >= 0; --r) {
    ld sum = b[row[r]];
    for (int32_t j = r + 1; j < n; ++j) sum -= at(r, j) * x[j];
    x[r] = sum / at(r, r);
    if (!std::isfinite(x[r])) return false;
  }
  std::copy(x.begin(), x.end(), X);
  return true;
}

int32_t CalcKoefProj(const TArrPointsXY& Target, const TArrPointsXY& Source, KoefProjType& Koef) {
  const int32_t n = Source.Count;
  if (Target.Count != n || n < 4 || n > kMaxControlPoints) return -1;
  const PointSet src = FromArr(Source, n), tgt = FromArr(Target, n);
  // Centred and scaled coordinates keep the eight columns of the normal
  // matrix of one size; the fitted transform is carried back afterwards.
  const Frame fs = FrameOf(src), ft = FrameOf(tgt);
  const PointSet u = Normalised(src, fs), w = Normalised(tgt, ft);
  ld M[8][8] = {}, R[8] = {};
  for (int32_t i = 0; i < n; ++i) {
    const ld x = u.x[i], y = u.y[i], X = w.x[i], Y = w.y[i];
    const ld rowX[8] = {x, y, 1, 0, 0, 0, -x * X, -y * X};
    const ld rowY[8] = {0, 0, 0, x, y, 1, -x * Y, -y * Y};
    AddRow(M, R, rowX, X);
    AddRow(M, R, rowY, Y);
  }
  ld h[8];
  if (!SolveLinSystem(8, &M[0][0], R, h)) return -3;
  // Hn = [[a b c] [d e f] [g h 1]] in normalised terms; H = T^-1 Hn S.
  const ld hn[3][3] = {{h[0], h[1], h[2]}, {h[3], h[4], h[5]}, {h[6], h[7], 1}};
  ld m[3][3];
  for (int r = 0; r < 3; ++r) {
    m[r][0] = hn[r][0] / fs.s;
    m[r][1] = hn[r][1] / fs.s;
    m[r][2] = hn[r][2] - (fs.mx * hn[r][0] + fs.my * hn[r][1]) / fs.s;
  }
  ld H[3][3];
  for (int c = 0; c < 3; ++c) {
    H[0][c] = ft.s * m[0][c] + ft.mx * m[2][c];
    H[1][c] = ft.s * m[1][c] + ft.my * m[2][c];
    H[2][c] = m[2][c];
  }
  const ld k = H[2][2];
  if (!(std::fabs(k) > 0) || !std::isfinite(k)) return -3;
  const ld out[8] = {H[0][0] / k, H[0][1] / k, H[0][2] / k, H[1][0] / k,
                     H[1][1] / k, H[1][2] / k, H[2][0] / k, H[2][1] / k};
  for (ld v : out)
    if (!std::isfinite(v)) return -3;
  Koef = KoefProjType{double(out[0]), double(out[1]), double(out[2]), double(out[3]),
                      double(out[4]), double(out[5]), double(out[6]), double(out[7])};
  return 0;
}

int32_t TransPointProj(const KoefProjType& K, double x, double y, double& xOut, double& yOut) {
  const double w = K.g * x + K.h * y + 1;
  if (w == 0) return -1;
  xOut = (K.a * x + K.b * y + K.c) / w;
  yOut = (K.d * x + K.e * y + K.f) / w;
  return 0;
}

bool CalcKoefAf(const TArrPointsXY& Target, const TArrPointsXY& Source, KoefAfType& Koef) {
  const int32_t n = std::min(SafeCount(Target), SafeCount(Source));
  return FitAffine(FromArr(Target, n), FromArr(Source, n), n, Koef);
}

bool CalcKoefAfCont(const TDoubleDoubleCont& Target, const TDoubleDoubleCont& Source,
                    KoefAfType& Koef) {
  Koef = KoefAfType{0, 0, 0, 0, 0, 0};
  if (Target.Count() != Source.Count()) return false;
  return FitAffine(FromCont(Target), FromCont(Source), Source.Count(), Koef);
}

void TransPointAf(const KoefAfType& K, double x, double y, double& xOut, double& yOut) {
  const double X = K.a * x + K.b * y + K.c;
  const double Y = K.d * x + K.e * y + K.f;
  xOut = X;
  yOut = Y;
}

bool TransPointAfBack(const KoefAfType& K, double xIn, double yIn, double& x, double& y) {
  const double det = K.a * K.e - K.b * K.d;
  if (det == 0) return false;
  const double X = ((xIn - K.c) * K.e + (K.f - yIn) * K.b) / det;
  const double Y = (K.a * (yIn - K.f) + K.d * (K.c - xIn)) / det;
  x = X;
  y = Y;
  return true;
}

bool CalcKoefHelmert2P(const TArrPointsXY& Target, const TArrPointsXY& Source,
                       KoefHelmertType& Koef) {
  if (std::min(SafeCount(Target), SafeCount(Source)) < 2) return false;
  const double x1 = Source.X[0], y1 = Source.Y[0], x2 = Source.X[1], y2 = Source.Y[1];
  if (x1 == x2 && y1 == y2) return false;
  const double dx = x2 - x1, dy = y2 - y1;
  const double dX = Target.X[1] - Target.X[0], dY = Target.Y[1] - Target.Y[0];
  const double b = (dy * dX - dY * dx) / (dx * dx + dy * dy);
  const double a = std::fabs(dx) > std::fabs(dy) ? (dX - dy * b) / dx : (dY + dx * b) / dy;
  Koef.a = a;
  Koef.b = b;
  Koef.c = Target.X[0] - x1 * a - y1 * b;
  Koef.d = Target.Y[0] + x1 * b - y1 * a;
  return true;
}

bool CalcKoefHelmert(const TDoubleDoubleCont& Target, const TDoubleDoubleCont& Source,
                     KoefHelmertType& Koef) {
  const int32_t n = Source.Count();
  if (Target.Count() != n || n < 2) return false;
  const PointSet src = FromCont(Source), tgt = FromCont(Target);
  // Centring and scaling both sets is a change of parameters that leaves the
  // least-squares solution unchanged and the normal matrix well scaled.
  const Frame fs = FrameOf(src), ft = FrameOf(tgt);
  const PointSet u = Normalised(src, fs), w = Normalised(tgt, ft);
  ld M[4][4] = {}, R[4] = {};
  for (int32_t i = 0; i < n; ++i) {
    const ld rowX[4] = {u.x[i], u.y[i], 1, 0};
    const ld rowY[4] = {u.y[i], -u.x[i], 0, 1};
    AddRow(M, R, rowX, w.x[i]);
    AddRow(M, R, rowY, w.y[i]);
  }
  ld p[4];
  if (!SolveLinSystem(4, &M[0][0], R, p)) return false;
  const ld a = ft.s * p[0] / fs.s, b = ft.s * p[1] / fs.s;
  const ld c = ft.mx + ft.s * p[2] - a * fs.mx - b * fs.my;
  const ld d = ft.my + ft.s * p[3] + b * fs.mx - a * fs.my;
  Koef = KoefHelmertType{double(a), double(b), double(c), double(d)};
  return true;
}

void TransPointHelmert(const KoefHelmertType& K, double x, double y, double& xOut, double& yOut) {
  const double X = K.a * x + K.b * y + K.c;
  const double Y = -K.b * x + K.a * y + K.d;
  xOut = X;
  yOut = Y;
}

bool TransPointHelmertBack(const KoefHelmertType& K, double xIn, double yIn, double& x,
                           double& y) {
  // A quarter turn has a = 0; the transform is singular only when the scale
  // a^2 + b^2 vanishes.
  const double q = K.a * K.a + K.b * K.b;
  if (q == 0) return false;
  const double u = xIn - K.c, v = yIn - K.d;
  const double X = (K.a * u - K.b * v) / q;
  const double Y = (K.b * u + K.a * v) / q;
  x = X;
  y = Y;
  return true;
}
