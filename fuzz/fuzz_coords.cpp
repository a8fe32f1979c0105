// Coordinate tables read with one, three and many columns, every cell read.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "geokern/api/support.h"
#include "geokern/geokern.h"

// Puts the input in one scratch file and opens it three times, asking for 1, 3 and then 1000
// columns. A table that fails to open is skipped, and one that opens is released before the next.
std::vector<std::string> fuzz::Seeds() { return {"1 2 3\r\n-4.5 5e3 6\r\n7\t8\t9\r\n", "1,5 2\n"}; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzz::Path("t.txt");
  fuzz::Put(path, data, size);
  for (int32_t n : {1, 3, 1000}) {
    ICoords* t = CreateCoords(path.c_str(), n);
    if (!t) continue;
    // Being volatile, the sum can't be optimised away, so the cell reads stay.
    volatile double sum = 0;
    for (int32_t r = 0; r < t->GetRowCount(); ++r)
      for (int32_t k = 0; k < n; ++k) sum = sum + t->GetRow(r)[k];
    t->Release();
  }
  return 0;
}
