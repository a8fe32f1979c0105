// Terrain tiles and tile lists: the first byte picks whether the rest is the
// list or the tile of its first entry (the other tiles stay the valid ones
// our writer made). The list is opened as the program opens it: as a
// raster (read-only and for writing, every tile fetched and touched), as a
// transform and as a DEM whose heights are asked.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "geokern/api/raster.h"
#include "geokern/geokern.h"
#include "geokern/raster/raster_exercise.h"
#include "geokern/raster/taws_writer.h"
#include "geokern/raster/terrain/tawsmap.h"

namespace {

constexpr int32_t kN = 9;
const int32_t kAt[4][2] = {{37, 56}, {38, 56}, {37, 55}, {38, 55}};

std::string Tile(int i) {
  const int32_t w = kAt[i][0], n = kAt[i][1];
  return tawstest::TileBytes(kN, w, n, [=](int32_t c, int32_t r) { return tawstest::Mark(w, n, c, r); });
}

std::string List() {
  std::string list = "tile list\n";
  for (int i = 0; i < 4; ++i) {
    const int32_t w = kAt[i][0], n = kAt[i][1];
    list += std::to_string(i) + ", " + std::to_string(w + 1) + ", " + std::to_string(n) + ", " + std::to_string(w) +
            ", " + std::to_string(n - 1) + "," + raster::TawsTileName(w, n) + "\n";
  }
  return list;
}

}  // namespace

std::vector<std::string> fuzz::Seeds() { return {std::string(1, '\0') + List(), std::string(1, '\1') + Tile(0)}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string list = fuzz::Path("t.tawses");
  const bool listPicked = data[0] % 2 == 0;
  for (int i = 0; i < 4; ++i) {
    const std::string tile = fuzz::Path(raster::TawsTileName(kAt[i][0], kAt[i][1]) + ".taws");
    if (i == 0 && !listPicked) fuzz::Put(tile, data + 1, size - 1);
    else fuzz::Put(tile, Tile(i));
  }
  if (listPicked) fuzz::Put(list, data + 1, size - 1);
  else fuzz::Put(list, List());
  if (IRaster* r = OpenRaster(list.c_str(), 16, 1)) rtest::ExerciseRaster(r);
  if (IRaster* r = OpenTawsesRaster(list.c_str(), 0)) rtest::ExerciseRaster(r);
  if (ITransform* t = LoadTawsTransform(list.c_str())) {
    t->AddRef();
    t->Release();
  }
  WriteTawsesBound(list.c_str());
  if (ITransformedRaster* dem = OpenDem(list.c_str())) {
    dem->AddRef();
    volatile double h = 0;
    for (double x : {36.5, 37.0, 37.5, 38.99, 39.0})
      for (double y : {54.0, 55.5, 56.0}) h = h + DemHeight(dem, x, y) + WrappedDemHeight(dem, x, y);
    CloseDem(dem);
  }
  return 0;
}
