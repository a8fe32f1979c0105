// The remembered selection file, loaded into the candidates with two maps
// open (the second one in two slots).
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "landscribe/mapstore/GlobalObjects.h"
#include "landscribe/mapstore/ProjectTables.h"
#include "landscribe/mapstore/SF_Api_int.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/selops/SelectionFile.h"
#include "platform/ui/interaction.h"

namespace {

// Makes one sample map set and opens it in project slots 1 to 3, aborting if the set can't be
// written. This is done once, and the maps stay open while one input after another is loaded as a
// selection file against them, so state in the project and the candidates carries over between
// inputs.
void OpenMaps() {
  CreateGlobalObjects();
  const std::string base = fuzz::Path("m");
  TSfRawWriter w;
  if (!w.Create(base, true)) std::abort();
  for (const TSfRawObject& o : SampleMapObjects(true)) w.Add(o);
  if (!w.Finish()) std::abort();
  for (int32_t k = 1; k <= 3; ++k) {
    TElProject& el = Project.ElProject[k];
    // The writer took the base name without an extension, while the slot is opened by the ".sf"
    // name.
    el.FileName = base + ".sf";
    int32_t err = 0;
    el.SFFileOpen = el.SFFile->Open(el.FileName.c_str(), false, err);
    el.SFFileVisible = true;
    el.SFFile->GetSFHdr(el.BaseSF);
    // Raised after the slot is filled, so the count doesn't run ahead of the slots set up.
    Project.Count = k;
  }
}

}  // namespace

std::vector<std::string> fuzz::Seeds() {
  return {"1   1   1   0\r\n2   2   1   0\r\n3   3   1   0\r\n4   4   2   0\r\n5   5   3   0\r\n",
          "1   1   1   0\r\n2   9   2   1\r\nx\r\n3   99999   3   0\r\n4   2   7   0\n5 1 1 0"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A static initialiser runs on the first call alone, which keeps the slots from being opened
  // again for later inputs.
  static const bool ready = (OpenMaps(), true);
  (void)ready;
  static const std::string p = fuzz::Path("sel.txt");
  fuzz::Put(p, data, size);
  int32_t skipped = 0;
  LoadSelectionFile(p, skipped);
  ui::ClearRecordedQuestions();
  return 0;
}
