// The filling of undefined DEM cells by what their eight rays see.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "geokern/api/raster.h"
#include "landscribe/kernel/AngleProx.h"
#include "landscribe/kernel/ContanierUnit.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/raster/edit/RasterEdit.h"
#include "platform/sys/bigmem.h"

namespace {

// Step components this near to 0 are 0: sin 180 and cos 90 are not quite,
// and a ray along a first row or column must not count as leaving it.
constexpr double kRayStepZero = 1e-12;
// The eight rays of the hole filling, and how many must answer.
constexpr int32_t kHoleRays = 8;
constexpr int32_t kHoleRaysNeeded = kHoleRays / 2;
// Blocks of the cache are strips of a tile, its whole width (a strip is one
// stretch of the file) and about 128 KB, or 512 columns of tiles wider than
// 4096; 16 MB of them (at least 8) are held. The value search lists holes
// tile after tile and row by row, and their rays seldom reach beyond the
// strips of the tiles around them.
constexpr int64_t kBlockBytes = int64_t(128) << 10;
constexpr int32_t kWideTile = 4096;
constexpr int32_t kWideTileBlockWidth = 512;
constexpr int64_t kCachedBytes = int64_t(16) << 20;
constexpr int64_t kMinCachedBlocks = 8;

// Work memory taken from the system in large pages where they are offered:
// the first touch of every small page of fresh memory costs a fault.
class TBigMemory {
 public:
  TBigMemory() = default;
  TBigMemory(const TBigMemory&) = delete;
  TBigMemory& operator=(const TBigMemory&) = delete;
  ~TBigMemory() { sys::FreeBig(fP, fBytes); }
  // At least Bytes, zeroed; false (and nothing held) when there are none.
  bool Take(size_t Bytes) {
    sys::FreeBig(fP, fBytes);
    fP = sys::AllocBig(Bytes);
    fBytes = fP ? Bytes : 0;
    return fP != nullptr;
  }
  template <class T>
  T* As() const {
    return static_cast<T*>(fP);
  }

 private:
  void* fP = nullptr;
  size_t fBytes = 0;
};

// Blocks of a 2-byte raster read once and kept: single-pixel reads through
// the library's small mapped view would move it at nearly every step of a
// ray.
class TBlockCache {
 public:
  explicit TBlockCache(IRaster* R) : fR(R), fW(R->GetImageWidth()), fH(R->GetImageHeight()) {
    const int64_t tw = R->GetTileWidth(), th = R->GetTileHeight();
    fBW = int32_t(tw >= 1 && tw <= kWideTile ? tw : kWideTileBlockWidth);
    fBW = std::max(std::min(fBW, fW), 1);
    fBH = int32_t(std::clamp<int64_t>(kBlockBytes / (int64_t(fBW) * 2), 1, th >= 1 ? th : kBlockBytes));
    fBH = std::max(std::min(fBH, fH), 1);
    fAcross = (fW + fBW - 1) / fBW;
    const int64_t blocks = int64_t(fAcross) * ((int64_t(fH) + fBH - 1) / fBH);
    const int64_t cells = int64_t(fBW) * fBH;
    fSlotOf.assign(size_t(std::max<int64_t>(blocks, 0)), -1);
    // All the memory at once, fewer blocks when it cannot be had.
    int64_t slots = std::min(std::max(kMinCachedBlocks, kCachedBytes / (cells * 2)), std::max<int64_t>(blocks, 1));
    while (slots > 0 && !fMemory.Take(size_t(slots * cells * 2))) slots /= 2;
    fSlots.resize(size_t(slots));
    for (int64_t k = 0; k < slots; ++k) fSlots[size_t(k)].Cells = fMemory.As<int16_t>() + k * cells;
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
    int16_t* Cells = nullptr;  // not cleared: only cells inside the image are read
  };

  int16_t* Cell(int32_t C, int32_t Rw) {
    if (C < 0 || Rw < 0 || C >= fW || Rw >= fH || fSlots.empty()) return nullptr;
    const int32_t bx = C / fBW, by = Rw / fBH, b = by * fAcross + bx;
    int32_t slot = fSlotOf[size_t(b)];
    if (slot < 0) slot = Load(b);
    TSlot& s = fSlots[size_t(slot)];
    s.Used = ++fClock;
    if (!s.Ok) {
      fCurX1 = fCurX0;  // no block to read from
      return nullptr;
    }
    fCur = s.Cells;
    fCurX0 = bx * fBW, fCurY0 = by * fBH;
    fCurX1 = std::min(fCurX0 + fBW, fW), fCurY1 = std::min(fCurY0 + fBH, fH);
    return fCur + size_t(Rw - fCurY0) * size_t(fBW) + size_t(C - fCurX0);
  }
  int32_t Load(int32_t B) {
    // The slot used longest ago (a free one has never been used).
    size_t slot = 0;
    for (size_t i = 1; i < fSlots.size(); ++i)
      if (fSlots[i].Used < fSlots[slot].Used) slot = i;
    TSlot& s = fSlots[slot];
    if (s.Block >= 0) fSlotOf[size_t(s.Block)] = -1;
    fCurX1 = fCurX0;  // the block read last may be the one given up
    s.Block = B;
    const int32_t bx = B % fAcross, by = B / fAcross;
    s.Ok = fR->GetPixelBlock(bx * fBW, by * fBH, fBW, fBH, s.Cells);
    fSlotOf[size_t(B)] = int32_t(slot);
    return int32_t(slot);
  }

