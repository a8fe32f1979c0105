// Passports of spatial data sets, opened through the set's name.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "geokern/api/support.h"
#include "geokern/geokern.h"

// Writes the input as "p.passport" but loads by the name "p.spatial", so the loader has to find
// the passport from the set's name. Bounds, alias and attributes are asked for after a successful
// load.
std::vector<std::string> fuzz::Seeds() {
  return {"[COMMON]\r\nALIAS=Карта\r\nBOUND=1.5,-2,300000,4e6\r\nOWNER=me\r\nYEAR=2024\r\n",
          "[COMMON]\r\nALIAS=x\r\n[ATTRIBUTES]\r\nA1=1\r\nA2=7\r\n"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::Path("p.passport"), set = fuzz::Path("p.spatial");
  fuzz::Put(path, data, size);
  void* mp = CreateMP();
  if (LoadMP(mp, set.c_str())) {
    // Shared by the alias and attribute calls, which get its size and so must cut longer text.
    char buf[64];
    BOUND b;
    GetBoundMP(mp, &b);
    GetAliasMP(mp, buf, sizeof buf);
    for (int32_t i = 0; i < GetAttributeCountMP(mp); ++i) {
      GetAttributeIdPosMP(mp, i, buf, sizeof buf);
      GetAttributePosMP(mp, i, buf, sizeof buf);
    }
  }
  // Outside the if, as the object from CreateMP needs freeing after a failed load too.
  FreeMP(mp);
  return 0;
}
