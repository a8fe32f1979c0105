// ".div" colour-class tables, read as the colour separation window loads
// them, and every colour class asked.
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "landscribe/raster/colorsep/CDivUnit.h"
#include "platform/ui/interaction.h"

// Builds seeds by filling a TCDiv and saving it, so they have the layout that ReadFromFile
// expects. The input is then loaded into a fresh TCDiv and code list, which are questioned if the
// load succeeds.
std::vector<std::string> fuzz::Seeds() {
  std::vector<std::string> out;
  for (int n : {1, 5}) {
    TCDiv d;
    // The shift binds tighter than the OR: i = 2 gives 80 | (40 << 8) = 0x2850.
    for (int i = 0; i < n; ++i) d.AddMainColor(i * 40 | (i * 20) << 8);
    d.AddExpColor(0x102030);
    d.AddErosColor(0x112131);
    d.AddPalColor(7);
    TIntCont codes;
    for (int i = 0; i < n; ++i) codes.AddVal(3 + i);
    const std::string p = fuzz::Path("seed.div");
    if (d.SaveToFile(p, codes)) out.push_back(fuzz::Get(p));
  }
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string p = fuzz::Path("t.div");
  fuzz::Put(p, data, size);
  TCDiv d;
  TIntCont codes;
  if (d.ReadFromFile(p, codes)) {
    volatile uint32_t n = 0;
    // Mixes colours the seeds add (0, 0x102030, 0x112131, 7) with ones they don't (0xFFFFFF, 40).
    for (int32_t c : {0, 0x102030, 0x112131, 0xFFFFFF, 7, 40}) n = n + d.IsColorIn(c);
    for (int32_t i = 0; i < codes.Count(); ++i) n = n + uint32_t(codes.GetValue(i));
  }
  ui::ClearRecordedQuestions();
  return 0;
}
