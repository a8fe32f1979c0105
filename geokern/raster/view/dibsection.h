// The bitmap a raster window is coloured into before it is copied to the
// target: 24 bits per pixel, rows top-down as blue, green, red bytes, each
// row a multiple of 4 bytes long, with its own memory canvas.
#pragma once
#include <cstdint>
#include <memory>

#include "geokern/api/raster.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/canvas.h"

namespace mt {

class TDibSection {
 public:
  // Grey 192 where nothing has been coloured.
  static constexpr uint8_t kBackground = 192;

  // Throws MtException "can't create dc" without a target, "can't create
  // bitmap" when the pixels cannot be had.
  TDibSection(int32_t width, int32_t height, gdi::Canvas* dc);
  TDibSection(const TDibSection&) = delete;
  TDibSection& operator=(const TDibSection&) = delete;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t Stride() const { return stride_; }
  // The first pixel of row y; null outside 0 .. Height() - 1.
  uint8_t* Row(int32_t y);
  // Keeps the overlapping pixels of each row; the rest takes the background.
  void Resize(int32_t width, int32_t height);
  gdi::Canvas& Dc() { return bitmap_->canvas(); }

 private:
  static std::unique_ptr<gdi::Bitmap> MakeBitmap(int32_t width, int32_t height);

  std::unique_ptr<gdi::Bitmap> bitmap_;
  int32_t width_ = 0, height_ = 0, stride_ = 0;
};

}  // namespace mt
