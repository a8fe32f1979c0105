/*
 * Writes and reads two kinds of record files, geometry and attributes, each a fixed head followed
 * by length-prefixed records. A writer reserves the head first, appends records and fills in the
 * totals in its destructor, so a file is complete only once its writer is gone. A reader walks the
 * records with Next, which checks a record against its own length before exposing it through the
 * getters. Pointers and views handed out refer to the shared buffer or to reused copies, so they
 * last only until the reader moves on.
 */
#include "geokern/vector/binfiles.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/sys/numtext.h"

// Heads, starts, vertices and heights go between memory and file as raw bytes with no swapping, so
// another byte order would read wrong numbers.
static_assert(std::endian::native == std::endian::little, "the binary files are little-endian");

namespace topo {

namespace {

// Thrown as plain const char* values, so a handler has to catch const char*; catching
// std::exception misses them.
const char* const kSpatialError = "error in bspatial file";
const char* const kAttributeError = "can't read attribute file";

template <class T>
[[nodiscard]] bool Aligned(const void* p) {
  return reinterpret_cast<uintptr_t>(p) % alignof(T) == 0;
}

// The values at p, in place when their address allows it, otherwise copied
// into copy (records follow each other at any alignment).
template <class T>
const T* InPlaceOrCopy(const unsigned char* p, size_t count, std::vector<T>& copy) {
  // Null stands for an empty array, so callers go by the count before they use the pointer.
  if (count == 0) return nullptr;
  if (Aligned<T>(p)) return reinterpret_cast<const T*>(p);
  // The copy vector belongs to the caller and is reused from record to record; the result dies
  // with its next resize or, when in place, with the next buffer refill.
  copy.resize(count);
  std::memcpy(copy.data(), p, count * sizeof(T));
  return copy.data();
}

}  // namespace

// ---------------------------------------------------------------------------
// TBinaryFileBuffer

TBinaryFileBuffer::TBinaryFileBuffer(std::string_view path) {
  if (!file_.Open(path, sys::File::kRead)) throw "can't open file";
  size_ = file_.Size();
  if (size_ < 0) throw "can't open file";
}

// Called by Get when the wanted range is not in the buffer. It replaces the whole content, so
// addresses from earlier calls become invalid even if their bytes are read again.
const unsigned char* TBinaryFileBuffer::Fill(int64_t offset, int64_t length) {
  // The length is compared with what is left after offset, because offset + length could overflow
  // for huge arguments.
  if (offset < 0 || length < 0 || offset > size_ || length > size_ - offset) return nullptr;
  // Chunks start on a page boundary, so values keep the alignment they have
  // in the file.
  const int64_t start = offset & ~int64_t(4095);
  // Reads at least one chunk, more if the request is longer, but never past the end of the file.
  // For offset 5000 and length 100, start is 4096 and count is 262144, or size_ - 4096 in a
  // smaller file.
  const int64_t count = std::min(std::max(offset + length - start, kChunk), size_ - start);
  const size_t words = size_t((count + 7) / 8);
  if (buffer_.size() < words) buffer_.resize(words);
  // The held range is emptied before the read, so that after a failed read Get cannot serve
  // half-overwritten bytes as the old range.
  start_ = end_ = 0;
  if (file_.ReadAt(start, buffer_.data(), size_t(count)) != count) return nullptr;
  start_ = start;
  end_ = start + count;
  return Data() + (offset - start_);
}

// ---------------------------------------------------------------------------
// TBinarySpatialWriter

TBinarySpatialWriter::TBinarySpatialWriter(std::string_view path)
    : name_(path), file_(std::make_unique<support::TFileWriter64>(path)) {
  // This first head only holds the space. Length starts at the head's own size and grows with each
  // stored record until it equals the file size, which TBinarySpatialReader64 insists on.
  head_.Length = sizeof(TBinarySpatialHead);
  if (!file_->Write(&head_, sizeof head_)) throw "can't open file";
}

TBinarySpatialWriter::~TBinarySpatialWriter() {
  // The record count, total length and overall bounds are known only now, so the head reserved at
  // the start is overwritten.
  file_->SetPosition(0);
  // The head's bytes were reserved by the constructor's write, so rewriting
  // them cannot fail for want of space; the free function has no result.
  (void)!file_->Write(&head_, sizeof head_);
  (void)file_->Close();  // the free function has no result to carry it
}

// Checks the input and computes the full length before the first write, so a refused argument
// leaves the file untouched. A record is its head, one start per vector, the vertices and, with
// heights, their range and values.
int64_t TBinarySpatialWriter::AddRecord(int32_t id, int32_t code, const int32_t* counts,
                                        const base::VERTEX* vertices, int32_t vectorCount,
                                        const double* heights) {
  if (vectorCount < 0 || (vectorCount > 0 && !counts)) return -1;
  int64_t v = 0;
  starts_.resize(size_t(vectorCount));
  for (int32_t i = 0; i < vectorCount; ++i) {
    if (counts[i] < 0) return -1;
    // Starts are running sums of the counts: counts 3, 4, 2 give starts 0, 3, 7 and v = 9. The
    // limit check after each addition keeps the next start within 32 bits.
    starts_[size_t(i)] = int32_t(v);
    v += counts[i];
    if (v > std::numeric_limits<int32_t>::max()) return -1;
  }
  if (v > 0 && !vertices) return -1;
  const bool hz = heights != nullptr;
  // Computed in 64 bits so the limit check below sees the true size. Three vectors with 9 vertices
  // take 52 + 12 + 144 = 208 bytes, and heights add 16 + 72 for 296.
  const uint64_t length = 52 + 4 * uint64_t(vectorCount) + 16 * uint64_t(v) + (hz ? 16 + 8 * uint64_t(v) : 0);
  if (length > std::numeric_limits<uint32_t>::max()) return -1;

  TBinarySpatialRecordHead rec{};
  rec.Length = uint32_t(length);
  BOUND bd{};
  if (v > 0) {
    bd = {vertices[0].x, vertices[0].y, vertices[0].x, vertices[0].y};
    for (int64_t i = 1; i < v; ++i) {
      const base::VERTEX& p = vertices[i];
      bd.minx = std::min(bd.minx, p.x);
      bd.maxx = std::max(bd.maxx, p.x);
      bd.miny = std::min(bd.miny, p.y);
      bd.maxy = std::max(bd.maxy, p.y);
    }
  }
  rec.MinX = bd.minx;
  rec.MinY = bd.miny;
  rec.MaxX = bd.maxx;
  rec.MaxY = bd.maxy;
  rec.Id = id;
  rec.Code = hz && code < 10 ? code + 10 : code;
  rec.VertexCount = int32_t(v);
  rec.VectorCount = vectorCount;

  // Taken before the first write, since it serves both as the result and as the place to return to
  // when a write fails.
  const int64_t position = file_->GetPosition();
  bool ok = file_->Write(&rec, sizeof rec);
  if (ok && vectorCount > 0) ok = file_->Write(starts_.data(), 4 * size_t(vectorCount));
  if (ok && v > 0) ok = file_->Write(vertices, 16 * size_t(v));
  if (ok && hz) {
    // The lowest and highest height come before the values; both are 0 for a record without
    // vertices, so the 16 bytes are present either way.
    double range[2] = {0, 0};
    if (v > 0) {
      range[0] = range[1] = heights[0];
      for (int64_t i = 1; i < v; ++i) {
        range[0] = std::min(range[0], heights[i]);
        range[1] = std::max(range[1], heights[i]);
      }
    }
    ok = file_->Write(range, sizeof range);
    if (ok && v > 0) ok = file_->Write(heights, 8 * size_t(v));
  }
  if (!ok) {
    // The next record takes this place; should the file end up longer than
    // its head says, readers refuse it rather than read a torn record.
    file_->SetPosition(position);
    return -1;
  }

  // The head's totals change only after the whole record is written, so a failed record is not
  // counted.
  head_.Length += int64_t(length);
  head_.Count += 1;
  // The first record sets the bounds outright; merging it with the head's initial values would let
  // those count as a real extent.
  if (!any_) {
    head_.MinX = bd.minx;
    head_.MinY = bd.miny;
    head_.MaxX = bd.maxx;
    head_.MaxY = bd.maxy;
    any_ = true;
  } else {
    head_.MinX = MinOf(head_.MinX, bd.minx);
    head_.MinY = MinOf(head_.MinY, bd.miny);
    head_.MaxX = MaxOf(head_.MaxX, bd.maxx);
    head_.MaxY = MaxOf(head_.MaxY, bd.maxy);
  }
  return position;
}

// ---------------------------------------------------------------------------
// TBinaryAttributeWriter

TBinaryAttributeWriter::TBinaryAttributeWriter(std::string_view path)
    : file_(std::make_unique<support::TFileWriter64>(path)) {
  head_.Length = sizeof(TBinaryAttributeHead);
  if (!file_->Write(&head_, sizeof head_)) throw "can't open file";
}

TBinaryAttributeWriter::~TBinaryAttributeWriter() {
  // Must come before the head is written, because it adds the last record's length and count to
  // the head.
  CloseRecord();
  file_->SetPosition(0);
  // The head's bytes were reserved by the constructor's write, so rewriting
  // them cannot fail for want of space; the free function has no result.
  (void)!file_->Write(&head_, sizeof head_);
  (void)file_->Close();  // the free function has no result to carry it
}

// Entries are appended one by one, so the record's length and entry count are final only here. The
// record head is rewritten in place, then the position returns to the end, where the next record
// starts.
void TBinaryAttributeWriter::CloseRecord() {
  if (!open_) return;
  const int64_t end = file_->GetPosition();
  file_->SetPosition(recPos_);
  (void)!file_->Write(&rec_, sizeof rec_);  // rewrites bytes reserved when the record was opened
  file_->SetPosition(end);
  head_.Length += rec_.Length;
  head_.Count += 1;
  open_ = false;
}

int64_t TBinaryAttributeWriter::AddRecord(int32_t id, int32_t userId, const char* classCode) {
  CloseRecord();
  if (!classCode) classCode = "";
  // Counts the terminating zero byte, which is stored too; a null class code is written as an
  // empty text of length 1.
  const size_t codeLength = std::strlen(classCode) + 1;
  if (codeLength > std::numeric_limits<int32_t>::max() - sizeof rec_) return -1;
  rec_ = {};
  rec_.Length = uint32_t(sizeof rec_ + codeLength);
  rec_.Id = id;
  rec_.UserId = userId;
  rec_.EntryCount = 0;
  rec_.CodeLength = int32_t(codeLength);
  recPos_ = file_->GetPosition();
  // Written with no entries yet; CloseRecord later replaces this head with the final length and
  // entry count.
  if (!file_->Write(&rec_, sizeof rec_) || !file_->Write(classCode, codeLength)) {
    file_->SetPosition(recPos_);
    return -1;
  }
  open_ = true;
  return recPos_;
}

// Builds one entry in memory and writes it in one call: total length, type, the value's length for
// texts and blocks, the value, then the attribute id with its zero byte. An int under id "abc"
// takes 8 + 4 + 4 = 16 bytes, the text "xy" under it 8 + 4 + 3 + 4 = 19, so later entries and
// records may start at odd offsets.
void TBinaryAttributeWriter::AddEntry(int32_t type, const void* value, uint32_t valueLength, bool withLength,
                                      const char* attrId) {
  if (!open_) return;
  if (!attrId) attrId = "";
  const size_t idLength = std::strlen(attrId) + 1;
  const uint64_t length = 8 + (withLength ? 4 : 0) + uint64_t(valueLength) + idLength;
  // An entry that would push the record past its 32-bit length is dropped, and the record stays as
  // it was.
  if (length + rec_.Length > std::numeric_limits<uint32_t>::max()) return;
  entry_.resize(size_t(length));
  unsigned char* p = entry_.data();
  const uint32_t l32 = uint32_t(length);
  std::memcpy(p, &l32, 4);
  std::memcpy(p + 4, &type, 4);
  size_t at = 8;
  if (withLength) {
    std::memcpy(p + at, &valueLength, 4);
    at += 4;
  }
  // An empty block may come with a null pointer, which memcpy must not be given.
  if (valueLength) std::memcpy(p + at, value, valueLength);
  at += valueLength;
  std::memcpy(p + at, attrId, idLength);
  if (!file_->Write(p, size_t(length))) return;
  // Updated only in memory, after the bytes are written; CloseRecord brings them to the file.
  rec_.Length += l32;
  rec_.EntryCount += 1;
}

void TBinaryAttributeWriter::AddAttribute(const char* attrId, int32_t value) {
  AddEntry(kAttrInt, &value, 4, false, attrId);
}

void TBinaryAttributeWriter::AddAttribute(const char* attrId, double value) {
  AddEntry(kAttrDouble, &value, 8, false, attrId);
}

void TBinaryAttributeWriter::AddAttribute(const char* attrId, const char* value) {
  if (!value) value = "";
  // The zero byte is part of the stored value, so "ab" has a value length of 3.
  const size_t n = std::strlen(value) + 1;
  if (n > std::numeric_limits<uint32_t>::max()) return;
  AddEntry(kAttrText, value, uint32_t(n), true, attrId);
}

void TBinaryAttributeWriter::AddAttribute(const char* attrId, const void* bytes, int32_t length) {
  if (length < 0 || (length > 0 && !bytes)) return;
  AddEntry(kAttrBlob, bytes, uint32_t(length), true, attrId);
}

// ---------------------------------------------------------------------------
// TBinarySpatialReader64

TBinarySpatialReader64::TBinarySpatialReader64(std::string_view path) : file_(path) {
  size_ = file_.Size();
  const unsigned char* h = size_ < int64_t(sizeof head_) ? nullptr : file_.Get(0, sizeof head_);
  if (!h) throw "can't open file";
  std::memcpy(&head_, h, sizeof head_);
  // A file that holds records but whose writer never reached its destructor still has the head's
  // own size here and is refused, as is one that was cut short.
  if (head_.Length != size_) throw "bad bspatial file format";
  Reset();
}

TBinarySpatialReader64::~TBinarySpatialReader64() = default;

void TBinarySpatialReader64::Reset() {
  pos_ = sizeof(TBinarySpatialHead);
  ClearRecord();
}

// Drops the pointers before the buffer can be refilled under them; the copy vectors keep their
// memory for the next record.
void TBinarySpatialReader64::ClearRecord() {
  current_ = false;
  rec_ = {};
  starts_ = nullptr;
  vertices_ = nullptr;
  heights_ = nullptr;
  minZ_ = maxZ_ = 0;
  sizesValid_ = false;
}

// Reads a record head first to learn the length, then the whole record. Members are set only after
// the checks pass, so a throw leaves no current record and a repeated call meets the same record
// again.
bool TBinarySpatialReader64::Next() {
  ClearRecord();
  while (pos_ < size_) {
    if (size_ - pos_ < int64_t(sizeof(TBinarySpatialRecordHead))) throw kSpatialError;
    const unsigned char* p = file_.Get(pos_, sizeof(TBinarySpatialRecordHead));
    if (!p) throw kSpatialError;
    TBinarySpatialRecordHead h;
    std::memcpy(&h, p, sizeof h);
    // The lower bound also guarantees progress: a record of length 0 with id 0 would otherwise be
    // skipped forever.
    if (h.Length < sizeof h || int64_t(h.Length) > size_ - pos_) throw kSpatialError;
    // Id 0 marks a record to pass over, so one written with that id is never returned.
    if (h.Id == 0) {
      pos_ += h.Length;
      continue;
    }
    // Counts and starts come from the file: they must describe a record
    // that fits in its own length before anything is read through them.
    const int64_t n = h.VectorCount, v = h.VertexCount;
    const bool hz = h.Code > 10;
    if (n < 0 || v < 0) throw kSpatialError;
    const uint64_t need = 52 + 4 * uint64_t(n) + 16 * uint64_t(v) + (hz ? 16 + 8 * uint64_t(v) : 0);
    if (need > h.Length) throw kSpatialError;
    // This call may refill the buffer and invalidate the earlier p; h is a copy and stays usable.
    p = file_.Get(pos_, h.Length);
    if (!p) throw kSpatialError;
    const unsigned char* s = p + 52;
    int32_t previous = 0;
    for (int64_t i = 0; i < n; ++i) {
      const int32_t start = LoadAt<int32_t>(s + 4 * i);
      // Starts may repeat, which means an empty vector, but may not fall or pass the vertex count.
      // GetVectorSize relies on this to give no negative sizes.
      if (start < previous || start > v) throw kSpatialError;
      previous = start;
    }
    rec_ = h;
    recPos_ = pos_;
    starts_ = InPlaceOrCopy(s, size_t(n), startsCopy_);
    const unsigned char* vx = s + 4 * n;
    vertices_ = InPlaceOrCopy(vx, size_t(v), verticesCopy_);
    if (hz) {
      const unsigned char* z = vx + 16 * v;
      minZ_ = LoadAt<double>(z);
      maxZ_ = LoadAt<double>(z + 8);
      heights_ = InPlaceOrCopy(z + 16, size_t(v), heightsCopy_);
    }
    pos_ += h.Length;
    current_ = true;
    return true;
  }
  return false;
}

// The position has to be the start of a record, such as AddRecord or GetPosition returns, because
// the bytes there are taken as a record head. An out-of-range position leaves the current record
// loaded.
bool TBinarySpatialReader64::SetPosition(int64_t position) {
  if (position < int64_t(sizeof(TBinarySpatialHead)) || position >= size_) return false;
  pos_ = position;
  return Next();
}

// Computed on first request and kept until the record changes. A vector ends where the next one
// starts and the last at the vertex count: starts 0, 3, 7 with 9 vertices give 3, 4, 2.
const int32_t* TBinarySpatialReader64::GetVectorSize() {
  if (!current_ || rec_.VectorCount == 0) return nullptr;
  if (!sizesValid_) {
    const size_t n = size_t(rec_.VectorCount);
    sizes_.resize(n);
    for (size_t i = 0; i < n; ++i) sizes_[i] = (i + 1 < n ? starts_[i + 1] : rec_.VertexCount) - starts_[i];
    sizesValid_ = true;
  }
  return sizes_.data();
}

// ---------------------------------------------------------------------------
// TBinaryAttributeReader64

TBinaryAttributeReader64::TBinaryAttributeReader64(std::string_view path) : file_(path) {
  size_ = file_.Size();
  const unsigned char* h = size_ < int64_t(sizeof head_) ? nullptr : file_.Get(0, sizeof head_);
  if (!h) throw "can't open file";
  std::memcpy(&head_, h, sizeof head_);
  Reset();
}

TBinaryAttributeReader64::~TBinaryAttributeReader64() = default;

void TBinaryAttributeReader64::Reset() {
  pos_ = sizeof(TBinaryAttributeHead);
  ClearRecord();
}

void TBinaryAttributeReader64::ClearRecord() {
  current_ = false;
  rec_ = {};
  data_ = nullptr;
  code_ = {};
  entries_.clear();
}

// Besides finding the next record, it indexes the entries once, as offsets from the record's
// start, so the getters need no walk through entries of varying length.
bool TBinaryAttributeReader64::Next() {
  ClearRecord();
  while (pos_ < size_) {
    if (size_ - pos_ < int64_t(sizeof(TBinaryAttributeRecordHead))) throw kAttributeError;
    const unsigned char* p = file_.Get(pos_, sizeof(TBinaryAttributeRecordHead));
    if (!p) throw kAttributeError;
    TBinaryAttributeRecordHead h;
    std::memcpy(&h, p, sizeof h);
    if (h.Length < sizeof h || int64_t(h.Length) > size_ - pos_) throw kAttributeError;
    if (h.Id == 0) {
      pos_ += h.Length;
      continue;
    }
    p = file_.Get(pos_, h.Length);
    if (!p) throw kAttributeError;
    // The class code and every entry must lie inside the record; texts are
    // taken up to their zero byte or the end of their area.
    const uint32_t length = h.Length;
    if (h.CodeLength < 0 || uint64_t(h.CodeLength) > length - sizeof h) throw kAttributeError;
    const char* code = reinterpret_cast<const char*>(p + sizeof h);
    // A view into the buffer without the zero byte; it must be copied to outlive the current
    // record.
    std::string_view codeText(code, strnlen(code, size_t(h.CodeLength)));
    uint32_t off = uint32_t(sizeof h) + uint32_t(h.CodeLength);
    // An entry takes at least 12 bytes, so 40 remaining bytes allow at most 3. Checking this first
    // keeps a false count from reserving a huge amount of memory.
    if (h.EntryCount < 0 || uint64_t(h.EntryCount) > (length - off) / 12) throw kAttributeError;
    entries_.reserve(size_t(h.EntryCount));
    for (int32_t i = 0; i < h.EntryCount; ++i) {
      if (length - off < 8) throw kAttributeError;
      Entry e{};
      e.offset = off;
      e.length = LoadAt<uint32_t>(p + off);
      e.type = LoadAt<int32_t>(p + off + 4);
      if (e.length < 8 || e.length > length - off) throw kAttributeError;
      uint32_t valueStart;
      uint64_t valueLength;
      if (e.type == kAttrInt) {
        valueStart = 8;
        valueLength = 4;
      } else if (e.type == kAttrDouble) {
        valueStart = 8;
        valueLength = 8;
      } else {
        // Types other than int and double carry a 4-byte value length after the entry's length and
        // type, so their value starts at 12 instead of 8.
        if (e.length < 12) throw kAttributeError;
        valueStart = 12;
        valueLength = LoadAt<uint32_t>(p + off + 8);
      }
      // valueLength is 64 bits wide, so a stored length near the 32-bit limit cannot wrap the sum
      // and pass.
      if (valueStart + valueLength > e.length) throw kAttributeError;
      e.valueOffset = off + valueStart;
      e.valueLength = uint32_t(valueLength);
      e.idOffset = e.valueOffset + e.valueLength;
      // The id fills the rest of the entry; the search for its zero byte stops at the entry's end,
      // so an id without one is taken whole.
      e.idLength = uint32_t(strnlen(reinterpret_cast<const char*>(p + e.idOffset), off + e.length - e.idOffset));
      entries_.push_back(e);
      off += e.length;
    }
    rec_ = h;
    data_ = p;
    code_ = codeText;
    pos_ += h.Length;
    current_ = true;
    return true;
  }
  return false;
}

bool TBinaryAttributeReader64::SetPosition(int64_t position) {
  if (position < int64_t(sizeof(TBinaryAttributeHead)) || position >= size_) return false;
  pos_ = position;
  return Next();
}

const TBinaryAttributeReader64::Entry& TBinaryAttributeReader64::At(int32_t index) const {
  // After a rejected record entries_ may still hold the entries read before the throw, so current_
  // is tested as well as the index.
  if (!current_ || index < 0 || size_t(index) >= entries_.size()) throw kAttributeError;
  return entries_[size_t(index)];
}

int32_t TBinaryAttributeReader64::GetType(int32_t index) const { return At(index).type; }

std::string_view TBinaryAttributeReader64::GetAttributeId(int32_t index) const {
  const Entry& e = At(index);
  return {reinterpret_cast<const char*>(data_ + e.idOffset), e.idLength};
}

int32_t TBinaryAttributeReader64::GetInt(int32_t index) const {
  const Entry& e = At(index);
  // Reads at the fixed offset 8 whatever the type, so for a text or block it gives the stored
  // value length.
  return LoadAt<int32_t>(data_ + e.offset + 8);  // every entry holds at least 12 bytes
}

double TBinaryAttributeReader64::GetDouble(int32_t index) const {
  const Entry& e = At(index);
  // Tests the entry's size, not its type; a shorter entry would be read past its end.
  if (e.length < 16) throw kAttributeError;
  return LoadAt<double>(data_ + e.offset + 8);
}

// Called with a null buffer it only reports the length, so a caller can ask first and then
// allocate. A buffer that is too small receives nothing, not a part.
int32_t TBinaryAttributeReader64::GetBlob(int32_t index, void* buffer, int32_t size) const {
  const Entry& e = At(index);
  const int32_t n = int32_t(std::min<uint32_t>(e.valueLength, std::numeric_limits<int32_t>::max()));
  if (buffer && size >= n && n > 0) std::memcpy(buffer, data_ + e.valueOffset, size_t(n));
  return n;
}

std::string TBinaryAttributeReader64::GetText(int32_t index) const {
  const Entry& e = At(index);
  const unsigned char* v = data_ + e.valueOffset;
  switch (e.type) {
    case kAttrInt: return std::to_string(LoadAt<int32_t>(v));
    case kAttrDouble: return sys::FormatG16(LoadAt<double>(v));
    // Two lower-case hex digits per byte, high half first: the bytes 10 and 255 become "0aff".
    case kAttrBlob: {
      static const char kHex[] = "0123456789abcdef";
      std::string s(size_t(e.valueLength) * 2, '\0');
      for (uint32_t i = 0; i < e.valueLength; ++i) {
        s[2 * i] = kHex[v[i] >> 4];
        s[2 * i + 1] = kHex[v[i] & 15];
      }
      return s;
    }
    default: {
      const char* t = reinterpret_cast<const char*>(v);
      // Cuts at the first zero byte, or at the value's end if there is none, so the stored
      // terminator is not part of the result.
      return std::string(t, strnlen(t, e.valueLength));
    }
  }
}

}  // namespace topo
