#include "geokern/vector/textfiles.h"

#include <charconv>
#include <climits>
#include <cstring>

#include "geokern/vector/textnum.h"

namespace topo {

namespace {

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


// ----- .spatial lines -----

enum class LineKind { kSkip, kInvalid, kHeader, kCount, kVertex };

struct ParsedLine {
  LineKind kind = LineKind::kSkip;
  int32_t local = 0;  // header
  int32_t id = 0;     // header
  int64_t count = 0;  // count line
  double x = 0, y = 0, z = 0;
  bool has_z = false;  // vertex line with three numbers
};

inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void ParseHeader(std::string_view s, ParsedLine& out) {
  out.kind = LineKind::kInvalid;
  size_t i = 0;
  while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '\n') ++i;
  static constexpr std::string_view kKeys = "PNTLINRGNMIXTXT";
  if (i > kKeys.size()) return;
  char word[16];
  for (size_t k = 0; k < i; ++k) {
    char c = s[k];
    word[k] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  }
  size_t at = kKeys.find(std::string_view(word, i));
  if (at == std::string_view::npos) return;
  int32_t local;
  switch (kKeys[at]) {
    case 'P': local = 1; break;
    case 'L': local = 2; break;
    case 'R': local = 3; break;
    case 'T': local = 4; break;
    case 'M': local = 5; break;
    default: return;
  }
  auto delim = [](char c) { return c == '\r' || c == '\n' || c == '\t' || c == ' ' || c == ',' || c == ';'; };
  while (i < s.size() && delim(s[i])) ++i;
  size_t b = i;
  while (i < s.size() && !delim(s[i])) ++i;
  if (i == b) return;
  int32_t id = int32_t(textnum::ParseInt64(s.substr(b, i - b)));
  if (id == 0) return;
  out.kind = LineKind::kHeader;
  out.local = local;
  out.id = id;
}

inline bool IsSep(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n'; }

// A number token that from_chars takes whole, as the library's reader would;
// false sends the line the long way.
inline bool FastNumber(const char*& p, const char* e, double& v) {
  const char* q = p;
  if (q < e && *q == '-') ++q;
  if (q >= e || !((*q >= '0' && *q <= '9') || *q == '.')) return false;
  auto r = std::from_chars(p, e, v, std::chars_format::general);
  if (r.ec != std::errc() || (r.ptr < e && !IsSep(*r.ptr)) || r.ptr[-1] == '.') return false;
  p = r.ptr;
  return true;
}

// The common lines, a count or a vertex of plain numbers, in one pass.
inline bool ParseFast(std::string_view s, ParsedLine& out) {
  const char* p = s.data();
  const char* e = p + s.size();
  const char* t0 = p;
  if (!FastNumber(p, e, out.x)) return false;
  const char* t0_end = p;
  while (p < e && IsSep(*p)) ++p;
  if (p == e) {
    out.kind = LineKind::kCount;
    out.count = textnum::ParseInt64(std::string_view(t0, size_t(t0_end - t0)));
    return true;
  }
  if (!FastNumber(p, e, out.y)) return false;
  while (p < e && IsSep(*p)) ++p;
  out.kind = LineKind::kVertex;
  out.has_z = p < e;
  if (!out.has_z) {
    out.z = 9999.0;
  } else if (!FastNumber(p, e, out.z)) {
    const char* t2 = p;
    while (p < e && !IsSep(*p)) ++p;
    out.z = textnum::ParseDouble(std::string_view(t2, size_t(p - t2)));
  }
  return true;
}

// A vertex line of plain numbers read in place from [p, e): the bytes up to
// the window's end, the end of the file when last. Returns the end of the
// line with its terminator, or null when the line must go the long way
// (anything else, or a line that the window cuts).
inline const char* ParseVertexInPlace(const char* p, const char* e, bool last, ParsedLine& out) {
  auto blank = [](char c) { return c == ' ' || c == ',' || c == '\t'; };
  auto number = [&](double& v) {
    if (!FastNumber(p, e, v)) return false;
    return p < e || last;  // a number cut by the window may go on
  };
  while (p < e && (*p == ' ' || *p == '\t')) ++p;
  if (!number(out.x)) return nullptr;
  while (p < e && blank(*p)) ++p;
  if (p == e || *p == '\r' || *p == '\n') return nullptr;  // one token: a count
  if (!number(out.y)) return nullptr;
  while (p < e && blank(*p)) ++p;
  out.has_z = p < e && *p != '\r' && *p != '\n';
  if (out.has_z) {
    if (!number(out.z)) return nullptr;
    while (p < e && *p != '\r' && *p != '\n') ++p;  // further tokens do not count
    if (p == e && !last) return nullptr;
  } else {
    out.z = 9999.0;
  }
  out.kind = LineKind::kVertex;
  if (p == e) return p;
  char c = *p++;
  if (p == e) return last ? p : nullptr;  // the pair byte is not in view
  if ((*p == '\r' || *p == '\n') && *p != c) ++p;
  return p;
}

ParsedLine ParseSpatialLine(std::string_view s) {
  ParsedLine out;
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  if (i == s.size() || s[i] == ';') return out;
  s.remove_prefix(i);
  if (IsLetter(s[0])) {
    ParseHeader(s, out);
    return out;
  }
  if (ParseFast(s, out)) return out;
  auto sep = IsSep;
  std::string_view tok[3];
  int n = 0;
  size_t p = 0;
  while (n < 3) {
    while (p < s.size() && sep(s[p])) ++p;
    if (p == s.size()) break;
    size_t b = p;
    while (p < s.size() && !sep(s[p])) ++p;
    tok[n++] = s.substr(b, p - b);
  }
  switch (n) {
    case 0: out.kind = LineKind::kInvalid; break;
    case 1:
      out.kind = LineKind::kCount;
      out.count = textnum::ParseInt64(tok[0]);
      break;
    default:
      out.kind = LineKind::kVertex;
      out.x = textnum::ParseDouble(tok[0]);
      out.y = textnum::ParseDouble(tok[1]);
      out.has_z = n == 3;
      out.z = out.has_z ? textnum::ParseDouble(tok[2]) : 9999.0;
      break;
  }
  return out;
}

// ----- text output -----

inline void AppendInt(std::string& out, int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// "%-.16g"
inline void AppendDouble(std::string& out, double v) {
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 16);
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
  bool bare = s.empty() || (s[0] != ' ' && s[0] != '"');
  for (char c : s)
    if (c == ',' || c == '\r' || c == '\n') bare = false;
  if (bare)
    out.append(s);
  else
    AppendQuoted(out, s);
}

const std::string kEmpty;

}  // namespace

// ---------------------------------------------------------------------------

TSpatialReader::TSpatialReader(std::string_view path)
    : file_(std::make_unique<support::TTextFileReader64>(path)) {
  vertices_.Reserve(312500, 0);
  heights_.Reserve(625000, 0);
  counts_.Reserve(10000, 0);
  starts_.Reserve(10000, 0);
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
  if (file_->Size() > 0) file_->SetPosition(0);
  ClearRecord();
  position_ = 0;
  state_ = kHeader;
}

bool TSpatialReader::Next() {
  std::string_view line;
  for (;;) {
    if (state_ == kVertex) {
      // Most lines are vertices: read them in place.
      const char *b, *e;
      bool last;
      ParsedLine l;
      if (file_->Peek(b, e, last)) {
        // The next pages of a mapped file are fetched ahead of the parser.
        if (e - b > 1024) __builtin_prefetch(b + 1024);
        if (const char* end = ParseVertexInPlace(b, e, last, l)) {
          file_->Skip(end - b);
          size_t k = size_t(vertex_count_ - left_);
          vertices_.data()[k] = base::VERTEX{l.x, l.y};
          heights_.data()[k] = l.z;
          if (!l.has_z) has_z_ = false;
          if (--left_ == 0) {
            if (++vector_ == vector_count_) {
              state_ = kHeader;
              return true;
            }
            state_ = kVertexCount;
          }
          continue;
        }
      }
    }
    int64_t line_pos = file_->GetPosition();
    if (!file_->ReadWholeLine(line)) {
      // A record that the file breaks off is a broken file, not its end.
      if (state_ != kHeader) throw kErrSpatial;
      return false;
    }
    ParsedLine l = ParseSpatialLine(line);
    if (l.kind == LineKind::kSkip) continue;
    if (l.kind == LineKind::kInvalid) throw kErrSpatial;
    const int64_t rest = file_->Size() - file_->GetPosition();
    switch (state_) {
      case kHeader:
        if (l.kind != LineKind::kHeader) throw kErrLocalization;
        ClearRecord();
        id_ = l.id;
        local_ = l.local;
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
        if (l.count > (rest + 1) / kMinVertexBytes || l.count > INT32_MAX - int64_t(vertex_count_)) throw kErrSpatial;
        counts_.data()[vector_] = int32_t(l.count);
        starts_.data()[vector_] = vertex_count_;
        vertices_.Reserve(vertex_count_ + l.count, vertex_count_);
        heights_.Reserve(vertex_count_ + l.count, vertex_count_);
        vertex_count_ += int32_t(l.count);
        left_ = int32_t(l.count);
        state_ = kVertex;
        break;
      case kVertex: {
        if (l.kind != LineKind::kVertex) throw kErrSpatial;
        size_t k = size_t(vertex_count_ - left_);
        vertices_.data()[k] = base::VERTEX{l.x, l.y};
        heights_.data()[k] = l.z;
        if (!l.has_z) has_z_ = false;
        if (--left_ == 0) {
          if (++vector_ == vector_count_) {
            state_ = kHeader;
            return true;
          }
          state_ = kVertexCount;
        }
        break;
      }
    }
  }
}

bool TSpatialReader::SetPosition(int64_t position) {
  if (!file_->SetPosition(position)) return false;
  return Next();
}

// ---------------------------------------------------------------------------

TSpatialWriter::TSpatialWriter(std::string_view path)
    : file_name_(path), writer_(std::make_unique<support::TFileWriter64>(path)) {
  text_.reserve(1024);
}

TSpatialWriter::~TSpatialWriter() = default;

int64_t TSpatialWriter::AddRecord(int32_t id, int32_t local, const int32_t* counts, const base::VERTEX* vertices,
                                  int32_t vector_count, const double* heights) {
  if (id == 0 || vector_count < 1 || !counts || !vertices) return -1;
  int64_t total = 0;
  for (int32_t i = 0; i < vector_count; ++i) {
    if (counts[i] < 1) return -1;
    total += counts[i];
  }
  if (total > INT32_MAX) return -1;

  const char* key;
  switch (local) {
    case 1: case 11: key = "PNT "; break;
    case 2: case 12: key = "LIN "; break;
    case 3: case 13: key = "RGN "; break;
    case 4: case 14: key = "TXT "; break;
    default: key = "MIX "; break;
  }
  text_.clear();
  text_.append(key);
  AppendInt(text_, id);
  text_.append("\r\n");
  AppendInt(text_, vector_count);
  text_.append("\r\n");
  const base::VERTEX* v = vertices;
  const double* z = heights;
  for (int32_t i = 0; i < vector_count; ++i) {
    AppendInt(text_, counts[i]);
    text_.append("\r\n");
    for (int32_t k = 0; k < counts[i]; ++k, ++v) {
      AppendDouble(text_, v->x);
      text_.push_back(',');
      AppendDouble(text_, v->y);
      if (z) {
        text_.push_back(',');
        AppendDouble(text_, *z++);
      }
      text_.append("\r\n");
    }
  }
  text_.append("\r\n");
  int64_t pos = writer_->GetPosition();
  // The record goes in whole or not at all.
  if (!writer_->Write(text_.data(), text_.size())) return -1;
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
  if (file_->Size() > 0) file_->SetPosition(0);
  ClearRecord();
  position_ = 0;
}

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

bool TAttributeReader::SetPosition(int64_t position) {
  if (!file_->SetPosition(position)) return false;
  return Next();
}

const std::string& TAttributeReader::GetAttributeId(int32_t index) const {
  return index >= 0 && size_t(index) < ids_.size() ? ids_[size_t(index)] : kEmpty;
}

const std::string& TAttributeReader::GetAttribute(int32_t index) const {
  if (index == -1) return class_code_;
  return index >= 0 && size_t(index) < values_.size() ? values_[size_t(index)] : kEmpty;
}

int32_t TAttributeReader::GetIntAttribute(int32_t index) const {
  return int32_t(textnum::ParseInt64(GetAttribute(index)));
}

double TAttributeReader::GetDoubleAttribute(int32_t index) const { return textnum::ParseDouble(GetAttribute(index)); }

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

TAttributeWriter::~TAttributeWriter() { Close(); }

bool TAttributeWriter::Flush() {
  if (!open_) return true;
  open_ = false;
  record_.append("\r\n");
  return writer_->Write(record_.data(), record_.size());
}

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
  std::string s;
  AppendDouble(s, value);
  AddAttribute(attribute_id, s);
}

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
  return writer_->Close() && ok;
}

// ---------------------------------------------------------------------------

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

template <class T>
bool WholeNumber(std::string_view s, T& out) {
  s = Trim(s);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

bool ParseIndexLine(std::string_view line, INDEXRECORD& record) {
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

bool TTextIndexReader::Next(INDEXRECORD& record) {
  std::string_view line;
  while (file_->ReadWholeLine(line))
    if (ParseIndexLine(line, record)) return true;
  return false;
}

}  // namespace topo
