#include "landscribe/raster/reproject/SourceBlock.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "geokern/api/raster.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/raster/process/RasterSampling.h"

bool TSourceBlock::Read(IRaster* In, const base::VERTEX* Pos, size_t N, std::vector<uint8_t>& Buf) {
  fData = nullptr;
  const int32_t W = In->GetImageWidth(), H = In->GetImageHeight(), cs = In->GetCellSize();
  double minX = DBL_MAX, maxX = -DBL_MAX, minY = DBL_MAX, maxY = -DBL_MAX;
  const double w = W, h = H;
  for (size_t i = 0; i < N; ++i) {
    const double x = Pos[i].x, y = Pos[i].y;
    // Also false for NaN; without a branch, so that the loop runs on vectors.
    const bool in = (x >= -1) & (y >= -1) & (x <= w) & (y <= h);
    minX = std::min(minX, in ? x : DBL_MAX), maxX = std::max(maxX, in ? x : -DBL_MAX);
    minY = std::min(minY, in ? y : DBL_MAX), maxY = std::max(maxY, in ? y : -DBL_MAX);
  }
  if (minX > maxX) return false;
  const int32_t x0 = std::max(0, int32_t(std::floor(minX)) - kMargin);
  const int32_t y0 = std::max(0, int32_t(std::floor(minY)) - kMargin);
  const int32_t x1 = std::min(W - 1, int32_t(std::floor(maxX)) + kMargin + 1);
  const int32_t y1 = std::min(H - 1, int32_t(std::floor(maxY)) + kMargin + 1);
  if (x0 > x1 || y0 > y1) return false;
  const int32_t bw = x1 - x0 + 1, bh = y1 - y0 + 1;
  const int64_t bytes = int64_t(bw) * bh * cs;
  if (bytes > kMaxBytes) return false;
  if (int64_t(Buf.size()) < bytes) Buf.resize(size_t(std::llround(double(bytes) * 1.1)));
  // Cells of a tile the file lacks: undefined heights, zero otherwise.
  if (cs == 2) {
    const int16_t undef = int16_t(DemUndefValue);
    for (int64_t i = 0; i < int64_t(bw) * bh; ++i) std::memcpy(Buf.data() + 2 * i, &undef, 2);
  } else {
    std::memset(Buf.data(), 0, size_t(bytes));
  }
  if (!In->GetPixelBlock(x0, y0, bw, bh, Buf.data())) return false;
  fX0 = x0, fY0 = y0, fWidth = bw, fHeight = bh, fCell = cs, fData = Buf.data();
  return true;
}

bool TSourceBlock::Sample(const base::VERTEX& P, IPaletteEx* Palette, uint8_t* Cell) const {
  if (fData == nullptr) return false;
  // The block counts from 1: source pixel fX0 is its cell 1.
  const double bx = P.x - fX0 + 1, by = P.y - fY0 + 1;
  switch (fCell) {
    case 1: {
      uint8_t v;
      if (!(Palette != nullptr ? GetBufPalInterp(fData, fWidth, fHeight, Palette, bx, by, v)
                               : GetBufValInterp8(fData, fWidth, fHeight, bx, by, v)))
        return false;
      *Cell = v;
      return true;
    }
    case 2: {
      int16_t v;
      if (!GetBufValInterp16(fData, fWidth, fHeight, bx, by, int16_t(DemOceanValue), int16_t(DemUndefValue), v))
        return false;
      std::memcpy(Cell, &v, 2);
      return true;
    }
    case 3: {
      uint8_t a, b, c;
      if (!GetBufRGBInterp(fData, fWidth, fHeight, bx, by, a, b, c)) return false;
      Cell[0] = a, Cell[1] = b, Cell[2] = c;
      return true;
    }
    default:
      return false;
  }
}

bool TSourceBlock::Nearest(const base::VERTEX& P, uint8_t* Cell) const {
  if (fData == nullptr) return false;
  const double c = std::nearbyint(P.x) - fX0, r = std::nearbyint(P.y) - fY0;
  if (!(c >= 0 && r >= 0 && c < fWidth && r < fHeight)) return false;
  std::memcpy(Cell, fData + (size_t(r) * size_t(fWidth) + size_t(c)) * size_t(fCell), size_t(fCell));
  return true;
}

void TSourceBlock::SampleRun8(const base::VERTEX* Pos, int32_t N, uint8_t* Out) const {
  if (fData == nullptr || fCell != 1) return;
  // GetBufValInterp8's arithmetic, operation for operation, so the values
  // are Sample's; nearbyint of a byte value by the 1.5 * 2^52 shift, which
  // rounds halves to even as nearbyint does.
  constexpr double kShift = 6755399441055744.0;
  // The bytes as doubles by a table: a load instead of a conversion.
  static const auto kByte = [] {
    std::array<double, 256> t{};
    for (int v = 0; v < 256; ++v) t[size_t(v)] = v;
    return t;
  }();
  const double x0 = fX0, y0 = fY0, w = fWidth, h = fHeight;
  const int32_t W = fWidth, H = fHeight;
  for (int32_t k = 0; k < N; ++k) {
    const double bx = Pos[k].x - x0 + 1, by = Pos[k].y - y0 + 1;
    if (!(bx >= 1 && bx <= w && by >= 1 && by <= h)) continue;
    const int32_t i = int32_t(bx), j = int32_t(by);
    const double dx = bx - i, dy = by - j;
    const int32_t i1 = i < W ? i + 1 : W, j1 = j < H ? j + 1 : H;
    const uint8_t* r0 = fData + size_t(j - 1) * size_t(W);
    const uint8_t* r1 = fData + size_t(j1 - 1) * size_t(W);
    const double p00 = kByte[r0[i - 1]], p10 = kByte[r0[i1 - 1]], p01 = kByte[r1[i - 1]], p11 = kByte[r1[i1 - 1]];
    double v = (1 - dx) * (1 - dy) * p00 + dx * (1 - dy) * p10 + (1 - dx) * dy * p01 + dx * dy * p11;
    v = v < 0 ? 0 : (v > 255 ? 255 : v);
    Out[k] = uint8_t((v + kShift) - kShift);
  }
}
