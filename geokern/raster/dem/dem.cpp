// Heights read from georeferenced DEMs, single cells at map points, the
// corners and transform of a raster, triangles scanned into rasters and
// the flood fill of a region of equal cells.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>
#include <utility>
#include <vector>

#include "geokern/api/raster.h"
#include "geokern/raster/transform/transformed.h"

using base::VERTEX;

namespace {

constexpr double kNoHeight = 9999;
constexpr int16_t kSea = 9998;
constexpr int32_t kDemViewMb = 256;

// A raster position held as a whole cell index, or false when it is not
// finite or lies beyond what 32 bits address.
[[nodiscard]] bool CellIndex(double v, int64_t& out) {
  if (!std::isfinite(v) || v < -2147483648.0 || v > 2147483647.0) return false;
  out = int64_t(v);
  return true;
}

// The interpolation of two neighbours: 9998 counts as 0, above it is no
// data and the other neighbour stands alone.
double Mix(double a, double b, double f) {
  if (a == kSea) a = 0;
  if (b == kSea) b = 0;
  if (a > kSea) return b;
  if (b > kSea) return a;
  return (1 - f) * a + f * b;
}

double Bilinear(const int16_t cells[4], double fx, double fy) {
  return Mix(Mix(cells[0], cells[1], fx), Mix(cells[2], cells[3], fx), fy);
}

// How heights are read from a DEM: through the window it keeps between calls
// when it keeps one (no virtual call, the block read in place for most
// points), else through its interface. Both give the same positions and
// cells.
class TDemAccess {
 public:
  explicit TDemAccess(ITransformedRaster* dem) : dem_(dem) {
    // The class is final, so the object's own type tells it: one comparison
    // at every point, where a cast would walk the classes.
    if (dem == nullptr || typeid(*dem) != typeid(raster::TTransformedRaster)) return;
    auto* kept = static_cast<raster::TTransformedRaster*>(dem);
    if (kept->KeepsWindow()) kept_ = kept;
  }
  // Four 2-byte cells are read: a raster of wider cells would write past
  // them, and one of narrower cells holds no heights. One that keeps a
  // window has 2-byte cells.
  [[nodiscard]] bool Usable() const { return kept_ || (dem_ && dem_->GetCellSize() == 2); }
  [[nodiscard]] bool ToColRow(double x, double y, VERTEX& q) const {
    const VERTEX p{x, y};
    return kept_ ? kept_->ToColRow(p, q) : dem_->XY2ColRow(&q, &p, 1);
  }
  int64_t Width() const { return kept_ ? kept_->KeptWidth() : dem_->GetImageWidth(); }
  int64_t Height() const { return kept_ ? kept_->KeptHeight() : dem_->GetImageHeight(); }
  // The cells of `width` columns from c in rows r and r + 1 into cells, row
  // by row; those it cannot read are left as they are. False when none could
  // be read.
  [[nodiscard]] bool Block(int64_t c, int64_t r, int32_t width, int16_t* cells) const {
    if (kept_ && width == 2 && kept_->KeptBlock(c, r, cells)) return true;
    return dem_->GetPixelBlock(int32_t(c), int32_t(r), width, 2, cells);
  }

 private:
  ITransformedRaster* dem_;
  raster::TTransformedRaster* kept_ = nullptr;
};

// The raster position of a map point, with its cell (floored) checked to
// lie near enough to the image that a 2 x 2 block there may touch it.
[[nodiscard]] bool BlockAt(const TDemAccess& dem, double x, double y, int64_t& c, int64_t& r, double& fx,
                           double& fy) {
  VERTEX q;
  if (!dem.ToColRow(x, y, q)) return false;
  const double fc = std::floor(q.x), fr = std::floor(q.y);
  if (!CellIndex(fc, c) || !CellIndex(fr, r)) return false;
  if (c < -1 || r < -1 || c >= dem.Width() || r >= dem.Height()) return false;
  fx = q.x - fc;
  fy = q.y - fr;
  return true;
}

}  // namespace

GK_API ITransformedRaster* OpenDem(const char* path) {
  try {
    if (!path) return nullptr;
    // Heights are read at points scattered along rotated rows: a wide view
    // maps a usual DEM whole, where a small one would be moved (unmapped and
    // mapped again) at nearly every tile crossing.
    ITransformedRaster* r = new raster::TTransformedRaster(path, true, false, kDemViewMb);
    if (r->IsReady() && r->GetCellSize() == 2) return r;
    r->AddRef();
    r->Release();
  } catch (...) {
  }
  return nullptr;
}
GK_ALIAS(OpenDem)

GK_API void CloseDem(ITransformedRaster* dem) {
  try {
    if (dem) dem->Release();
  } catch (...) {
  }
}
GK_ALIAS(CloseDem)

