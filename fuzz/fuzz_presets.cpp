// The building presets ("Presets_Houses.txt"), loaded and turned into
// percentages as the selected-objects window does when it is made, and every
// draw from 0 to 99 taken from every preset.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "landscribe/selops/building/Presets.h"

std::vector<std::string> fuzz::Seeds() {
  return {"Малоэтажка\n* a comment\n 5 1\n\t9:1\n |12,2| extra\n x 3\n 4\n\nТри\n 1 1\n 2 1\n 3 1\nНоль\n 1 0\n 2 0\nПусто\n",
          " 7 1\r\nA\r\n 5 1\r\n 9 1\r\n 12 2\r\nZero\r\n 3 0\r\n",
          "Семь\n 1 1\n 2 1\n 3 1\n 4 1\n 5 1\n 6 1\n 7 1\n"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::Path("Presets_Houses.txt");
  fuzz::Put(path, data, size);
  TPresets_H presets;
  if (!presets.LoadFromFile(path)) return 0;
  if (!presets.CaclPercent()) return 0;
  volatile int64_t sum = 0;
  for (int32_t p = 1; p <= presets.Count(); ++p) {
    sum = sum + int64_t(presets.fStrCont.GetVal(p).size());
    const T3IntCont& c = *presets.fArr3IntCont.GetVal(p);
    for (int32_t r = 0; r < 100; ++r)
      if (const int32_t k = PickPresetEntry(c, r); k > 0) sum = sum + c.GetVal(k).Int1;
  }
  return 0;
}
