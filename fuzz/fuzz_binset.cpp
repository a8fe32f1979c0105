// Binary spatial data sets: the first byte picks the file of the set that
// the rest replaces (.bspatial, .battribute, .bindex, .face,
// .face.battribute); the others stay the valid ones our writers made. The
// set is read as the program reads it: every record, edge, node and face,
// searched by id and position, and found through the passport reader.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "geokern/geokern.h"
#include "geokern/vector/bin_fixture.h"
#include "geokern/vector/bin_readall.h"

namespace {

const char* const kExt[] = {".bspatial", ".battribute", ".bindex", ".face", ".face.battribute"};

using bintest::ReadAllAR;
using bintest::ReadAllSR;

// The valid set, written once by the library's writers.
const std::map<std::string, std::string>& Valid() {
  static const std::map<std::string, std::string> valid = [] {
    const std::string base = fuzz::Path("valid");
    void* sw = CreateSW((base + ".bspatial").c_str());
    const base::VERTEX v[] = {{5, 6}, {1, 2}, {3, 4}, {0, 0}, {0, 1}, {1, 1}, {0, 0}, {9, 9}, {8, 8}};
    const double z[] = {1, 2, 3, 4};
    const int32_t one[] = {1}, two[] = {2}, area[] = {2, 2};
    std::vector<int64_t> pos, attr;
    pos.push_back(AddRecordSW(sw, 7, 1, one, v, 1));
    pos.push_back(AddRecordSW(sw, 3, 2, two, v + 1, 1));
    pos.push_back(AddRecord3DSW(sw, 5, 3, area, v + 3, 2, z));
    pos.push_back(AddRecordSW(sw, 8, 2, two, v + 7, 1));
    FreeSW(sw);
    void* aw = CreateAW((base + ".battribute").c_str());
    const unsigned char blob[] = {1, 2, 3};
    for (int32_t id : {7, 3, 5, 8}) {
      attr.push_back(AddRecordAW(aw, id, id * 10, "31110000"));
      AddAttributeAW(aw, "9", "text");
      AddIntAttributeAW(aw, "4", id);
      AddDoubleAttributeAW(aw, "5", 0.5);
      AddBlobAttributeAW(aw, "6", blob, 3);
    }
    FreeAW(aw);
    void* faw = CreateExAW((base + ".face.battribute").c_str(), true);
    const int64_t f1 = AddRecordAW(faw, 1, 0, "F1");
    const int64_t f2 = AddRecordAW(faw, 2, 0, "F2");
    FreeAW(faw);
    std::vector<bintest::IndexEntry> entries;
    const int32_t ids[] = {7, 3, 5, 8};
    for (size_t i = 0; i < 4; ++i) {
      bintest::IndexEntry e{ids[i], pos[i], attr[i]};
      e.leftFace = 1;
      e.rightFace = 2;
      e.startNode = 7;
      e.endNode = 7;
      entries.push_back(e);
    }
    std::map<std::string, std::string> m;
    m[".bindex"] = bintest::BinaryIndex(entries);
    m[".face"] = bintest::FaceFile({{1, 3, 1, f1, 0, 0, 1, 1}, {1, 8, 2, f1}, {2, 5, 1, f2}});
    for (const char* ext : {".bspatial", ".battribute", ".face.battribute"}) m[ext] = fuzz::Get(base + ext);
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
  ReadAllSR(base + ".bspatial");
  ReadAllAR(base + ".battribute");
  void* mp = CreateMP();
  FindMP(mp, (base + ".bspatial").c_str(), true);
  FreeMP(mp);
  return 0;
}
