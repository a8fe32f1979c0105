/*
 * Reads and writes the text files of a vector data set: geometry records, attribute records and
 * index lines. TSpatialReader::Next runs a state machine from header to vector count, vertex count
 * and vertices, filling arrays that hold one record at a time, and throws on broken input.
 * TAttributeReader takes one line per record and passes over lines that lack an id, a user id or a
 * class code. Both writers compose a record in memory and return the position where it starts,
 * which the matching reader's SetPosition takes. An attribute record reaches the file only when
 * the next one starts or at Close.
 */
#include "geokern/vector/textfiles.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

#include "geokern/support/utils.h"
#include "geokern/vector/spatialline.h"
#include "geokern/vector/textnum.h"

namespace topo {

using namespace spatialline;

namespace {

// Thrown as plain const char*, so a handler for std::exception does not catch them.
const char* const kErrSpatial = "error in spatial file";
const char* const kErrLocalization = "unknown localization";
const char* const kErrVectorCountMissing = "vector count expected but not found";
const char* const kErrVectorCountNull = "vector count is null";
const char* const kErrVertexCountMissing = "vertex count expected but not found";
const char* const kErrVertexCountNull = "vertex count is null";

// Fewest bytes that the rest of a file needs for each announced vector (at
// least its count line, "1\n") and each announced vertex ("0 0\n"; the very
// last line of a file may lack its terminator).
constexpr int64_t kMinVectorBytes = 2;
constexpr int64_t kMinVertexBytes = 4;

// What a reader holds before its first record.
constexpr int64_t kFirstVertices = 256;
constexpr int64_t kFirstVectors = 16;

inline void AppendInt(std::string& out, int64_t v) {
  // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room and
  // its error code needs no check.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// A text between quotes as the tokenizer reads it back: line breaks cannot
// be kept in a line and are left out; quotes and backslashes get a
// backslash.
void AppendQuoted(std::string& out, std::string_view s) {
  out.push_back('"');
  for (char c : s) {
    if (c == '\r' || c == '\n') continue;
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

// An attribute id stays bare, as the files always had it, unless the
// tokenizer would read it differently; then it is quoted.
void AppendAttributeId(std::string& out, std::string_view s) {
  // Only a leading blank or quote matters, so a"b stays bare, while a comma anywhere forces
  // quotes. An empty id stays bare too.
  bool bare = s.empty() || (s[0] != ' ' && s[0] != '"');
  for (char c : s)
    if (c == ',' || c == '\r' || c == '\n') bare = false;
  if (bare)
    out.append(s);
  else
    AppendQuoted(out, s);
}

// The getters return references, so a missing entry needs a string that outlives the call.
const std::string kEmpty;

}  // namespace

// ---------------------------------------------------------------------------

TSpatialReader::TSpatialReader(std::string_view path)
    : file_(std::make_unique<support::TTextFileReader64>(path)) {
  // A few records' worth: the arrays grow with the records they must hold
  // (Next sizes them from counts checked against the file), so a small file
  // costs little to open.
  vertices_.Reserve(kFirstVertices, 0);
  heights_.Reserve(kFirstVertices, 0);
  counts_.Reserve(kFirstVectors, 0);
  starts_.Reserve(kFirstVectors, 0);
  Reset();
}

TSpatialReader::~TSpatialReader() = default;

void TSpatialReader::ClearRecord() {
  id_ = 0;
  local_ = 0;
  has_z_ = false;
  vector_count_ = 0;
  vertex_count_ = 0;
  vector_ = 0;
  left_ = 0;
}

void TSpatialReader::Reset() {
  if (file_->Size() > 0) (void)file_->SetPosition(0);  // 0 lies inside a file that is not empty
  ClearRecord();
  position_ = 0;
  state_ = kHeader;
}

// Stores one vertex and moves the state on; true when it completes the record. vertex_count_
// already includes the whole current vector, so vertex_count_ - left_ is the next free slot: with
// vectors of 3 and 2 vertices, the second begins at 5 - 2 = 3. One vertex without a height clears
// has_z_ for the whole record.
inline bool TSpatialReader::StoreVertex(double x, double y, double z, bool has_z) {
  size_t k = size_t(vertex_count_ - left_);
  vertices_.data()[k] = base::VERTEX{x, y};
  // Without a height the record has none: what the height array holds
  // then is never handed out.
  if (has_z)
    heights_.data()[k] = z;
  else
    has_z_ = false;
  if (--left_ > 0) return false;
  if (++vector_ < vector_count_) {
    state_ = kVertexCount;
    return false;
  }
  state_ = kHeader;
  return true;
}

// Reads on until a record is complete; false means that the file ended between records. Vertices
// and plain counts are parsed in place in the window that Peek gives. What those parsers turn
// down, such as a comment or a line cut by the window, goes through ReadWholeLine and
// ParseSpatialLine.
bool TSpatialReader::Next() {
  std::string_view line;
  for (;;) {
    if (state_ == kVertex) {
      // Most lines are vertices: read them in place.
      const char *b, *e;
      bool last;
      ParsedLine l;
      if (file_->Peek(b, e, last)) {
        const char* p = b;
        while (const char* end = ParseVertexInPlace(p, e, last, l)) {
          p = end;
          if (StoreVertex(l.x, l.y, l.z, l.has_z)) {
            file_->Skip(p - b);
            return true;
          }
        }
        // Skips just the lines already stored, so the general path below starts with the line that
        // was refused.
        file_->Skip(p - b);
      }
    }
    // Taken before the line is read, because the start of a header line becomes position_. A
    // skipped line comes back here, so comments ahead of a header are not included.
    int64_t line_pos = file_->GetPosition();
    ParsedLine l;
    const char *b, *e;
    bool last;
    const char* end;
    // Headers start with a letter, so the count parser is not tried for them.
    if (state_ != kHeader && file_->Peek(b, e, last) && (end = ParseCountInPlace(b, e, last, l))) {
      file_->Skip(end - b);  // a plain count, the other common line
    } else {
      if (!file_->ReadWholeLine(line)) {
        // A record that the file breaks off is a broken file, not its end.
        if (state_ != kHeader) throw kErrSpatial;
        return false;
      }
      l = ParseSpatialLine(line);
      if (l.kind == LineKind::kSkip) continue;
      if (l.kind == LineKind::kInvalid) throw kErrSpatial;
    }
    // Bytes left after this line, which limit what a count may announce.
    const int64_t rest = file_->Size() - file_->GetPosition();
    switch (state_) {
      case kHeader:
        if (l.kind != LineKind::kHeader) throw kErrLocalization;
        // Clearing waits for the next header, so the last record stays available after Next has
        // returned false at the end of the file.
        ClearRecord();
        id_ = l.id;
        local_ = l.local;
        // Holds until StoreVertex meets a vertex without a height.
        has_z_ = true;
        position_ = line_pos;
        state_ = kVectorCount;
        break;
      case kVectorCount:
        if (l.kind != LineKind::kCount) throw kErrVectorCountMissing;
        if (l.count < 1) throw kErrVectorCountNull;
        // Checked against what the rest of the file can hold before any
        // buffer is sized for it.
        if (l.count > INT32_MAX || l.count > (rest + 1) / kMinVectorBytes) throw kErrSpatial;
        vector_count_ = int32_t(l.count);
        counts_.Reserve(vector_count_, 0);
        starts_.Reserve(vector_count_, 0);
        vector_ = 0;
        state_ = kVertexCount;
        break;
      case kVertexCount:
        if (l.kind != LineKind::kCount) throw kErrVertexCountMissing;
        if (l.count < 1) throw kErrVertexCountNull;
        // With 7 bytes left, (7 + 1) / 4 allows two vertices, as in "0 0\n0 0" without a last
        // terminator. The second test keeps the record's total within int32_t, and subtracting
        // avoids an overflow in the check itself.
        if (l.count > (rest + 1) / kMinVertexBytes || l.count > INT32_MAX - int64_t(vertex_count_)) throw kErrSpatial;
        counts_.data()[vector_] = int32_t(l.count);
        // Taken before this vector's count is added: counts of 3 and 2 give starts of 0 and 3.
        starts_.data()[vector_] = vertex_count_;
        vertices_.Reserve(vertex_count_ + l.count, vertex_count_);
        heights_.Reserve(vertex_count_ + l.count, vertex_count_);
        vertex_count_ += int32_t(l.count);
        left_ = int32_t(l.count);
        state_ = kVertex;
        break;
      case kVertex:
        if (l.kind != LineKind::kVertex) throw kErrSpatial;
        if (StoreVertex(l.x, l.y, l.z, l.has_z)) return true;
        break;
    }
  }
}

// Jumps to a record and reads it at once. The position should be the start of a header line, as
// AddRecord returns it; a count or vertex line found where a header is due makes Next throw.
bool TSpatialReader::SetPosition(int64_t position) {
  if (!file_->SetPosition(position)) return false;
  return Next();
}

// ---------------------------------------------------------------------------

TSpatialWriter::TSpatialWriter(std::string_view path)
    : file_name_(path), writer_(std::make_unique<support::TFileWriter64>(path)) {
  text_.resize(1024);
}

TSpatialWriter::~TSpatialWriter() = default;

// Builds the record as text and writes it with one call. The vertices of all vectors lie one after
// another, as do the heights, and counts tells how many belong to each vector. Returns the
// position of the header line, or -1 when the arguments are refused or the write fails.
int64_t TSpatialWriter::AddRecord(int32_t id, int32_t local, const int32_t* counts, const base::VERTEX* vertices,
                                  int32_t vector_count, const double* heights) {
  // The reader throws on an id of 0, on counts below 1 and on more than INT32_MAX vertices in a
  // record, so none of these is written.
  if (id == 0 || vector_count < 1 || !counts || !vertices) return -1;
  int64_t total = 0;
  for (int32_t i = 0; i < vector_count; ++i) {
    if (counts[i] < 1) return -1;
    total += counts[i];
  }
  if (total > INT32_MAX) return -1;

  const char* key;
  // Kinds 11 to 14 share the keywords of 1 to 4 and read back as 1 to 4. Any other value becomes
  // MIX, which reads back as 5.
  switch (local) {
    case 1: case 11: key = "PNT "; break;
    case 2: case 12: key = "LIN "; break;
    case 3: case 13: key = "RGN "; break;
    case 4: case 14: key = "TXT "; break;
    default: key = "MIX "; break;
  }
  // The text is put straight into text_, which is only ever grown (so that
  // nothing is cleared or checked per number); used counts what it holds.
  constexpr size_t kLineRoom = 3 * 40 + 8;  // the longest line, and spare
  size_t used = 0;
  // Growing may move the buffer, so each line takes a fresh pointer and sets used from it before
  // the next call. With 1000 of 1024 bytes used, a request for 128 resizes to 2048.
  auto room = [&](size_t n) {
    if (used + n > text_.size()) text_.resize(std::max(text_.size() * 2, used + n));
    return text_.data() + used;
  };
  auto put_int = [&](const char* prefix, size_t len, int64_t n) {
    char* p = room(kLineRoom);
    std::memcpy(p, prefix, len);
    // The prefix, an int32_t of up to 11 characters and the line end take at most 17 of the 128
    // bytes.
    p = std::to_chars(p + len, p + kLineRoom, n).ptr;
    *p++ = '\r';
    *p++ = '\n';
    used = size_t(p - text_.data());
  };
  put_int(key, 4, id);
  put_int("", 0, vector_count);
  const base::VERTEX* v = vertices;
  const double* z = heights;
  for (int32_t i = 0; i < vector_count; ++i) {
    put_int("", 0, counts[i]);
    for (int32_t k = 0; k < counts[i]; ++k, ++v) {
      char* p = room(kLineRoom);
      p = textnum::FormatG16(v->x, p);
      *p++ = ',';
      p = textnum::FormatG16(v->y, p);
      if (z) {
        *p++ = ',';
        p = textnum::FormatG16(*z++, p);
      }
      *p++ = '\r';
      *p++ = '\n';
      used = size_t(p - text_.data());
    }
  }
  // An empty line closes the record.
  std::memcpy(room(2), "\r\n", 2);
  used += 2;
  int64_t pos = writer_->GetPosition();
  // The record goes in whole or not at all.
  if (!writer_->Write(text_.data(), used)) return -1;
  return pos;
}

// ---------------------------------------------------------------------------

TAttributeReader::TAttributeReader(std::string_view path)
    : file_(std::make_unique<support::TTextFileReader64>(path)) {
  Reset();
}

TAttributeReader::~TAttributeReader() = default;

void TAttributeReader::ClearRecord() {
  id_ = 0;
  user_id_ = 0;
  class_code_.clear();
  ids_.clear();
  values_.clear();
}

void TAttributeReader::Reset() {
  if (file_->Size() > 0) (void)file_->SetPosition(0);  // 0 lies inside a file that is not empty
  ClearRecord();
  position_ = 0;
}

// Reads lines until one has a non-zero id, a user id and a class code; others are passed over
// without a report. The old record is cleared only once a line qualifies, so a false return leaves
// the last one in place.
bool TAttributeReader::Next() {
  std::string_view line;
  for (;;) {
    int64_t line_pos = file_->GetPosition();
    if (!file_->ReadWholeLine(line)) return false;
    tokenizer_.SetText(line);
    if (!tokenizer_.NextToken()) continue;
    int32_t id = int32_t(textnum::ParseInt64(tokenizer_.TokenText()));
    if (id == 0 || !tokenizer_.NextToken()) continue;
    int32_t user_id = int32_t(textnum::ParseInt64(tokenizer_.TokenText()));
    if (!tokenizer_.NextToken()) continue;
    ClearRecord();
    id_ = id;
    user_id_ = user_id;
    class_code_ = tokenizer_.TokenText();
    // Ids and values come in pairs. An id at the end of the line without a value gets an empty
    // one, so both lists keep the same length and one index serves both.
    while (tokenizer_.NextToken()) {
      ids_.push_back(tokenizer_.TokenText());
      if (tokenizer_.NextToken())
        values_.push_back(tokenizer_.TokenText());
      else
        values_.emplace_back();
    }
    position_ = line_pos;
    return true;
  }
}

// Lines that do not qualify are passed over here too, so the record found may start after the
// given position; position_ then holds its real start.
bool TAttributeReader::SetPosition(int64_t position) {
  if (!file_->SetPosition(position)) return false;
  return Next();
}

const std::string& TAttributeReader::GetAttributeId(int32_t index) const {
  return index >= 0 && size_t(index) < ids_.size() ? ids_[size_t(index)] : kEmpty;
}

// Index -1 stands for the class code; any other index outside the list gives an empty string, not
// an error. The reference holds until the record is cleared.
const std::string& TAttributeReader::GetAttribute(int32_t index) const {
  if (index == -1) return class_code_;
  return index >= 0 && size_t(index) < values_.size() ? values_[size_t(index)] : kEmpty;
}

int32_t TAttributeReader::GetIntAttribute(int32_t index) const {
  return int32_t(textnum::ParseInt64(GetAttribute(index)));
}

double TAttributeReader::GetDoubleAttribute(int32_t index) const { return textnum::ParseDouble(GetAttribute(index)); }

// Decodes pairs of hex digits and returns the number of bytes. With a null or too small buffer
// nothing is written but the size is still returned, so a caller can ask first and allocate. The
// text 0aff7 gives 2 bytes, 0x0a and 0xff: an odd last digit is dropped, and a character that is
// no hex digit counts as 0.
int32_t TAttributeReader::GetBlobAttribute(int32_t index, void* buffer, int32_t size) const {
  const std::string& s = GetAttribute(index);
  size_t n = s.size() / 2;
  if (n > size_t(INT32_MAX)) return 0;
  if (buffer && size >= 0 && size_t(size) >= n) {
    auto digit = [](char c) -> unsigned {
      if (c >= '0' && c <= '9') return unsigned(c - '0');
      if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
      if (c >= 'A' && c <= 'F') return unsigned(c - 'A' + 10);
      return 0;
    };
    auto* out = static_cast<unsigned char*>(buffer);
    for (size_t i = 0; i < n; ++i) out[i] = (unsigned char)(digit(s[2 * i]) << 4 | digit(s[2 * i + 1]));
  }
  return int32_t(n);
}

// ---------------------------------------------------------------------------

TAttributeWriter::TAttributeWriter(std::string_view path)
    : writer_(std::make_unique<support::TFileWriter64>(path)) {}

TAttributeWriter::~TAttributeWriter() { (void)Close(); }  // a writer that must know calls Close itself

// open_ tells that record_ holds a record not yet written. It is cleared before the write, so a
// record that fails is not tried again.
bool TAttributeWriter::Flush() {
  if (!open_) return true;
  open_ = false;
  record_.append("\r\n");
  return writer_->Write(record_.data(), record_.size());
}

// The previous record is written first, so the position read after it is where the new one will
// start. A result of -1 reports that this earlier write failed; the new record is opened all the
// same. Id 7, user id 0 and class code ab begin the line as 7,0,"ab",
int64_t TAttributeWriter::AddRecord(int32_t id, int32_t user_id, std::string_view class_code) {
  bool ok = Flush();
  int64_t pos = writer_->GetPosition();
  record_.clear();
  AppendInt(record_, id);
  record_.push_back(',');
  AppendInt(record_, user_id);
  record_.push_back(',');
  AppendQuoted(record_, class_code);
  record_.push_back(',');
  open_ = true;
  return ok ? pos : -1;
}

// Without an open record, before the first AddRecord or after Close, the attribute is dropped
// silently. Id 12 with value x adds 12,"x", to the line.
void TAttributeWriter::AddAttribute(std::string_view attribute_id, std::string_view value) {
  if (!open_) return;
  AppendAttributeId(record_, attribute_id);
  record_.push_back(',');
  AppendQuoted(record_, value);
  record_.push_back(',');
}

void TAttributeWriter::AddIntAttribute(std::string_view attribute_id, int32_t value) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  AddAttribute(attribute_id, std::string_view(buf, size_t(r.ptr - buf)));
}

void TAttributeWriter::AddDoubleAttribute(std::string_view attribute_id, double value) {
  char buf[40];
  AddAttribute(attribute_id, std::string_view(buf, size_t(textnum::FormatG16(value, buf) - buf)));
}

// Writes each byte as two hex digits, high half first, as GetBlobAttribute reads them: 0x2f
// becomes 2f. Null data or a length below 1 still adds the attribute, with an empty value.
void TAttributeWriter::AddBlobAttribute(std::string_view attribute_id, const void* data, int32_t length) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  if (data && length > 0) {
    s.reserve(size_t(length) * 2);
    const auto* b = static_cast<const unsigned char*>(data);
    for (int32_t i = 0; i < length; ++i) {
      s.push_back(kHex[b[i] >> 4]);
      s.push_back(kHex[b[i] & 15]);
    }
  }
  AddAttribute(attribute_id, s);
}

bool TAttributeWriter::Close() {
  bool ok = Flush();
  // The file is closed first, so that a failed last record does not keep it open.
  return writer_->Close() && ok;
}

// ---------------------------------------------------------------------------

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Parses a number that must fill the field apart from blanks around it, so 12x and values out of
// range fail. A plus sign is removed first because from_chars does not accept one.
template <class T>
[[nodiscard]] bool WholeNumber(std::string_view s, T& out) {
  s = Trim(s);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

// Splits the line at commas and takes 9 or 15 fields. The caller's record is assigned only after
// every field has parsed, so a refused line leaves it unchanged.
bool ParseIndexLine(std::string_view line, INDEXRECORD& record) {
  // Room for 15 fields and the empty one after a closing comma.
  std::string_view f[16];
  size_t n = 0;
  for (;;) {
    size_t c = line.find(',');
    if (n == 16) return false;
    f[n++] = line.substr(0, c);
    if (c == std::string_view::npos) break;
    line.remove_prefix(c + 1);
  }
  if (n > 0 && Trim(f[n - 1]).empty()) --n;  // a comma after the last field
  if (n != 9 && n != 15) return false;
  // Zeroed, so that a line of nine fields leaves the faces, edges and nodes at 0.
  INDEXRECORD r{};
  bool ok = WholeNumber(f[0], r.id) && WholeNumber(f[1], r.unused_int) && WholeNumber(f[2], r.spatial_pos) &&
            WholeNumber(f[3], r.attribute_pos) && WholeNumber(f[4], r.min_x) && WholeNumber(f[5], r.min_y) &&
            WholeNumber(f[6], r.max_x) && WholeNumber(f[7], r.max_y) && WholeNumber(f[8], r.unused_real);
  if (ok && n == 15)
    ok = WholeNumber(f[9], r.left_face) && WholeNumber(f[10], r.right_face) && WholeNumber(f[11], r.left_edge) &&
         WholeNumber(f[12], r.right_edge) && WholeNumber(f[13], r.start_node) && WholeNumber(f[14], r.end_node);
  if (!ok) return false;
  record = r;
  return true;
}

TTextIndexReader::TTextIndexReader(std::string_view path)
    : file_(std::make_unique<support::TTextFileReader64>(path)) {}

TTextIndexReader::~TTextIndexReader() = default;

// Passes over lines that do not parse and, unlike LoadText, keeps no count of them.
bool TTextIndexReader::Next(INDEXRECORD& record) {
  std::string_view line;
  while (file_->ReadWholeLine(line))
    if (ParseIndexLine(line, record)) return true;
  return false;
}

}  // namespace topo
