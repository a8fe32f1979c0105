// Stored layouts of the binary Spatial files (.bspatial, .battribute, .bindex,
// .face). Little-endian, packed, with the exact sizes the files hold; fields
// are reached by memcpy because records follow each other at any alignment.
#pragma once
#include <cstdint>
#include <cstring>

#include "geokern/vector/records.h"

namespace topo {

#pragma pack(push, 1)

struct TBinarySpatialHead {
  int64_t Length;  // equals the file length
  int64_t Count;   // records written (deleted ones included)
  double MinX, MinY, MaxX, MaxY;
};
static_assert(sizeof(TBinarySpatialHead) == 48);

// Fixed part of a geometry record; the vector starts, the vertices and, for
// codes above 10, the height range and the heights follow it.
struct TBinarySpatialRecordHead {
  uint32_t Length;
  double MinX, MinY, MaxX, MaxY;
  int32_t Id;  // 0: deleted
  int32_t Code;
  int32_t VertexCount;
  int32_t VectorCount;
};
static_assert(sizeof(TBinarySpatialRecordHead) == 52);

struct TBinaryAttributeHead {
  int64_t Length;
  int64_t Count;
};
static_assert(sizeof(TBinaryAttributeHead) == 16);

// Fixed part of an attribute record; the class code (CodeLength bytes with
// its zero byte) and the entries follow it.
struct TBinaryAttributeRecordHead {
  uint32_t Length;
  int32_t Id;  // 0: deleted
  int32_t UserId;
  int32_t EntryCount;
  int32_t CodeLength;
};
static_assert(sizeof(TBinaryAttributeRecordHead) == 20);

// Entry types of a .battribute record; any other type reads as text.
enum : int32_t { kAttrInt = 1, kAttrDouble = 2, kAttrText = 5, kAttrBlob = 6 };

struct TBinaryIndexHead {
  int64_t Length;
  int64_t Reserved1;
  char Tag[4];  // "__sd"
  int32_t Zero;
  unsigned char Reserved2[32];
};
static_assert(sizeof(TBinaryIndexHead) == 56);

struct TFaceHead {
  int64_t Length;  // equals the file length, 56 * (Count + 1)
  int64_t Count;
  unsigned char Reserved[40];
};
static_assert(sizeof(TFaceHead) == 56);

struct TFaceRecord {
  int32_t Unused;
  int32_t FaceId;  // consecutive records of one id form one face
  int32_t StartEdge;
  int32_t Role;
  int64_t AttributePosition;
  double MinX, MinY, MaxX, MaxY;
};
static_assert(sizeof(TFaceRecord) == 56);

#pragma pack(pop)

// A value of type T at any address.
template <class T>
inline T LoadAt(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Minimum and maximum by value: fields of packed records cannot be bound to
// references.
inline double MinOf(double a, double b) { return b < a ? b : a; }
inline double MaxOf(double a, double b) { return a < b ? b : a; }

}  // namespace topo
