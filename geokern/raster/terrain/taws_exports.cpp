// The exported functions over tile lists and single tiles.
#include <cmath>
#include <cstring>

#include "geokern/api/raster.h"
#include "geokern/raster/terrain/taraster.h"
#include "geokern/raster/terrain/terrain.h"
#include "geokern/support/utils.h"
#include "platform/sys/file.h"

namespace raster {

namespace {

// The affine transform of a tile list, map points (longitude, latitude) or,
// geographic, (latitude, longitude); null on any failure.
ITransform* TawsTransform(const char* path, bool geographic) {
  if (!path) return nullptr;
  try {
    TMapDatabase db;
    if (!LoadTawsList(path, db)) return nullptr;
    const TTawsMosaic m = TawsMosaicOf(db);
    const BOUND& b = m.bound;
    const double cols = double(m.imageWidth), rows = double(m.imageHeight);
    // With one column or one row the corner points would fall on a line, and the affine fit cannot
    // solve that.
    if (cols < 2 || rows < 2) return nullptr;
    // Half a cell in degrees, since pixel (0, 0) stands for the centre of its cell, not its
    // corner: 1200 columns over 1 degree give 1/2400. It is taken from the width alone and used
    // for latitude too, so it counts on cells as high as they are wide in degrees.
    const double half = (b.maxx - b.minx) / cols / 2;
    base::VERTEX map[4] = {{b.minx + half, b.maxy - half},
                           {b.minx + half, b.miny + half},
                           {b.maxx - half, b.miny + half},
                           {b.maxx - half, b.maxy - half}};
    // Same corner order as in map: north-west, south-west, south-east, north-east. The fit pairs
    // the points by index, so both arrays must change together.
    const base::VERTEX px[4] = {{0, 0}, {0, rows - 1}, {cols - 1, rows - 1}, {cols - 1, 0}};
    if (geographic)
      for (base::VERTEX& v : map) std::swap(v.x, v.y);
    // Pixels are the from points, so Forward takes (column, row) to the map and Inverse goes back.
    return CreateAffineTransform(map, px, 4);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

int32_t TawsListHead(const char* path, void* buffer, int32_t len) {
  if (!path || !buffer || len < int32_t(sizeof(THeadRastr))) return 0;
  try {
    TMapDatabase db;
    if (!LoadTawsList(path, db)) return 0;
    const TTawsMosaic m = TawsMosaicOf(db);
    // Cleared only once the mosaic is known, so a failure leaves the caller's buffer as it was.
    std::memset(buffer, 0, size_t(len));
    THeadRastr h{};
    std::memcpy(h.Code, "_raster_", 8);
    // The size the list would have as one raster file: 2400 by 1200 heights give 264 + 5,760,000
    // bytes. The 64-bit image sizes keep the product from overflowing.
    h.FileSize = int64_t(sizeof(THeadRastr)) + 2 * m.imageWidth * m.imageHeight;
    h.HeadSize = sizeof(THeadRastr);
    h.Version = 100;
    h.ImageWidth = m.imageWidth;
    h.ImageHeight = m.imageHeight;
    // The shared last row and column are left out: N = 1201 gives frames of 1200.
    h.FrameWidth = h.FrameHeight = m.n - 1;
    h.BytePerPixel = 2;
    h.DataOffset = sizeof(THeadRastr);
    std::memcpy(buffer, &h, sizeof h);
    return int32_t(sizeof(THeadRastr));
  } catch (...) {
    return 0;
  }
}

ITransform* LoadTawsTransformGeo(const char* path) { return TawsTransform(path, true); }

}  // namespace raster

GK_API IRaster* OpenTawsesRaster(const char* path, int32_t readOnly) {
  if (!path) return nullptr;
  try {
    // Handed over with a reference count of 0; the caller takes the first reference with AddRef.
    return new raster::TTaRaster(path, readOnly != 0);
  } catch (...) {
    return nullptr;
  }
}
GK_ALIAS(OpenTawsesRaster)

GK_API ITransform* LoadTawsTransform(const char* path) { return raster::TawsTransform(path, false); }
GK_ALIAS(LoadTawsTransform)

GK_API bool WriteTawsesBound(const char* path) {
  if (!path) return false;
  try {
    raster::TTaRaster* r = new raster::TTaRaster(path, true);
    // The count starts at 0, so this reference is the one Release gives back below.
    r->AddRef();
    BOUND b;
    r->GetBound(&b);
    const bool ok = WriteRasterBound(support::ReplaceFileExt(path, ".corners").c_str(), r->GetImageWidth(),
                                     r->GetImageHeight(), &b);
    r->Release();
    return ok;
  } catch (...) {
    return false;
  }
}
GK_ALIAS(WriteTawsesBound)

GK_API bool IsRaster(const char* path) {
  THeadRastr h;
  // Signed comparison: a zero, negative or short result means no raster.
  return ReadRasterHead(path, &h, int32_t(sizeof h)) > int32_t(sizeof h) - 1;
}
GK_ALIAS(IsRaster)

GK_API void* CreateTR(const char* path) {
  if (!path) return nullptr;
  try {
    // Maps the file for reading and writing, so SetValueTR changes the file itself.
    return new raster::TTawsMap(path);
  } catch (...) {
    return nullptr;
  }
}
GK_ALIAS(CreateTR)

GK_API void FreeTR(void* tr) {
  try {
    // The destructor rewrites the head's height range, which SetValueTR leaves stale until then.
    delete static_cast<raster::TTawsMap*>(tr);
  } catch (...) {
  }
}
GK_ALIAS(FreeTR)

GK_API int32_t GetWidthTR(void* tr) { return tr ? static_cast<raster::TTawsMap*>(tr)->Size() - 1 : 0; }
GK_ALIAS(GetWidthTR)

GK_API int32_t GetHeightTR(void* tr) { return tr ? static_cast<raster::TTawsMap*>(tr)->Size() - 1 : 0; }
GK_ALIAS(GetHeightTR)

GK_API int16_t* GetValuesTR(void* tr) { return tr ? static_cast<raster::TTawsMap*>(tr)->Heights() : nullptr; }
GK_ALIAS(GetValuesTR)

namespace {

// The height cell of (col, row), N per row; null outside the tile.
int16_t* TrCell(void* tr, int32_t col, int32_t row) {
  auto* m = static_cast<raster::TTawsMap*>(tr);
  // Indices run to N - 1, one past what GetWidthTR and GetHeightTR suggest: the shared edge can be
  // reached too.
  if (!m || col < 0 || row < 0 || col >= m->Size() || row >= m->Size()) return nullptr;
  return m->Heights() + int64_t(row) * m->Size() + col;
}

}  // namespace

GK_API int16_t GetValueTR(void* tr, int32_t col, int32_t row) {
  const int16_t* cell = TrCell(tr, col, row);
  // The same 9999 that marks an undefined height inside the tile.
  if (!cell) return raster::kTawsUndefined;
  int16_t v;
  std::memcpy(&v, cell, 2);
  return v;
}
GK_ALIAS(GetValueTR)

GK_API int16_t SetValueTR(void* tr, int32_t col, int32_t row, int16_t value) {
  int16_t* cell = TrCell(tr, col, row);
  // Outside the tile nothing is written, and value is returned all the same.
  if (cell) std::memcpy(cell, &value, 2);
  return value;
}
GK_ALIAS(SetValueTR)
