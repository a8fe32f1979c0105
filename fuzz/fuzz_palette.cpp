// Palette and histogram files through the loader the program uses, and DEM
// histograms through their own Load.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "geokern/api/raster.h"
#include "geokern/raster/raster_writer.h"

namespace {

// Builds one palette and two histogram files as seeds, two by hand from raw bytes and one through
// the histogram's own Save. An input is then written once and offered to both loaders, whatever
// tag it starts with. The raw numbers are copied in the machine's byte order, which is
// little-endian on the usual hosts.
std::string Le64(int64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

}  // namespace

std::vector<std::string> fuzz::Seeds() {
  std::string colours;
  for (int k = 0; k < 30; ++k) colours += {char(k * 5), char(k * 3), char(255 - k)};
  std::string records;
  for (int k = 0; k < 40; ++k) {
    // Heights run from 100 to 303 for k below 30, then from -25030 down to -25039.
    const int16_t h = int16_t(k < 30 ? 100 + 7 * k : -25000 - k);
    const int64_t count = 1 + k % 5;
    // Height and count are appended apart to give packed records of 2 + 8 = 10 bytes; a struct of
    // the two would normally be padded.
    records.append(reinterpret_cast<const char*>(&h), 2);
    records += Le64(count);
  }
  const int32_t version = 2;
  std::vector<int16_t> heights;
  // Every third height falls in 9998 to 10001, the rest in 51 to 109.
  for (int k = 0; k < 60; ++k) heights.push_back(int16_t(k % 3 ? 50 + k : 9998 + k % 4));
  IDemHistogramm* h = CreateDemHistogramm();
  h->AddRef();
  h->BuildFromValues(heights.data(), int32_t(heights.size()));
  const std::string path = fuzz::Path("seed.hstgrmm");
  h->Save(path.c_str());
  h->Release();
  // The sizes count the header too: 8 + 8 + 8 = 24 bytes plus 30 * 3 colour bytes, and 8 + 8 + 4 =
  // 20 plus 40 * 10 record bytes.
  return {"palette_" + Le64(24 + 90) + Le64(30) + colours,
          "_hstgrmm" + Le64(20 + int64_t(records.size())) + std::string(reinterpret_cast<const char*>(&version), 4) + records,
          fuzz::Get(path)};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::Path("p.palette");
  fuzz::Put(path, data, size);
  if (IPaletteEx* p = LoadPalette(path.c_str())) {
    rtest::Held<IPaletteEx> held(p);
    const uint16_t cells[4] = {0, 1, 300, 65535};
    std::vector<unsigned char> out(12);
    p->ToRgb(out.data(), cells, 2, 4);
    p->ToRgb(out.data(), cells, 1, 4);
    const PALETTERGB c{10, 200, 30};
    p->NearestIndex(&c);
  }
  IDemHistogramm* h = CreateDemHistogramm();
  rtest::Held<IDemHistogramm> held(h);
  if (h->Load(path.c_str())) {
    const SHORTHISTORECORD* r = h->GetRecords();
    volatile int64_t sum = 0;
    for (int32_t k = 0; k < h->GetRecordCount(); ++k) sum = sum + r[k].height;
  }
  return 0;
}
