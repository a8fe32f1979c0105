// A raster with its georeference: every raster operation goes to the inner
// raster, and pixel positions convert to map points and back through the
// transform read from the raster's ".corners" file. Without one the raster
// is still usable; only the conversions fail.
#pragma once
#include <string>

#include "geokern/api/raster.h"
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
  [[nodiscard]] bool GetPixel(int32_t col, int32_t row, void* value) override { return raster_->GetPixel(col, row, value); }
  [[nodiscard]] bool SetPixel(int32_t col, int32_t row, const void* value) override { return raster_->SetPixel(col, row, value); }
  [[nodiscard]] bool GetPixelBlock(int32_t left, int32_t top, int32_t width, int32_t height, void* buffer) override {
    return raster_->GetPixelBlock(left, top, width, height, buffer);
  }
  [[nodiscard]] bool SetPixelBlock(int32_t left, int32_t top, int32_t width, int32_t height, const void* buffer) override {
    return raster_->SetPixelBlock(left, top, width, height, buffer);
  }
  void* GetTile(int32_t tileCol, int32_t tileRow) override { return raster_->GetTile(tileCol, tileRow); }
  IRaster* Fork(bool readOnly) override;
  [[nodiscard]] bool ColRow2XY(base::VERTEX* dst, const base::VERTEX* src, int32_t count) override;
  [[nodiscard]] bool XY2ColRow(base::VERTEX* dst, const base::VERTEX* src, int32_t count) override;
  [[nodiscard]] bool IsReady() override;
  [[nodiscard]] bool Reload() override;
  virtual void Destroy() { delete this; }  // the first slot after the interface's

 private:
  ~TTransformedRaster() = default;

  int32_t ref_count_ = 0;
  support::TAutoRelease<IRaster> raster_;
  support::TAutoRelease<ITransform> transform_;
  std::string path_;
  bool geographic_;
};

}  // namespace raster
