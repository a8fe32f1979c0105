#include "geokern/raster/rasterfile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "geokern/raster/codecs/jpegtile.h"
#include "geokern/raster/codecs/quicklz.h"
#include "geokern/support/utils.h"

namespace raster {

namespace {

constexpr int64_t kMegabyte = 1048576;
// No handle sees its file through more than this many megabytes at a time,
// unless one range needs more.
constexpr int64_t kMaxViewMb = 300;
constexpr int64_t kHeadBytes = int64_t(sizeof(THeadRastr));
// A decoded tile must fit one allocation and every int32 size of the
// interface; a tile table is read with int32 counts.
constexpr int64_t kMaxTileBytes = std::numeric_limits<int32_t>::max();
constexpr int64_t kMaxDimension = std::numeric_limits<int32_t>::max();

const char* const kBadFormat = "bad raster file format";
const char* const kNoView = "can not create file view for raster";
const char* const kCantOpen = "can't open raster file";

// No QuickLZ block decodes to more than this many bytes for each of its own:
// the longest match word gives 258 bytes for 4.
constexpr size_t kQlzMaxExpansion = 65;

int64_t CeilDiv(int64_t a, int64_t b) { return a / b + (a % b != 0); }

}  // namespace

TRaster::TRaster(const std::string& path, int32_t viewSizeMb, bool readOnly)
    : path_(support::GetAbsolutePath(path)), read_only_(readOnly) {
  Open(viewSizeMb);
}

TRaster::TRaster(const std::string& path, ReadThrough)
    : path_(support::GetAbsolutePath(path)), read_only_(true), read_through_(true) {
  Open(0);
}

void TRaster::Open(int32_t viewSizeMb) {
  // A read-only handle must be able to view a file it may not write.
  if (!file_.Open(path_, read_only_ ? sys::File::kRead : sys::File::kReadWrite)) throw kNoView;
  char code[8];
  if (file_.ReadAt(0, code, sizeof code) != int64_t(sizeof code) || std::memcmp(code, "_raster_", 8) != 0)
    throw kBadFormat;
  const int64_t real_size = file_.Size();
  if (real_size < kHeadBytes) throw kBadFormat;

  int64_t mb = std::clamp<int64_t>(viewSizeMb, 0, kMaxViewMb);
  view_size_ = CeilDiv(mb * kMegabyte, granularity_) * granularity_;
  map_limit_ = kHeadBytes;
  // The head is read, not mapped: a view over it alone would be let go at
  // once for the one over the table or the first tile, and a map and unmap
  // cost more than the whole of a small file. The view's length grows as
  // mapping the head would have grown it.
  if (file_.ReadAt(0, &head_, sizeof head_) != int64_t(sizeof head_)) throw kCantOpen;
  if (!read_through_ && kHeadBytes + granularity_ > view_size_) view_size_ = (kHeadBytes / granularity_ + 2) * granularity_;
  // Mapping past the real end of the file would fault on access.
  if (head_.FileSize > real_size) throw kCantOpen;
  CheckHead();
  map_limit_ = head_.FileSize;
  BuildTileTable();
}

void TRaster::CheckHead() {
  const THeadRastr& h = head_;
  if (h.FileSize < kHeadBytes || h.HeadSize < kHeadBytes) throw kCantOpen;
  for (int64_t v : {h.ImageWidth, h.ImageHeight, h.FrameWidth, h.FrameHeight, h.BytePerPixel})
    if (v <= 0 || v > kMaxDimension) throw kCantOpen;
  // Each factor is below 2^31, so the products are checked one step at a time.
  const int64_t row_bytes = h.FrameWidth * h.BytePerPixel;
  if (row_bytes > kMaxTileBytes || row_bytes * h.FrameHeight > kMaxTileBytes) throw kCantOpen;
  tile_bytes_ = row_bytes * h.FrameHeight;
  tiles_across_ = CeilDiv(h.ImageWidth, h.FrameWidth);
  tiles_down_ = CeilDiv(h.ImageHeight, h.FrameHeight);
  if (h.TableOffset == 0 && h.DataOffset == 0) throw kCantOpen;
}

void TRaster::BuildTileTable() {
  if (head_.TableOffset == 0) return;  // contiguous tiles: entries are computed
  const int64_t count = tiles_across_ * tiles_down_;  // both below 2^31
  if (head_.TableOffset < 0 || count > std::numeric_limits<int32_t>::max() ||
      count > (map_limit_ - head_.TableOffset) / int64_t(sizeof(RASTERTILE)))
    throw kCantOpen;
  const int64_t bytes = count * int64_t(sizeof(RASTERTILE));
  const unsigned char* table =
      ReadsThrough() ? ReadRange(head_.TableOffset, bytes, packed_) : MapRange(head_.TableOffset, bytes);
  if (!table) throw kCantOpen;
  tiles_.Resize(int32_t(count));
  std::memcpy(tiles_.Data(), table, size_t(count) * sizeof(RASTERTILE));
}

bool TRaster::TileEntry(int64_t k, RASTERTILE& entry) const {
  if (head_.TableOffset != 0) {
    entry = tiles_[int32_t(k)];
  } else {
    // Past the file (or past int64) the tile simply cannot be mapped.
    int64_t step;
    if (__builtin_mul_overflow(k, tile_bytes_, &step) ||
        __builtin_add_overflow(head_.DataOffset, step, &entry.offset))
      return false;
    entry.size = int32_t(tile_bytes_);
  }
  return entry.offset > 0 && entry.size > 0;
}

int32_t TRaster::Release() {
  if (--ref_count_ <= 0) {
    Destroy();
    return 0;
  }
  return ref_count_;
}

bool TRaster::ViewWhole() {
  if (!view_.Cut()) return true;
  ++view_moves_;
  view_.Unmap();
  return false;
}

unsigned char* TRaster::MapRange(int64_t offset, int64_t length) {
  if (offset < 0 || length < 0) return nullptr;
  (void)ViewWhole();  // a view cut short is let go and mapped anew below
  if (view_.IsMapped() && offset >= view_.Offset() && length <= int64_t(view_.Size()) &&
      offset - view_.Offset() <= int64_t(view_.Size()) - length)
    return view_.Data() + (offset - view_.Offset());
  ++view_moves_;
  view_.Unmap();
  // A view ends where the file does now: one past the end of a file cut
  // short would fault (the mapping refuses it).
  const int64_t limit = Limit();
  if (offset > limit || length > limit - offset) return nullptr;
  if (length + granularity_ > view_size_) view_size_ = (length / granularity_ + 2) * granularity_;
  const int64_t begin = offset / granularity_ * granularity_;
  const int64_t size = std::min(view_size_, limit - begin);
  if (size <= 0 || !view_.Map(file_, begin, size_t(size), !read_only_)) return nullptr;
  return view_.Data() + (offset - begin);
}

unsigned char* TRaster::ReadRange(int64_t offset, int64_t length, support::TBuffer& into) {
  if (offset < 0 || length < 0 || offset > map_limit_ || length > map_limit_ - offset) return nullptr;
  if (into.Size() < size_t(length) && !into.Resize(size_t(length))) return nullptr;
  if (file_.ReadAt(offset, into.Data(), size_t(length)) != length) return nullptr;
  return into.Data();
}

void* TRaster::GetTile(int32_t tileCol, int32_t tileRow) {
  if (tileCol < 0 || tileRow < 0 || tileCol >= tiles_across_ || tileRow >= tiles_down_) return nullptr;
  RASTERTILE entry;
  if (!TileEntry(tileCol + tileRow * tiles_across_, entry)) return nullptr;
  if (!Compressed()) {
    // The pixels of a stored tile are read and written in place: a shorter
    // entry would hand out bytes that belong to something else.
    if (entry.size < tile_bytes_) return nullptr;
    return read_through_ ? TileRows(tileCol, tileRow, 0, head_.FrameHeight) : MapRange(entry.offset, tile_bytes_);
  }
  const unsigned char* data =
      ReadsThrough() ? ReadRange(entry.offset, entry.size, packed_) : MapRange(entry.offset, entry.size);
  if (!data) return nullptr;
  if (head_.Compression == kCompressionQuickLz) {
    // A block whose head already refuses it costs no tile of memory (a
    // damaged head may name a frame of a gigabyte): one that decodes to
    // nothing or to more than a tile, or one too short to code a whole tile
    // of the frame the head names.
    TQlzHeader h;
    if (!QlzReadHeader(data, size_t(entry.size), h) || h.decompressedSize == 0 ||
        h.decompressedSize > size_t(tile_bytes_) || size_t(tile_bytes_) / kQlzMaxExpansion > size_t(entry.size))
      return nullptr;
  } else if (head_.BytePerPixel != 3 ||
             !JpegTileSizeIs(data, size_t(entry.size), head_.FrameWidth, head_.FrameHeight)) {
    // The decoder writes red, green, blue cells of exactly one tile; an
    // image that cannot be one costs no tile of memory either (a damaged
    // head may name cells of many bytes).
    return nullptr;
  }
  if (decoded_.Size() != size_t(tile_bytes_) && !decoded_.Resize(size_t(tile_bytes_))) return nullptr;
  if (head_.Compression == kCompressionQuickLz) {
    const size_t n = QlzDecompress(data, size_t(entry.size), decoded_.Data(), size_t(tile_bytes_));
    if (n == 0) return nullptr;
    // A block shorter than the tile leaves the rest of it empty, not as the
    // tile decoded before left it.
    std::memset(decoded_.Data() + n, 0, size_t(tile_bytes_) - n);
  } else {
    if (!DecodeJpegTile(data, size_t(entry.size), head_.FrameWidth, head_.FrameHeight, decoded_.Data()))
      return nullptr;
  }
  return decoded_.Data();
}

const unsigned char* TRaster::StoredTileInView(int32_t tileCol, int32_t tileRow) {
  if (read_through_ || Compressed()) return nullptr;
  return static_cast<const unsigned char*>(GetTile(tileCol, tileRow));
}

unsigned char* TRaster::TileRows(int64_t tileCol, int64_t tileRow, int64_t first, int64_t count) {
  if (count <= 0 || first < 0 || first > head_.FrameHeight - count) return nullptr;
  const int64_t row_bytes = head_.FrameWidth * head_.BytePerPixel;
  if (!read_through_ || Compressed()) {
    auto* tile = static_cast<unsigned char*>(GetTile(int32_t(tileCol), int32_t(tileRow)));
    return tile ? tile + first * row_bytes : nullptr;
  }
  int64_t offset;
  if (!StoredTileOffset(tileCol, tileRow, offset)) return nullptr;
  return ReadRange(offset + first * row_bytes, count * row_bytes, decoded_);
}

bool TRaster::StoredTileOffset(int64_t tileCol, int64_t tileRow, int64_t& offset) const {
  RASTERTILE entry;
  if (tileCol < 0 || tileRow < 0 || tileCol >= tiles_across_ || tileRow >= tiles_down_ ||
      !TileEntry(tileCol + tileRow * tiles_across_, entry) || entry.size < tile_bytes_)
    return false;
  // The whole tile must lie in the file, as for a mapped handle, though only
  // a part of it is read.
  if (entry.offset > map_limit_ - tile_bytes_) return false;
  offset = entry.offset;
  return true;
}

bool TRaster::Positional(int64_t tileCol, int64_t tileRow) const {
  if (Compressed()) return false;
  if (read_through_) return true;
  int64_t offset;
  if (!view_.IsMapped() || !StoredTileOffset(tileCol, tileRow, offset)) return true;
  return offset < view_.Offset() || tile_bytes_ > int64_t(view_.Size()) ||
         offset - view_.Offset() > int64_t(view_.Size()) - tile_bytes_;
}

bool TRaster::WriteRowsFrom(int64_t tileCol, int64_t tileRow, int64_t first, int64_t count, int64_t left, int64_t cells,
                            const unsigned char* in, int64_t inStride) {
  int64_t offset;
  if (!StoredTileOffset(tileCol, tileRow, offset)) return false;
  // A tile no longer wholly in a file cut short takes no write: one past
  // the end would lengthen the file again with a hole.
  if (offset > file_.Size() - tile_bytes_) return false;
  const int64_t bpp = head_.BytePerPixel, row_bytes = head_.FrameWidth * bpp;
  const int64_t start = offset + first * row_bytes + left * bpp;
  if (cells == head_.FrameWidth) {
    // Whole rows of the tile follow each other in the file: one call.
    try {
      pieces_.clear();
      for (int64_t r = 0; r < count; ++r)
        pieces_.push_back({const_cast<unsigned char*>(in + r * inStride), size_t(cells * bpp)});  // only read
      return file_.WriteAtGathered(start, pieces_.data(), pieces_.size());
    } catch (const std::bad_alloc&) {
      // row by row below
    }
  }
  // The rows' cells lie apart in the file: one write a row.
  for (int64_t r = 0; r < count; ++r)
    if (!file_.WriteAt(start + r * row_bytes, in + r * inStride, size_t(cells * bpp))) return false;
  return true;
}

bool TRaster::ReadRowsInto(int64_t tileCol, int64_t tileRow, int64_t first, int64_t count, int64_t left,
                           int64_t cells, unsigned char* out, int64_t outStride) {
  int64_t offset;
  if (!StoredTileOffset(tileCol, tileRow, offset)) return false;
  const int64_t bpp = head_.BytePerPixel, row_bytes = head_.FrameWidth * bpp;
  const int64_t gap = row_bytes - cells * bpp;  // from the end of one row's cells to the next row's
  // The bytes between the rows' cells land in the tile buffer and are let go.
  if (gap > 0 && decoded_.Size() < size_t(gap) && !decoded_.Resize(size_t(gap))) return false;
  pieces_.clear();
  try {
    for (int64_t r = 0; r < count; ++r) {
      if (r > 0 && gap > 0) pieces_.push_back({decoded_.Data(), size_t(gap)});
      pieces_.push_back({out + r * outStride, size_t(cells * bpp)});
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  const int64_t start = offset + first * row_bytes + left * bpp;
  const int64_t length = count * cells * bpp + (count - 1) * gap;
  return file_.ReadAtScattered(start, pieces_.data(), pieces_.size()) == length;
}

bool TRaster::PixelCell(int32_t col, int32_t row, const void* value, unsigned char*& cell) {
  if (col < 0 || row < 0 || col >= head_.ImageWidth || row >= head_.ImageHeight || !value) return false;
  auto* tile = static_cast<unsigned char*>(GetTile(int32_t(col / head_.FrameWidth), int32_t(row / head_.FrameHeight)));
  if (!tile) return false;
  cell = tile + ((row % head_.FrameHeight) * head_.FrameWidth + col % head_.FrameWidth) * head_.BytePerPixel;
  return true;
}

bool TRaster::GetPixel(int32_t col, int32_t row, void* value) {
  unsigned char* cell;
  if (!PixelCell(col, row, value, cell)) return false;
  std::memcpy(value, cell, size_t(head_.BytePerPixel));
  return ViewWhole();  // zeros from past the end of a file cut short are no value
}

bool TRaster::SetPixel(int32_t col, int32_t row, const void* value) {
  // A compressed tile is never written back: its pixels cannot be changed.
  if (read_only_ || Compressed()) return false;
  unsigned char* cell;
  if (!PixelCell(col, row, value, cell)) return false;
  std::memcpy(cell, value, size_t(head_.BytePerPixel));
  return ViewWhole();  // a write past the end of a file cut short is lost
}

namespace {

// The tiles a pixel rectangle touches, clipped to the tile grid, and for
// each tile the part of the rectangle inside it.
struct TBlockWalk {
  int64_t left, top, right, bottom;  // right and bottom exclusive
  int64_t fw, fh;
  int64_t firstCol, lastCol, firstRow, lastRow;

  TBlockWalk(int32_t l, int32_t t, int32_t w, int32_t h, int64_t frameW, int64_t frameH, int64_t across,
             int64_t down)
      : left(l), top(t), right(int64_t(l) + w), bottom(int64_t(t) + h), fw(frameW), fh(frameH) {
    // Divisions truncate towards zero, so a rectangle from -5 starts at tile 0.
    // The last tile is the one holding the last cell: a rectangle ending on a
    // tile border does not reach into the tile after it.
    firstCol = std::max<int64_t>(left / fw, 0);
    lastCol = std::min<int64_t>((right - (right > left)) / fw, across - 1);
    firstRow = std::max<int64_t>(top / fh, 0);
    lastRow = std::min<int64_t>((bottom - (bottom > top)) / fh, down - 1);
  }
};

// Puts one cell's bytes into `cells` cells of each of `rows` rows, a row
// every `stride` bytes.
void FillCells(unsigned char* out, int64_t stride, int64_t cells, int64_t rows, const unsigned char* fill,
               int64_t bpp) {
  if (cells <= 0) return;
  const bool bytes = std::all_of(fill, fill + bpp, [&](unsigned char c) { return c == fill[0]; });
  uint16_t pair;
  std::memcpy(&pair, fill, 2 <= bpp ? 2 : 1);
  for (int64_t y = 0; y < rows; ++y) {
    unsigned char* row = out + y * stride;
    if (bytes)
      std::memset(row, fill[0], size_t(cells * bpp));
    else if (bpp == 2)
      std::fill_n(reinterpret_cast<uint16_t*>(row), cells, pair);  // cells of 2 bytes lie on even addresses
    else
      for (int64_t k = 0; k < cells; ++k) std::memcpy(row + k * bpp, fill, size_t(bpp));
  }
}

}  // namespace

bool TRaster::GetPixelBlock(int32_t left, int32_t top, int32_t width, int32_t height, void* buffer) {
  return ReadBlock(left, top, width, height, buffer, nullptr);
}

bool TRaster::GetPixelBlockFilled(int32_t left, int32_t top, int32_t width, int32_t height, void* buffer,
                                  const void* fill) {
  return fill && width > 0 && height > 0 &&
         ReadBlock(left, top, width, height, buffer, static_cast<const unsigned char*>(fill));
}

bool TRaster::ReadBlock(int32_t left, int32_t top, int32_t width, int32_t height, void* buffer,
                        const unsigned char* fill) {
  const bool read = ReadCells(left, top, width, height, buffer, fill);
  // Cells copied from the view past the end of a file cut short are zeros.
  return ViewWhole() && read;
}

bool TRaster::ReadCells(int32_t left, int32_t top, int32_t width, int32_t height, void* buffer,
                        const unsigned char* fill) {
  const int64_t W = head_.ImageWidth, H = head_.ImageHeight, bpp = head_.BytePerPixel;
  if (left >= W || top >= H || int64_t(left) + width < 0 || int64_t(top) + height < 0 || !buffer) return false;
  const TBlockWalk b(left, top, width, height, head_.FrameWidth, head_.FrameHeight, tiles_across_, tiles_down_);
  auto* out = static_cast<unsigned char*>(buffer);
  const int64_t stride = int64_t(width) * bpp;
  // The block's cells [x0, x1) x [y0, y1) in image pixels, nothing read into them.
  auto unread = [&](int64_t x0, int64_t x1, int64_t y0, int64_t y1) {
    if (fill && x1 > x0 && y1 > y0)
      FillCells(out + (y0 - b.top) * stride + (x0 - b.left) * bpp, stride, x1 - x0, y1 - y0, fill, bpp);
  };
  if (fill) {
    // What lies outside the image: the rows above and below it, and beside
    // it on the rows between.
    const int64_t ix0 = std::clamp<int64_t>(0, b.left, b.right), ix1 = std::clamp<int64_t>(W, b.left, b.right);
    const int64_t iy0 = std::clamp<int64_t>(0, b.top, b.bottom), iy1 = std::clamp<int64_t>(H, b.top, b.bottom);
    unread(b.left, b.right, b.top, iy0);
    unread(b.left, b.right, iy1, b.bottom);
    unread(b.left, ix0, iy0, iy1);
    unread(ix1, b.right, iy0, iy1);
  }
  bool visited = false;
  // The cells of tile (tc, tr) in the block: [x0, x1) x [y0, y1).
  auto cellsOf = [&](int64_t tc, int64_t tr, int64_t& x0, int64_t& x1, int64_t& y0, int64_t& y1) {
    x0 = std::max({b.left, tc * b.fw, int64_t(0)});
    x1 = std::min({b.right, (tc + 1) * b.fw, W});
    y0 = std::max({b.top, tr * b.fh, int64_t(0)});
    y1 = std::min({b.bottom, (tr + 1) * b.fh, H});
  };
  auto at = [&](int64_t x, int64_t y) { return out + (y - b.top) * stride + (x - b.left) * bpp; };
  // One tile on its own.
  auto readTile = [&](int64_t tc, int64_t tr) {
    int64_t x0, x1, y0, y1;
    cellsOf(tc, tr, x0, x1, y0, y1);
    if (Positional(tc, tr)) {
      if (y1 <= y0) return;
      int64_t offset;
      if (x1 <= x0) {
        // None of its columns: only whether its rows could be read counts.
        visited = visited || StoredTileOffset(tc, tr, offset);
        return;
      }
      // Straight from the file into the block, without the tile between; a
      // read cut short leaves some of the tile's cells written.
      if (ReadRowsInto(tc, tr, y0 - tr * b.fh, y1 - y0, x0 - tc * b.fw, x1 - x0, at(x0, y0), stride))
        visited = true;
      else
        unread(x0, x1, y0, y1);
      return;
    }
    const unsigned char* rows = TileRows(tc, tr, y0 - tr * b.fh, y1 - y0);
    if (!rows) {
      unread(x0, x1, y0, y1);
      return;
    }
    for (int64_t y = y0; y < y1; ++y) {
      visited = true;
      if (x1 <= x0) continue;
      std::memcpy(at(x0, y), rows + ((y - y0) * b.fw + (x0 - tc * b.fw)) * bpp, size_t((x1 - x0) * bpp));
    }
  };
  const int64_t row_bytes = b.fw * bpp;
  const int64_t across = b.lastCol - b.firstCol + 1, rows = std::min(b.fh, b.bottom - b.top);
  bool together = !Compressed() && across > 1 && rows > 0 && rows <= (int64_t(1) << 24) / across;
  if (together) {
    // Neighbouring tiles of a tile row usually follow each other in the file:
    // their rows are read with one call, the bytes between them let go.
    try {
      if (decoded_.Size() < size_t(row_bytes) && !decoded_.Resize(size_t(row_bytes))) throw std::bad_alloc();
      pieces_.clear();
      pieces_.reserve(size_t(across * 2 * rows));
      runs_.clear();
      runs_.reserve(size_t(across));
    } catch (...) {
      together = false;
    }
  }
  if (!together) {
    for (int64_t tr = b.firstRow; tr <= b.lastRow; ++tr)
      for (int64_t tc = b.firstCol; tc <= b.lastCol; ++tc) readTile(tc, tr);
    return visited;
  }
  int64_t start = 0, end = 0;  // the file bytes the pieces take
  auto flush = [&](int64_t tr) {
    if (runs_.empty()) return;
    if (file_.ReadAtScattered(start, pieces_.data(), pieces_.size()) == end - start)
      visited = true;
    else
      // Once more tile by tile: those before a cut still read.
      for (int64_t tc : runs_) readTile(tc, tr);
    pieces_.clear();
    runs_.clear();
  };
  for (int64_t tr = b.firstRow; tr <= b.lastRow; ++tr) {
    for (int64_t tc = b.firstCol; tc <= b.lastCol; ++tc) {
      int64_t x0, x1, y0, y1, offset;
      cellsOf(tc, tr, x0, x1, y0, y1);
      if (x1 <= x0 || y1 <= y0 || !Positional(tc, tr) || !StoredTileOffset(tc, tr, offset)) {
        flush(tr);  // the tile buffer the pieces let bytes go into may move
        readTile(tc, tr);
        continue;
      }
      const int64_t count = y1 - y0, cells = x1 - x0, gap = row_bytes - cells * bpp;
      const int64_t first = offset + (y0 - tr * b.fh) * row_bytes + (x0 - tc * b.fw) * bpp;
      if (!runs_.empty() && (first < end || first - end > row_bytes)) flush(tr);
      if (runs_.empty())
        start = end = first;
      else if (first > end)
        pieces_.push_back({decoded_.Data(), size_t(first - end)});
      for (int64_t r = 0; r < count; ++r) {
        if (r > 0 && gap > 0) pieces_.push_back({decoded_.Data(), size_t(gap)});
        pieces_.push_back({at(x0, y0 + r), size_t(cells * bpp)});
      }
      end = first + count * cells * bpp + (count - 1) * gap;
      runs_.push_back(tc);
    }
    flush(tr);
  }
  return visited;
}

bool TRaster::SetPixelBlock(int32_t left, int32_t top, int32_t width, int32_t height, const void* buffer) {
  // Compressed tiles are never written back: report the pixels as not written.
  if (read_only_ || Compressed()) return false;
  const int64_t W = head_.ImageWidth, H = head_.ImageHeight, bpp = head_.BytePerPixel;
  if (left >= W || top >= H || int64_t(left) + width < 0 || int64_t(top) + height < 0 || !buffer) return false;
  const TBlockWalk b(left, top, width, height, head_.FrameWidth, head_.FrameHeight, tiles_across_, tiles_down_);
  const auto* in = static_cast<const unsigned char*>(buffer);
  bool written = false, failed = false;
  for (int64_t tc = b.firstCol; tc <= b.lastCol; ++tc) {
    for (int64_t tr = b.firstRow; tr <= b.lastRow; ++tr) {
      // Clipped to the tile, not to the image: edge padding takes what falls there.
      const int64_t x0 = std::max(b.left, tc * b.fw), x1 = std::min(b.right, (tc + 1) * b.fw);
      const int64_t y0 = std::max(b.top, tr * b.fh), y1 = std::min(b.bottom, (tr + 1) * b.fh);
      if (x1 <= x0 || y1 <= y0) continue;  // none of the block's cells
      // Through the file even where the view holds the tile: a write the disk
      // has no room for is refused here instead of faulting in the mapping,
      // and the view, sharing the file's pages, sees the cells at once. A
      // tile that cannot be written (absent, cut short) fails the block too;
      // the others are still written.
      if (WriteRowsFrom(tc, tr, y0 - tr * b.fh, y1 - y0, x0 - tc * b.fw, x1 - x0,
                        in + ((y0 - b.top) * width + (x0 - b.left)) * bpp, int64_t(width) * bpp))
        written = true;
      else
        failed = true;
    }
  }
  return written && !failed;
}

IRaster* TRaster::Fork(bool readOnly) {
  try {
    return new TRaster(path_, int32_t(std::min<int64_t>(view_size_ / kMegabyte, kMaxDimension)), readOnly);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace raster

GK_API IRaster* OpenRaster(const char* path, int32_t viewSizeMb, int32_t readOnly) {
  if (!path) return nullptr;
  try {
    return new raster::TRaster(path, viewSizeMb, readOnly != 0);
  } catch (...) {
    // Not a raster file: perhaps a list of terrain tiles.
    return OpenTawsesRaster(path, readOnly);
  }
}
GK_ALIAS(OpenRaster)
