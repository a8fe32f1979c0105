// The text files of a Spatial data set: geometry (".spatial"), attributes
// (".attribute") and the record index (".index", read only). Readers and
// writers throw constant message texts; the exported functions built on them
// turn those into failure results.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "geokern/support/mapfile.h"
#include "geokern/vector/records.h"
#include "geokern/vector/tokenizer.h"

namespace topo {

// A reader's record array: grows to half as much again as it must hold,
// keeping what it holds; its elements are not initialised.
template <class T>
class TRecordBuffer {
 public:
  void Reserve(int64_t need, int64_t keep) {
    if (need <= capacity_) return;
    int64_t cap = need + need / 2;
    std::unique_ptr<T[]> p(new T[size_t(cap)]);
    if (keep > 0) std::memcpy(p.get(), data_.get(), size_t(keep) * sizeof(T));
    data_ = std::move(p);
    capacity_ = cap;
  }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }

 private:
  std::unique_ptr<T[]> data_;
  int64_t capacity_ = 0;
};

// Reads ".spatial" records one after the other.
class TSpatialReader {
 public:
  explicit TSpatialReader(std::string_view path);  // throws "can't open file"
  virtual ~TSpatialReader();

  // Back to the first record, expecting a header.
  void Reset();
  // Reads the next record: false at the end of the file. Throws the format
  // messages for a broken record, also for a record cut off by the end of
  // the file or one whose counts the rest of the file cannot hold.
  [[nodiscard]] bool Next();
  // False when position is not inside the file; otherwise reads the record
  // that begins there.
  [[nodiscard]] bool SetPosition(int64_t position);
  int64_t GetPosition() const { return position_; }
  int64_t GetSize() const { return file_->Size(); }

  int32_t GetId() const { return id_; }
  int32_t GetLocal() const { return local_; }  // 1 to 5
  int32_t GetLocal3D() const { return has_z_ ? local_ + 10 : local_; }
  int32_t GetVectorCount() const { return vector_count_; }
  int32_t GetVertexCount() const { return vertex_count_; }
  const int32_t* GetVectorSizes() const { return counts_.data(); }
  const int32_t* GetVectorStarts() const { return starts_.data(); }
  const base::VERTEX* GetVertices() const { return vertices_.data(); }
  // Null when the record has no heights.
  const double* GetHeights() const { return has_z_ && vertex_count_ > 0 ? heights_.data() : nullptr; }

 private:
  enum State { kHeader, kVectorCount, kVertexCount, kVertex };
  void ClearRecord();
  // Stores the next vertex of the record; true when that completes it.
  [[nodiscard]] bool StoreVertex(double x, double y, double z, bool has_z);

  std::unique_ptr<support::TTextFileReader64> file_;
  State state_ = kHeader;
  int32_t id_ = 0;
  int32_t local_ = 0;
  bool has_z_ = false;
  int32_t vector_count_ = 0;
  int32_t vertex_count_ = 0;
  int32_t vector_ = 0;   // vector being read
  int32_t left_ = 0;     // vertices still to come in it
  int64_t position_ = 0;
  TRecordBuffer<int32_t> counts_;
  TRecordBuffer<int32_t> starts_;
  TRecordBuffer<base::VERTEX> vertices_;
  TRecordBuffer<double> heights_;
};

// Writes ".spatial" records.
class TSpatialWriter {
 public:
  // Replaces any file of that name; throws "can't open file".
  explicit TSpatialWriter(std::string_view path);
  virtual ~TSpatialWriter();

  // Writes one record and returns its position; -1 when it was not written
  // (no valid record: id 0, no vectors, a vector without vertices or missing
  // arrays; or the file could not take it).
  int64_t AddRecord(int32_t id, int32_t local, const int32_t* counts, const base::VERTEX* vertices,
                    int32_t vector_count, const double* heights = nullptr);
  // True once any record could not be written to the file.
  [[nodiscard]] bool Failed() const { return writer_->Failed(); }
  // Completes and closes the file; false when anything was lost.
  [[nodiscard]] bool Close() { return writer_->Close(); }

 private:
  std::string file_name_;
  std::unique_ptr<support::TFileWriter64> writer_;
  std::string text_;
};

// Reads ".attribute" records, one a line.
class TAttributeReader {
 public:
  explicit TAttributeReader(std::string_view path);  // throws "can't open file"
  virtual ~TAttributeReader();

  void Reset();
  // Reads the next record, skipping lines that hold none; false at the end.
  [[nodiscard]] bool Next();
  [[nodiscard]] bool SetPosition(int64_t position);
  int64_t GetPosition() const { return position_; }
  int64_t GetSize() const { return file_->Size(); }

  int32_t GetId() const { return id_; }
  int32_t GetUserId() const { return user_id_; }
  const std::string& GetClassCode() const { return class_code_; }
  int32_t GetAttributeCount() const { return int32_t(ids_.size()); }
  // Texts at a 0-based index; the empty text outside the list. The value at
  // index -1 is the class code.
  const std::string& GetAttributeId(int32_t index) const;
  const std::string& GetAttribute(int32_t index) const;
  // Every value of a text file is text.
  int32_t GetAttributeDataType(int32_t) const { return 5; }
  int32_t GetIntAttribute(int32_t index) const;
  double GetDoubleAttribute(int32_t index) const;
  // Decodes a value of hexadecimal digit pairs into buffer when it holds
  // them all; returns the byte count (length div 2) either way.
  int32_t GetBlobAttribute(int32_t index, void* buffer, int32_t size) const;

 private:
  void ClearRecord();

  std::unique_ptr<support::TTextFileReader64> file_;
  TTokenizer tokenizer_;
  int32_t id_ = 0;
  int32_t user_id_ = 0;
  std::string class_code_;
  std::vector<std::string> ids_;
  std::vector<std::string> values_;
  int64_t position_ = 0;
};

// Writes ".attribute" records; a record is written out when the next one
// starts or when the writer completes.
class TAttributeWriter {
 public:
  // Replaces any file of that name; throws "can't open file".
  explicit TAttributeWriter(std::string_view path);
  virtual ~TAttributeWriter();

  // Writes out the record being built and starts a new one; returns the
  // position at which the new one will begin, or -1 when the record before
  // it could not be written.
  int64_t AddRecord(int32_t id, int32_t user_id, std::string_view class_code);
  void AddAttribute(std::string_view attribute_id, std::string_view value);
  void AddIntAttribute(std::string_view attribute_id, int32_t value);
  void AddDoubleAttribute(std::string_view attribute_id, double value);
  void AddBlobAttribute(std::string_view attribute_id, const void* data, int32_t length);

  [[nodiscard]] bool Failed() const { return writer_->Failed(); }
  // Writes out the last record, completes and closes the file; false when
  // anything was lost.
  [[nodiscard]] bool Close();

 private:
  [[nodiscard]] bool Flush();

  std::unique_ptr<support::TFileWriter64> writer_;
  std::string record_;
  bool open_ = false;
};

// Reads the records of a text ".index": lines of nine comma-separated fields
// (or fifteen, with the topology numbers of the binary record). Lines that do
// not hold them are skipped.
class TTextIndexReader {
 public:
  explicit TTextIndexReader(std::string_view path);  // throws "can't open file"
  virtual ~TTextIndexReader();
  // The next well-formed record; false at the end of the file.
  [[nodiscard]] bool Next(INDEXRECORD& record);

 private:
  std::unique_ptr<support::TTextFileReader64> file_;
};

// One line of a text index; false when its fields do not all read.
[[nodiscard]] bool ParseIndexLine(std::string_view line, INDEXRECORD& record);

}  // namespace topo
