// Raster files (head, tile table, stored, QuickLZ and JPEG tiles), opened
// read-only and for writing, every tile fetched and touched at both ends,
// pixels and blocks read and written.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "geokern/raster/rasterfile.h"
#include "geokern/raster/raster_exercise.h"
#include "geokern/raster/raster_writer.h"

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
    if (IRaster* r = OpenRaster(path.c_str(), readOnly ? 0 : 1, readOnly)) rtest::ExerciseRaster(r);
  }
  return 0;
}
