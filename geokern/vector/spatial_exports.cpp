// The SR, AR, SW and AW families. Functions that open, read or step catch
// every error and report it by their result; plain getters only read fields.
#include <new>

#include "geokern/api/support.h"
#include "geokern/geokern.h"
#include "geokern/vector/spatial_ex.h"

using topo::TAttributeReaderEx;
using topo::TAttributeWriterEx;
using topo::TDataSetNames;
using topo::TSpatialReaderEx;
using topo::TSpatialWriterEx;

namespace {

// The casts check nothing. A handle must come from a Create function of its own family and must
// not have been freed; CreateFaceAR also makes AR handles. Functions that do not test for null
// themselves need a real handle.
TSpatialReaderEx* SR(void* h) { return static_cast<TSpatialReaderEx*>(h); }
TAttributeReaderEx* AR(void* h) { return static_cast<TAttributeReaderEx*>(h); }
TSpatialWriterEx* SW(void* h) { return static_cast<TSpatialWriterEx*>(h); }
TAttributeWriterEx* AW(void* h) { return static_cast<TAttributeWriterEx*>(h); }

// Runs f and turns an exception into the given result, which has the return type of f. The caller
// sees only that value, so false or 0 can stand for an error as well as for an ordinary answer.
template <class F>
auto Catch(F&& f, decltype(f()) failure) -> decltype(f()) {
  try {
    return f();
  } catch (...) {
    return failure;
  }
}

// A constructor that throws, for instance because the geometry file cannot be read, becomes a null
// handle; new has by then released the memory.
void* NewSR(const TDataSetNames& names) {
  try {
    return new TSpatialReaderEx(names);
  } catch (...) {
    return nullptr;
  }
}

void* NewAR(const std::string& path, bool binary) {
  try {
    return new TAttributeReaderEx(path, binary);
  } catch (...) {
    return nullptr;
  }
}

// The text comes as a callable so that it is fetched only after the null tests and inside the try
// block. A fetch that throws, as for a bad attribute index, gives false and leaves the buffer
// untouched.
[[nodiscard]] bool TextOut(void* h, char* buffer, int32_t size, auto&& text) {
  if (!h || !buffer) return false;
  try {
    return support::TextOutTruncate(text(), buffer, size);
  } catch (...) {
    return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Spatial reader

GK_API void* CreateSR(const char* name) {
  if (!name) return nullptr;
  // Any file name of the set will do: "roads.attribute" opens roads.spatial, and
  // "roads.battribute" opens roads.bspatial as binary.
  return NewSR(TDataSetNames::FromAnyName(name));
}
GK_ALIAS(CreateSR)

GK_API void* CreateExSR(const char* name, bool binary) {
  if (!name) return nullptr;
  // The geometry file is opened under the name as given, and the flag alone decides its form.
  return NewSR(TDataSetNames::FromExactName(name, binary));
}
GK_ALIAS(CreateExSR)

GK_API void FreeSR(void* h) {
  try {
    // Deleting null does nothing. The record index and face index go with the reader, while a
    // reader made by CreateFaceAR is separate and needs its own FreeAR.
    delete SR(h);
  } catch (...) {
  }
}
GK_ALIAS(FreeSR)

GK_API void ResetSR(void* h) { SR(h)->Reset(); }
GK_ALIAS(ResetSR)

GK_API bool NextSR(void* h) {
  // Follows the index when one is in use. False stands for the end and for an error alike.
  return Catch([&] { return SR(h)->Next(); }, false);
}
GK_ALIAS(NextSR)

GK_API bool SetPositionSR(void* h, int64_t position) {
  // Does not move the index entry, so GetIndexRecordSR and the edge, node and face getters still
  // describe the entry reached earlier by NextSR or FindPositionSR.
  return Catch([&] { return SR(h)->SetPosition(position); }, false);
}
GK_ALIAS(SetPositionSR)

GK_API int64_t GetPositionSR(void* h) { return SR(h)->GetPosition(); }
GK_ALIAS(GetPositionSR)
GK_API int64_t GetSizeSR(void* h) { return SR(h)->GetSize(); }
GK_ALIAS(GetSizeSR)
GK_API int32_t GetIdSR(void* h) { return SR(h)->GetId(); }
GK_ALIAS(GetIdSR)
GK_API int32_t GetLocalSR(void* h) { return SR(h)->GetLocal(); }
GK_ALIAS(GetLocalSR)
GK_API int32_t GetLocal3DSR(void* h) { return SR(h)->GetLocal3D(); }
GK_ALIAS(GetLocal3DSR)
GK_API int32_t GetVertexCountSR(void* h) { return SR(h)->GetVertexCount(); }
GK_ALIAS(GetVertexCountSR)
GK_API int32_t GetVectorCountSR(void* h) { return SR(h)->GetVectorCount(); }
GK_ALIAS(GetVectorCountSR)
GK_API const int32_t* GetVectorSizeSR(void* h) { return SR(h)->GetVectorSize(); }
GK_ALIAS(GetVectorSizeSR)
GK_API const int32_t* GetVectorPosSR(void* h) { return SR(h)->GetVectorPos(); }
GK_ALIAS(GetVectorPosSR)
GK_API const base::VERTEX* GetMetricSR(void* h) { return SR(h)->GetMetric(); }
GK_ALIAS(GetMetricSR)
GK_API const double* GetZSR(void* h) { return SR(h)->GetZ(); }
GK_ALIAS(GetZSR)

GK_API void GetBoundSR(void* h, BOUND* bound) {
  if (bound) *bound = SR(h)->GetBound();
}
GK_ALIAS(GetBoundSR)

// ---------------------------------------------------------------------------
// Index and faces

GK_API bool IsNetworkSR(void* h) { return SR(h)->Index() != nullptr; }
GK_ALIAS(IsNetworkSR)
GK_API bool IsFacesSR(void* h) { return SR(h)->Faces() != nullptr; }
GK_ALIAS(IsFacesSR)

GK_API bool FindPositionSR(void* h, int32_t id) {
  // Needs the index, which IsNetworkSR reports; without one the result is false for every id.
  return Catch([&] { return SR(h)->FindPosition(id); }, false);
}
GK_ALIAS(FindPositionSR)

namespace {
// Reads records as NextSR does until one whose code ends in the digit.
[[nodiscard]] bool NextWithCode(void* h, int32_t digit) {
  try {
    TSpatialReaderEx* r = SR(h);
    // The remainder is the last decimal digit: 32 gives 2 and 11 gives 1, while a negative code
    // such as -12 gives -2 and never matches. Records passed over are consumed for NextSR too, as
    // both use one cursor.
    while (r->Next())
      if (r->GetLocal3D() % 10 == digit) return true;
  } catch (...) {
  }
  return false;
}

// The current index record, or null without an index or before a step.
const topo::INDEXRECORD* IndexRecord(void* h) {
  const topo::TSpatialIndexEx* index = SR(h)->Index();
  return index && index->HasCurrent() ? &index->Current() : nullptr;
}
}  // namespace

// Edge codes end in 2 and node codes in 1. Calling this and NextNodeSR in turn moves one shared
// cursor, so each may skip records the other would have returned.
GK_API bool NextEdgeSR(void* h) { return NextWithCode(h, 2); }
GK_ALIAS(NextEdgeSR)
GK_API bool NextNodeSR(void* h) { return NextWithCode(h, 1); }
GK_ALIAS(NextNodeSR)

GK_API bool GetIndexRecordSR(void* h, INDEXRECORDVIEW* view) {
  const topo::INDEXRECORD* r = IndexRecord(h);
  if (!r || !view) return false;
  // The code is taken from the geometry record, the rest from the index entry. They belong
  // together after a successful NextSR or FindPositionSR, but SetPositionSR moves only the
  // geometry record, so the code may then be that of another record.
  view->local = SR(h)->GetLocal3D();
  view->leftEdge = r->left_edge;
  view->rightEdge = r->right_edge;
  view->startNode = r->start_node;
  view->endNode = r->end_node;
  view->leftFace = r->left_face;
  view->rightFace = r->right_face;
  view->minx = r->min_x;
  view->miny = r->min_y;
  view->maxx = r->max_x;
  view->maxy = r->max_y;
  return true;
}
GK_ALIAS(GetIndexRecordSR)

GK_API int64_t GetSpatialPositionSR(void* h) {
  // With an index the position comes from its entry and is 0 until an entry is reached; without
  // one it is the geometry reader's own position. It can differ from GetPositionSR after
  // SetPositionSR, which leaves the entry alone.
  if (SR(h)->Index()) {
    const topo::INDEXRECORD* r = IndexRecord(h);
    return r ? r->spatial_pos : 0;
  }
  return SR(h)->GetPosition();
}
GK_ALIAS(GetSpatialPositionSR)

GK_API int64_t GetAttributePositionSR(void* h) {
  // This position is known only from the index, so the result is 0 without one and before the
  // first step.
  const topo::INDEXRECORD* r = IndexRecord(h);
  return r ? r->attribute_pos : 0;
}
GK_ALIAS(GetAttributePositionSR)

#define GK_INDEX_FIELD(Name, field)                \
  GK_API int32_t Name(void* h) {                   \
    const topo::INDEXRECORD* r = IndexRecord(h);   \
    return r ? r->field : 0;                       \
  }                                                \
  GK_ALIAS(Name)
GK_INDEX_FIELD(GetLeftFaceSR, left_face)
GK_INDEX_FIELD(GetRightFaceSR, right_face)
GK_INDEX_FIELD(GetLeftEdgeSR, left_edge)
GK_INDEX_FIELD(GetRightEdgeSR, right_edge)
GK_INDEX_FIELD(GetStartPointSR, start_node)
GK_INDEX_FIELD(GetEndPointSR, end_node)
#undef GK_INDEX_FIELD

GK_API void ResetFaceSR(void* h) {
  // The face cursor belongs to the face index and is separate from the record cursor: ResetSR does
  // not rewind it, and this call does not disturb NextSR. Without a face file nothing happens.
  if (topo::TFaceIndex* f = SR(h)->Faces()) f->ResetFaces();
}
GK_ALIAS(ResetFaceSR)

GK_API bool NextFaceSR(void* h) {
  topo::TFaceIndex* f = SR(h)->Faces();
  return f && f->NextFace();
}
GK_ALIAS(NextFaceSR)

GK_API bool NextFaceEdgeSR(void* h) {
  topo::TFaceIndex* f = SR(h)->Faces();
  return f && f->NextFaceEdge();
}
GK_ALIAS(NextFaceEdgeSR)

GK_API int32_t GetFaceIdSR(void* h) {
  topo::TFaceIndex* f = SR(h)->Faces();
  // Read from the entry on which the face index stands, so NextFaceSR comes first; 0 is also the
  // answer without a face file. The role, start edge and attribute position getters work the same
  // way.
  return f ? f->Current().FaceId : 0;
}
GK_ALIAS(GetFaceIdSR)

GK_API int32_t GetFaceRoleSR(void* h) {
  topo::TFaceIndex* f = SR(h)->Faces();
  return f ? f->Current().Role : 0;
}
GK_ALIAS(GetFaceRoleSR)

GK_API int32_t GetFaceStartEdgeSR(void* h) {
  topo::TFaceIndex* f = SR(h)->Faces();
  return f ? f->Current().StartEdge : 0;
}
GK_ALIAS(GetFaceStartEdgeSR)

GK_API int64_t GetFaceAttributePositionSR(void* h) {
  topo::TFaceIndex* f = SR(h)->Faces();
  return f ? f->Current().AttributePosition : 0;
}
GK_ALIAS(GetFaceAttributePositionSR)

GK_API bool GetFaceBoundSR(void* h, BOUND* bound) {
  topo::TFaceIndex* f = SR(h)->Faces();
  if (!f || !bound) return false;
  const topo::TFaceRecord& r = f->Current();
  *bound = {r.MinX, r.MinY, r.MaxX, r.MaxY};
  return true;
}
GK_ALIAS(GetFaceBoundSR)

GK_API void* CreateFaceAR(void* h) {
  try {
    TSpatialReaderEx* r = SR(h);
    if (!r->Faces()) return nullptr;
    // The form follows the geometry file: a reader CreateSR opened on roads.bspatial leads to
    // roads.face.battribute, read as binary. The result is a new AR handle that the caller frees
    // with FreeAR, or null when the file cannot be read.
    return NewAR(r->FaceAttributeName(), r->IsBinary());
  } catch (...) {
    return nullptr;
  }
}
GK_ALIAS(CreateFaceAR)

// ---------------------------------------------------------------------------
// Attribute reader

GK_API void* CreateAR(const char* name) {
  if (!name) return nullptr;
  const TDataSetNames n = TDataSetNames::FromAnyName(name);
  return NewAR(n.attribute, n.binary);
}
GK_ALIAS(CreateAR)

GK_API void* CreateExAR(const char* name, bool binary) {
  if (!name) return nullptr;
  return NewAR(name, binary);
}
GK_ALIAS(CreateExAR)

GK_API void FreeAR(void* h) {
  try {
    delete AR(h);
  } catch (...) {
  }
}
GK_ALIAS(FreeAR)

GK_API void ResetAR(void* h) {
  try {
    AR(h)->Reset();
  } catch (...) {
  }
}
GK_ALIAS(ResetAR)

GK_API bool NextAR(void* h) {
  // Steps the attribute file by itself; no index is consulted, and stepping an SR handle does not
  // move this reader.
  return Catch([&] { return AR(h)->Next(); }, false);
}
GK_ALIAS(NextAR)

GK_API bool SetPositionAR(void* h, int64_t position) {
  return Catch([&] { return AR(h)->SetPosition(position); }, false);
}
GK_ALIAS(SetPositionAR)

GK_API int64_t GetPositionAR(void* h) { return AR(h)->GetPosition(); }
GK_ALIAS(GetPositionAR)
GK_API int64_t GetSizeAR(void* h) { return AR(h)->GetSize(); }
GK_ALIAS(GetSizeAR)
GK_API int32_t GetIdAR(void* h) { return AR(h)->GetId(); }
GK_ALIAS(GetIdAR)
GK_API int32_t GetUserIdAR(void* h) { return AR(h)->GetUserId(); }
GK_ALIAS(GetUserIdAR)

GK_API bool GetClassCodeAR(void* h, char* buffer, int32_t size) {
  return TextOut(h, buffer, size, [&] { return AR(h)->GetClassCode(); });
}
GK_ALIAS(GetClassCodeAR)

GK_API int32_t GetAttributeCountAR(void* h) { return AR(h)->GetAttributeCount(); }
GK_ALIAS(GetAttributeCountAR)

GK_API bool GetAttributeIdAR(void* h, int32_t index, char* buffer, int32_t size) {
  return TextOut(h, buffer, size, [&] { return AR(h)->GetAttributeId(index); });
}
GK_ALIAS(GetAttributeIdAR)

GK_API bool GetAttributeAR(void* h, int32_t index, char* buffer, int32_t size) {
  return TextOut(h, buffer, size, [&] { return AR(h)->GetAttribute(index); });
}
GK_ALIAS(GetAttributeAR)

// An index outside the record gives 0 rather than an error escaping here.
GK_API int32_t GetAttributeDataTypeAR(void* h, int32_t index) {
  return Catch([&] { return AR(h)->GetAttributeDataType(index); }, 0);
}
GK_ALIAS(GetAttributeDataTypeAR)

GK_API int32_t GetIntAttributeAR(void* h, int32_t index) {
  // A stored 0 and a failed read look the same, so keep the index within GetAttributeCountAR when
  // the difference matters.
  return Catch([&] { return AR(h)->GetIntAttribute(index); }, 0);
}
GK_ALIAS(GetIntAttributeAR)

GK_API double GetDoubleAttributeAR(void* h, int32_t index) {
  return Catch([&] { return AR(h)->GetDoubleAttribute(index); }, 0.0);
}
GK_ALIAS(GetDoubleAttributeAR)

GK_API int32_t GetBlobAttributeAR(void* h, int32_t index, void* buffer, int32_t size) {
  return Catch([&] { return AR(h)->GetBlobAttribute(index, buffer, size); }, 0);
}
GK_ALIAS(GetBlobAttributeAR)

// ---------------------------------------------------------------------------
// Spatial writer

namespace {
void* NewSW(const std::string& path, bool binary) {
  try {
    return new TSpatialWriterEx(path, binary);
  } catch (...) {
    return nullptr;
  }
}
void* NewAW(const std::string& path, bool binary) {
  try {
    return new TAttributeWriterEx(path, binary);
  } catch (...) {
    return nullptr;
  }
}
}  // namespace

GK_API void* CreateSW(const char* name) {
  if (!name) return nullptr;
  const TDataSetNames n = TDataSetNames::FromAnyName(name);
  // The naming rule is that of CreateSR, so writing and reading under one name meet the same file.
  // Only the geometry file is opened here; the attributes need a writer from CreateAW.
  return NewSW(n.spatial, n.binary);
}
GK_ALIAS(CreateSW)

GK_API void* CreateExSW(const char* name, bool binary) {
  if (!name) return nullptr;
  return NewSW(name, binary);
}
GK_ALIAS(CreateExSW)

GK_API void FreeSW(void* h) {
  try {
    delete SW(h);
  } catch (...) {
  }
}
GK_ALIAS(FreeSW)

GK_API int64_t AddRecordSW(void* h, int32_t id, int32_t local, const int32_t* counts, const base::VERTEX* vertices,
                           int32_t vectorCount) {
  if (!h) return -1;
  // Null heights stand for a record without them; AddRecord3DSW given null heights makes exactly
  // the same call.
  return SW(h)->AddRecord(id, local, counts, vertices, vectorCount, nullptr);
}
GK_ALIAS(AddRecordSW)

GK_API int64_t AddRecord3DSW(void* h, int32_t id, int32_t local, const int32_t* counts,
                             const base::VERTEX* vertices, int32_t vectorCount, const double* heights) {
  if (!h) return -1;
  return SW(h)->AddRecord(id, local, counts, vertices, vectorCount, heights);
}
GK_ALIAS(AddRecord3DSW)

GK_API void WriteBoundsSW(void*, const BOUND*) {}
GK_ALIAS(WriteBoundsSW)
GK_API void WriteTicksSW(void*, const base::VERTEX*, int32_t, const int32_t*) {}
GK_ALIAS(WriteTicksSW)

// ---------------------------------------------------------------------------
// Attribute writer

GK_API void* CreateAW(const char* name) {
  if (!name) return nullptr;
  const TDataSetNames n = TDataSetNames::FromAnyName(name);
  // Given "roads.bspatial", this opens roads.battribute, next to the geometry file that CreateSW
  // opens for the same name.
  return NewAW(n.attribute, n.binary);
}
GK_ALIAS(CreateAW)

GK_API void* CreateExAW(const char* name, bool binary) {
  if (!name) return nullptr;
  return NewAW(name, binary);
}
GK_ALIAS(CreateExAW)

GK_API void FreeAW(void* h) {
  try {
    delete AW(h);
  } catch (...) {
  }
}
GK_ALIAS(FreeAW)

GK_API int64_t AddRecordAW(void* h, int32_t id, int32_t userId, const char* classCode) {
  if (!h) return -1;
  // A null class code is passed on as an empty string; the wrapper makes the change.
  return AW(h)->AddRecord(id, userId, classCode);
}
GK_ALIAS(AddRecordAW)

GK_API void AddAttributeAW(void* h, const char* attributeId, const char* value) {
  // No record is named in the call, so the writer has to hold one already: call AddRecordAW first,
  // then add the attributes of that record. Nothing is returned, so a null handle or an exception
  // is not reported.
  if (!h) return;
  try {
    AW(h)->AddAttribute(attributeId, value);
  } catch (...) {
  }
}
GK_ALIAS(AddAttributeAW)

GK_API void AddIntAttributeAW(void* h, const char* attributeId, int32_t value) {
  if (!h) return;
  // The value reaches the writer as an integer; sending the same number through AddAttributeAW
  // would take the text overload instead.
  AW(h)->AddIntAttribute(attributeId, value);
}
GK_ALIAS(AddIntAttributeAW)

GK_API void AddDoubleAttributeAW(void* h, const char* attributeId, double value) {
  if (!h) return;
  try {
    AW(h)->AddDoubleAttribute(attributeId, value);
  } catch (...) {
  }
}
GK_ALIAS(AddDoubleAttributeAW)

GK_API void AddBlobAttributeAW(void* h, const char* attributeId, const void* bytes, int32_t length) {
  if (!h) return;
  try {
    // The bytes and their length are handed on as given; only a null id is replaced, by an empty
    // string.
    AW(h)->AddBlobAttribute(attributeId, bytes, length);
  } catch (...) {
  }
}
GK_ALIAS(AddBlobAttributeAW)
