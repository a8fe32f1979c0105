// A raster with its georeference: every raster operation goes to the inner
// raster, and pixel positions convert to map points and back through the
// transform read from the raster's ".corners" file. Without one the raster
// is still usable; only the conversions fail.
#pragma once
#include <cstring>
#include <string>

#include "geokern/api/raster.h"
#include "geokern/raster/rasterfile.h"
#include "geokern/raster/transform/transform.h"
#include "geokern/support/templates.h"

namespace raster {

class TTransformedRaster final : public ITransformedRaster {
 public:
  // Throws a message text when the raster does not open. The raster's view
  // starts at viewSizeMb megabytes and grows for a range that needs more.
  TTransformedRaster(const std::string& path, bool readOnly, bool geographic, int32_t viewSizeMb = 1);

  int32_t AddRef() override { return ++ref_count_; }
  int32_t Release() override;
  int32_t GetImageWidth() override { return raster_->GetImageWidth(); }
  int32_t GetImageHeight() override { return raster_->GetImageHeight(); }
  int32_t GetTileWidth() override { return raster_->GetTileWidth(); }
  int32_t GetTileHeight() override { return raster_->GetTileHeight(); }
  int32_t GetCellSize() override { return raster_->GetCellSize(); }
  int64_t GetFileSize() override { return raster_->GetFileSize(); }
  [[nodiscard, gnu::warn_unused_result]] bool GetPixel(int32_t col, int32_t row, void* value) override { return raster_->GetPixel(col, row, value); }
  [[nodiscard, gnu::warn_unused_result]] bool SetPixel(int32_t col, int32_t row, const void* value) override { return raster_->SetPixel(col, row, value); }
  [[nodiscard, gnu::warn_unused_result]] bool GetPixelBlock(int32_t left, int32_t top, int32_t width, int32_t height, void* buffer) override {
    return raster_->GetPixelBlock(left, top, width, height, buffer);
  }
  [[nodiscard, gnu::warn_unused_result]] bool SetPixelBlock(int32_t left, int32_t top, int32_t width, int32_t height, const void* buffer) override {
    return raster_->SetPixelBlock(left, top, width, height, buffer);
  }
  void* GetTile(int32_t tileCol, int32_t tileRow) override { return raster_->GetTile(tileCol, tileRow); }
  IRaster* Fork(bool readOnly) override;
  [[nodiscard, gnu::warn_unused_result]] bool ColRow2XY(base::VERTEX* dst, const base::VERTEX* src, int32_t count) override;
  [[nodiscard, gnu::warn_unused_result]] bool XY2ColRow(base::VERTEX* dst, const base::VERTEX* src, int32_t count) override;
  [[nodiscard, gnu::warn_unused_result]] bool IsReady() override;
  [[nodiscard, gnu::warn_unused_result]] bool Reload() override;
  virtual void Destroy() { delete this; }  // the first slot after the interface's

  // Heights read point after point (DemHeight): the georeference's inverse
  // is set up once, not at every point, and the tile of the last 2 x 2 block
  // is kept for the next, which along a row mostly falls in it too. Only a
  // raster file of stored 2-byte cells keeps one; KeptWidth, KeptHeight and
  // KeptBlock are for such a raster only.
  bool KeepsWindow() const { return file_ != nullptr; }
  int64_t KeptWidth() const { return file_->Head().ImageWidth; }
  int64_t KeptHeight() const { return file_->Head().ImageHeight; }
  // As XY2ColRow for one point.
  [[nodiscard]] bool ToColRow(base::VERTEX p, base::VERTEX& q) {
    if (inverse_kind_ == TInverseKind::kKept) {
      q = inverse_(p);
      return true;
    }
    return inverse_kind_ == TInverseKind::kAsked && XY2ColRow(&q, &p, 1);
  }
  // The cells (col, row), (col + 1, row), (col, row + 1), (col + 1, row + 1)
  // read in place, when the four lie in one tile that the view holds; false,
  // cells untouched, when they do not: the block is then read as any other.
  // The window follows the view: when the view has moved since, the tile is
  // looked up again, and the cells are always the file's own pages, so what
  // another handle writes is read at once.
  [[nodiscard]] bool KeptBlock(int64_t col, int64_t row, int16_t cells[4]) {
    const TWindow& w = window_;
    if (col < w.col0 || col + 1 >= w.col1 || row < w.row0 || row + 1 >= w.row1 || w.moves != file_->ViewMoves()) {
      if (!Aim(col, row)) return false;
    }
    const unsigned char* at = w.cells + (row - w.row0) * w.stride + (col - w.col0) * 2;
    std::memcpy(&cells[0], at, 4);
    std::memcpy(&cells[2], at + w.stride, 4);
    return true;
  }

 private:
  ~TTransformedRaster() = default;
  // Takes the tile of the block at (col, row) as the window; false when the
  // block does not lie in one tile of the image or the tile is not mapped.
  [[nodiscard]] bool Aim(int64_t col, int64_t row);
  // Sets up how ToColRow converts, for the transform just loaded.
  void KeepInverse();

  // How ToColRow converts: through the kept inverse of an affine
  // georeference, by asking the transform, or not at all (none loaded, or
  // one that cannot be inverted).
  enum class TInverseKind { kNone, kKept, kAsked };
  // Image cells [col0, col1) x [row0, row1) of one tile, the tile's first
  // cell at `cells`, a row every `stride` bytes; taken while the view had
  // moved `moves` times.
  struct TWindow {
    const unsigned char* cells = nullptr;
    int64_t col0 = 0, row0 = 0, col1 = 0, row1 = 0, stride = 0, moves = -1;
  };

  int32_t ref_count_ = 0;
  support::TAutoRelease<IRaster> raster_;
  support::TAutoRelease<ITransform> transform_;
  std::string path_;
  bool geographic_;
  TRaster* file_ = nullptr;  // raster_ itself, when it keeps a window
  TInverseKind inverse_kind_ = TInverseKind::kNone;
  itrans::TInverse inverse_;
  TWindow window_;
};

}  // namespace raster
