// Plane transforms between pixel positions (column, row) and map points:
// the affine transform, fitted by least squares to any number of point
// pairs, and the similarity (rotation, one scale, shift). Both fit on
// coordinates centred on their means, so that map coordinates of seven
// digits keep their precision, and judge a singular fit relative to the
// spread of the points rather than by an exact zero.
#pragma once
#include <cmath>
#include <cstdint>

#include "geokern/api/raster.h"
#include "geokern/support/templates.h"

namespace raster {

// What both transforms share besides their formulas: the reference count,
// the validity flag and the two reserved slots.
class TTransformBase : public support::TApiObject<ITransform> {
 public:
  [[nodiscard, gnu::warn_unused_result]] bool ReservedA(void*) override { return false; }
  [[nodiscard, gnu::warn_unused_result]] bool ReservedB(void*) override { return false; }
  [[nodiscard, gnu::warn_unused_result]] bool IsValid() override { return valid_; }

 protected:
  ~TTransformBase() = default;
  bool valid_ = false;
};

}  // namespace raster

namespace itrans {

// The inverse of X = A x + B y + C, Y = D x + E y + F, set up once: Inverse
// and a raster that converts point after point share this arithmetic, so
// both give the same positions to the last bit.
struct TInverse {
  double A = 0, B = 0, C = 0, D = 0, E = 0, F = 0;
  double m = 0;  // 1 / (A E - B D)
  // False when the coefficients cannot be inverted.
  [[nodiscard]] bool Set(double a, double b, double c, double d, double e, double f) {
    const double det = a * e - b * d;
    if (det == 0 || !std::isfinite(det)) return false;
    A = a, B = b, C = c, D = d, E = e, F = f;
    m = 1 / det;
    return true;
  }
  base::VERTEX operator()(base::VERTEX p) const {
    return {((p.x - C) * E + (F - p.y) * B) * m, ((C - p.x) * D + (p.y - F) * A) * m};
  }
};

// X = A x + B y + C, Y = D x + E y + F.
class TTransform final : public raster::TTransformBase {
 public:
  TTransform() = default;
  TTransform(double a, double b, double c, double d, double e, double f);
  // The set-up inverse; false when there is none.
  [[nodiscard]] bool Inverted(TInverse& out) const { return out.Set(A_, B_, C_, D_, E_, F_); }
  [[nodiscard, gnu::warn_unused_result]] bool Forward(base::VERTEX* dst, const base::VERTEX* src, int32_t count) override;
  [[nodiscard, gnu::warn_unused_result]] bool Inverse(base::VERTEX* dst, const base::VERTEX* src, int32_t count) override;
  [[nodiscard, gnu::warn_unused_result]] bool Fit(const base::VERTEX* to, const base::VERTEX* from, int32_t count) override;
  ITransform* Clone() override;
  void Destroy() override { delete this; }

 private:
  ~TTransform() = default;
  double A_ = 0, B_ = 0, C_ = 0, D_ = 0, E_ = 0, F_ = 0;
};

}  // namespace itrans

namespace itranso {

// X = a x + b y + c, Y = a y - b x + d.
class TTransform final : public raster::TTransformBase {
 public:
  TTransform() = default;
  TTransform(double a, double b, double c, double d);
  [[nodiscard, gnu::warn_unused_result]] bool Forward(base::VERTEX* dst, const base::VERTEX* src, int32_t count) override;
  [[nodiscard, gnu::warn_unused_result]] bool Inverse(base::VERTEX* dst, const base::VERTEX* src, int32_t count) override;
  [[nodiscard, gnu::warn_unused_result]] bool Fit(const base::VERTEX* to, const base::VERTEX* from, int32_t count) override;
  ITransform* Clone() override;
  void Destroy() override { delete this; }

 private:
  ~TTransform() = default;
  double a_ = 0, b_ = 0, c_ = 0, d_ = 0;
};

}  // namespace itranso
