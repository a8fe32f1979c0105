// The filling of undefined DEM cells by what their eight rays see.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/raster/edit/RasterEdit.h"

namespace {

// Step components this near to 0 are 0: sin 180 and cos 90 are not quite,
// and a ray along a first row or column must not count as leaving it.
constexpr double kRayStepZero = 1e-12;
// The eight rays of the hole filling, and how many must answer.
constexpr int32_t kHoleRays = 8;
constexpr int32_t kHoleRaysNeeded = kHoleRays / 2;
// Blocks of the cache are the raster's tiles (each read and written in one
// piece of the file), or 512 x 512 cells when tiles are larger than 16 MB;
// at most 64 MB (and at least 4 blocks) are held. Holes come row by row, and
// their rays seldom reach beyond the blocks of the rows around them.
constexpr int64_t kMaxTileBlockBytes = int64_t(16) << 20;
constexpr int32_t kPlainBlockSide = 512;
constexpr int64_t kCachedBytes = int64_t(64) << 20;
constexpr size_t kMinCachedBlocks = 4;

// Blocks of a 2-byte raster read once and kept: single-pixel reads through
// the library's small mapped view would move it at nearly every step of a
// ray.
class TBlockCache {
 public:
  explicit TBlockCache(IRaster* R) : fR(R), fW(R->GetImageWidth()), fH(R->GetImageHeight()) {
    const int64_t tw = R->GetTileWidth(), th = R->GetTileHeight();
    const bool tiles = tw >= 1 && th >= 1 && tw * th * 2 <= kMaxTileBlockBytes;
    fBW = tiles ? int32_t(tw) : kPlainBlockSide;
    fBH = tiles ? int32_t(th) : kPlainBlockSide;
    fAcross = (fW + fBW - 1) / fBW;
    fSlotOf.assign(size_t(fAcross) * size_t((fH + fBH - 1) / fBH), -1);
    fMaxSlots = std::max<size_t>(kMinCachedBlocks, size_t(kCachedBytes / (int64_t(fBW) * fBH * 2)));
  }
  int32_t Width() const { return fW; }
  int32_t Height() const { return fH; }

  bool Get(int32_t C, int32_t Rw, int16_t& V) {
    // Most steps stay in the block of the step before.
    if (C >= fCurX0 && C < fCurX1 && Rw >= fCurY0 && Rw < fCurY1) {
      V = fCur[size_t(Rw - fCurY0) * size_t(fBW) + size_t(C - fCurX0)];
      return true;
    }
    int16_t* p = Cell(C, Rw);
    if (p == nullptr) return false;
    V = *p;
    return true;
  }

 private:
  struct TSlot {
    int32_t Block = -1;
    uint64_t Used = 0;
    bool Ok = false;
    std::unique_ptr<int16_t[]> Cells;  // not cleared: only cells inside the image are read
  };

  int16_t* Cell(int32_t C, int32_t Rw) {
    if (C < 0 || Rw < 0 || C >= fW || Rw >= fH) return nullptr;
    const int32_t bx = C / fBW, by = Rw / fBH, b = by * fAcross + bx;
    int32_t slot = fSlotOf[size_t(b)];
    if (slot < 0) slot = Load(b);
    if (slot < 0) return nullptr;
    TSlot& s = fSlots[size_t(slot)];
    s.Used = ++fClock;
    if (!s.Ok) {
      fCurX1 = fCurX0;  // no block to read from
      return nullptr;
    }
    fCur = s.Cells.get();
    fCurX0 = bx * fBW, fCurY0 = by * fBH;
    fCurX1 = std::min(fCurX0 + fBW, fW), fCurY1 = std::min(fCurY0 + fBH, fH);
    return fCur + size_t(Rw - fCurY0) * size_t(fBW) + size_t(C - fCurX0);
  }
  int32_t Load(int32_t B) {
    size_t slot = fSlots.size();
    if (slot < fMaxSlots) {
      try {
        fSlots.emplace_back();
        fSlots.back().Cells.reset(new int16_t[size_t(fBW) * size_t(fBH)]);
      } catch (const std::bad_alloc&) {
        if (fSlots.size() > slot) fSlots.pop_back();
        if (fSlots.empty()) return -1;
        slot = fSlots.size();
      }
    }
    if (slot == fSlots.size()) {
      slot = 0;
      for (size_t i = 1; i < fSlots.size(); ++i)
        if (fSlots[i].Used < fSlots[slot].Used) slot = i;
    }
    TSlot& s = fSlots[slot];
    if (s.Block >= 0) fSlotOf[size_t(s.Block)] = -1;
    fCurX1 = fCurX0;  // the block read last may be the one given up
    s.Block = B;
    const int32_t bx = B % fAcross, by = B / fAcross;
    s.Ok = fR->GetPixelBlock(bx * fBW, by * fBH, fBW, fBH, s.Cells.get());
    fSlotOf[size_t(B)] = int32_t(slot);
    return int32_t(slot);
  }

