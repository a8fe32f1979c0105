// Spatial data sets: spatial reader (SR), attribute reader (AR), spatial
// writer (SW) and attribute writer (AW), over the text (.spatial, .attribute,
// .index) and binary (.bspatial, .battribute, .bindex) forms, with the record
// index and the face file of a network or polygon topology.
#pragma once
#include <cstdint>

#include "geokern/api/bound.h"
#include "geokern/export.h"
#include "geokern/vector/records.h"

// What GetIndexRecordSR fills: the current record's code (with 10 for
// heights) and its topology, then the bound of its index record.
struct INDEXRECORDVIEW {
  // The field order is part of the interface: the library and the calling program both compile
  // this header, so each reads the view at the offsets it was built with. Swapping two fields of
  // the same type, such as leftFace and rightFace, keeps the size at 64 and gets past the
  // assertion below while exchanging their values.
  int32_t local;
  int32_t leftEdge;
  int32_t rightEdge;
  int32_t startNode;
  int32_t endNode;
  int32_t leftFace;
  int32_t rightFace;
  // The eighth 32-bit field: it names the four bytes that alignment would otherwise insert before
  // the doubles, which start at offset 32.
  int32_t reserved;
  double minx;
  double miny;
  double maxx;
  double maxy;
};
// Eight 32-bit integers and four doubles make 32 + 32 bytes. One more integer would give 36,
// padded to 40 for the doubles, and 72 in all, so the build stops instead of shifting the bound
// for a program built with the old layout.
static_assert(sizeof(INDEXRECORDVIEW) == 64);

// Spatial reader.
GK_API void* CreateSR(const char* name);
// A name of its own rather than an overload: functions with C linkage cannot share a name and
// differ only in their parameters.
GK_API void* CreateExSR(const char* name, bool binary);
GK_API void FreeSR(void* h);
GK_API void ResetSR(void* h);
GK_API [[nodiscard]] bool NextSR(void* h);
GK_API [[nodiscard]] bool SetPositionSR(void* h, int64_t position);
// Positions are 64 bits wide here and in SetPositionSR; keeping one in an int32_t would lose
// values above 2147483647.
GK_API int64_t GetPositionSR(void* h);
GK_API int64_t GetSizeSR(void* h);
GK_API int32_t GetIdSR(void* h);
GK_API int32_t GetLocalSR(void* h);
GK_API int32_t GetLocal3DSR(void* h);
GK_API int32_t GetVertexCountSR(void* h);
GK_API int32_t GetVectorCountSR(void* h);
GK_API const int32_t* GetVectorSizeSR(void* h);
GK_API const int32_t* GetVectorPosSR(void* h);
GK_API const base::VERTEX* GetMetricSR(void* h);
GK_API const double* GetZSR(void* h);
GK_API void GetBoundSR(void* h, BOUND* bound);

// Record index and faces of the spatial reader.
GK_API [[nodiscard]] bool IsNetworkSR(void* h);
GK_API [[nodiscard]] bool IsFacesSR(void* h);
GK_API [[nodiscard]] bool FindPositionSR(void* h, int32_t id);
GK_API [[nodiscard]] bool NextEdgeSR(void* h);
GK_API [[nodiscard]] bool NextNodeSR(void* h);
GK_API [[nodiscard]] bool GetIndexRecordSR(void* h, INDEXRECORDVIEW* view);
GK_API int64_t GetSpatialPositionSR(void* h);
GK_API int64_t GetAttributePositionSR(void* h);
GK_API int32_t GetLeftFaceSR(void* h);
GK_API int32_t GetRightFaceSR(void* h);
GK_API int32_t GetLeftEdgeSR(void* h);
GK_API int32_t GetRightEdgeSR(void* h);
GK_API int32_t GetStartPointSR(void* h);
GK_API int32_t GetEndPointSR(void* h);
GK_API void ResetFaceSR(void* h);
GK_API [[nodiscard]] bool NextFaceSR(void* h);
GK_API [[nodiscard]] bool NextFaceEdgeSR(void* h);
GK_API int32_t GetFaceIdSR(void* h);
GK_API int32_t GetFaceRoleSR(void* h);
GK_API int32_t GetFaceStartEdgeSR(void* h);
GK_API int64_t GetFaceAttributePositionSR(void* h);
// Unlike GetBoundSR this reports success, so the result has to be tested before the bound is used.
GK_API [[nodiscard]] bool GetFaceBoundSR(void* h, BOUND* bound);
GK_API void* CreateFaceAR(void* h);

// Attribute reader.
GK_API void* CreateAR(const char* name);
GK_API void* CreateExAR(const char* name, bool binary);
GK_API void FreeAR(void* h);
GK_API void ResetAR(void* h);
GK_API [[nodiscard]] bool NextAR(void* h);
GK_API [[nodiscard]] bool SetPositionAR(void* h, int64_t position);
GK_API int64_t GetPositionAR(void* h);
GK_API int64_t GetSizeAR(void* h);
GK_API int32_t GetIdAR(void* h);
GK_API int32_t GetUserIdAR(void* h);
GK_API [[nodiscard]] bool GetClassCodeAR(void* h, char* buffer, int32_t size);
GK_API int32_t GetAttributeCountAR(void* h);
GK_API [[nodiscard]] bool GetAttributeIdAR(void* h, int32_t index, char* buffer, int32_t size);
// Attribute-reader texts follow the copy-truncate rule of TextOutTruncate: with size 4, "AB"
// arrives with two zero bytes after it, while "ABCD" fills the buffer and has no terminator. That
// rule returns true in both cases, so the result does not reveal a cut text; a caller needing a C
// string must provide room and end it itself.
GK_API [[nodiscard]] bool GetAttributeAR(void* h, int32_t index, char* buffer, int32_t size);
GK_API int32_t GetAttributeDataTypeAR(void* h, int32_t index);
GK_API int32_t GetIntAttributeAR(void* h, int32_t index);
GK_API double GetDoubleAttributeAR(void* h, int32_t index);
GK_API int32_t GetBlobAttributeAR(void* h, int32_t index, void* buffer, int32_t size);

// Spatial writer.
GK_API void* CreateSW(const char* name);
GK_API void* CreateExSW(const char* name, bool binary);
GK_API void FreeSW(void* h);
// vertices has no length of its own in the call; its extent can only follow from counts and
// vectorCount, so the three arguments must agree.
GK_API int64_t AddRecordSW(void* h, int32_t id, int32_t local, const int32_t* counts, const base::VERTEX* vertices,
                           int32_t vectorCount);
GK_API int64_t AddRecord3DSW(void* h, int32_t id, int32_t local, const int32_t* counts,
                             const base::VERTEX* vertices, int32_t vectorCount, const double* heights);
GK_API void WriteBoundsSW(void* h, const BOUND* bound);
GK_API void WriteTicksSW(void* h, const base::VERTEX* ticks, int32_t count, const int32_t* ids);

// Attribute writer.
GK_API void* CreateAW(const char* name);
GK_API void* CreateExAW(const char* name, bool binary);
GK_API void FreeAW(void* h);
GK_API int64_t AddRecordAW(void* h, int32_t id, int32_t userId, const char* classCode);
GK_API void AddAttributeAW(void* h, const char* attributeId, const char* value);
GK_API void AddIntAttributeAW(void* h, const char* attributeId, int32_t value);
GK_API void AddDoubleAttributeAW(void* h, const char* attributeId, double value);
// The length is passed because raw bytes may contain zeros and so cannot be measured as a string.
GK_API void AddBlobAttributeAW(void* h, const char* attributeId, const void* bytes, int32_t length);
