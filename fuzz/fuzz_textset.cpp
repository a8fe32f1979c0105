// Text spatial data sets: the first byte picks the file of the set that the
// rest replaces (.spatial, .attribute, .index, .face, .face.attribute); the
// others stay the valid ones our writers made. The set is read as the
// program reads it: every record, edge, node and face, searched by id and
// position, and found through the passport reader.
#include <map>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "geokern/geokern.h"
#include "geokern/vector/bin_fixture.h"
#include "geokern/vector/bin_readall.h"

namespace {

const char* const kExt[] = {".spatial", ".attribute", ".index", ".face", ".face.attribute"};

const std::map<std::string, std::string>& Valid() {
  static const std::map<std::string, std::string> valid = [] {
    const std::string base = fuzz::Path("valid");
    bintest::WriteSampleSet(base, false);
    std::map<std::string, std::string> m;
    for (const char* ext : kExt) m[ext] = fuzz::Get(base + ext);
    return m;
  }();
  return valid;
}

}  // namespace

std::vector<std::string> fuzz::Seeds() {
  std::vector<std::string> out;
  for (char k = 0; k < 5; ++k) out.push_back(std::string(1, k) + Valid().at(kExt[int(k)]));
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string base = fuzz::Path("set");
  const int pick = data[0] % 5;
  for (int k = 0; k < 5; ++k)
    if (k == pick) fuzz::Put(base + kExt[k], data + 1, size - 1);
    else fuzz::Put(base + kExt[k], Valid().at(kExt[k]));
  bintest::ReadAllSR(base + ".spatial");
  bintest::ReadAllAR(base + ".attribute");
  void* mp = CreateMP();
  FindMP(mp, (base + ".spatial").c_str(), true);
  FreeMP(mp);
  return 0;
}
