/*
 * Holds the pixels of a raster window in a 24-bit bitmap that callers fill row by row and then
 * blit through its canvas. The constructor and Resize both get their pixels from MakeBitmap, which
 * checks the size and fills in the background, and then take the stride from the new bitmap.
 */
#include "geokern/raster/view/dibsection.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace mt {

std::unique_ptr<gdi::Bitmap> TDibSection::MakeBitmap(int32_t width, int32_t height) {
  // Like a section of the system's, the pixels must fit one int32 size.
  if (width <= 0 || height <= 0 || (int64_t(width) * 3 + 3) / 4 * 4 * height > std::numeric_limits<int32_t>::max())
    throw MtException(0, "can't create bitmap");
  std::unique_ptr<gdi::Bitmap> b(new (std::nothrow) gdi::Bitmap(width, height, gdi::PixelFormat::pf24bit,
                                                                gdi::RGB(kBackground, kBackground, kBackground)));
  if (!b || b->Width() != width || b->Height() != height) throw MtException(0, "can't create bitmap");
  return b;
}

TDibSection::TDibSection(int32_t width, int32_t height, gdi::Canvas* dc) {
  if (!dc) throw MtException(0, "can't create dc");
  bitmap_ = MakeBitmap(width, height);
  width_ = width;
  height_ = height;
  stride_ = bitmap_->BytesPerLine();
}

uint8_t* TDibSection::Row(int32_t y) {
  if (y < 0 || y >= height_) return nullptr;
  return bitmap_->ScanLine(y);
}

void TDibSection::Resize(int32_t width, int32_t height) {
  // Made before any member changes, so a throw here leaves the old bitmap and its sizes as they
  // were.
  std::unique_ptr<gdi::Bitmap> b = MakeBitmap(width, height);
  // Only pixel bytes are copied, not row padding: from 5 to 3 pixels wide, 9 bytes a row.
  const size_t keep = size_t(std::min(width, width_)) * 3;
  for (int32_t y = 0; y < std::min(height, height_); ++y) std::memcpy(b->ScanLine(y), bitmap_->ScanLine(y), keep);
  bitmap_ = std::move(b);
  width_ = width;
  height_ = height;
  stride_ = bitmap_->BytesPerLine();
}

}  // namespace mt
