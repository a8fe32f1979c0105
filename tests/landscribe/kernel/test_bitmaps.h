// Pixel comparisons of the kernel's drawing tests.
#pragma once

#include "platform/gdi/bitmap.h"

namespace testbitmaps {

// Whether b holds the pixels of a (b at least as large).
inline bool SamePixels(const gdi::Bitmap& a, const gdi::Bitmap& b) {
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

}  // namespace testbitmaps
