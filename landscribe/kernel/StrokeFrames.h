// The frames a point-number grid index (TSpatIndMod) forms over the ends of
// strokes, worked out from the ends alone: the joining of strokes orders the
// ends near an end by them and asks its closed lines' questions of their
// blocks, so every way of joining that must give its lines needs them. Also
// the cells of the finer grids in which the joinings find ends near an end.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "landscribe/kernel/MyTypes.h"
#include "landscribe/kernel/SpatGrid.h"

namespace strokeframes {

// spatgrid::ClampFrameTrunc(D / Size, n), dividing only near the edges
// of a frame.
inline int32_t FrameIndex(double D, double Size, double Inv, int32_t n) {
  const double q = D * Inv;
  if (q >= 0 && q < double(n)) {
    const int32_t t = int32_t(q);
    const double frac = q - double(t), margin = q * 4e-15 + 1e-300;
    if (frac > margin && 1 - frac > margin) return t + 1;
  }
  return spatgrid::ClampFrameTrunc(D / Size, n);
}

struct TFrames {
  TGabarit G{0, 0, 0, 0};
  int32_t NX = 0, NY = 0;
  double LX = 0, LY = 0;
};

// The frames the index forms over the points for PerFrame points a frame:
// a first grid from the point count, and a finer one (at most 1000 x 1000)
// when the filled frames of the first hold more than half as many again.
// Begin takes the extent of the points as the index finds it (the first
// point, then each coordinate below or above it); Count then takes every
// point, and Finish says whether the index forms frames, and which.
class TFramePlan {
 public:
  void Begin(TGabarit G, int32_t n, int32_t PerFrame) {
    ok_ = false;
    n_ = n;
    perFrame_ = PerFrame;
    // Widened as the index widens it when all lie on a line parallel to an
    // axis.
    double W = G.Xmax - G.Xmin, H = G.Ymax - G.Ymin;
    if (!std::isfinite(W) || !std::isfinite(H)) return;
    if (!(W > 0 && H > 0)) {
      if (W == 0 && H > 0) {
        G.Xmin -= H / 2;
        G.Xmax += H / 2;
      } else if (H == 0 && W > 0) {
        G.Ymin -= W / 2;
        G.Ymax += W / 2;
      } else {
        return;
      }
    }
    g_ = G;
    W_ = G.Xmax - G.Xmin;
    H_ = G.Ymax - G.Ymin;
    if (!spatgrid::FrameSide(W_, H_, n, PerFrame, cell_)) return;
    nx_ = std::min<int64_t>(spatgrid::TruncCount(W_ / cell_) + 1, n);
    ny_ = std::min<int64_t>(spatgrid::TruncCount(H_ / cell_) + 1, n);
    if (!Usable(nx_, ny_)) return;
    lx_ = W_ / double(nx_);
    ly_ = H_ / double(ny_);
    ilx_ = 1 / lx_;
    ily_ = 1 / ly_;
    try {
      count_.assign(size_t(nx_ * ny_), 0);
    } catch (const std::bad_alloc&) {
      return;
    }
    ok_ = true;
  }
  [[nodiscard]] bool Counting() const { return ok_; }
  void Count(const TPointDouble& p) {
    const int32_t ix = FrameIndex(p.X - g_.Xmin, lx_, ilx_, int32_t(nx_));
    const int32_t iy = FrameIndex(p.Y - g_.Ymin, ly_, ily_, int32_t(ny_));
    ++count_[size_t(ix - 1) + size_t(iy - 1) * size_t(nx_)];
  }
  [[nodiscard]] bool Finish(TFrames& F) {
    if (!ok_) return false;
    // How full the filled frames of the first grid are.
    int64_t sum = 0, filled = 0;
    for (const int32_t c : count_)
      if (c > 0) sum += c, ++filled;
    std::vector<int32_t>().swap(count_);
    const double mean = filled > 0 ? double(sum) / double(filled) : 0;
    int64_t NX = nx_, NY = ny_;
    if (mean > 1.5 * perFrame_) {
      const double cell = cell_ / ((mean / perFrame_) / 1.3);
      NX = std::min<int64_t>(spatgrid::TruncCount(W_ / cell) + 1, 1000);
      NY = std::min<int64_t>(spatgrid::TruncCount(H_ / cell) + 1, 1000);
      if (!Usable(NX, NY)) return false;
    }
    F.G = g_;
    F.NX = int32_t(NX);
    F.NY = int32_t(NY);
    F.LX = W_ / double(NX);
    F.LY = H_ / double(NY);
    return true;
  }

 private:
  [[nodiscard]] bool Usable(int64_t nx, int64_t ny) const {
    return !(W_ == 0 || H_ == 0 || nx < 1 || ny < 1 || nx * ny > INT32_MAX - 1);
  }
  bool ok_ = false;
  int32_t n_ = 0, perFrame_ = 1;
  TGabarit g_{0, 0, 0, 0};
  double W_ = 0, H_ = 0, cell_ = 0, lx_ = 1, ly_ = 1, ilx_ = 1, ily_ = 1;
  int64_t nx_ = 1, ny_ = 1;
  std::vector<int32_t> count_;
};

// The cell of coordinate V in a row of N cells from Origin, Inv cells a
// unit, in the finer grids the joinings file their ends in: 0-based, held
// to the row, NaN in cell 0. It never decreases with V, so an end within
// reach of a point lies in one of the cells the reach about the point
// covers.
inline int32_t CellOf(double V, double Origin, double Inv, int32_t N) {
  if (N <= 1) return 0;
  const double c = (V - Origin) * Inv;
  if (!(c >= 1)) return 0;
  if (c >= double(N - 1)) return N - 1;
  return int32_t(c);
}

// The frames of a finished plan, answering which frame a point lies in.
class TFrameGrid {
 public:
  // False when the frames have no size: the index then answers no query.
  [[nodiscard]] bool Take(const TFrames& F) {
    if (!(F.LX != 0 && F.LY != 0) || int64_t(F.NX) * F.NY <= 0) return false;
    g_ = F.G;
    nx_ = F.NX;
    ny_ = F.NY;
    lx_ = F.LX;
    ly_ = F.LY;
    ix_ = 1 / lx_;
    iy_ = 1 / ly_;
    return true;
  }
  // The index's frame of a point, by the index's own arithmetic.
  void FrameOf(double X, double Y, int32_t& ix, int32_t& iy) const {
    ix = FrameIndex(X - g_.Xmin, lx_, ix_, nx_);
    iy = FrameIndex(Y - g_.Ymin, ly_, iy_, ny_);
  }
  int32_t NX() const { return nx_; }

 private:
  TGabarit g_{0, 0, 0, 0};
  double lx_ = 0, ly_ = 0, ix_ = 0, iy_ = 0;
  int32_t nx_ = 0, ny_ = 0;
};

}  // namespace strokeframes
