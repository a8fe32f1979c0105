#include "geokern/raster/terrain/taraster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "geokern/support/utils.h"
#include "platform/sys/path.h"

namespace raster {

namespace {

const char* const kCantLoadList = "can't load tawslist";
const char* const kBadMosaic = "wrong file format";
const char* const kCantOpenTile = "can't open file";

}  // namespace

bool LoadTawsList(const std::string& path, TMapDatabase& db) { return db.Load(path) && db.GetCount() > 0; }

TTawsMosaic TawsMosaicOf(const TMapDatabase& db) {
  TTawsMosaic m;
  {
    m.n = OpenTawsForReading(support::ReplaceFileExt(db.GetTilePath(0), ".taws"))->Size();
  }
  BOUND b = db.GetBound(0);
  for (int32_t e = 1; e < db.GetCount(); ++e) {
    const BOUND& x = db.GetBound(e);
    b.minx = std::min(b.minx, x.minx);
    b.miny = std::min(b.miny, x.miny);
    b.maxx = std::max(b.maxx, x.maxx);
    b.maxy = std::max(b.maxy, x.maxy);
  }
  b.maxx = std::floor(b.maxx);
  b.miny = std::ceil(b.miny);
  const double across = std::fabs(b.maxx - b.minx), down = std::fabs(b.maxy - b.miny);
  // The grid and the image are addressed in 32 bits.
  // Tiles are whole degrees of the globe: a list spanning more than 360
  // degrees of longitude or 180 of latitude is damaged, and its grid would
  // be sized by the damage (billions of squares to fill).
  if (!std::isfinite(across) || !std::isfinite(down) || across > 360 || down > 180) throw kBadMosaic;
  m.tilesAcross = int32_t(across);
  m.tilesDown = int32_t(down);
  m.imageWidth = int64_t(m.tilesAcross) * (m.n - 1);
  m.imageHeight = int64_t(m.tilesDown) * (m.n - 1);
  if (m.imageWidth > INT32_MAX || m.imageHeight > INT32_MAX || int64_t(m.tilesAcross) * m.tilesDown > INT32_MAX)
    throw kBadMosaic;
  m.bound = b;
  return m;
}

TTaRaster::TTaRaster(const std::string& path, bool readOnly) : path_(path), read_only_(readOnly) {
  if (!LoadTawsList(path, db_)) throw kCantLoadList;
  const TTawsMosaic m = TawsMosaicOf(db_);
  n_ = m.n;
  bound_ = m.bound;
  tiles_across_ = m.tilesAcross;
  tiles_down_ = m.tilesDown;
  image_width_ = m.imageWidth;
  image_height_ = m.imageHeight;
  tile_width_ = tile_height_ = n_ - 1;
  grid_.assign(size_t(tiles_across_) * size_t(tiles_down_), -1);
  for (int32_t e = 0; e < db_.GetCount(); ++e) {
    const BOUND& x = db_.GetBound(e);
    const double c = x.minx - bound_.minx, r = bound_.maxy - x.maxy;
    // Entries off the whole-degree grid (or beyond the rounded bound) have
    // no place in it.
    if (!(c > -1 && c < tiles_across_ && r > -1 && r < tiles_down_)) continue;
    const int32_t tc = int32_t(c), tr = int32_t(r);
    if (tc < 0 || tr < 0 || tc >= tiles_across_ || tr >= tiles_down_) continue;
    grid_[size_t(tc) + size_t(tr) * size_t(tiles_across_)] = e;
  }
  tile_.assign(size_t(tile_width_) * size_t(tile_height_), 0);
  file_size_ = int64_t(tile_.size()) * 2 * db_.GetCount() * 11 / 10;
  if (readOnly) return;
  // Edits reach each tile's file at once: a list whose tiles cannot all be
  // written is opened for reading, where every edit is refused up front,
  // rather than taking edits that some tiles would refuse later. A tile
  // that is missing is a hole and never written.
  for (int32_t e = 0; e < db_.GetCount(); ++e) {
    sys::File f;
    if (!f.Open(TileFile(e), sys::File::kReadWrite) && sys::FileExists(TileFile(e))) throw kCantOpenTile;
  }
}

TTaRaster::~TTaRaster() {
  if (changed_) (void)!FlushTile();  // the heights are written; only the head's range may stay behind
}

int32_t TTaRaster::Release() {
  if (--ref_count_ <= 0) {
    Destroy();
    return 0;
  }
  return ref_count_;
}

void* TTaRaster::GetTile(int32_t tileCol, int32_t tileRow) {
  if (tileCol < 0 || tileRow < 0 || tileCol >= tiles_across_ || tileRow >= tiles_down_) return nullptr;
  const int32_t k = tileCol + tileRow * tiles_across_;
  const int32_t e = grid_[size_t(k)];
  if (e < 0) return nullptr;
  if (k == cached_) return tile_.data();
  // The heights written are in the file already; a head's height range that
  // cannot be brought up to date is no reason to refuse the next tile.
  if (changed_) (void)!FlushTile();
  changed_ = false;
  try {
    const std::unique_ptr<TTawsMap> t = OpenTawsForReading(TileFile(e));
    // A tile of another size would be copied past its end or ours.
    if (t->Size() != n_) return nullptr;
    const int64_t w = n_ - 1;
    for (int64_t r = 0; r < w; ++r) std::memcpy(&tile_[size_t(r * w)], t->Heights() + r * n_, size_t(w) * 2);
    cached_ = k;
  } catch (...) {
    return nullptr;
  }
  tile_file_.Close();
  // One that cannot be opened for writing (read only since the list was
  // opened) refuses every change.
  if (!read_only_) (void)tile_file_.Open(TileFile(e), sys::File::kReadWrite);
  return tile_.data();
}

bool TTaRaster::FlushTile() {
  if (read_only_ || cached_ < 0 || !changed_) return !changed_;
  try {
    // Read whole; let go, it recomputes its range and writes it when it
    // changed.
    const TTawsMap t(TileFile(grid_[size_t(cached_)]), TTawsMap::Read{});
    if (t.Size() != n_) return false;
  } catch (...) {
    return false;
  }
  changed_ = false;
  return true;
}

bool TTaRaster::WriteHeights(int64_t col, int64_t row, int64_t count, const int16_t* heights) {
  if (read_only_ || !tile_file_.IsOpen() || count <= 0) return false;
  // A tile cut short (or lengthened) under us is not written into: a write
  // past its end would make it longer with a hole.
  const int64_t whole = int64_t(sizeof(TTawsHead)) + 2 * int64_t(n_) * n_;
  if (tile_file_.Size() != whole) return false;
  if (!tile_file_.WriteAt(int64_t(sizeof(TTawsHead)) + 2 * (row * n_ + col), heights, size_t(count) * 2)) return false;
  std::memcpy(&tile_[size_t(row * tile_width_ + col)], heights, size_t(count) * 2);
  changed_ = true;
  return true;
}

bool TTaRaster::PixelTile(int32_t col, int32_t row, const void* value, int16_t*& cell) {
  if (col < 0 || row < 0 || col >= image_width_ || row >= image_height_ || !value) return false;
  auto* tile = static_cast<int16_t*>(GetTile(col / tile_width_, row / tile_height_));
  if (!tile) return false;
  cell = tile + int64_t(row % tile_height_) * tile_width_ + col % tile_width_;
  return true;
}

bool TTaRaster::GetPixel(int32_t col, int32_t row, void* value) {
  int16_t* cell;
  if (!PixelTile(col, row, value, cell)) return false;
  std::memcpy(value, cell, 2);
  return true;
}

bool TTaRaster::SetPixel(int32_t col, int32_t row, const void* value) {
  int16_t* cell;
  if (read_only_ || !PixelTile(col, row, value, cell)) return false;
  int16_t h;
  std::memcpy(&h, value, 2);
  return WriteHeights(col % tile_width_, row % tile_height_, 1, &h);
}

namespace {

// The mosaic tiles a pixel rectangle touches, column of tiles by column,
// with the part of the rectangle inside each.
template <class Visit>
[[nodiscard]] bool WalkBlock(int32_t left, int32_t top, int32_t width, int32_t height, int64_t W, int64_t H, int64_t fw,
                             int64_t fh, Visit visit) {
  const int64_t l = left, t = top, r = int64_t(left) + width, b = int64_t(top) + height;
  if (l >= W || t >= H || r < 0 || b < 0 || width < 0 || height < 0) return false;
  bool visited = false;
  for (int64_t tc = std::max<int64_t>(l / fw, 0); tc <= std::min<int64_t>(r / fw, W / fw - 1); ++tc)
    for (int64_t tr = std::max<int64_t>(t / fh, 0); tr <= std::min<int64_t>(b / fh, H / fh - 1); ++tr) {
      const int64_t x0 = std::max({l, tc * fw, int64_t(0)}), x1 = std::min({r, (tc + 1) * fw, W});
      const int64_t y0 = std::max({t, tr * fh, int64_t(0)}), y1 = std::min({b, (tr + 1) * fh, H});
      if (visit(tc, tr, x0, x1, y0, y1)) visited = visited || y1 > y0;
    }
  return visited;
}

}  // namespace

bool TTaRaster::GetPixelBlock(int32_t left, int32_t top, int32_t width, int32_t height, void* buffer) {
  if (!buffer) return false;
  auto* out = static_cast<int16_t*>(buffer);
  const int64_t fw = tile_width_, fh = tile_height_;
  return WalkBlock(left, top, width, height, image_width_, image_height_, fw, fh,
                   [&](int64_t tc, int64_t tr, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
                     auto* tile = static_cast<const int16_t*>(GetTile(int32_t(tc), int32_t(tr)));
                     if (!tile) return false;
                     for (int64_t y = y0; y < y1 && x1 > x0; ++y)
                       std::memcpy(out + (y - top) * width + (x0 - left), tile + (y - tr * fh) * fw + (x0 - tc * fw),
                                   size_t(x1 - x0) * 2);
                     return true;
                   });
}

bool TTaRaster::SetPixelBlock(int32_t left, int32_t top, int32_t width, int32_t height, const void* buffer) {
  if (read_only_ || !buffer) return false;
  const auto* in = static_cast<const int16_t*>(buffer);
  const int64_t fw = tile_width_, fh = tile_height_;
  // A tile that does not take its heights (or cannot be read) fails the
  // block; the other tiles are still written (holes take nothing, as ever).
  bool failed = false;
  const bool visited = WalkBlock(left, top, width, height, image_width_, image_height_, fw, fh,
                   [&](int64_t tc, int64_t tr, int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
                     if (!GetTile(int32_t(tc), int32_t(tr))) {
                       // A listed tile that cannot be read is no hole.
                       failed = failed || grid_[size_t(tc + tr * tiles_across_)] >= 0;
                       return false;
                     }
                     for (int64_t y = y0; y < y1 && x1 > x0; ++y)
                       if (!WriteHeights(x0 - tc * fw, y - tr * fh, x1 - x0, in + (y - top) * width + (x0 - left))) {
                         failed = true;
                         return false;
                       }
                     return true;
                   });
  return visited && !failed;
}

IRaster* TTaRaster::Fork(bool readOnly) {
  try {
    return new TTaRaster(path_, readOnly);
  } catch (...) {
    return nullptr;
  }
}

void TTaRaster::GetBound(BOUND* bound) {
  if (bound) *bound = bound_;
}

}  // namespace raster
