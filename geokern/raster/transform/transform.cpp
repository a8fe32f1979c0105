#include "geokern/raster/transform/transform.h"

#include <cmath>
#include <new>
#include <vector>

#include "geokern/api/coords.h"

namespace {

// Below this share of the product of the spreads in x and y, the from points
// are taken as collinear: the fit would divide by rounding noise.
constexpr double kSingularRel = 1e-12;
// Below this share of the squared distance from the origin, the from points
// of a similarity fit are taken as one point.
constexpr double kCoincidentRel = 1e-24;
// A ".corners" file and a table give their pairs from these many first rows.
constexpr int32_t kMaxCornerRows = 10;

const char* const kNoCoeffs = "can't compute affine coeffs";

struct TCentred {
  double mx = 0, my = 0;  // means of the from points
  double mX = 0, mY = 0;  // means of the to points
};

TCentred Means(const base::VERTEX* to, const base::VERTEX* from, int32_t n) {
  TCentred m;
  for (int32_t i = 0; i < n; ++i) {
    m.mx += from[i].x, m.my += from[i].y;
    m.mX += to[i].x, m.mY += to[i].y;
  }
  m.mx /= n, m.my /= n, m.mX /= n, m.mY /= n;
  return m;
}

[[nodiscard]] bool Args(const base::VERTEX* dst, const base::VERTEX* src, int32_t count) {
  return count <= 0 || (dst && src);
}

}  // namespace

