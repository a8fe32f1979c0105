// A raster held in memory for the raster-editing tests: any size without a
// file (a stand-in the size of which no file could hold), every block read
// and write recorded, reads and writes refused outside the image.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "geokern/api/raster.h"

namespace rtest {

// Keeps the cells row by row in one byte vector and serves pixel and block calls straight from it;
// the tile size is reported but plays no part in storage. Block calls log their rectangle before
// any check, so refused ones are recorded too, then share one clipping copy. Without allocation
// the vector stays empty: a pixel read inside the image gives zeros, while pixel writes and block
// calls return false.
class MemRaster final : public IRaster {
 public:
  // Cells are allocated only when Allocate is set.
  MemRaster(int32_t w, int32_t h, int32_t cell, int32_t tileH = 1024, bool allocate = true)
      : w_(w), h_(h), cell_(cell), tileH_(tileH) {
    if (allocate) bytes_.assign(size_t(w) * size_t(h) * size_t(cell), 0);
  }
  // The count is not kept and Release never deletes, so whoever creates the raster must keep it
  // alive while it is used.
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  int32_t GetImageWidth() override { return w_; }
  int32_t GetImageHeight() override { return h_; }
  int32_t GetTileWidth() override { return 1024; }
  int32_t GetTileHeight() override { return tileH_; }
  int32_t GetCellSize() override { return cell_; }
  int64_t GetFileSize() override { return 0; }
  bool GetPixel(int32_t c, int32_t r, void* v) override {
    // Refused reads count as well, whereas pixelWrites_ grows after a successful write.
    ++pixelReads_;
    if (!Inside(c, r)) return false;
    if (bytes_.empty()) {
      std::memset(v, 0, size_t(cell_));
      return true;
    }
    std::memcpy(v, &bytes_[Index(c, r)], size_t(cell_));
    return true;
  }
  bool SetPixel(int32_t c, int32_t r, const void* v) override {
    if (!Inside(c, r) || bytes_.empty()) return false;
    std::memcpy(&bytes_[Index(c, r)], v, size_t(cell_));
    ++pixelWrites_;
    return true;
  }
  bool GetPixelBlock(int32_t l, int32_t t, int32_t w, int32_t h, void* buf) override {
    reads_.push_back({l, t, w, h});
    return Copy(l, t, w, h, static_cast<uint8_t*>(buf), false);
  }
  bool SetPixelBlock(int32_t l, int32_t t, int32_t w, int32_t h, const void* buf) override {
    writes_.push_back({l, t, w, h});
    // The const_cast is sound because Copy, with write set, only reads from buf.
    return Copy(l, t, w, h, static_cast<uint8_t*>(const_cast<void*>(buf)), true);
  }
  void* GetTile(int32_t, int32_t) override { return nullptr; }
  IRaster* Fork(bool) override { return nullptr; }

  // Z and SetZ need allocated cells of at least two bytes and a position inside the image; neither
  // checks.
  int16_t Z(int32_t c, int32_t r) const {
    int16_t v;
    std::memcpy(&v, &bytes_[Index(c, r)], 2);
    return v;
  }
  void SetZ(int32_t c, int32_t r, int16_t v) { std::memcpy(&bytes_[Index(c, r)], &v, 2); }
  bool Inside(int32_t c, int32_t r) const { return c >= 0 && r >= 0 && c < w_ && r < h_; }
  // Widened before multiplying, so large rasters do not overflow 32 bits. With w_ 100 and cell_ 2,
  // cell (3, 2) starts at byte 406.
  size_t Index(int32_t c, int32_t r) const { return (size_t(r) * size_t(w_) + size_t(c)) * size_t(cell_); }

  struct Block {
    int32_t l, t, w, h;
  };
  std::vector<Block> reads_, writes_;
  int64_t pixelReads_ = 0, pixelWrites_ = 0;
  std::vector<uint8_t> bytes_;

 private:
  // A block partly outside is clipped and still succeeds; on a read, the buffer's outside cells
  // stay untouched.
  bool Copy(int32_t l, int32_t t, int32_t w, int32_t h, uint8_t* buf, bool write) {
    if (buf == nullptr || l >= w_ || t >= h_ || int64_t(l) + w <= 0 || int64_t(t) + h <= 0 || bytes_.empty())
      return false;
    const int32_t c0 = std::max(l, 0), c1 = std::min<int32_t>(l + w, w_);
    const int32_t r0 = std::max(t, 0), r1 = std::min<int32_t>(t + h, h_);
    for (int32_t r = r0; r < r1; ++r) {
      // Buffer rows are spaced by the requested w, not the clipped width: l = -2, w = 5 skips two
      // cells and copies three.
      uint8_t* b = buf + (size_t(r - t) * size_t(w) + size_t(c0 - l)) * size_t(cell_);
      uint8_t* m = &bytes_[Index(c0, r)];
      const size_t n = size_t(c1 - c0) * size_t(cell_);
      if (write)
        std::memcpy(m, b, n);
      else
        std::memcpy(b, m, n);
    }
    return true;
  }
  int32_t w_, h_, cell_, tileH_;
};

}  // namespace rtest