GK_API double DemHeight(ITransformedRaster* dem, double x, double y) {
  try {
    const TDemAccess access(dem);
    int64_t c, r;
    double fx, fy;
    if (!access.Usable() || !BlockAt(access, x, y, c, r, fx, fy)) return kNoHeight;
    int16_t cells[4] = {9999, 9999, 9999, 9999};
    if (!access.Block(c, r, 2, cells)) return kNoHeight;
    return Bilinear(cells, fx, fy);
  } catch (...) {
    return kNoHeight;
  }
}
GK_ALIAS(DemHeight)

GK_API double WrappedDemHeight(ITransformedRaster* dem, double x, double y) {
  try {
    const TDemAccess access(dem);
    if (!access.Usable()) return kNoHeight;  // as DemHeight
    VERTEX q;
    if (!access.ToColRow(x, y, q)) return kNoHeight;
    const int64_t W = access.Width();
    const double fc = std::floor(q.x), fr = std::floor(q.y);
    int64_t c, r;
    if (W <= 0 || !std::isfinite(fc) || !CellIndex(fr, r) || r < -1 || r >= access.Height()) return kNoHeight;
    c = int64_t(std::fmod(fc, double(W)));
    if (c < 0) c += W;
    const double fx = q.x - fc, fy = q.y - fr;
    int16_t cells[4] = {9999, 9999, 9999, 9999};
    if (c == W - 1) {
      // The last column's east neighbour is the first column.
      int16_t east[2] = {9999, 9999}, west[2] = {9999, 9999};
      if (!access.Block(c, r, 1, west) || !access.Block(0, r, 1, east)) return kNoHeight;
      cells[0] = west[0];
      cells[1] = east[0];
      cells[2] = west[1];
      cells[3] = east[1];
    } else if (!access.Block(c, r, 2, cells)) {
      return kNoHeight;
    }
    return Bilinear(cells, fx, fy);
  } catch (...) {
    return kNoHeight;
  }
}
GK_ALIAS(WrappedDemHeight)

namespace {

// The cell nearest to a map point; false when it cannot be addressed.
[[nodiscard]] bool NearestCell(ITransformedRaster* raster, double x, double y, int32_t& col, int32_t& row) {
  VERTEX p{x, y}, q;
  if (!raster || !raster->XY2ColRow(&q, &p, 1)) return false;
  int64_t c, r;
  if (!CellIndex(std::floor(q.x + 0.5), c) || !CellIndex(std::floor(q.y + 0.5), r)) return false;
  col = int32_t(c);
  row = int32_t(r);
  return true;
}

}  // namespace

GK_API bool SetTransformedRasterValue(ITransformedRaster* raster, double x, double y, const void* value) {
  int32_t col, row;
  return NearestCell(raster, x, y, col, row) && raster->SetPixel(col, row, value);
}
GK_ALIAS(SetTransformedRasterValue)

GK_API bool GetTransformedRasterValue(void* value, ITransformedRaster* raster, double x, double y) {
  int32_t col, row;
  return NearestCell(raster, x, y, col, row) && raster->GetPixel(col, row, value);
}
GK_ALIAS(GetTransformedRasterValue)

GK_API bool GetTransformationVectors(VERTEX* mapCorners, VERTEX* pixelCorners, ITransformedRaster* raster) {
  try {
    if (!raster) return false;
    const double W = raster->GetImageWidth(), H = raster->GetImageHeight();
    const VERTEX corners[4] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
    VERTEX map[4];
    if (!raster->ColRow2XY(map, corners, 4)) return false;
    if (mapCorners) std::copy(map, map + 4, mapCorners);
    if (pixelCorners) std::copy(corners, corners + 4, pixelCorners);
    return true;
  } catch (...) {
    return false;
  }
}
GK_ALIAS(GetTransformationVectors)

GK_API bool GetRasterOrigin(VERTEX* origin, ITransformedRaster* raster) {
  VERTEX map[4];
  if (!origin || !GetTransformationVectors(map, nullptr, raster)) return false;
  *origin = map[0];
  return true;
}
GK_ALIAS(GetRasterOrigin)

GK_API bool GetRasterBoundary(BOUND* bound, ITransformedRaster* raster) {
  VERTEX map[4];
  if (!bound || !GetTransformationVectors(map, nullptr, raster)) return false;
  *bound = {map[0].x, map[0].y, map[0].x, map[0].y};
  for (const VERTEX& v : map) {
    bound->minx = std::min(bound->minx, v.x);
    bound->miny = std::min(bound->miny, v.y);
    bound->maxx = std::max(bound->maxx, v.x);
    bound->maxy = std::max(bound->maxy, v.y);
  }
  return true;
}
GK_ALIAS(GetRasterBoundary)

