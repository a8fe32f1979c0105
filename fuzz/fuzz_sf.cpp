// Map file sets (.sf/.mf/.hf) of both generations, opened directly and
// through work copies, every object read whole. The first byte picks the
// file the rest replaces (bits 0-1), the generation (bit 2) and the work
// copies (bit 3); the other two files are the valid ones our writer made.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "landscribe/mapstore/SfFile.h"
#include "landscribe/mapstore/SfRawWriter.h"
#include "landscribe/mapstore/sf_readall.h"

namespace {

const char* const kExt[] = {".sf", ".mf", ".hf"};

void ReadObject(ISFFile* sf) { (void)ReadSfObject(sf); }

// The valid sets of both generations.
const std::map<std::string, std::string>& Valid(bool newFormat) {
  static std::map<std::string, std::string> sets[2];
  std::map<std::string, std::string>& v = sets[newFormat];
  if (v.empty()) {
    const std::string base = fuzz::Path(newFormat ? "valid_new" : "valid_old");
    TSfRawWriter w;
    // The valid files the damaged one is read beside: without them every
    // input would test only the refusal of a missing file.
    if (!w.Create(base, newFormat)) std::abort();
    for (const TSfRawObject& o : SampleMapObjects(newFormat)) w.Add(o);
    if (!w.Finish()) std::abort();
    for (const char* ext : kExt) v[ext] = fuzz::Get(base + ext);
  }
  return v;
}

}  // namespace

std::vector<std::string> fuzz::Seeds() {
  std::vector<std::string> out;
  for (int gen = 0; gen < 2; ++gen)
    for (int k = 0; k < 3; ++k) out.push_back(std::string(1, char(k | gen << 2 | (k == 1) << 3)) + Valid(gen).at(kExt[k]));
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || data[0] % 4 == 3) return 0;
  static ISFFile* sf = [] {
    ISFFile* f = nullptr;
    CreateSFFile(f);
    return f;
  }();
  static const std::string base = fuzz::Path("m");
  const int pick = data[0] & 3;
  const bool newFormat = data[0] & 4, fileBuf = data[0] & 8;
  for (int k = 0; k < 3; ++k)
    if (k == pick) fuzz::Put(base + kExt[k], data + 1, size - 1);
    else fuzz::Put(base + kExt[k], Valid(newFormat).at(kExt[k]));
  int32_t err = 0;
  if (sf->Open(base.c_str(), fileBuf, err)) {
    BaseSFType hdr;
    sf->GetSFHdr(hdr);
    sf->GetNameMap();
    sf->GetNameSity();
    int guard = 0;
    sf->Reset();
    while (sf->GetNextObject() && ++guard < 10000) ReadObject(sf);
    for (int32_t n : {-1, 0, 1, 2, 3, 5, 8, 100, 0x7FFFFFFF})
      if (sf->GetNumbObject(n)) ReadObject(sf);
    IsMapEmpty(sf);
  }
  sf->Close();
  return 0;
}
