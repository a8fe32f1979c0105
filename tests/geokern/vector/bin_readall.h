// Readers of a spatial data set that touch everything the library hands out,
// so that the sanitizers see any read outside a file's bytes: shared by the
// damaged-file tests and the fuzz targets.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bin_fixture.h"
#include "geokern/geokern.h"

namespace bintest {

// Reads every byte a record hands out, so that the sanitizers see any read
// outside the file's bytes.
inline double TouchSR(void* sr) {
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
  (void)GetIndexRecordSR(sr, &view);  // damaged input may refuse: only survival counts
  sum += double(GetSpatialPositionSR(sr)) + double(GetAttributePositionSR(sr)) + GetLeftFaceSR(sr);
  sum += double(GetRightFaceSR(sr)) + GetLeftEdgeSR(sr) + GetRightEdgeSR(sr) + GetStartPointSR(sr) + GetEndPointSR(sr);
  return sum;
}

inline void TouchAR(void* ar) {
  char buf[64];
  GetIdAR(ar);
  GetUserIdAR(ar);
  (void)GetClassCodeAR(ar, buf, sizeof buf);  // damaged input may refuse: only survival counts
  const int32_t n = GetAttributeCountAR(ar);
  for (int32_t i = -1; i <= n; ++i) {
    (void)GetAttributeIdAR(ar, i, buf, sizeof buf);  // damaged input may refuse: only survival counts
    (void)GetAttributeAR(ar, i, buf, sizeof buf);    // damaged input may refuse: only survival counts
    GetAttributeDataTypeAR(ar, i);
    GetIntAttributeAR(ar, i);
    GetDoubleAttributeAR(ar, i);
    GetBlobAttributeAR(ar, i, buf, sizeof buf);
  }
}

inline void ReadAllSR(const std::string& name) {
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
      (void)GetFaceBoundSR(sr, &b);  // damaged input may refuse: only survival counts
      while (NextFaceEdgeSR(sr) && ++guard < 500000) GetFaceAttributePositionSR(sr);
      if (void* ar = CreateFaceAR(sr)) {
        if (SetPositionAR(ar, GetFaceAttributePositionSR(sr))) TouchAR(ar);
        FreeAR(ar);
      }
    }
  }
  FreeSR(sr);
}

inline void ReadAllAR(const std::string& name) {
  void* ar = CreateAR(name.c_str());
  if (!ar) return;
  int guard = 0;
  while (NextAR(ar) && ++guard < 100000) TouchAR(ar);
  for (int64_t p : {int64_t(0), int64_t(16), int64_t(17), GetSizeAR(ar) - 1})
    if (SetPositionAR(ar, p)) TouchAR(ar);
  FreeAR(ar);
}

// Records 7, 3, 5 and 8 (point, line, area with heights, line) with their
// attributes, an index over them and a .face of two faces, written as
// stem + each extension (".bspatial", ".battribute", ".bindex",
// ".face.battribute", or with binary false the text set ".spatial",
// ".attribute", ".index", ".face.attribute"); where the records and
// attribute records lie.
struct SampleSet {
  bool ok = false;
  std::vector<int64_t> pos, attr;
};
inline SampleSet WriteSampleSet(const std::string& stem, bool binary = true) {
  SampleSet set;
  const std::string b = binary ? "b" : "";
  void* sw = CreateSW((stem + "." + b + "spatial").c_str());
  if (!sw) return set;
  const base::VERTEX v[] = {{5, 6}, {1, 2}, {3, 4}, {0, 0}, {0, 1}, {1, 1}, {0, 0}, {9, 9}, {8, 8}};
  const double z[] = {1, 2, 3, 4};
  const int32_t one[] = {1}, two[] = {2}, area[] = {2, 2};
  set.pos.push_back(AddRecordSW(sw, 7, 1, one, v, 1));
  set.pos.push_back(AddRecordSW(sw, 3, 2, two, v + 1, 1));
  set.pos.push_back(AddRecord3DSW(sw, 5, 3, area, v + 3, 2, z));
  set.pos.push_back(AddRecordSW(sw, 8, 2, two, v + 7, 1));
  FreeSW(sw);
  void* aw = CreateAW((stem + "." + b + "attribute").c_str());
  if (!aw) return set;
  const unsigned char blob[] = {1, 2, 3};
  for (int32_t id : {7, 3, 5, 8}) {
    set.attr.push_back(AddRecordAW(aw, id, id * 10, "31110000"));
    AddAttributeAW(aw, "9", "text");
    AddIntAttributeAW(aw, "4", id);
    AddDoubleAttributeAW(aw, "5", 0.5);
    AddBlobAttributeAW(aw, "6", blob, 3);
  }
  FreeAW(aw);
  void* faw = CreateExAW((stem + ".face." + b + "attribute").c_str(), binary);
  const int64_t f1 = AddRecordAW(faw, 1, 0, "F1");
  const int64_t f2 = AddRecordAW(faw, 2, 0, "F2");
  FreeAW(faw);
  std::vector<IndexEntry> entries;
  const int32_t ids[] = {7, 3, 5, 8};
  for (size_t i = 0; i < 4; ++i) {
    IndexEntry e{ids[i], set.pos[i], set.attr[i]};
    e.leftFace = 1;
    e.rightFace = 2;
    e.startNode = 7;
    e.endNode = 7;
    entries.push_back(e);
  }
  set.ok = sys::WriteWholeFile(stem + "." + b + "index", binary ? BinaryIndex(entries) : TextIndex(entries)) &&
           sys::WriteWholeFile(stem + ".face", FaceFile({{1, 3, 1, f1, 0, 0, 1, 1}, {1, 8, 2, f1}, {2, 5, 1, f2}}));
  return set;
}

}  // namespace bintest