  IRaster* fR;
  int32_t fW, fH, fBW = 0, fBH = 0, fAcross = 0;
  size_t fMaxSlots = 0;
  std::vector<int32_t> fSlotOf;
  std::vector<TSlot> fSlots;
  uint64_t fClock = 0;
  // The block of the last lookup.
  int16_t* fCur = nullptr;
  int32_t fCurX0 = 0, fCurY0 = 0, fCurX1 = 0, fCurY1 = 0;
};

// The steps of a ray at Angle degrees (0 down the rows, 90 to the right):
// the larger component +-1, the other its ratio to it.
struct TRayStep {
  double dc, dr;
  explicit TRayStep(double Angle) {
    const double a = Angle * M_PI / 180;
    dc = std::sin(a), dr = std::cos(a);
    if (std::fabs(dc) < kRayStepZero) dc = 0;
    if (std::fabs(dr) < kRayStepZero) dr = 0;
    if (std::fabs(std::fabs(dc) - std::fabs(dr)) < kRayStepZero) {
      dc = dc < 0 ? -1 : 1;
      dr = dr < 0 ? -1 : 1;
    } else if (std::fabs(dc) > std::fabs(dr)) {
      dr /= std::fabs(dc);
      dc = dc < 0 ? -1 : 1;
    } else {
      dc /= std::fabs(dr);
      dr = dr < 0 ? -1 : 1;
    }
  }
};

// The ray from 1-based (Col, Row) over cells read by Get.
template <class GetCell>
bool Ray(int32_t W, int32_t H, GetCell Get, int32_t Col, int32_t Row, double& Dist, double& Value,
         const TRayStep& S) {
  if (Col < 1 || Row < 1 || Col > W || Row > H) return false;
  const double c0 = Col - 1, r0 = Row - 1;
  double c = c0, r = r0;
  const int16_t undef = int16_t(DemUndefValue);
  for (;;) {
    c += S.dc;
    r += S.dr;
    if (c < 0 || r < 0 || c > W - 1 || r > H - 1) return false;
    int16_t v = 0;
    if (!Get(int32_t(std::nearbyint(c)), int32_t(std::nearbyint(r)), v)) return false;
    if (v != undef) {
      Value = v;
      Dist = std::hypot(c - c0, r - r0);
      return true;
    }
  }
}

// hypot(k, k), as the plain ray computes it, for the first steps at hand.
double DiagonalDistance(int32_t K) {
  static const std::vector<double> kTable = [] {
    std::vector<double> t(64);
    for (size_t k = 0; k < t.size(); ++k) t[k] = std::hypot(double(k), double(k));
    return t;
  }();
  return size_t(K) < kTable.size() ? kTable[size_t(K)] : std::hypot(double(K), double(K));
}

// The ray of a whole step (each component -1, 0 or 1), the eight rays of the
// hole filling: positions stay whole and the distance is k or k sqrt 2.
bool WholeStepRay(TBlockCache& Cache, int32_t Col, int32_t Row, int32_t Dc, int32_t Dr, double& Dist,
                  double& Value) {
  const int32_t W = Cache.Width(), H = Cache.Height();
  if (Col < 1 || Row < 1 || Col > W || Row > H) return false;
  const int16_t undef = int16_t(DemUndefValue);
  int32_t c = Col - 1, r = Row - 1;
  for (int32_t k = 1;; ++k) {
    c += Dc;
    r += Dr;
    if (c < 0 || r < 0 || c > W - 1 || r > H - 1) return false;
    int16_t v = 0;
    if (!Cache.Get(c, r, v)) return false;
    if (v != undef) {
      Value = v;
      Dist = Dc != 0 && Dr != 0 ? DiagonalDistance(k) : double(k);
      return true;
    }
  }
}

bool InsideInt(double v) { return std::fabs(v) < 2e9; }

}  // namespace

