// The fuzz target of a spatial data set, binary or text (kBinary, defined by
// the including target): the first byte picks the file of the set that the
// rest replaces; the others stay the valid ones our writers made. The set is
// read as the program reads it: every record, edge, node and face, searched
// by id and position, and found through the passport reader.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "geokern/geokern.h"
#include "geokern/vector/bin_fixture.h"
#include "geokern/vector/bin_readall.h"

namespace {

const char* const kExt[2][5] = {{".spatial", ".attribute", ".index", ".face", ".face.attribute"},
                                {".bspatial", ".battribute", ".bindex", ".face", ".face.battribute"}};

const char* Ext(int k) { return kExt[kBinary][k]; }

// The valid set, written once by the library's writers.
const std::map<std::string, std::string>& Valid() {
  static const std::map<std::string, std::string> valid = [] {
    const std::string base = fuzz::Path("valid");
    bintest::WriteSampleSet(base, kBinary);
    std::map<std::string, std::string> m;
    for (int k = 0; k < 5; ++k) m[Ext(k)] = fuzz::Get(base + Ext(k));
    return m;
  }();
  return valid;
}

}  // namespace

std::vector<std::string> fuzz::Seeds() {
  std::vector<std::string> out;
  for (char k = 0; k < 5; ++k) out.push_back(std::string(1, k) + Valid().at(Ext(k)));
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string base = fuzz::Path("set");
  const int pick = data[0] % 5;
  for (int k = 0; k < 5; ++k)
    if (k == pick) fuzz::Put(base + Ext(k), data + 1, size - 1);
    else fuzz::Put(base + Ext(k), Valid().at(Ext(k)));
  bintest::ReadAllSR(base + Ext(0));
  bintest::ReadAllAR(base + Ext(1));
  void* mp = CreateMP();
  FindMP(mp, (base + Ext(0)).c_str(), true);
  FreeMP(mp);
  return 0;
}
