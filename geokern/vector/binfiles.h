// Binary Spatial data files: .bspatial geometry records and .battribute
// attribute records, written through a growing mapped window and read in
// place from a buffer that walks the file chunk by chunk.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "geokern/support/mapfile.h"
#include "geokern/vector/binlayout.h"
#include "geokern/vector/records.h"
#include "platform/sys/file.h"
#include "geokern/api/bound.h"

namespace topo {

class TBinarySpatialWriter {
 public:
  explicit TBinarySpatialWriter(std::string_view path);  // throws "can't open file"
  virtual ~TBinarySpatialWriter();  // writes the head and completes the file
  TBinarySpatialWriter(const TBinarySpatialWriter&) = delete;
  TBinarySpatialWriter& operator=(const TBinarySpatialWriter&) = delete;

  // Writes one record and returns its position; heights, when given, hold
  // one value per vertex and add 10 to a code below 10. -1 when the counts
  // are negative, the record would not fit its 32-bit length, or the file
  // refused the bytes.
  int64_t AddRecord(int32_t id, int32_t code, const int32_t* counts, const base::VERTEX* vertices,
                    int32_t vectorCount, const double* heights);

 private:
  std::string name_;
  std::unique_ptr<support::TFileWriter64> file_;
  TBinarySpatialHead head_{};
  bool any_ = false;
  std::vector<int32_t> starts_;
};

class TBinaryAttributeWriter {
 public:
  explicit TBinaryAttributeWriter(std::string_view path);  // throws "can't open file"
  virtual ~TBinaryAttributeWriter();  // closes the open record, writes the head
  TBinaryAttributeWriter(const TBinaryAttributeWriter&) = delete;
  TBinaryAttributeWriter& operator=(const TBinaryAttributeWriter&) = delete;

  // Closes the open record and starts a new one; its position, or -1 when
  // the file refused the bytes.
  int64_t AddRecord(int32_t id, int32_t userId, const char* classCode);
  // Entries of the open record; ignored while no record is open.
  void AddAttribute(const char* attrId, int32_t value);
  void AddAttribute(const char* attrId, double value);
  void AddAttribute(const char* attrId, const char* value);
  void AddAttribute(const char* attrId, const void* bytes, int32_t length);

 private:
  void AddEntry(int32_t type, const void* value, uint32_t valueLength, bool withLength, const char* attrId);
  void CloseRecord();

  std::unique_ptr<support::TFileWriter64> file_;
  TBinaryAttributeHead head_{};
  TBinaryAttributeRecordHead rec_{};
  int64_t recPos_ = 0;
  bool open_ = false;
  std::vector<unsigned char> entry_;
};

// Reads a file through a reused buffer filled by positional reads, one chunk
// ahead of the records walked. Addresses stay valid until the next Get.
// Reading this way, rather than through fresh mapped views, avoids paying a
// page fault for every page of a file that is read once from start to end.
class TBinaryFileBuffer {
 public:
  explicit TBinaryFileBuffer(std::string_view path);  // throws "can't open file"
  int64_t Size() const { return size_; }
  // [offset, offset + length) in memory; null when it is not inside the file
  // or cannot be read.
  const unsigned char* Get(int64_t offset, int64_t length) {
    if (offset >= start_ && length >= 0 && length <= end_ - offset) return Data() + (offset - start_);
    return Fill(offset, length);
  }

 private:
  const unsigned char* Fill(int64_t offset, int64_t length);
  static constexpr int64_t kChunk = 1 << 18;
  unsigned char* Data() { return reinterpret_cast<unsigned char*>(buffer_.data()); }

  sys::File file_;
  int64_t size_ = 0;
  std::vector<uint64_t> buffer_;  // 8-byte aligned
  int64_t start_ = 0, end_ = 0;   // file range held in the buffer
};

class TBinarySpatialReader64 {
 public:
  // Throws "can't open file" (also for a file shorter than its head) and
  // "bad bspatial file format" (head length differs from the file length).
  explicit TBinarySpatialReader64(std::string_view path);
  virtual ~TBinarySpatialReader64();
  TBinarySpatialReader64(const TBinarySpatialReader64&) = delete;
  TBinarySpatialReader64& operator=(const TBinarySpatialReader64&) = delete;