GK_API ITransform* GetRasterTransform(ITransformedRaster* raster) {
  VERTEX map[4], corners[4];
  if (!GetTransformationVectors(map, corners, raster)) return nullptr;
  return CreateAffineTransform(map, corners, 4);
}
GK_ALIAS(GetRasterTransform)

namespace {

[[nodiscard]] bool AllFinite(const VERTEX* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y)) return false;
  return true;
}

struct TCrossing {
  double x, v;
};

}  // namespace

GK_API bool RasterizeTriangleBounded(ITransformedRaster* raster, void* reserved, double /*reservedA*/,
                                     double /*reservedB*/, const VERTEX* bound, const VERTEX* triangle,
                                     const double* values) {
  if (!raster || !reserved || !bound || !triangle || !values) return false;
  const int32_t cellSize = raster->GetCellSize();
  if (cellSize != 2 && cellSize != 4) return false;
  VERTEX t[3], b[2];
  if (!raster->XY2ColRow(t, triangle, 3) || !raster->XY2ColRow(b, bound, 2)) return false;
  if (!AllFinite(t, 3) || !AllFinite(b, 2)) return false;
  const double tMinC = std::min({t[0].x, t[1].x, t[2].x}), tMaxC = std::max({t[0].x, t[1].x, t[2].x});
  const double tMinR = std::min({t[0].y, t[1].y, t[2].y}), tMaxR = std::max({t[0].y, t[1].y, t[2].y});
  const double bMinC = std::min(b[0].x, b[1].x), bMaxC = std::max(b[0].x, b[1].x);
  const double bMinR = std::min(b[0].y, b[1].y), bMaxR = std::max(b[0].y, b[1].y);
  if (tMaxC < bMinC || tMinC > bMaxC || tMaxR < bMinR || tMinR > bMaxR) return false;
  // Scans are clipped to the image as well: a far position would otherwise
  // walk billions of empty rows.
  const double W = raster->GetImageWidth(), H = raster->GetImageHeight();
  const double firstC = std::max(std::floor(std::max(tMinC, bMinC) + 0.5) + 0.5, 0.5);
  const double lastC = std::min(std::floor(std::min(tMaxC, bMaxC) + 0.5) - 0.5, W - 0.5);
  const double firstR = std::max(std::floor(std::max(tMinR, bMinR) + 0.5) + 0.5, 0.5);
  const double lastR = std::min(std::floor(std::min(tMaxR, bMaxR) + 0.5) - 0.5, H - 0.5);
  std::vector<unsigned char> run;
  for (double y = firstR; y <= lastR; y += 1) {
    TCrossing cross[6];
    int n = 0;
    for (int e = 0; e < 3; ++e) {
      const VERTEX& p = t[e];
      const VERTEX& q = t[(e + 1) % 3];
      const double vp = values[e], vq = values[(e + 1) % 3];
      if (p.y == y && q.y == y) {
        cross[n++] = {p.x, vp};
        cross[n++] = {q.x, vq};
      } else if (p.y != q.y && y >= std::min(p.y, q.y) && y <= std::max(p.y, q.y)) {
        const double k = (y - p.y) / (q.y - p.y);
        cross[n++] = {p.x + k * (q.x - p.x), vp + k * (vq - vp)};
      }
    }
    if (n < 2) continue;
    TCrossing l = cross[0], r = cross[0];
    for (int i = 1; i < n; ++i) {
      if (cross[i].x < l.x) l = cross[i];
      if (cross[i].x > r.x) r = cross[i];
    }
    const double first = std::max(std::floor(l.x + 0.5) + 0.5, firstC);
    const double last = std::min(std::floor(r.x + 0.5) - 0.5, lastC);
    const double count = last - first + 1;
    if (count <= 0 || r.x == l.x) continue;
    const int32_t cells = int32_t(count);
    run.resize(size_t(cells) * size_t(cellSize));
    for (int32_t i = 0; i < cells; ++i) {
      const double u = first + i;
      const double v = l.v + (u - l.x) * (r.v - l.v) / (r.x - l.x);
      if (cellSize == 4) {
        const float f = float(v);
        std::memcpy(&run[size_t(i) * 4], &f, 4);
      } else {
        const int16_t h = int16_t(int32_t(std::floor(v + 0.5)));
        std::memcpy(&run[size_t(i) * 2], &h, 2);
      }
    }
    if (!raster->SetPixelBlock(int32_t(std::floor(first)), int32_t(std::floor(y)), cells, 1, run.data())) return false;
  }
  return true;
}
GK_ALIAS(RasterizeTriangleBounded)

