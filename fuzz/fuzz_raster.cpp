// Raster files (head, tile table, stored, QuickLZ and JPEG tiles), opened
// read-only and for writing, every tile fetched and touched at both ends,
// pixels and blocks read and written.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "geokern/raster/rasterfile.h"
#include "geokern/raster/raster_writer.h"

namespace {

void Exercise(IRaster* r) {
  r->AddRef();
  const int64_t w = r->GetImageWidth(), h = r->GetImageHeight();
  const int64_t tw = r->GetTileWidth(), th = r->GetTileHeight(), bpp = r->GetCellSize();
  const int64_t across = tw > 0 ? (w + tw - 1) / tw : 0, down = th > 0 ? (h + th - 1) / th : 0;
  volatile unsigned sum = 0;
  for (int64_t tr = 0; tr < std::min<int64_t>(down, 8); ++tr)
    for (int64_t tc = 0; tc < std::min<int64_t>(across, 8); ++tc) {
      const auto* t = static_cast<const unsigned char*>(r->GetTile(int32_t(tc), int32_t(tr)));
      if (t) sum = sum + t[0] + t[tw * th * bpp - 1];
    }
  std::vector<unsigned char> buf(size_t(40 * 40 * std::clamp<int64_t>(bpp, 1, 8)));
  if (bpp <= 8) {
    r->GetPixelBlock(-3, -3, 40, 40, buf.data());
    r->GetPixel(int32_t(w - 1), int32_t(h - 1), buf.data());
    r->SetPixel(1, 1, buf.data());
    r->SetPixelBlock(int32_t(w - 20), int32_t(h - 20), 40, 40, buf.data());
  }
  r->Release();
}

}  // namespace

std::vector<std::string> fuzz::Seeds() {
  std::vector<std::string> out;
  rtest::TRasterLayout s;
  s.width = 70, s.height = 50, s.frameW = s.frameH = 32;
  out.push_back(rtest::BuildRaster(s));
  s.table = true, s.absent = {1};
  out.push_back(rtest::BuildRaster(s));
  s.compression = raster::kCompressionQuickLz;
  out.push_back(rtest::BuildRaster(s));
  s.compression = raster::kCompressionJpeg, s.bpp = 3, s.frameW = s.frameH = 16, s.width = 30, s.height = 20;
  out.push_back(rtest::BuildRaster(s));
  rtest::TRasterLayout p;
  p.width = 20, p.height = 10, p.frameW = p.frameH = 16, p.dataOffset = 4268;
  out.push_back(rtest::BuildRaster(p));
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::Path("m.rst");
  for (int readOnly : {1, 0}) {
    fuzz::Put(path, data, size);
    if (IRaster* r = OpenRaster(path.c_str(), readOnly ? 0 : 1, readOnly)) Exercise(r);
  }
  return 0;
}