  void Reset();
  // The next live record; false at the end. Throws "error in bspatial file"
  // for a record that does not lie in the file or whose counts and starts do
  // not fit its length; the position then stays at that record.
  [[nodiscard]] bool Next();
  // Reads the next live record from position; false for a position inside
  // the head or past the end.
  [[nodiscard]] bool SetPosition(int64_t position);
  int64_t GetPosition() const { return current_ ? recPos_ : pos_; }

  int64_t GetSize() const { return size_; }
  const TBinarySpatialHead& GetHead() const { return head_; }
  [[nodiscard]] bool HasRecord() const { return current_; }
  int32_t GetId() const { return rec_.Id; }
  int32_t GetLocal3D() const { return rec_.Code; }
  int32_t GetLocal() const { return rec_.Code > 10 ? rec_.Code - 10 : rec_.Code; }
  int32_t GetVertexCount() const { return rec_.VertexCount; }
  int32_t GetVectorCount() const { return rec_.VectorCount; }
  const int32_t* GetVectorPos() const { return starts_; }
  // Vertex count of each vector, derived from the starts.
  const int32_t* GetVectorSize();
  const base::VERTEX* GetMetric() const { return vertices_; }
  const double* GetZ() const { return heights_; }
  BOUND GetBound() const { return {rec_.MinX, rec_.MinY, rec_.MaxX, rec_.MaxY}; }
  double GetMinZ() const { return minZ_; }
  double GetMaxZ() const { return maxZ_; }

 private:
  void ClearRecord();

  TBinaryFileBuffer file_;
  int64_t size_ = 0;
  TBinarySpatialHead head_{};
  int64_t pos_ = 0;
  // current record
  bool current_ = false;
  int64_t recPos_ = 0;
  TBinarySpatialRecordHead rec_{};
  const int32_t* starts_ = nullptr;
  const base::VERTEX* vertices_ = nullptr;
  const double* heights_ = nullptr;
  double minZ_ = 0, maxZ_ = 0;
  bool sizesValid_ = false;
  std::vector<int32_t> sizes_;
  // Aligned copies for records that lie in the window at an address their
  // values may not be read from directly.
  std::vector<int32_t> startsCopy_;
  std::vector<base::VERTEX> verticesCopy_;
  std::vector<double> heightsCopy_;
};

class TBinaryAttributeReader64 {
 public:
  // Throws "can't open file" (also for a file shorter than its head).
  explicit TBinaryAttributeReader64(std::string_view path);
  virtual ~TBinaryAttributeReader64();
  TBinaryAttributeReader64(const TBinaryAttributeReader64&) = delete;
  TBinaryAttributeReader64& operator=(const TBinaryAttributeReader64&) = delete;

  void Reset();
  // The next live record; false at the end. Throws "can't read attribute
  // file" for a record that does not lie in the file or whose class code and
  // entries do not fit its length.
  [[nodiscard]] bool Next();
  [[nodiscard]] bool SetPosition(int64_t position);
  int64_t GetPosition() const { return current_ ? pos_ - int64_t(rec_.Length) : pos_; }
  int64_t GetSize() const { return size_; }

  int32_t GetId() const { return current_ ? rec_.Id : 0; }
  int32_t GetUserId() const { return current_ ? rec_.UserId : 0; }
  int32_t GetAttributeCount() const { return current_ ? rec_.EntryCount : 0; }
  std::string_view GetClassCode() const { return current_ ? code_ : std::string_view(); }

  // Entries at a 0-based index; an index outside the record throws
  // "can't read attribute file".
  int32_t GetType(int32_t index) const;
  std::string_view GetAttributeId(int32_t index) const;
  int32_t GetInt(int32_t index) const;
  double GetDouble(int32_t index) const;
  // The block length; the bytes are copied only when size holds them all.
  int32_t GetBlob(int32_t index, void* buffer, int32_t size) const;
  std::string GetText(int32_t index) const;

 private:
  struct Entry {
    uint32_t offset;  // in the record
    uint32_t length;
    int32_t type;
    uint32_t valueOffset, valueLength;  // text and block values
    uint32_t idOffset, idLength;        // attribute id without its zero byte
  };
  void ClearRecord();
  const Entry& At(int32_t index) const;

  TBinaryFileBuffer file_;
  int64_t size_ = 0;
  TBinaryAttributeHead head_{};
  int64_t pos_ = 0;
  bool current_ = false;
  TBinaryAttributeRecordHead rec_{};
  const unsigned char* data_ = nullptr;
  std::string_view code_;
  std::vector<Entry> entries_;
};

}  // namespace topo