namespace itrans {

TTransform::TTransform(double a, double b, double c, double d, double e, double f)
    : A_(a), B_(b), C_(c), D_(d), E_(e), F_(f) {}

bool TTransform::Forward(base::VERTEX* dst, const base::VERTEX* src, int32_t count) {
  if (!Args(dst, src, count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    const base::VERTEX p = src[i];
    dst[i] = {A_ * p.x + B_ * p.y + C_, D_ * p.x + E_ * p.y + F_};
  }
  return true;
}

bool TTransform::Inverse(base::VERTEX* dst, const base::VERTEX* src, int32_t count) {
  TInverse inverse;
  if (!Inverted(inverse) || !Args(dst, src, count)) return false;
  for (int32_t i = 0; i < count; ++i) dst[i] = inverse(src[i]);
  return true;
}

bool TTransform::Fit(const base::VERTEX* to, const base::VERTEX* from, int32_t count) {
  valid_ = false;
  if (count < 3 || !to || !from) return false;
  const TCentred m = Means(to, from, count);
  // Normal equations of the centred problem: the shifts drop out.
  double sxx = 0, syy = 0, sxy = 0, sxX = 0, syX = 0, sxY = 0, syY = 0;
  for (int32_t i = 0; i < count; ++i) {
    const double x = from[i].x - m.mx, y = from[i].y - m.my;
    const double X = to[i].x - m.mX, Y = to[i].y - m.mY;
    sxx += x * x, syy += y * y, sxy += x * y;
    sxX += x * X, syX += y * X, sxY += x * Y, syY += y * Y;
  }
  const double det = sxx * syy - sxy * sxy;
  if (!(sxx > 0) || !(syy > 0) || !(det > kSingularRel * sxx * syy) || !std::isfinite(det)) return false;
  A_ = (sxX * syy - syX * sxy) / det;
  B_ = (syX * sxx - sxX * sxy) / det;
  D_ = (sxY * syy - syY * sxy) / det;
  E_ = (syY * sxx - sxY * sxy) / det;
  C_ = m.mX - A_ * m.mx - B_ * m.my;
  F_ = m.mY - D_ * m.mx - E_ * m.my;
  valid_ = true;
  return true;
}

ITransform* TTransform::Clone() {
  auto* t = new (std::nothrow) TTransform(A_, B_, C_, D_, E_, F_);
  if (t) t->valid_ = A_ * E_ != B_ * D_;
  return t;
}

}  // namespace itrans

namespace itranso {

TTransform::TTransform(double a, double b, double c, double d) : a_(a), b_(b), c_(c), d_(d) {}

bool TTransform::Forward(base::VERTEX* dst, const base::VERTEX* src, int32_t count) {
  if (!Args(dst, src, count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    const base::VERTEX p = src[i];
    dst[i] = {a_ * p.x + b_ * p.y + c_, a_ * p.y - b_ * p.x + d_};
  }
  return true;
}

bool TTransform::Inverse(base::VERTEX* dst, const base::VERTEX* src, int32_t count) {
  // A rotation by 90 degrees has a = 0 and is still invertible.
  const double q = a_ * a_ + b_ * b_;
  if (q == 0 || !std::isfinite(q) || !Args(dst, src, count)) return false;
  for (int32_t i = 0; i < count; ++i) {
    const double X = src[i].x - c_, Y = src[i].y - d_;
    dst[i] = {(a_ * X - b_ * Y) / q, (b_ * X + a_ * Y) / q};
  }
  return true;
}

bool TTransform::Fit(const base::VERTEX* to, const base::VERTEX* from, int32_t count) {
  valid_ = false;
  if (count < 2 || !to || !from) return false;
  const TCentred m = Means(to, from, count);
  // Least squares of both residuals: a and b come out in closed form.
  double s = 0, pa = 0, pb = 0;
  for (int32_t i = 0; i < count; ++i) {
    const double x = from[i].x - m.mx, y = from[i].y - m.my;
    const double X = to[i].x - m.mX, Y = to[i].y - m.mY;
    s += x * x + y * y;
    pa += x * X + y * Y;
    pb += y * X - x * Y;
  }
  const double scale = count * (m.mx * m.mx + m.my * m.my);
  if (!(s > 0) || s <= kCoincidentRel * scale || !std::isfinite(s)) return false;
  a_ = pa / s;
  b_ = pb / s;
  c_ = m.mX - a_ * m.mx - b_ * m.my;
  d_ = m.mY - a_ * m.my + b_ * m.mx;
  valid_ = a_ * a_ + b_ * b_ != 0;
  return valid_;
}

ITransform* TTransform::Clone() {
  auto* t = new (std::nothrow) TTransform(a_, b_, c_, d_);
  if (t) t->valid_ = a_ * a_ + b_ * b_ != 0;
  return t;
}

}  // namespace itranso

namespace {

// A new transform of type T fitted to the pairs; throws when the fit fails.
template <class T>
ITransform* Fitted(const base::VERTEX* to, const base::VERTEX* from, int32_t count) {
  T* t = new T();
  if (!t->Fit(to, from, count)) {
    t->Destroy();
    throw kNoCoeffs;
  }
  return t;
}

// The pairs of the first ten rows of a table of map X, map Y, column, row
// (map Y, map X with `geographic`); false for a table that is too small.
[[nodiscard]] bool CornerPairs(ICoords* coords, bool geographic, std::vector<base::VERTEX>& to,
                               std::vector<base::VERTEX>& from) {
  if (!coords || coords->GetColumnCount() < 4 || coords->GetRowCount() < 3) return false;
  const int32_t n = std::min(coords->GetRowCount(), kMaxCornerRows);
  for (int32_t i = 0; i < n; ++i) {
    const double* r = coords->GetRow(i);
    if (!r) return false;
    to.push_back(geographic ? base::VERTEX{r[1], r[0]} : base::VERTEX{r[0], r[1]});
    from.push_back({r[2], r[3]});
  }
  return true;
}

template <class T>
ITransform* FromTable(ICoords* coords, bool geographic) {
  std::vector<base::VERTEX> to, from;
  if (!CornerPairs(coords, geographic, to, from)) return nullptr;
  return Fitted<T>(to.data(), from.data(), int32_t(to.size()));
}

template <class T>
ITransform* FromFile(const char* path, bool geographic) {
  if (!path) return nullptr;
  ICoords* coords = CreateCoords(path, 4);
  if (!coords) return nullptr;
  support::TAutoRelease<ICoords> hold(coords);
  return FromTable<T>(coords, geographic);
}

// The exports' failure rule: whatever goes wrong gives null.
template <class F>
ITransform* Guarded(F make) {
  try {
    return make();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

GK_API ITransform* CreateAffineTransform(const base::VERTEX* to, const base::VERTEX* from, int32_t count) {
  return Guarded([&] { return Fitted<itrans::TTransform>(to, from, count); });
}
GK_ALIAS(CreateAffineTransform)

GK_API ITransform* CreateAffineTransformFromCooords(ICoords* coords) {
  return Guarded([&] { return FromTable<itrans::TTransform>(coords, false); });
}
GK_ALIAS(CreateAffineTransformFromCooords)

GK_API ITransform* LoadAffineTransform(const char* path) {
  return Guarded([&] { return FromFile<itrans::TTransform>(path, false); });
}
GK_ALIAS(LoadAffineTransform)

GK_API ITransform* LoadAffineTransformGeo(const char* path) {
  return Guarded([&] { return FromFile<itrans::TTransform>(path, true); });
}
GK_ALIAS(LoadAffineTransformGeo)

GK_API ITransform* CreateOrtoTransform(const base::VERTEX* to, const base::VERTEX* from, int32_t count) {
  return Guarded([&] { return Fitted<itranso::TTransform>(to, from, count); });
}
GK_ALIAS(CreateOrtoTransform)

GK_API ITransform* LoadOrtoTransform(const char* path) {
  return Guarded([&] { return FromFile<itranso::TTransform>(path, false); });
}
GK_ALIAS(LoadOrtoTransform)