  IRaster* fR;
  int32_t fW, fH, fBW = 0, fBH = 0, fAcross = 0;
  std::vector<int32_t> fSlotOf;
  std::vector<TSlot> fSlots;
  TBigMemory fMemory;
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

// More tiles than this are not ordered: their pixels are written in the
// list's order.
constexpr int64_t kMaxOrderedTiles = int64_t(1) << 22;
// A tile is read, changed and written back as one block when it gets at
// least one pixel for every this many of its bytes.
constexpr int64_t kBytesPerPixelWritten = 4 * 4096;

// The listed pixels that have a value written into the raster and counted in
// Count. Tile after tile, each in the list's order (the later of two values
// for a pixel stays): a tile with many of them is read as a block, changed
// and written back in one piece, as its pages would all be written anyway;
// one with a few gets them pixel by pixel.
void WriteFilled(IRaster* Raster, T3DoubleCont& Points, int32_t& Count) {
  const int32_t W = Raster->GetImageWidth(), H = Raster->GetImageHeight(), n = Points.Count();
  const int64_t TW = std::max(Raster->GetTileWidth(), 1), TH = std::max(Raster->GetTileHeight(), 1);
  const int64_t across = (int64_t(W) + TW - 1) / TW, tiles = across * ((int64_t(H) + TH - 1) / TH);
  // The pixel of entry i and its tile (-1 outside the image); false when the
  // entry has nothing to write.
  const auto pixel = [&](int32_t i, int32_t& C, int32_t& R, int16_t& V, int64_t& Tile) {
    const TXYZ p = Points.GetVal(i);
    if (p.Z == DemUndefValue || !InsideInt(p.X) || !InsideInt(p.Y) || p.Z < INT16_MIN || p.Z > INT16_MAX) return false;
    C = int32_t(std::nearbyint(p.X)) - 1, R = int32_t(std::nearbyint(p.Y)) - 1, V = int16_t(p.Z);
    Tile = C >= 0 && R >= 0 && C < W && R < H ? R / TH * across + C / TW : -1;
    return true;
  };
  const auto setPixel = [&](int32_t C, int32_t R, int16_t V) {
    if (Raster->SetPixel(C, R, &V)) ++Count;
  };
  // The entries of each tile together, by counting.
  std::vector<int32_t> first;
  TBigMemory order;
  bool ordered = tiles <= kMaxOrderedTiles && n > 0;
  try {
    if (ordered) first.assign(size_t(tiles) + 1, 0);
  } catch (const std::bad_alloc&) {
    ordered = false;
  }
  ordered = ordered && order.Take(size_t(n) * sizeof(int32_t));
  int32_t c = 0, r = 0;
  int16_t v = 0;
  int64_t tile = -1;
  for (int32_t i = 1; i <= n; ++i) {
    if (!pixel(i, c, r, v, tile)) continue;
    if (ordered && tile >= 0)
      ++first[size_t(tile) + 1];
    else
      setPixel(c, r, v);  // outside the image, or without room for the order
  }
  if (!ordered) return;
  for (size_t t = 1; t < first.size(); ++t) first[t] += first[t - 1];
  // first[t] is where tile t's entries go; placing them moves it to their end.
  int32_t* const entries = order.As<int32_t>();
  for (int32_t i = 1; i <= n; ++i)
    if (pixel(i, c, r, v, tile) && tile >= 0) entries[first[size_t(tile)]++] = i;
  TBigMemory block;
  size_t blockBytes = 0;
  const auto room = [&](size_t Bytes) {
    if (Bytes > blockBytes) blockBytes = block.Take(Bytes) ? Bytes : 0;
    return Bytes <= blockBytes;
  };
  for (int64_t t = 0; t < tiles; ++t) {
    const int32_t a = t > 0 ? first[size_t(t) - 1] : 0, b = first[size_t(t)];
    if (a == b) continue;
    const int32_t x0 = int32_t(t % across * TW), y0 = int32_t(t / across * TH);
    const int32_t w = int32_t(std::min<int64_t>(TW, W - x0)), h = int32_t(std::min<int64_t>(TH, H - y0));
    const size_t bytes = size_t(w) * size_t(h) * 2;
    bool written = false;
    if (int64_t(b - a) * kBytesPerPixelWritten >= int64_t(bytes) && room(bytes) &&
        Raster->GetPixelBlock(x0, y0, w, h, block.As<int16_t>())) {
      int16_t* cells = block.As<int16_t>();
      for (int32_t k = a; k < b; ++k) {
        pixel(entries[k], c, r, v, tile);
        cells[size_t(r - y0) * size_t(w) + size_t(c - x0)] = v;
      }
      written = Raster->SetPixelBlock(x0, y0, w, h, cells);
    }
    if (written) {
      Count += b - a;
      continue;
    }
    for (int32_t k = a; k < b; ++k)
      if (pixel(entries[k], c, r, v, tile)) setPixel(c, r, v);
  }
}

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
  // of its neighbours in the same pass.
  WriteFilled(Raster, Points, Count);
}
