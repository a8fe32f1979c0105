// Selection files (one object number a line).
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "geokern/api/support.h"
#include "geokern/geokern.h"

// Loads the input as a selection and looks up four numbers, whether or not the load succeeded. The
// seeds contain 1, 42 and -7 but not 0.
std::vector<std::string> fuzz::Seeds() { return {"1\r\n-7\r\n42;x\r\n2147483647\r\n+3.5\r\n", "5\n6\n"}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::Path("s.sel");
  fuzz::Put(path, data, size);
  void* se = CreateSE();
  LoadSE(se, path.c_str());
  for (int32_t id : {1, 42, -7, 0}) FindSE(se, id);
  FreeSE(se);
  return 0;
}
