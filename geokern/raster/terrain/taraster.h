// A tile list seen as one raster of int16 heights: N - 1 heights of each
// tile a side (the last row and column repeat the neighbours' first ones),
// one tile held in memory at a time. Heights set through SetPixel and
// SetPixelBlock are written into the tile file at once, so that a change is
// reported done only when the file holds it; a tile that cannot be written
// refuses the change. A list opened for writing must be writable tile by
// tile: one whose tiles cannot all be written opens for reading only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "geokern/api/raster.h"
#include "geokern/raster/terrain/tawsmap.h"
#include "platform/sys/file.h"

namespace raster {

// The mosaic a tile list makes, with N from its first tile.
struct TTawsMosaic {
  int32_t n = 0;  // heights a side of the first tile
  int32_t tilesAcross = 0, tilesDown = 0;
  int64_t imageWidth = 0, imageHeight = 0;
  BOUND bound{};  // degrees
};

// Loads the list; false when it cannot be loaded or has no entry.
[[nodiscard]] bool LoadTawsList(const std::string& path, TMapDatabase& db);
// The mosaic of a loaded list, opening its first tile for N; throws a
// message text when the tile cannot be opened or the mosaic is unusable
// (a bound that is not finite, a grid or image beyond 32 bits).
TTawsMosaic TawsMosaicOf(const TMapDatabase& db);

class TTaRaster final : public IRaster {
 public:
  // Throws a message text when the list or its first tile cannot be
  // opened, or, for writing, when a tile of the list exists but cannot be
  // opened for writing.
  TTaRaster(const std::string& path, bool readOnly);

  int32_t AddRef() override { return ++ref_count_; }
  int32_t Release() override;
  int32_t GetImageWidth() override { return int32_t(image_width_); }
  int32_t GetImageHeight() override { return int32_t(image_height_); }
  int32_t GetTileWidth() override { return tile_width_; }
  int32_t GetTileHeight() override { return tile_height_; }
  int32_t GetCellSize() override { return 2; }
  int64_t GetFileSize() override { return file_size_; }
  [[nodiscard, gnu::warn_unused_result]] bool GetPixel(int32_t col, int32_t row, void* value) override;
  // False on a read-only raster, and when the tile's file does not take
  // the height (cannot be written, cut short): the cached tile then keeps
  // what the file holds.
  [[nodiscard, gnu::warn_unused_result]] bool SetPixel(int32_t col, int32_t row, const void* value) override;
  [[nodiscard, gnu::warn_unused_result]] bool GetPixelBlock(int32_t left, int32_t top, int32_t width, int32_t height, void* buffer) override;
  [[nodiscard, gnu::warn_unused_result]] bool SetPixelBlock(int32_t left, int32_t top, int32_t width, int32_t height, const void* buffer) override;
  // Null for a hole and for a tile that does not open or has another N.
  // Heights written through the pointer change only the cached copy.
  void* GetTile(int32_t tileCol, int32_t tileRow) override;
  IRaster* Fork(bool readOnly) override;
  virtual void Destroy() { delete this; }
  virtual void GetBound(BOUND* bound);
  // The heights are in the file already: brings the height range of the
  // cached tile's head up to date when heights were written into it; false
  // when that failed.
  [[nodiscard, gnu::warn_unused_result]] virtual bool FlushTile();

  int32_t TileSize() const { return n_; }

 private:
  ~TTaRaster();
  // The tile file of list entry e.
  std::string TileFile(int32_t e) const { return db_.GetTilePath(e) + ".taws"; }
  [[nodiscard]] bool PixelTile(int32_t col, int32_t row, const void* value, int16_t*& cell);
  // Heights [col, col + count) of row `row` of the cached tile written into
  // its file, then into the cache; false, nothing of them cached, when the
  // file does not take them.
  [[nodiscard]] bool WriteHeights(int64_t col, int64_t row, int64_t count, const int16_t* heights);

  int32_t ref_count_ = 0;
  std::string path_;
  int32_t tiles_across_ = 0, tiles_down_ = 0;
  int32_t tile_width_ = 0, tile_height_ = 0;
  int64_t image_width_ = 0, image_height_ = 0;
  int64_t file_size_ = 0;
  int32_t cached_ = -1;
  bool read_only_;
  bool changed_ = false;
  BOUND bound_{};
  int32_t n_ = 0;
  std::vector<int16_t> tile_;
  // The cached tile's file, open for writing while the raster is writable
  // and the tile can be written.
  sys::File tile_file_;
  std::vector<int32_t> grid_;
  TMapDatabase db_;
};

}  // namespace raster
