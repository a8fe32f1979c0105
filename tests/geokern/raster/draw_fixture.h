// Rasters, canvases and a counting raster for the drawing and view tests.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "geokern/api/raster.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"
#include "platform/sys/file.h"
#include "raster_writer.h"

namespace drawtest {

constexpr gdi::Color kMarker = gdi::RGB(1, 2, 3);  // target pixels nothing drew

// A stored raster file of width x height cells of bpp bytes; cell byte b of
// (col, row) is value(col, row, b). Padding of edge tiles holds zeros.
inline bool MakeRaster(const std::string& path, int32_t width, int32_t height, int32_t tile, int32_t bpp,
                       const std::function<uint8_t(int32_t, int32_t, int32_t)>& value) {
  if (!CreateRaster(path.c_str(), width, height, tile, tile, bpp, 0)) return false;
  rtest::Held<IRaster> r(OpenRaster(path.c_str(), 1, 0));
  if (!r) return false;
  std::vector<uint8_t> row(size_t(width) * bpp);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x)
      for (int32_t b = 0; b < bpp; ++b) row[size_t(x) * bpp + b] = value(x, y, b);
    if (!r->SetPixelBlock(0, y, width, 1, row.data())) return false;
  }
  return true;
}

// A target bitmap filled with the marker.
struct Target {
  gdi::Bitmap bitmap;
  Target(int w, int h) : bitmap(w, h) { bitmap.Fill(kMarker); }
  gdi::Canvas* dc() { return &bitmap.canvas(); }
  gdi::Color At(int x, int y) const { return bitmap.Pixel(x, y); }
};

inline gdi::Color Grey(int v) { return gdi::RGB(v, v, v); }

// Forwards to a raster and counts what is read through it.
class CountingRaster final : public IRaster {
 public:
  explicit CountingRaster(IRaster* inner) : inner_(inner) { inner_->AddRef(); }
  ~CountingRaster() { inner_->Release(); }
  int32_t AddRef() override { return 1; }
  int32_t Release() override { return 1; }
  int32_t GetImageWidth() override { return inner_->GetImageWidth(); }
  int32_t GetImageHeight() override { return inner_->GetImageHeight(); }
  int32_t GetTileWidth() override { return inner_->GetTileWidth(); }
  int32_t GetTileHeight() override { return inner_->GetTileHeight(); }
  int32_t GetCellSize() override { return inner_->GetCellSize(); }
  int64_t GetFileSize() override { return inner_->GetFileSize(); }
  bool GetPixel(int32_t c, int32_t r, void* v) override { return inner_->GetPixel(c, r, v); }
  bool SetPixel(int32_t, int32_t, const void*) override { return false; }
  bool GetPixelBlock(int32_t l, int32_t t, int32_t w, int32_t h, void* b) override {
    blocks.push_back({l, t, w, h});
    return inner_->GetPixelBlock(l, t, w, h, b);
  }
  bool SetPixelBlock(int32_t, int32_t, int32_t, int32_t, const void*) override { return false; }
  void* GetTile(int32_t c, int32_t r) override {
    tiles.push_back({c, r});
    return inner_->GetTile(c, r);
  }
  IRaster* Fork(bool) override { return nullptr; }

  std::vector<std::vector<int32_t>> blocks;  // left, top, width, height
  std::vector<std::vector<int32_t>> tiles;   // column, row

 private:
  IRaster* inner_;
};

}  // namespace drawtest