bool RayFindDefined(IRaster* Raster, int32_t Col, int32_t Row, double& Dist, double& Value, double Angle) {
  if (Raster == nullptr || Raster->GetCellSize() != 2) return false;
  const auto get = [Raster](int32_t C, int32_t R, int16_t& V) { return Raster->GetPixel(C, R, &V); };
  return Ray(Raster->GetImageWidth(), Raster->GetImageHeight(), get, Col, Row, Dist, Value, TRayStep(Angle));
}

void FillHolesByRays(IRaster* Raster, T3DoubleCont& Points, TDoubleDoubleCont& Work, int32_t& Count) {
  Count = 0;
  if (Raster == nullptr || Raster->GetCellSize() != 2) return;
  TBlockCache cache(Raster);
  const auto get = [&cache](int32_t C, int32_t R, int16_t& V) { return cache.Get(C, R, V); };
  std::vector<TRayStep> steps;
  for (int32_t k = 0; k < kHoleRays; ++k) steps.emplace_back(45.0 * k);
  const int32_t n = Points.Count();
  for (int32_t i = 1; i <= n; ++i) {
    TXYZ p = Points.GetVal(i);
    if (!InsideInt(p.X) || !InsideInt(p.Y)) continue;
    const int32_t col = int32_t(std::nearbyint(p.X)), row = int32_t(std::nearbyint(p.Y));
    Work.Clear();
    for (int32_t k = 0; k < kHoleRays; ++k) {
      double d = 0, v = 0;
      const TRayStep& st = steps[size_t(k)];
      const bool whole = std::fabs(st.dc) <= 1 && std::fabs(st.dr) <= 1 && st.dc == std::trunc(st.dc) &&
                         st.dr == std::trunc(st.dr);
      if (whole ? !WholeStepRay(cache, col, row, int32_t(st.dc), int32_t(st.dr), d, v)
                : !Ray(cache.Width(), cache.Height(), get, col, row, d, v, st))
        continue;
      if (v == DemOceanValue) v = 0;
      if (d == 0) continue;
      Work.AddVal(TPointDouble{d, v});
    }
    double mean = 0;
    if (Work.Count() >= kHoleRaysNeeded && CalcWeightedMean(Work, mean)) {
      p.Z = std::nearbyint(mean);
      Points.SetVal(i, p);
    }
  }
  // Written after all are computed: a filled pixel does not feed the rays
  // of its neighbours in the same pass. Pixel by pixel, tile after tile, so
  // that the library's mapped view moves once a tile and only the pages of
  // the filled pixels are written.
  struct TWrite {
    int64_t Key;  // tile, then row, then column
    int32_t C, R;
    int16_t V;
  };
  std::vector<TWrite> writes;
  const int64_t TW = std::max(Raster->GetTileWidth(), 1), TH = std::max(Raster->GetTileHeight(), 1);
  const int64_t across = (int64_t(cache.Width()) + TW - 1) / TW;
  for (int32_t i = 1; i <= n; ++i) {
    const TXYZ p = Points.GetVal(i);
    if (p.Z == DemUndefValue || !InsideInt(p.X) || !InsideInt(p.Y) || p.Z < INT16_MIN || p.Z > INT16_MAX) continue;
    const int32_t c = int32_t(std::nearbyint(p.X)) - 1, r = int32_t(std::nearbyint(p.Y)) - 1;
    const TWrite w{c < 0 || r < 0 ? -1 : ((r / TH) * across + c / TW) * TH * TW + (r % TH) * TW + c % TW, c, r,
                   int16_t(p.Z)};
    try {
      writes.push_back(w);
    } catch (const std::bad_alloc&) {
      // Without room for the order, in the list's order.
      if (Raster->SetPixel(w.C, w.R, &w.V)) ++Count;
    }
  }
  std::stable_sort(writes.begin(), writes.end(), [](const TWrite& a, const TWrite& b) { return a.Key < b.Key; });
  for (const TWrite& w : writes)
    if (Raster->SetPixel(w.C, w.R, &w.V)) ++Count;
}