GK_API bool RasterizeTriangleBoundedMod(ITransformedRaster* raster, void* /*reserved*/, double /*reservedA*/,
                                        double /*reservedB*/, const VERTEX* bound, const VERTEX* triangle,
                                        const double* values) {
  if (!raster || !triangle || !values) return false;
  VERTEX t[3];
  if (!raster->XY2ColRow(t, triangle, 3) || !AllFinite(t, 3)) return false;
  const double tMinC = std::min({t[0].x, t[1].x, t[2].x}), tMaxC = std::max({t[0].x, t[1].x, t[2].x});
  const double tMinR = std::min({t[0].y, t[1].y, t[2].y}), tMaxR = std::max({t[0].y, t[1].y, t[2].y});
  if (bound) {
    VERTEX b[2];
    if (!raster->XY2ColRow(b, bound, 2) || !AllFinite(b, 2)) return false;
    if (tMaxC < std::min(b[0].x, b[1].x) || tMinC > std::max(b[0].x, b[1].x) || tMaxR < std::min(b[0].y, b[1].y) ||
        tMinR > std::max(b[0].y, b[1].y))
      return false;
  }
  const double W = raster->GetImageWidth(), H = raster->GetImageHeight();
  // Edges are included, also where the conversion to raster positions leaves
  // a vertex a rounding error off its whole position.
  constexpr double kEps = 1e-9;
  const double c0 = std::max(std::ceil(tMinC - kEps), 0.0), c1 = std::min(std::floor(tMaxC + kEps), W - 1);
  const double r0 = std::max(std::ceil(tMinR - kEps), 0.0), r1 = std::min(std::floor(tMaxR + kEps), H - 1);
  const VERTEX &A = t[0], &B = t[1], &C = t[2];
  const double a = values[0], bv = values[1], c = values[2];
  for (double row = r0; row <= r1; row += 1)
    for (double col = c0; col <= c1; col += 1) {
      // The ray from vertex 3 through the position meets edge 1-2 at k along
      // it and s times as far from vertex 3 as the position.
      const double px = col - C.x, py = row - C.y;
      double value;
      if (px == 0 && py == 0) {
        value = c;
      } else {
        const double ex = B.x - A.x, ey = B.y - A.y;
        const double det = ex * py - ey * px;
        if (det == 0) continue;
        const double ax = A.x - C.x, ay = A.y - C.y;
        const double s = (ex * ay - ey * ax) / det;
        const double k = (px * ay - py * ax) / det;
        if (k < -kEps || k > 1 + kEps || s < 1 - kEps) continue;
        // Linear over the triangle: the edge's value at k, drawn towards
        // vertex 3 by 1 / s.
        value = c + (a + k * (bv - a) - c) / s;
      }
      const int16_t h = int16_t(int32_t(std::floor(value + 0.5)));
      if (!raster->SetPixel(int32_t(col), int32_t(row), &h)) return false;
    }
  return true;
}
GK_ALIAS(RasterizeTriangleBoundedMod)

namespace {

[[nodiscard]] bool SameCell(const unsigned char* a, const unsigned char* b, int32_t size) {
  if (size == 2) {
    int16_t x, y;
    std::memcpy(&x, a, 2);
    std::memcpy(&y, b, 2);
    return x == y;
  }
  if (size == 4) {
    float x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    return std::trunc(x - y) == 0;
  }
  return std::memcmp(a, b, size_t(size)) == 0;
}

}  // namespace

GK_API bool FillRaster(IRaster* raster, int32_t col, int32_t row, const void* value) {
  try {
    if (!raster || !value) return false;
    const int32_t size = raster->GetCellSize();
    if (size <= 0 || size > 256) return false;
    const auto* fill = static_cast<const unsigned char*>(value);
    unsigned char seed[256], cell[256];
    if (!raster->GetPixel(col, row, seed)) return false;
    if (SameCell(seed, fill, size)) return true;
    // Each cell is written as it is pushed, so it no longer matches the seed
    // and is never pushed again; a write that does not stick ends the fill
    // rather than refilling the cell forever.
    if (!raster->SetPixel(col, row, fill)) return false;
    std::vector<std::pair<int32_t, int32_t>> stack{{col, row}};
    const int32_t W = raster->GetImageWidth(), H = raster->GetImageHeight();
    while (!stack.empty()) {
      const auto [c, r] = stack.back();
      stack.pop_back();
      const std::pair<int64_t, int64_t> next[4] = {{int64_t(c) + 1, r}, {int64_t(c) - 1, r}, {c, int64_t(r) + 1},
                                                   {c, int64_t(r) - 1}};
      for (const auto& [nc, nr] : next) {
        if (nc < 0 || nr < 0 || nc >= W || nr >= H) continue;
        if (!raster->GetPixel(int32_t(nc), int32_t(nr), cell) || !SameCell(cell, seed, size)) continue;
        if (!raster->SetPixel(int32_t(nc), int32_t(nr), fill)) return false;
        stack.emplace_back(int32_t(nc), int32_t(nr));
      }
    }
    return true;
  } catch (...) {
    return false;
  }
}
GK_ALIAS(FillRaster)
