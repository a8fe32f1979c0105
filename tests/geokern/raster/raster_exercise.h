// Everything a reader of a raster does, shared by the damaged-raster tests
// and the fuzz target of raster files.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "geokern/raster/rasterfile.h"

namespace rtest {

// Everything a reader of the raster does, on whatever the head claims.
inline void ExerciseRaster(IRaster* r) {
  r->AddRef();
  const int64_t w = r->GetImageWidth(), h = r->GetImageHeight();
  const int64_t tw = r->GetTileWidth(), th = r->GetTileHeight(), bpp = r->GetCellSize();
  const int64_t across = (w + tw - 1) / tw, down = (h + th - 1) / th;
  volatile unsigned sum = 0;
  for (int64_t tr = 0; tr < std::min<int64_t>(down, 8); ++tr) {
    for (int64_t tc = 0; tc < std::min<int64_t>(across, 8); ++tc) {
      const auto* t = static_cast<const unsigned char*>(r->GetTile(int32_t(tc), int32_t(tr)));
      // Touch the first and the last byte of a tile handed out.
      if (t) sum = sum + t[0] + t[tw * th * bpp - 1];
    }
  }
  std::vector<unsigned char> buf(size_t(40 * 40 * std::min<int64_t>(bpp, 8)));
  if (bpp <= 8) {
    // Whether these work depends on the raster under test (damaged, cut
    // short, read-only): only that they neither crash nor overrun counts.
    (void)!r->GetPixelBlock(-3, -3, 40, 40, buf.data());
    (void)!r->GetPixel(int32_t(w - 1), int32_t(h - 1), buf.data());
    (void)!r->SetPixel(1, 1, buf.data());
    (void)!r->SetPixelBlock(int32_t(w - 20), int32_t(h - 20), 40, 40, buf.data());
  }
  r->Release();
}

}  // namespace rtest
