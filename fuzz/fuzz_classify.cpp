// Classification texts through the library's exports, from memory and from
// a file, every feature and attribute read, and written back.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "geokern/api/support.h"
#include "geokern/geokern.h"
#include "geokern/vector/classify.h"
#include "geokern/vector/classify_sample.h"

std::vector<std::string> fuzz::Seeds() { return {smalltest::SampleClassification()}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::Path("c.cls"), back = fuzz::Path("back.cls");
  void* cs = CreateCS();
  try {
    LoadMemoryCS(cs, reinterpret_cast<const char*>(data), int32_t(size));
  } catch (const DataException&) {
  }
  fuzz::Put(path, data, size);
  try {
    LoadFileCS(cs, path.c_str());
  } catch (const DataException&) {
  }
  char buf[64];
  for (int32_t i = 0; i < GetFeatureCountCS(cs); ++i) GetFeatureIdCS(cs, i, buf, sizeof buf);
  for (int32_t i = 0; i < GetAttributeCountCS(cs); ++i) GetAttributeIdCS(cs, i, buf, sizeof buf);
  SaveFileCS(cs, back.c_str());
  FreeCS(cs);
  return 0;
}
