// Readers of a spatial data set that touch everything the library hands out,
// so that the sanitizers see any read outside a file's bytes: shared by the
// damaged-file tests and the fuzz targets.
#pragma once
#include <cstdint>
#include <string>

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
  GetIndexRecordSR(sr, &view);
  sum += double(GetSpatialPositionSR(sr)) + double(GetAttributePositionSR(sr)) + GetLeftFaceSR(sr);
  sum += double(GetRightFaceSR(sr)) + GetLeftEdgeSR(sr) + GetRightEdgeSR(sr) + GetStartPointSR(sr) + GetEndPointSR(sr);
  return sum;
}

inline void TouchAR(void* ar) {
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

inline void ReadAllAR(const std::string& name) {
  void* ar = CreateAR(name.c_str());
  if (!ar) return;
  int guard = 0;
  while (NextAR(ar) && ++guard < 100000) TouchAR(ar);
  for (int64_t p : {int64_t(0), int64_t(16), int64_t(17), GetSizeAR(ar) - 1}) SetPositionAR(ar, p) && (TouchAR(ar), 1);
  FreeAR(ar);
}

}  // namespace bintest
