// Picket and isoline texts of the map utilities, each imported into a new
// map as the utilities window does.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/relief/utilities/Pickets.h"
#include "platform/ui/interaction.h"

std::vector<std::string> fuzz::Seeds() {
  return {"5.5 7.25 120 A1\r\n5,5\t7,25 | 120\r\n\r\nabc 1 2\n1 2 x\n3:4:5",
          "1 1\n2 2\nZ= 120 Ridge\n10 10\nx y\n11 11\nZ=130\n20 20\n21 21\nz= 140.50\n30 30\n31 31"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (CreateGlobalObjects(), true);
  (void)ready;
  static const std::string txt = fuzz::Path("p.txt"), p = fuzz::Path("p.sf"), i = fuzz::Path("i.sf");
  fuzz::Put(txt, data, size);
  ImportPicketsTxt(txt, p);
  ImportIsolinesTxt(txt, i);
  ui::ClearRecordedQuestions();
  return 0;
}
