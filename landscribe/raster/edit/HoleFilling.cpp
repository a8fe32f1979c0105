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

namespace {

// Step components this near to 0 are 0: sin 180 and cos 90 are not quite,
// and a ray along a first row or column must not count as leaving it.
constexpr double kRayStepZero = 1e-12;
// The eight rays of the hole filling, and how many must answer.
constexpr int32_t kHoleRays = 8;
constexpr int32_t kHoleRaysNeeded = kHoleRays / 2;
// Blocks of the cache: 512 x 512 cells (512 KB), at most 64 held. Holes come
// row by row, and their rays seldom reach beyond the blocks of the rows
// around them.
constexpr int32_t kBlockSide = 512;
constexpr size_t kCachedBlocks = 64;

// Blocks of a 2-byte raster read once and kept, written back when changed:
// single-pixel reads through the library's small mapped view would move it
// at nearly every step of a ray.
class TBlockCache {
 public:
  explicit TBlockCache(IRaster* R)
      : fR(R), fW(R->GetImageWidth()), fH(R->GetImageHeight()), fAcross((fW + kBlockSide - 1) / kBlockSide),
        fSlotOf(size_t(fAcross) * size_t((fH + kBlockSide - 1) / kBlockSide), -1) {}
  ~TBlockCache() { Flush(); }
  int32_t Width() const { return fW; }
  int32_t Height() const { return fH; }

  bool Get(int32_t C, int32_t Rw, int16_t& V) {
    int16_t* p = Cell(C, Rw);
    if (p == nullptr) return false;
    V = *p;
    return true;
  }
  bool Set(int32_t C, int32_t Rw, int16_t V) {
    int16_t* p = Cell(C, Rw);
    if (p == nullptr) return false;
    *p = V;
    TSlot& s = fSlots[size_t(fLast)];
    s.Dirty = true;
    ++s.Written;
    return true;
  }
  // Writes the changed blocks back; the cells written in blocks the
  // library took.
  int64_t Flush() {
    for (TSlot& s : fSlots) WriteBack(s);
    const int64_t n = fWritten;
    fWritten = 0;
    return n;
  }

 private:
  struct TSlot {
    int32_t Block = -1;
    uint64_t Used = 0;
    bool Ok = false, Dirty = false;
    int64_t Written = 0;
    std::vector<int16_t> Cells;
  };

  int16_t* Cell(int32_t C, int32_t Rw) {
    if (C < 0 || Rw < 0 || C >= fW || Rw >= fH) return nullptr;
    const int32_t bx = C / kBlockSide, by = Rw / kBlockSide, b = by * fAcross + bx;
    int32_t slot = fSlotOf[size_t(b)];
    if (slot < 0) slot = Load(b);
    if (slot < 0) return nullptr;
    TSlot& s = fSlots[size_t(slot)];
    s.Used = ++fClock;
    fLast = slot;
    if (!s.Ok) return nullptr;
    return s.Cells.data() + size_t(Rw - by * kBlockSide) * kBlockSide + size_t(C - bx * kBlockSide);
  }
  void WriteBack(TSlot& s) {
    if (!s.Dirty) return;
    const int32_t bx = s.Block % fAcross, by = s.Block / fAcross;
    if (fR->SetPixelBlock(bx * kBlockSide, by * kBlockSide, kBlockSide, kBlockSide, s.Cells.data()))
      fWritten += s.Written;
    s.Dirty = false;
    s.Written = 0;
  }
  int32_t Load(int32_t B) {
    size_t slot = fSlots.size();
    if (slot < kCachedBlocks) {
      try {
        fSlots.emplace_back();
        fSlots.back().Cells.resize(size_t(kBlockSide) * kBlockSide);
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
    WriteBack(s);
    if (s.Block >= 0) fSlotOf[size_t(s.Block)] = -1;
    s.Block = B;
    const int32_t bx = B % fAcross, by = B / fAcross;
    s.Ok = fR->GetPixelBlock(bx * kBlockSide, by * kBlockSide, kBlockSide, kBlockSide, s.Cells.data());
    fSlotOf[size_t(B)] = int32_t(slot);
    return int32_t(slot);
  }

  IRaster* fR;
  int32_t fW, fH, fAcross;
  std::vector<int32_t> fSlotOf;
  std::vector<TSlot> fSlots;
  uint64_t fClock = 0;
  int32_t fLast = -1;
  int64_t fWritten = 0;
};

// The ray from 1-based (Col, Row) at Angle degrees over cells read by Get.
template <class GetCell>
bool Ray(int32_t W, int32_t H, GetCell Get, int32_t Col, int32_t Row, double& Dist, double& Value, double Angle) {
  if (Col < 1 || Row < 1 || Col > W || Row > H) return false;
  const double a = Angle * M_PI / 180;
  double dc = std::sin(a), dr = std::cos(a);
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
  const double c0 = Col - 1, r0 = Row - 1;
  double c = c0, r = r0;
  const int16_t undef = int16_t(DemUndefValue);
  for (;;) {
    c += dc;
    r += dr;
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

bool InsideInt(double v) { return std::fabs(v) < 2e9; }

}  // namespace

bool RayFindDefined(IRaster* Raster, int32_t Col, int32_t Row, double& Dist, double& Value, double Angle) {
  if (Raster == nullptr || Raster->GetCellSize() != 2) return false;
  const auto get = [Raster](int32_t C, int32_t R, int16_t& V) { return Raster->GetPixel(C, R, &V); };
  return Ray(Raster->GetImageWidth(), Raster->GetImageHeight(), get, Col, Row, Dist, Value, Angle);
}

void FillHolesByRays(IRaster* Raster, T3DoubleCont& Points, TDoubleDoubleCont& Work, int32_t& Count) {
  Count = 0;
  if (Raster == nullptr || Raster->GetCellSize() != 2) return;
  TBlockCache cache(Raster);
  const auto get = [&cache](int32_t C, int32_t R, int16_t& V) { return cache.Get(C, R, V); };
  const int32_t n = Points.Count();
  for (int32_t i = 1; i <= n; ++i) {
    TXYZ p = Points.GetVal(i);
    if (!InsideInt(p.X) || !InsideInt(p.Y)) continue;
    const int32_t col = int32_t(std::nearbyint(p.X)), row = int32_t(std::nearbyint(p.Y));
    Work.Clear();
    for (int32_t k = 0; k < kHoleRays; ++k) {
      double d = 0, v = 0;
      if (!Ray(cache.Width(), cache.Height(), get, col, row, d, v, 45.0 * k)) continue;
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
  for (int32_t i = 1; i <= n; ++i) {
    const TXYZ p = Points.GetVal(i);
    if (p.Z == DemUndefValue || !InsideInt(p.X) || !InsideInt(p.Y) || p.Z < INT16_MIN || p.Z > INT16_MAX) continue;
    cache.Set(int32_t(std::nearbyint(p.X)) - 1, int32_t(std::nearbyint(p.Y)) - 1, int16_t(p.Z));
  }
  Count = int32_t(std::min<int64_t>(cache.Flush(), INT32_MAX));
}
