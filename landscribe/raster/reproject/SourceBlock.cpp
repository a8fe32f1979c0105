#include "landscribe/raster/reproject/SourceBlock.h"

#include <algorithm>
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
  for (size_t i = 0; i < N; ++i) {
    const double x = Pos[i].x, y = Pos[i].y;
    // Also false for NaN.
    if (!(x >= -1 && y >= -1 && x <= W && y <= H)) continue;
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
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
