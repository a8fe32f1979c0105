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

namespace {

const char* const kExt[] = {".bspatial", ".battribute", ".bindex", ".face", ".face.battribute"};

double TouchSR(void* sr) {
  double sum = double(GetIdSR(sr)) + GetLocalSR(sr) + GetLocal3DSR(sr);
  const int32_t n = GetVectorCountSR(sr), nv = GetVertexCountSR(sr);
  const int32_t* sizes = GetVectorSizeSR(sr);
  const int32_t* starts = GetVectorPosSR(sr);
  for (int32_t i = 0; i < n; ++i) sum += double(sizes[i]) + starts[i];
  const base::VERTEX* v = GetMetricSR(sr);
  const double* z = GetZSR(sr);
  for (int32_t i = 0; i < nv; ++i) sum += v[i].x + v[i].y + (z ? z[i] : 0);
  BOUND b;
  GetBoundSR(sr, &b);
  INDEXRECORDVIEW view;
  GetIndexRecordSR(sr, &view);
  sum += double(GetSpatialPositionSR(sr)) + double(GetAttributePositionSR(sr)) + GetLeftFaceSR(sr);
  sum += double(GetRightFaceSR(sr)) + GetLeftEdgeSR(sr) + GetRightEdgeSR(sr) + GetStartPointSR(sr) + GetEndPointSR(sr);
  return sum;
}

void TouchAR(void* ar) {
  char buf[64];
  GetIdAR(ar);
  GetUserIdAR(ar);
  GetClassCodeAR(ar, buf, sizeof buf);
  const int32_t n = GetAttributeCountAR(ar);
  for (int32_t i = -1; i <= n; ++i) {
    GetAttributeIdAR(ar, i, buf, sizeof buf);
    GetAttributeAR(ar, i, buf, sizeof buf);
    GetAttributeDataTypeAR(ar, i);
    GetIntAttributeAR(ar, i);
    GetDoubleAttributeAR(ar, i);
    GetBlobAttributeAR(ar, i, buf, sizeof buf);
  }
}

void ReadAllSR(const std::string& name) {
  void* sr = CreateSR(name.c_str());
  if (!sr) return;
  int guard = 0;
  while (NextSR(sr) && ++guard < 100000) TouchSR(sr);
  ResetSR(sr);
  while (NextEdgeSR(sr) && ++guard < 200000) TouchSR(sr);
  ResetSR(sr);
  while (NextNodeSR(sr) && ++guard < 300000) TouchSR(sr);
  for (int32_t id : {0, 3, 5, 7, 8, -1}) FindPositionSR(sr, id) && TouchSR(sr);
  for (int64_t p : {int64_t(0), int64_t(48), int64_t(100), GetSizeSR(sr) - 1, int64_t(INT64_MAX)})
    SetPositionSR(sr, p) && TouchSR(sr);
  if (IsFacesSR(sr)) {
    ResetFaceSR(sr);
    BOUND b;
    while (NextFaceSR(sr) && ++guard < 400000) {
      GetFaceIdSR(sr);
      GetFaceRoleSR(sr);
      GetFaceStartEdgeSR(sr);
      GetFaceBoundSR(sr, &b);
      while (NextFaceEdgeSR(sr) && ++guard < 500000) GetFaceAttributePositionSR(sr);
      if (void* ar = CreateFaceAR(sr)) {
        if (SetPositionAR(ar, GetFaceAttributePositionSR(sr))) TouchAR(ar);
        FreeAR(ar);
      }
    }
  }
  FreeSR(sr);
}

void ReadAllAR(const std::string& name) {
  void* ar = CreateAR(name.c_str());
  if (!ar) return;
  int guard = 0;
  while (NextAR(ar) && ++guard < 100000) TouchAR(ar);
  for (int64_t p : {int64_t(0), int64_t(16), int64_t(17), GetSizeAR(ar) - 1}) SetPositionAR(ar, p) && (TouchAR(ar), 1);
  FreeAR(ar);
}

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
