// The objects behind the SR, AR, SW and AW handles: each holds the text or
// the binary class of its file and forwards to it; the spatial reader also
// holds the record index and the face file found beside its geometry file.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "geokern/api/bound.h"
#include "geokern/vector/binfiles.h"
#include "geokern/vector/records.h"
#include "geokern/vector/spatial_index.h"
#include "geokern/vector/textfiles.h"

namespace topo {

// The files of one data set as a reader or writer opens them.
struct TDataSetNames {
  bool binary = false;
  std::string spatial;         // geometry file
  std::string attribute;       // attribute file
  std::string index;           // record index
  std::string face;            // face file
  std::string faceAttribute;   // attribute file of the faces

  // From the name of any file of the set: binary when its extension is
  // .bspatial or .battribute (any case); every file is the whole base name
  // (the name without its extension) with its own extension.
  static TDataSetNames FromAnyName(std::string_view name);
  // From the exact name of the geometry or attribute file and its form; the
  // index replaces the extension, the face file is appended to the name.
  static TDataSetNames FromExactName(std::string_view name, bool binary);
};

class TSpatialReaderEx {
 public:
  // Throws when the geometry file cannot be read; an index or face file that
  // is missing or unusable leaves the reader without it.
  explicit TSpatialReaderEx(const TDataSetNames& names);
  virtual ~TSpatialReaderEx();
  TSpatialReaderEx(const TSpatialReaderEx&) = delete;
  TSpatialReaderEx& operator=(const TSpatialReaderEx&) = delete;

  [[nodiscard]] bool IsBinary() const { return bool(binary_); }
  void Reset();
  [[nodiscard]] bool Next();  // in id order through the index when there is one
  [[nodiscard]] bool SetPosition(int64_t position);
  int64_t GetPosition() const;
  int64_t GetSize() const;
  int32_t GetId() const;
  int32_t GetLocal() const;
  int32_t GetLocal3D() const;
  int32_t GetVertexCount() const;
  int32_t GetVectorCount() const;
  const int32_t* GetVectorSize();
  const int32_t* GetVectorPos() const;
  const base::VERTEX* GetMetric() const;
  const double* GetZ() const;
  BOUND GetBound() const;

  TSpatialIndexEx* Index() const { return index_.get(); }
  TFaceIndex* Faces() const { return faces_.get(); }
  [[nodiscard]] bool FindPosition(int64_t id);
  const std::string& FaceAttributeName() const { return faceAttribute_; }

 private:
  [[nodiscard]] bool IndexCoversRecords();

  std::unique_ptr<TBinarySpatialReader64> binary_;
  std::unique_ptr<TSpatialReader> text_;
  std::unique_ptr<TSpatialIndexEx> index_;
  std::unique_ptr<TFaceIndex> faces_;
  std::string faceAttribute_;
};

class TAttributeReaderEx {
 public:
  TAttributeReaderEx(const std::string& path, bool binary);  // throws when the file cannot be read
  virtual ~TAttributeReaderEx();

  [[nodiscard]] bool IsBinary() const { return bool(binary_); }
  void Reset();
  [[nodiscard]] bool Next();
  [[nodiscard]] bool SetPosition(int64_t position);
  int64_t GetPosition() const;
  int64_t GetSize() const;
  int32_t GetId() const;
  int32_t GetUserId() const;
  std::string GetClassCode() const;
  int32_t GetAttributeCount() const;
  std::string GetAttributeId(int32_t index) const;
  std::string GetAttribute(int32_t index) const;
  int32_t GetAttributeDataType(int32_t index) const;
  int32_t GetIntAttribute(int32_t index) const;
  double GetDoubleAttribute(int32_t index) const;
  int32_t GetBlobAttribute(int32_t index, void* buffer, int32_t size) const;

 private:
  std::unique_ptr<TBinaryAttributeReader64> binary_;
  std::unique_ptr<TAttributeReader> text_;
};

class TSpatialWriterEx {
 public:
  TSpatialWriterEx(const std::string& path, bool binary);  // throws "can't open file"
  virtual ~TSpatialWriterEx();

  int64_t AddRecord(int32_t id, int32_t local, const int32_t* counts, const base::VERTEX* vertices,
                    int32_t vectorCount, const double* heights);

 private:
  std::unique_ptr<TBinarySpatialWriter> binary_;
  std::unique_ptr<TSpatialWriter> text_;
};

class TAttributeWriterEx {
 public:
  TAttributeWriterEx(const std::string& path, bool binary);  // throws "can't open file"
  virtual ~TAttributeWriterEx();

  int64_t AddRecord(int32_t id, int32_t userId, const char* classCode);
  void AddAttribute(const char* attributeId, const char* value);
  void AddIntAttribute(const char* attributeId, int32_t value);
  void AddDoubleAttribute(const char* attributeId, double value);
  void AddBlobAttribute(const char* attributeId, const void* bytes, int32_t length);

 private:
  std::unique_ptr<TBinaryAttributeWriter> binary_;
  std::unique_ptr<TAttributeWriter> text_;
};

}  // namespace topo
